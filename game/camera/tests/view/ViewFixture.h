#pragma once

// What the camera view tests put around the views: the creature services, a debug flag store of the
// test's own, a recording render device, a region manager whose regions are boxes, and a free-fly
// camera class whose behaviour records the messages its creatures get.

#include "game/camera/flythrough/CameraMsgs.h"
#include "game/camera/view/CamView.h"
#include "game/camera/view/CamViewManager.h"
#include "tests/support/CreatureServices.h"
#include "game/input/Input.h"
#include "tests/support/DebugFlagScope.h"
#include "tests/support/ScopedService.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/region/RegionContents.h"
#include "vykScene/region/RegionManager.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/Options.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace viewtest {

using vyk::Vec3;

// The behaviour of the test's free-fly camera class: keeps the last input source and hide flag it was
// sent, and how many input messages came.
class RecordingFly final : public vyk::CreatureBehavior {
public:
    bool HandleMsg(vyk::Msg& msg) override
    {
        if (msg.Name() == SetCameraInputMsg::ClassName()) {
            input = static_cast<SetCameraInputMsg&>(msg).input;
            ++inputs;
            return true;
        }
        if (msg.Name() == HideCameraMsg::ClassName()) {
            hidden = static_cast<HideCameraMsg&>(msg).hidden != 0;
            return true;
        }
        return vyk::CreatureBehavior::HandleMsg(msg);
    }

    vyk::ChannelSource* input = nullptr;
    int inputs = 0;
    bool hidden = false;
};

inline RecordingFly* FlyOf(Creature* creature)
{
    return creature ? dynamic_cast<RecordingFly*>(creature->TopBehavior()) : nullptr;
}

// Regions that touch a sphere when its centre lies in their box.
class BoxContents final : public vyk::RegionContents {
public:
    struct Box {
        Vec3 low;
        Vec3 high;
    };
    BoxContents() { SetInstance(this); }
    ~BoxContents() { SetInstance(nullptr); }

    vyk::Set<vyk::String> AllActorNames(const RegionDBase&) override { return {}; }
    void PreloadScriptResources(RegionDBase&) override {}
    void RecreateNamedActors(RegionDBase&, const vyk::Set<vyk::String>&) override {}
    vyk::Array<Creature*> CollectCreatures(const RegionDBase&) override { return {}; }
    bool TouchesSphere(const RegionDBase& region, const Vec3& p, float) override
    {
        const Box& box = boxes[&region];
        return p.x >= box.low.x && p.x <= box.high.x && p.y >= box.low.y && p.y <= box.high.y &&
               p.z >= box.low.z && p.z <= box.high.z;
    }

    std::map<const RegionDBase*, Box> boxes;
};

// Input channels the test sets: digital states and analog values by channel.
class ScriptedSource final : public vyk::ChannelSource {
public:
    int32_t Digital(int32_t channel) const override
    {
        auto found = digital.find(channel);
        return found == digital.end() ? vyk::DigitalUp : found->second;
    }
    float Analog(int32_t channel) const override
    {
        auto found = analog.find(channel);
        return found == analog.end() ? 0.0f : found->second;
    }
    void Update() override {}

    std::map<int32_t, int32_t> digital;
    std::map<int32_t, float> analog;
};

class ViewFixture : public ::testing::Test, public vyktest::CreatureServices {
protected:
    ViewFixture();
    ~ViewFixture() override;

    // A region of the name whose box is given.
    RegionDBase* AddRegion(const char* name, const Vec3& low, const Vec3& high);
    // The view's debug keys read the scripted source.
    void WireKeys(CamView& view);
    // The scripted keys pressed (down and pressed this frame) or held.
    void Press(std::initializer_list<int32_t> channels, int32_t state = vyk::DigitalDown | vyk::DigitalPressed);
    CamViewManager& Manager() { return *CamViewManager::Instance(); }

    vyktest::DebugFlagScope flags;
    vyktest::ScopedService<vyk::BehaviorManager> behaviors;
    BoxContents contents;
    ScriptedSource keys;
};

} // namespace viewtest
