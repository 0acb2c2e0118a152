#pragma once

// What the creature tests put around creatures: behaviours that write down what reaches them, an
// animation instance with bone-camera channels and scripted advances, a creature script made by a
// test-support factory, and a fixture with the message types, the collision manager, the spaces and the
// creature tick that creatures live in.

#include "tests/support/DebugFlagScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MsgTypeScope.h"
#include "tests/support/NeutralAnimationInst.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykApp/frame/GameBase.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureScript.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/tests/collision/FakeCollision.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace creaturetest {

using Log = std::vector<std::string>;
using vyk::Vec3;

// A behaviour that writes its name into the log for every message it is asked, answers what the test set,
// and counts the ProcessMsgs its common handler took.
class RecordingBehavior : public vyk::CreatureBehavior {
public:
    RecordingBehavior(std::string name, Log* log) : m_name(std::move(name)), m_log(log) {}

    bool HandleMsg(vyk::Msg& msg) override
    {
        if (m_log)
            m_log->push_back(m_name);
        const bool common = vyk::CreatureBehavior::HandleMsg(msg);
        return answers || (answersCommon && common);
    }
    void HandleProcess(vyk::ProcessMsg& msg) override { processed += msg.dt; }
    bool HandleHide(vyk::HideMsg&) override { return handlesHide; }
    void Init(const void* initData) override { inits.push_back(initData); }

    bool answers = false;
    // Answer what the common handler answers (a ProcessMsg counts as handled).
    bool answersCommon = false;
    bool handlesHide = false;
    float processed = 0.0f;
    std::vector<const void*> inits;

private:
    std::string m_name;
    Log* m_log;
};

// The creator of a recording top-level behaviour: it logs into Log().
vyk::Behavior* CreateRecordingBehavior();
Log& CreatedLog();

// Answers the camera nodes whose x the test gave (no node data for the others) and keeps the keys asked;
// each advance uses at most step seconds and returns the next scripted result.
class CreatureAnimation final : public NeutralAnimationInst<vyk::AnimationInst> {
public:
    bool GetGroup1Attributes(uint32_t key, float* out) override
    {
        probed.push_back(key);
        auto found = channels.find(key);
        if (found == channels.end())
            return false;
        out[0] = found->second;
        for (int32_t i = 1; i < 6; ++i)
            out[i] = 0.0f;
        out[6] = -1.0f;
        return true;
    }
    uint32_t Advance(float& dt, vyk::AnimMotion*, vyk::AnimOwner*) override
    {
        ++advances;
        dt = dt > step ? dt - step : 0.0f;
        const uint32_t result = next < results.size() ? results[next] : 0;
        ++next;
        return result;
    }

    std::map<uint32_t, float> channels;
    std::vector<uint32_t> probed;
    std::vector<uint32_t> results;
    size_t next = 0;
    float step = 1.0f;
    int32_t advances = 0;
};

// Hands out one CreatureAnimation with the channels the test gave, and keeps it.
class CreatureAnimationSource final : public vyk::AnimationSource {
public:
    vyk::AnimationInst* CreateSkeletonInstance(const vyk::Skeleton*) override
    {
        made = new CreatureAnimation;
        made->channels = channels;
        return made;
    }

    std::map<uint32_t, float> channels;
    CreatureAnimation* made = nullptr;
};

// A creature script as the script classes' engine side will make it: a script object that passes the
// creature's messages to the chains it started, written down in the log.
class TestCreatureScript final : public vyk::ScriptObject, public CreatureScript {
public:
    explicit TestCreatureScript(vyk::ScriptType* type) : ScriptObject(type) {}

    void SetOwnerCreature(Creature* creature) override { owner = creature; }
    Creature* GetOwnerCreature() const override { return owner; }
    bool HandleMsg(vyk::Msg& msg) override
    {
        bool handled = false;
        for (vyk::Behavior* behavior : started)
            handled = DispatchMsgToBehaviorChain(behavior, msg) || handled;
        return handled;
    }
    void ForgetBehavior(vyk::Behavior* behavior) override { std::erase(started, behavior); }
    void StartObject() override
    {
        ++starts;
        ScriptObject::StartObject();
    }
    void StopObject() override
    {
        ++stops;
        ScriptObject::StopObject();
    }
    void Resume(vyk::ScriptWord argument) override { resumed.push_back(argument); }

    Creature* owner = nullptr;
    std::vector<vyk::Behavior*> started;
    int32_t starts = 0;
    int32_t stops = 0;
    std::vector<vyk::ScriptWord> resumed;
};

// The engine services creatures live in, the message types registered, a recording render device and the
// frame number at 100. Creatures made with Make are destroyed with the tick's teardown at the end.
class CreatureFixture : public ::testing::Test {
protected:
    CreatureFixture();
    ~CreatureFixture() override;

    // A creature of the record, with the defaults filled in: a name, no model, no class, no region.
    Creature* Make(CreatureCreateInfo info = {}, const char* name = "grunt");
    // A creature with a chain of recording behaviours under it, top first, all logging into log.
    Creature* MakeWithChain(const std::vector<RecordingBehavior*>& chain, const char* name = "grunt");
    vyk::CreatureTick& Tick() { return *vyk::CreatureTick::Instance(); }

    SymbolScope symbols;
    MsgTypeScope msgTypes;
    LogCapture messages;
    vyk::RecordingRenderDevice device;
    scenetest::FakeCollision collision;
    vyktest::ScopedService<CommonSpaceManager> spaces;
    vyktest::ScopedService<vyk::CreatureTick> tick;
    Log log;
};

} // namespace creaturetest
