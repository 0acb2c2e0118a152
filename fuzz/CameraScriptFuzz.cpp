// Drives the cameras' script natives on a live game camera from arbitrary bytes. The shipped camera
// classes and camera script are compiled once; each input gets a game camera, an exported camera, a
// followed creature and a handful of script objects, then its bytes pick operations: a native of any
// camera class called on any of the objects (of the right class or not) with arguments from tables that
// hold NaN, the infinities, Null, objects of the wrong class and bone-camera set strings; a frame step; the
// exported camera's creature or the followed creature deleted. Nothing may crash or hang, and everything
// must be let go when the input ends.

#include "fuzz/FuzzSupport.h"
#include "fuzz/ScriptClassFuzzSupport.h"
#include "game/core/ScriptTypeRegistration.h"
#include "game/camera/GameCamera.h"
#include "game/camera/exported/ExportedCamera.h"
#include "game/camera/exported/ExportedCameraInstance.h"
#include "game/camera/exported/PlayingExportedCamera.h"
#include "game/camera/setup/CameraSetup.h"
#include "vykScene/behavior/Behavior.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureScript.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScript/compiler/Compiler.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptSlot.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptFactory.h"
#include "vykScript/runtime/ScriptMethod.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/source/PackageSource.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/String.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace CameraScriptFuzz {

namespace {

using scriptfuzz::Bytes;
using scriptfuzz::FloatArgument;
using scriptfuzz::LoadPackage;

// Operations an input may ask for; the rest of its bytes are ignored.
constexpr int32_t kMaxOperations = 400;

// The services and the compiled camera classes, for the whole run.
void MakeWorld()
{
    static const bool made = [] {
        fuzz::SilenceDebugLog();
        fuzz::UseSymbols();
        vyk::ScriptManager* scripts = vyk::ScriptManager::Create();
        RegisterGameScriptTypes();
        LoadPackage("native",
                    {"assets/scripts/native/types.vys", "assets/scripts/native/basescript.vys",
                     "assets/scripts/native/creature.vys", "assets/scripts/native/camera.vys"},
                    nullptr);
        LoadPackage("camera", {"assets/scripts/camera/gamecameraimpl.vys"},
                    scripts->FindPackage(scripts->Names().Intern("native", 6)));
        if (!vyk::Compiler().Run())
            abort();
        vyk::RegisterCommonMsgTypes();
        vyk::CollisionManager::Create();
        CommonSpaceManager::Create();
        vyk::CreatureTick::Create();
        return true;
    }();
    (void)made;
}

Creature* MakeCreature(const char* name)
{
    const vyk::String text = vyk::String::FromText(name);
    CreatureCreateInfo info;
    info.name = &text;
    return ::new (vyk::AllocKind::Creature) Creature(info);
}

// One input's camera world.
struct Scene {
    Scene()
    {
        cameraCreature = MakeCreature("camera");
        camera = static_cast<GameCamera*>(vyk::CreateBehavior(cameraCreature, CreateGameCamera, nullptr, nullptr));
        Creature* craneCreature = MakeCreature("crane");
        vyk::CreateBehavior(craneCreature, CreateExportedCamera, nullptr, nullptr);
        crane.Set(craneCreature);
        Creature* followed = MakeCreature("followed");
        focus.Set(followed);
        vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
        creatureScript = scripts->CreateObject(vyk::String::FromText("native/basecreaturescript"));
        if (creatureScript)
            followed->AssignScript(creatureScript.Get());
        shake = scripts->CreateObject(vyk::String::FromText("native/camerashake"));
        simpleShake = scripts->CreateObject(vyk::String::FromText("native/simplecamerashake"));
        setup = new CameraSetup(vyk::String::FromText("fuzzed"));
    }
    ~Scene()
    {
        answers.clear();
        playing.Release();
        vyk::CreatureTick::Instance()->ClearAllCreatures();
    }

    // The script objects an operation may use as receiver or argument; null stands for Null.
    std::vector<vyk::ScriptObject*> Objects()
    {
        std::vector<vyk::ScriptObject*> objects{nullptr, creatureScript.Get(), shake.Get(), simpleShake.Get(),
                                                setup->GetScript()};
        if (camera)
            objects.push_back(camera->GetScript());
        if (Creature* creature = crane.Get())
            if (auto* exported = static_cast<ExportedCamera*>(creature->TopBehavior()))
                objects.push_back(exported->GetScript());
        if (camera && camera->GetExportedInstance())
            objects.push_back(camera->GetExportedInstance()->GetScript());
        if (playing)
            objects.push_back(playing->GetScript());
        for (const vyk::RefCountPtr<vyk::ScriptObject>& answer : answers)
            objects.push_back(answer.Get());
        if (camera && camera->GetCurrentSetup())
            objects.push_back(camera->GetCurrentSetup()->GetScript());
        return objects;
    }

