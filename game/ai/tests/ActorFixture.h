#pragma once

// What the AI tests put around a creature: the creature services, a flat floor to probe, a fake animation
// with named states, a root motion and machine values, and recording weapon classes.

#include "game/ai/actor/ActorBehavior.h"
#include "game/messages/GameMsgTypes.h"
#include "game/world/weapons/WeaponBehavior.h"
#include "tests/support/GameMsgTypeScope.h"
#include "tests/support/NeutralAnimationInst.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykApp/frame/GameBase.h"
#include "vykAnim/runtime/AnimFuncStateEntity.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSys/text/Symbol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace aitest {

// A floor plane at z 0 that downward line probes of any mask but the water's meet, with an upward normal;
// swept spheres meet nothing unless sweepsBlocked. Line probes of the water mask meet a water plane at
// waterZ from either side while waterOn. It keeps the collision words set, by collideable, and the probes.
class FlatFloor final : public vyk::CollisionManager {
public:
    struct Probe {
        vyk::Vec3 start;
        vyk::Vec3 end;
        float radius;
        uint32_t mask;
    };

    bool Probe(const vyk::Vec3& start, const vyk::Vec3& delta, vyk::Vec3* end, float radius,
               const vyk::Collideable*, vyk::ProbeResult* result, uint32_t mask, const vyk::ProbeOptions&) override
    {
        probes.push_back({start, start + delta, radius, mask});
        if (radius > 0.0f)
            return sweepsBlocked;
        if (mask == kWaterMask) {
            const float from = start.z - waterZ;
            const float to = start.z + delta.z - waterZ;
            if (!waterOn || (from > 0.0f) == (to > 0.0f))
                return false;
            *end = start + delta * (from / (from - to));
            return true;
        }
        if (!floorOn || start.z < 0.0f || start.z + delta.z > 0.0f)
            return false;
        *end = {start.x, start.y, 0.0f};
        if (result) {
            result->normal = floorNormal;
            result->collideable = floorOwner;
        }
        return true;
    }
    void GetMasks(vyk::Collideable* collideable, uint32_t* categories, uint32_t* mask) override
    {
        const auto found = masks.find(collideable);
        *categories = found != masks.end() ? found->second.first : 0;
        *mask = found != masks.end() ? found->second.second : 0;
    }
    void SetMasks(vyk::Collideable* collideable, uint32_t categories, uint32_t mask) override
    {
        masks[collideable] = {categories, mask};
    }

    static constexpr uint32_t kWaterMask = 0x40;
    bool floorOn = true;
    bool sweepsBlocked = false;
    bool waterOn = false;
    float waterZ = 0.0f;
    vyk::Vec3 floorNormal{0.0f, 0.0f, 1.0f};
    // The collideable line probes find at the floor.
    vyk::Collideable* floorOwner = nullptr;
    std::map<const vyk::Collideable*, std::pair<uint32_t, uint32_t>> masks;
    std::vector<struct Probe> probes;
};

// A function state whose input 0 holds a value.
class ValueFunction final : public vyk::AnimFuncStateEntity {
public:
    ValueFunction() : AnimFuncStateEntity(nullptr) {}
    int32_t Update(vyk::AnimStateMachine*, float&, vyk::AnimMotion*, void*) override { return 0; }
    bool GetInputValue(int32_t input, float* out) const override
    {
        if (input != 0)
            return false;
        *out = value;
        return true;
    }
    bool SetInputValue(int32_t input, float value) override
    {
        if (input != 0)
            return false;
        this->value = value;
        return true;
    }
    float value = 0.0f;
};

