// Drives the natives of the root, creature, cinematic, conversation, monster, boss, dumb-actor, detector,
// region-keeper and world-object script classes on live creatures from arbitrary bytes. The shipped classes
// are compiled once; each input gets a few creatures, some animated, with creature scripts, one creature of
// each of those classes (the monster on a creature of the AI top level with its state behaviours registered,
// the boss on one of the boss's top level, the dumb actor and the player's double on creatures of the dumb
// actor's), a script object of the root class, a string table's and one that acts for no creature, then its
// bytes pick operations: a native of one of those script classes or of a class above them, called on any of
// the objects (of
// the right class or not) with arguments from tables that hold NaN, the infinities, the extreme ints,
// missing values, Null creatures and deleted ones, Sounds with no instance and Waypoints of up to three
// points; a frame stepped with a frame time; a creature deleted.
// Nothing may crash or hang, and everything must be let go when the input ends.

#include "fuzz/FuzzSupport.h"
#include "fuzz/ScriptClassFuzzSupport.h"
#include "game/ai/actor/ActorPrimitives.h"
#include "game/ai/movement/MovementBehaviors.h"
#include "game/ai/states/CrowdControl.h"
#include "game/ai/states/MonsterStates.h"
#include "game/ai/lite/LiteActors.h"
#include "game/ai/toplevel/TopLevelAIBehavior.h"
#include "game/ai/toplevel/TopLevelBossBehavior.h"
#include "game/core/ScriptTypeRegistration.h"
#include "game/messages/AttachedMissileRegistry.h"
#include "game/messages/GameMsgTypes.h"
#include "game/script/classes/Screaturescript.h"
#include "game/script/natives/SoundTypes.h"
#include "game/script/natives/ValueTypes.h"
#include "tests/support/NeutralAnimationInst.h"
#include "vykApp/frame/GameBase.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureScript.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScript/compiler/Compiler.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/NativeType.h"
#include "vykScript/runtime/ScriptMethod.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykSys/containers/Handle.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace CreatureScriptFuzz {