    Creature* cameraCreature = nullptr;
    GameCamera* camera = nullptr;
    WeakCreature crane;
    WeakCreature focus;
    vyk::RefCountPtr<vyk::ScriptObject> creatureScript;
    vyk::RefCountPtr<vyk::ScriptObject> shake;
    vyk::RefCountPtr<vyk::ScriptObject> simpleShake;
    vyk::RefCountPtr<CameraSetup> setup;
    vyk::RefCountPtr<PlayingExportedCamera> playing;
    // Objects the natives answered, kept for later operations.
    std::vector<vyk::RefCountPtr<vyk::ScriptObject>> answers;
};

const vyk::String& TextArgument(Bytes& bytes)
{
    static const vyk::String kTexts[] = {
        vyk::String(),           vyk::String::FromText("normal"),     vyk::String::FromText("default"),
        vyk::String::FromText("combat"), vyk::String::FromText("0,1"), vyk::String::FromText("1x2"),
        vyk::String::FromText(","),      vyk::String::FromText("0,,1,"), vyk::String::FromText("99999999999"),
        vyk::String::FromText("-3,64,65"), vyk::String::FromText("crane"), vyk::String::FromText("speed_attack"),
    };
    return kTexts[bytes.Byte() % (sizeof kTexts / sizeof kTexts[0])];
}

// Calls one native body of one of the camera classes with the receiver and the arguments the bytes pick.
void CallNative(Scene& scene, Bytes& bytes)
{
    std::vector<vyk::ScriptObject*> objects = scene.Objects();
    vyk::ScriptObject* owner = objects[bytes.Byte() % objects.size()];
    vyk::ScriptObject* receiver = objects[bytes.Byte() % objects.size()];
    if (!owner || !owner->Type())
        return;
    // Natives of the owner's class or of any class above it.
    const std::vector<const vyk::ScriptMethod*> natives = scriptfuzz::NativesOf(owner->Type());
    if (natives.empty())
        return;
    const vyk::ScriptMethod* method = natives[bytes.Byte() % natives.size()];
    const vyk::ScriptMethodDecl* declaration = method->declaration;
    std::vector<vyk::ScriptWord> arguments;
    std::vector<vyk::String> texts(size_t(declaration->ParameterCount()));
    for (int32_t i = 0; i < declaration->ParameterCount(); ++i) {
        switch (declaration->parameters[i].type.Kind()) {
        case vyk::kTypeFloat:
            arguments.push_back(vyk::ScriptWord(std::bit_cast<uint32_t>(FloatArgument(bytes))));
            break;
        case vyk::kTypeBool:
        case vyk::kTypeInt:
            arguments.push_back(vyk::ScriptWord(bytes.Byte()));
            break;
        case vyk::kTypeString:
            texts[size_t(i)] = TextArgument(bytes);
            arguments.push_back(vyk::ScriptWord(&texts[size_t(i)]));
            break;
        case vyk::kTypeNative:
        case vyk::kTypeArray:
            // The root's value natives, reached through every camera class: an empty value.
            arguments.push_back(0);
            break;
        default:
            arguments.push_back(vyk::ScriptWord(objects[bytes.Byte() % objects.size()]));
            break;
        }
    }
    const int32_t count = scriptfuzz::ArgumentCount(bytes, arguments.size());
    if (method->nativeSequence) {
        if (vyk::Sequence* sequence = method->nativeSequence(receiver, owner, count, arguments.data())) {
            sequence->IsRunning();
            sequence->Update(0);
            sequence->Stop();
        }
        return;
    }
    // The answer slot as the interpreter keeps it: a handle for an object, a string for a string.
    const int32_t kind = declaration->returnType.Kind();
    vyk::String text;
    vyk::ScriptWord slot = kind == vyk::kTypeString ? vyk::ScriptWord(&text) : 0;
    method->nativeFunction(receiver, count, arguments.data(), declaration->ReturnsValue() ? &slot : nullptr);
    scriptfuzz::KeepAnswer(kind, slot, scene.answers);
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    MakeWorld();
    {
        Scene scene;
        Bytes bytes(data, size);
        static const float kSteps[] = {0.0f, 1.0f / 60.0f, 1.0f / 30.0f, 0.25f, 2.0f};
        for (int32_t operation = 0; operation < kMaxOperations && bytes.More(); ++operation) {
            switch (bytes.Byte() % 8) {
            case 0:
                scene.camera->Update(kSteps[bytes.Byte() % (sizeof kSteps / sizeof kSteps[0])]);
                break;
            case 1:
                if (Creature* crane = scene.crane.Get()) {
                    if (bytes.Byte() & 1)
                        delete crane;
                    else
                        scene.playing =
                            scene.camera->PlayExportedCamera(static_cast<ExportedCamera*>(crane->TopBehavior()));
                }
                break;
            case 2:
                delete scene.focus.Get();
                break;
            case 3:
                scene.camera->Reset();
                break;
            default:
                CallNative(scene, bytes);
                break;
            }
        }
    }
    return 0;
}

} // namespace CameraScriptFuzz