// An animation with the states "idle", "walk", "turn" and "lipsync": each state plays a clip of clipLength seconds
// that moves forwards (+x) at speed units a second and ends (machine 0's end bit) whenever its time passes
// the clip's length. Machines given a value carry a function state holding it.
class FakeMachines final : public NeutralAnimationInst<vyk::AnimMachineInstance> {
public:
    FakeMachines()
    {
        for (auto& machine : m_machines)
            machine = std::make_unique<vyk::AnimStateMachine>();
    }
    ~FakeMachines() override
    {
        for (auto& machine : m_machines)
            machine->funcState = nullptr;
    }
    int32_t FindState(const vyk::Symbol& name) override
    {
        for (int32_t i = 0; i < int32_t(std::size(kStates)); ++i)
            if (std::strcmp(name.CText(), kStates[i]) == 0)
                return i + 1;
        for (size_t i = 0; i < moreStates.size(); ++i)
            if (moreStates[i] == name.CText())
                return int32_t(std::size(kStates) + i) + 1;
        return -2;
    }
    // The name of the state last requested on machine 0, empty for none.
    std::string StateName() const
    {
        if (state > 0 && state <= int32_t(std::size(kStates)))
            return kStates[state - 1];
        const size_t more = size_t(state) - std::size(kStates) - 1;
        return state > 0 && more < moreStates.size() ? moreStates[more] : std::string();
    }
    int32_t RequestState(int32_t index, vyk::AnimOwner*, int32_t machine) override
    {
        requests.push_back({index, machine});
        if (machine == 0) {
            state = index;
            time = 0.0f;
        }
        return 1;
    }
    uint32_t Advance(float& dt, vyk::AnimMotion* motion, vyk::AnimOwner*) override
    {
        advanced += dt;
        uint32_t result = 0;
        if (motion)
            *motion = vyk::AnimMotion();
        if (state > 0) {
            if (motion) {
                motion->translation = {speed * dt, 0.0f, 0.0f};
                motion->rotation = {0.0f, 0.0f, turnRate * dt};
            }
            time += dt;
            if (time >= clipLength) {
                time -= clipLength;
                result |= 4u;
            }
        }
        dt = 0.0f;
        return result;
    }
    vyk::AnimFilterHolder* GetFilterHolder() override { return nullptr; }
    void MarkAttributeMaskStale() override {}
    void SetCapturing(bool) override {}
    bool IsCapturing() const override { return false; }
    vyk::AnimStateMachine* GetStateMachine(int32_t index) override
    {
        return index >= 0 && index < kMachineCount ? m_machines[size_t(index)].get() : nullptr;
    }
    vyk::Vec3* GetInverseScales() override { return &m_scale; }
    const vyk::AnimMotion* GetMachineMotions() const override { return nullptr; }
    int32_t EnterMachineState(int32_t, const vyk::AnimStateDef*, void*) override { return 0; }
    int32_t PlayMachineSequence(int32_t machine, const vyk::AnimSeq* sequence, const vyk::AnimTransition*,
                                void*) override
    {
        sequences.push_back({machine, sequence});
        return 1;
    }
    void SetRootMotionMachine(int32_t) override {}
    vyk::AnimationInst* Unlink() override
    {
        ++unlinks;
        vyk::AnimationInst* old = linkParent;
        linkParent = nullptr;
        return old;
    }
    // A link keeps its parent and the two joints, which it answers until the next unlink.
    bool IsLinked() override { return linkParent != nullptr; }
    int32_t Link(vyk::AnimationInst* parent, int32_t parentId, int32_t ownId, const vyk::Vec3*,
                 const vyk::Vec3*) override
    {
        linkParent = parent;
        linkBones = {parentId, ownId};
        return 0;
    }
    void GetLinkBones(int32_t* parentId, int32_t* ownId) override
    {
        *parentId = linkParent ? linkBones.first : -1;
        *ownId = linkParent ? linkBones.second : -1;
    }

    // Gives machine i a function state holding the value.
    void GiveValue(int32_t machine, float value)
    {
        m_functions[size_t(machine)].value = value;
        m_machines[size_t(machine)]->funcState = &m_functions[size_t(machine)];
    }
    float Value(int32_t machine) const { return m_functions[size_t(machine)].value; }

    static constexpr const char* kStates[] = {"idle", "walk", "turn", "lipsync"};
    // States a test adds after the four.
    std::vector<std::string> moreStates;
    int32_t unlinks = 0;
    vyk::AnimationInst* linkParent = nullptr;
    std::pair<int32_t, int32_t> linkBones{-1, -1};
    int32_t state = 0;
    float time = 0.0f;
    float clipLength = 1.0f;
    float speed = 0.0f;
    float turnRate = 0.0f;
    float advanced = 0.0f;
    std::vector<std::pair<int32_t, int32_t>> requests;
    std::vector<std::pair<int32_t, const vyk::AnimSeq*>> sequences;

private:
    std::unique_ptr<vyk::AnimStateMachine> m_machines[kMachineCount];
    ValueFunction m_functions[kMachineCount];
    vyk::Vec3 m_scale{1.0f, 1.0f, 1.0f};
};

class FakeMachinesSource final : public vyk::AnimationSource {
public:
    vyk::AnimationInst* CreateSkeletonInstance(const vyk::Skeleton*) override { return made = new FakeMachines; }
    FakeMachines* made = nullptr;
};

// One line per message a weapon of the test's classes was sent, with the weapon's name.
inline std::vector<std::string>& WeaponLog()
{
    static std::vector<std::string> log;
    return log;
}