namespace {

using scriptfuzz::Bytes;

constexpr int32_t kMaxOperations = 400;
// The creatures of the fuzzed classes follow the three of plain creature scripts.
constexpr int32_t kCreatures = 17;
// The objects whose classes' natives are called: the creature script's and those of the fuzzed classes.
constexpr int32_t kTypedObjects[] = {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// The longest array a native of these classes takes.
constexpr int32_t kArrayWords = 8;

// An animation with one state, "st_walk".
class WalkAnimation final : public NeutralAnimationInst<vyk::AnimationInst> {
public:
    int32_t FindState(const vyk::Symbol& name) override { return std::strcmp(name.CText(), "st_walk") ? -2 : 0; }
    int32_t RequestState(int32_t index, vyk::AnimOwner*, int32_t) override { return index == 0 ? 1 : 0; }
    uint32_t Advance(float& dt, vyk::AnimMotion*, vyk::AnimOwner*) override
    {
        played += dt;
        dt = 0.0f;
        return played > 0.5f ? 4u : 0u;
    }
    float played = 0.0f;
};

class WalkSource final : public vyk::AnimationSource {
public:
    vyk::AnimationInst* CreateSkeletonInstance(const vyk::Skeleton*) override { return new WalkAnimation; }
};

// The services and the compiled classes, for the whole run.
void MakeWorld()
{
    static const bool made = [] {
        fuzz::SilenceDebugLog();
        fuzz::UseSymbols();
        vyk::ScriptManager* scripts = vyk::ScriptManager::Create();
        RegisterGameScriptTypes();
        scriptfuzz::LoadPackage("native",
                                {"assets/scripts/native/types.vys", "assets/scripts/native/basescript.vys",
                                 "assets/scripts/native/creature.vys", "assets/scripts/native/server.vys",
                                 "assets/scripts/native/camera.vys", "assets/scripts/native/hud.vys",
                                 "assets/scripts/native/zr2creaturescript.vys",
                                 "assets/scripts/native/regionkeeper.vys", "assets/scripts/native/monster.vys",
                                 "assets/scripts/native/cinematic.vys", "assets/scripts/native/conversation.vys",
                                 "assets/scripts/native/worldobject.vys", "assets/scripts/native/boss.vys",
                                 "assets/scripts/native/dumbactor.vys", "assets/scripts/native/detector.vys"},
                                nullptr);
        if (!vyk::Compiler().Run())
            abort();
        (void)scripts;
        RegisterGameMsgTypes();
        vyk::RegisterCommonMsgTypes();
        vyk::CollisionManager::Create();
        CommonSpaceManager::Create();
        vyk::CreatureTick::Create();
        vyk::BehaviorManager::Create();
        RegisterActorBehaviors();
        RegisterMovementBehaviors();
        RegisterMonsterStates();
        CrowdControl::Create();
        AttachedMissileRegistry::Create();
        return true;
    }();
    (void)made;
}

// One input's world.
struct Scene {
    Scene()
    {
        vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
        static const char* const kNames[kCreatures] = {"walker", "other",  "prop",  "scene", "talk",  "monster",
                                                       "boss",   "actor",  "double", "eye",  "keeper", "lift",
                                                       "urn",    "grid",   "gate",  "turret", "plate"};
        static const char* const kClasses[kCreatures] = {
            "native/creaturescript",   "native/creaturescript",      "native/basecreaturescript",
            "native/cinematicscript",  "native/conversationscript",  "native/monsterscript",
            "native/bossscript",       "native/dumbactorscript",     "native/malrekactorscript",
            "native/detectorscript",   "native/regionkeeper",        "native/platformscript",
            "native/swapablescript",   "native/pushgridscript",      "native/wardgatebasescript",
            "native/turretscript",     "native/pressureobjectscript"};
        static const vyk::BehaviorCreator kTops[kCreatures] = {
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            vyk::CreateBehaviorOf<TopLevelAIBehavior>,
            vyk::CreateBehaviorOf<TopLevelBossBehavior>,
            vyk::CreateBehaviorOf<DumbActorBehavior>,
            vyk::CreateBehaviorOf<DumbActorBehavior>};
        for (int32_t i = 0; i < kCreatures; ++i) {
            const vyk::String name = vyk::String::FromText(kNames[i]);
            CreatureCreateInfo info;
            info.name = &name;
            info.animation = i != 2 ? &source : nullptr;
            Creature* creature = ::new (vyk::AllocKind::Creature) Creature(info);
            if (kTops[i])
                vyk::CreateBehavior(creature, kTops[i], nullptr, nullptr);
            vyk::RefCountPtr<vyk::ScriptObject> script(scripts->CreateObject(vyk::String::FromText(kClasses[i])));
            creature->AssignScript(script.Get());
            script->StartObject();
            creatures[size_t(i)] = creature->GetHandle();
            objects.push_back(script);
        }
        objects.emplace_back(scripts->CreateObject(vyk::String::FromText("native/basescript")));
        objects.emplace_back(scripts->CreateObject(vyk::String::FromText("native/stringtable")));
        objects.emplace_back(scripts->CreateObject(vyk::String::FromText("native/creaturescript")));
    }
    ~Scene()
    {
        answers.clear();
        vyk::CreatureTick::Instance()->ClearAllCreatures();
    }

    Creature* CreatureAt(size_t index) const
    {
        const auto& handle = creatures[index % creatures.size()];
        return handle ? static_cast<Creature*>(handle->Get()) : nullptr;
    }
    std::vector<vyk::ScriptObject*> Objects() const
    {
        std::vector<vyk::ScriptObject*> all{nullptr};
        for (const auto& object : objects)
            all.push_back(object.Get());
        for (const auto& answer : answers)
            all.push_back(answer.Get());
        return all;
    }
    void Step(float dt)
    {
        ++FrameNumber;
        for (size_t i = 0; i < creatures.size(); ++i) {
            if (Creature* creature = CreatureAt(i)) {
                vyk::ProcessMsg process(dt, 1.0f);
                creature->HandleMsg(process);
            }
        }
        // The scripts were assigned, not loaded by their creatures: they take the frame here.
        for (const auto& object : objects) {
            if (CreatureScript* script = CreatureScript::Of(object.Get())) {
                vyk::ProcessMsg process(dt, 1.0f);
                script->HandleMsg(process);
                object->Resume(0);
            }
        }
        vyk::CreatureTick::Instance()->DeleteScheduledCreatures();
    }

    WalkSource source;
    std::array<vyk::RefCountPtr<vyk::Handle<vyk::PhysAnimEntity>>, kCreatures> creatures;
    std::vector<vyk::RefCountPtr<vyk::ScriptObject>> objects;
    std::vector<vyk::RefCountPtr<vyk::ScriptObject>> answers;
    // A Sound whose definition was not there to make an instance of.
    vyk::RefCountPtr<SoundObject> silent{new SoundObject(nullptr)};
};

const vyk::String& TextArgument(Bytes& bytes)
{
    static const vyk::String kTexts[] = {
        vyk::String(),
        vyk::String::FromText("st_walk"),
        vyk::String::FromText("st_missing"),
        vyk::String::FromText("walker"),
        vyk::String::FromText("scene"),
        vyk::String::FromText("other"),
        vyk::String::FromText("nobody"),
        vyk::String::FromText("box"),
        vyk::String::FromText("creatures/box"),
        vyk::String::FromText("a/b/c"),
        vyk::String::FromText("/"),
        vyk::String::FromText("native/creaturescript"),
        vyk::String::FromText(std::string(400, 'x').c_str()),
    };
    return kTexts[bytes.Byte() % (sizeof kTexts / sizeof kTexts[0])];
}

// The values of one call's native-type arguments, alive for the call.
struct Values {
    std::vector<vyk::Vec4> blocks;
    std::vector<vyk::ScriptWord> slots;
    std::vector<std::array<vyk::ScriptWord, kArrayWords>> arrays;
    // Waypoints values, which hold their count before their points.
    std::vector<std::unique_ptr<WaypointList, void (*)(WaypointList*)>> waypoints;

    Values()
    {
        // No reallocation while the call's words point into them.
        blocks.reserve(64);
        slots.reserve(64);
        arrays.reserve(8);
    }
    vyk::ScriptWord* Slot(vyk::ScriptWord value)
    {
        slots.push_back(value);
        return &slots.back();
    }
    // Up to three points, or now and then none.
    vyk::ScriptWord Waypoints(Bytes& bytes)
    {
        WaypointList* list = WaypointList::Make(bytes.Byte() % 4);
        for (uint32_t i = 0; i < list->count; ++i)
            list->points[i] = {scriptfuzz::FloatArgument(bytes), scriptfuzz::FloatArgument(bytes),
                               scriptfuzz::FloatArgument(bytes)};
        waypoints.emplace_back(list, [](WaypointList* made) { ::operator delete(made); });
        return vyk::ScriptWord(list);
    }
    vyk::ScriptWord Block(Bytes& bytes)
    {
        blocks.push_back({scriptfuzz::FloatArgument(bytes), scriptfuzz::FloatArgument(bytes),
                          scriptfuzz::FloatArgument(bytes), scriptfuzz::FloatArgument(bytes)});
        return vyk::ScriptWord(&blocks.back());
    }
};

// A native-type argument: the address of a slot, or now and then no slot; the slot holds a value, a live
// or Null creature, a Sound without an instance, or nothing.
vyk::ScriptWord NativeArgument(Scene& scene, Values& values, const vyk::ScriptTypeDesc& type, Bytes& bytes)
{
    const uint8_t pick = bytes.Byte();
    if (pick < 8)
        return 0;
    const vyk::String name = vyk::ScriptManager::NameText(type.Name().spelled);
    if (std::strcmp(name.CText(), "Creature") == 0)
        return vyk::ScriptWord(values.Slot(vyk::ScriptWord(pick < 32 ? nullptr : scene.CreatureAt(pick))));
    if (std::strcmp(name.CText(), "Terrain") == 0)
        return vyk::ScriptWord(values.Slot(0));
    if (std::strcmp(name.CText(), "Waypoints") == 0)
        return vyk::ScriptWord(values.Slot(pick < 32 ? 0 : values.Waypoints(bytes)));
    if (std::strcmp(name.CText(), "Sound") == 0)
        return vyk::ScriptWord(values.Slot(vyk::ScriptWord(pick < 32 ? nullptr : scene.silent.Get())));
    return vyk::ScriptWord(values.Slot(pick < 32 ? 0 : values.Block(bytes)));
}

vyk::ScriptWord ArrayArgument(Values& values, const vyk::ScriptTypeDesc& type, Bytes& bytes)
{
    if (bytes.Byte() < 8)
        return 0;
    values.arrays.emplace_back();
    std::array<vyk::ScriptWord, kArrayWords>& words = values.arrays.back();
    const bool floats = type.Element() && type.Element()->Kind() == vyk::kTypeFloat;
    for (vyk::ScriptWord& word : words)
        word = floats ? vyk::ScriptWord(std::bit_cast<uint32_t>(scriptfuzz::FloatArgument(bytes)))
                      : (bytes.Byte() & 1 ? values.Block(bytes) : 0);
    return vyk::ScriptWord(words.data());
}

// Calls one native of a fuzzed script class or of a class above it with the receiver and the arguments the
// bytes pick.
void CallNative(Scene& scene, Bytes& bytes)
{
    const std::vector<vyk::ScriptObject*> objects = scene.Objects();
    vyk::ScriptObject* owner = objects[bytes.Byte() % objects.size()];
    vyk::ScriptObject* receiver = objects[bytes.Byte() % objects.size()];
    // The natives of one of the fuzzed classes, with those of the classes above.
    const int32_t pick = kTypedObjects[bytes.Byte() % (sizeof kTypedObjects / sizeof kTypedObjects[0])];
    const vyk::ScriptObject* typed = scene.objects[size_t(pick)].Get();
    if (!owner || !typed || !typed->Type())
        return;
    const std::vector<const vyk::ScriptMethod*> natives = scriptfuzz::NativesOf(typed->Type());
    if (natives.empty())
        return;
    const vyk::ScriptMethod* method = natives[bytes.Byte() % natives.size()];
    const vyk::ScriptMethodDecl* declaration = method->declaration;
    Values values;
    std::vector<vyk::ScriptWord> arguments;
    std::vector<vyk::String> texts(size_t(declaration->ParameterCount()));
    for (int32_t i = 0; i < declaration->ParameterCount(); ++i) {
        const vyk::ScriptTypeDesc& type = declaration->parameters[i].type;
        switch (type.Kind()) {
        case vyk::kTypeFloat:
            arguments.push_back(vyk::ScriptWord(std::bit_cast<uint32_t>(scriptfuzz::FloatArgument(bytes))));
            break;
        case vyk::kTypeBool:
            arguments.push_back(vyk::ScriptWord(bytes.Byte()));
            break;
        case vyk::kTypeInt:
            arguments.push_back(vyk::ScriptWord(uint32_t(scriptfuzz::IntArgument(bytes))));
            break;
        case vyk::kTypeString:
            texts[size_t(i)] = TextArgument(bytes);
            arguments.push_back(vyk::ScriptWord(&texts[size_t(i)]));
            break;
        case vyk::kTypeNative:
            arguments.push_back(NativeArgument(scene, values, type, bytes));
            break;
        case vyk::kTypeArray:
            arguments.push_back(ArrayArgument(values, type, bytes));
            break;
        default:
            arguments.push_back(vyk::ScriptWord(objects[bytes.Byte() % objects.size()]));
            break;
        }
    }
    const int32_t count = scriptfuzz::ArgumentCount(bytes, arguments.size());
    if (method->nativeSequence) {
        if (vyk::Sequence* sequence = method->nativeSequence(receiver, owner, count, arguments.data())) {
            for (int32_t i = bytes.Byte() % 4; i > 0 && sequence->IsRunning(); --i) {
                sequence->Update(0);
                scene.Step(0.25f);
            }
            sequence->Stop();
        }
        return;
    }
    // The answer slot as the interpreter keeps it: a handle for an object, a string for a string, a value of
    // the native type (or none) for a native type, made and ended by that type, as a variable's is.
    const int32_t kind = declaration->returnType.Kind();
    vyk::NativeType* native = kind == vyk::kTypeNative ? vyk::ScriptManager::Instance()->FindNativeType(
                                                             declaration->returnType.Name().canonical)
                                                       : nullptr;
    vyk::String text;
    vyk::ScriptWord slot = kind == vyk::kTypeString ? vyk::ScriptWord(&text) : 0;
    if (native && bytes.Byte() & 1)
        native->CreateValue(&slot, 0);
    method->nativeFunction(receiver, count, arguments.data(), declaration->ReturnsValue() ? &slot : nullptr);
    if (native && slot)
        native->DestroyValue(&slot);
    scriptfuzz::KeepAnswer(kind, slot, scene.answers);
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    MakeWorld();
    {
        Scene scene;
        Bytes bytes(data, size);
        static const float kSteps[] = {0.0f, 1.0f / 60.0f, 1.0f / 30.0f, 0.25f, 2.0f, 11.0f};
        for (int32_t operation = 0; operation < kMaxOperations && bytes.More(); ++operation) {
            switch (bytes.Byte() % 8) {
            case 0:
                scene.Step(kSteps[bytes.Byte() % (sizeof kSteps / sizeof kSteps[0])]);
                break;
            case 1:
                if (Creature* creature = scene.CreatureAt(bytes.Byte()))
                    delete creature;
                break;
            default:
                CallNative(scene, bytes);
                break;
            }
        }
    }
    return 0;
}

} // namespace CreatureScriptFuzz