// The weapon's own behaviour, writing down what it is told.
class RecordingWeapon final : public WeaponBehavior {
public:
    bool HandleLink(LinkMsg& msg) override
    {
        Log("link " + std::to_string(msg.link) + " " + (msg.holder ? msg.holder->Name().CText() : "none"));
        return WeaponBehavior::HandleLink(msg);
    }
    bool HandleWeaponState(WeaponStateMsg& msg) override
    {
        Log("state " + std::to_string(msg.state));
        return WeaponBehavior::HandleWeaponState(msg);
    }
    bool HandleHide(vyk::HideMsg& msg) override
    {
        Log(msg.hide ? "hide" : "show");
        return WeaponBehavior::HandleHide(msg);
    }

private:
    void Log(const std::string& line)
    {
        WeaponLog().push_back(static_cast<Creature*>(GetCreature())->Name().CText() + std::string(": ") + line);
    }
};

class ActorFixture : public ::testing::Test {
protected:
    ActorFixture()
    {
        RegisterGameMsgTypes();
        vyk::RegisterCommonMsgTypes();
        // Creatures get their animation instances through the render device's contexts.
        vyk::RenderDevice::SetInstance(&device);
        behaviors->Register("donothing", vyk::CreateBehaviorOf<vyk::CreatureBehavior>);
        behaviors->Register("weapon", vyk::CreateBehaviorOf<RecordingWeapon>);
        WeaponLog().clear();
    }
    ~ActorFixture() override
    {
        for (Creature* creature : m_made)
            delete creature;
        tick->DeleteScheduledCreatures();
        tick->ClearAllCreatures();
        RemoveAllCreatureFactories();
        vyk::SetCreatureQuestions({});
        vyk::RenderDevice::SetInstance(nullptr);
    }

    // A creature outside the tick, animated by the fake animation, at the position and heading, of the
    // class when one is given, with its own script of the path when one is given.
    Creature* MakeCreature(const char* name, const vyk::Vec3& at = {}, float heading = 0.0f,
                           CreatureFactory* creatureClass = nullptr, const char* scriptPath = nullptr,
                           vyk::BehaviorCreator topCreator = nullptr)
    {
        CreatureCreateInfo info;
        info.topCreator = topCreator;
        const vyk::String scriptName = vyk::String::FromText(scriptPath ? scriptPath : "");
        info.scriptName = scriptPath ? &scriptName : nullptr;
        info.creatureClass = creatureClass;
        info.region = homeRegion;
        info.animation = &source;
        const vyk::String text = vyk::String::FromText(name);
        info.name = &text;
        const vyk::Vec3 rotation{0.0f, 0.0f, heading};
        info.position = &at;
        info.rotation = &rotation;
        Creature* creature = ::new (vyk::AllocKind::Creature) Creature(info);
        m_made.push_back(creature);
        return creature;
    }
    FakeMachines& Animation(Creature* creature) { return *static_cast<FakeMachines*>(creature->GetAnimationInst()); }
    // Makes the behaviour the creature's top behaviour and inits it with the record.
    template <class B>
    static B* Start(Creature* creature, const void* record)
    {
        auto* behavior = static_cast<B*>(vyk::CreateBehavior(creature, vyk::CreateBehaviorOf<B>, record, nullptr));
        return behavior;
    }
    // Sends the creature a frame of dt seconds, in a frame of its own.
    static void Frame(Creature* creature, float dt)
    {
        ++FrameNumber;
        vyk::ProcessMsg frame(dt, 1.0f);
        creature->HandleMsg(frame);
    }
    // A weapon class of the kind, made by the tick's spawning.
    static void AddWeaponClass(const char* name, int32_t kind)
    {
        auto* image = static_cast<int32_t*>(operator new(sizeof(int32_t) * 2));
        image[0] = 3;
        image[1] = kind;
        auto* factory = new CreatureFactory(vyk::String::FromText(name), nullptr, nullptr,
                                            vyk::String::FromText("weapon"), image, vyk::String(), vyk::String(), {},
                                            nullptr, {});
        factory->SetTuneDataSize(int32_t(sizeof(int32_t) * 2));
    }

    SymbolScope symbols;
    GameMsgTypeScope msgTypes;
    vyk::RecordingRenderDevice device;
    vyktest::ScopedService<vyk::CollisionManager, FlatFloor> collision;
    vyktest::ScopedService<CommonSpaceManager> spaces;
    vyktest::ScopedService<vyk::CreatureTick> tick;
    vyktest::ScopedService<vyk::BehaviorManager> behaviors;
    FakeMachinesSource source;
    // The home region of the creatures made next (none while null); it must outlive them or be forgotten by
    // them first.
    RegionDBase* homeRegion = nullptr;

private:
    std::vector<Creature*> m_made;
};

} // namespace aitest
