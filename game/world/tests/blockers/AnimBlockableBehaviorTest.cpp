/*
 * Runs AnimBlockableBehavior on a bare creature with a scripted animation and checks when it
 * finishes. Animated gates are built from source, which makes a DoorAnimation and remembers it;
 * starting the behaviour should request one state, and process messages then drive Advance until
 * it reports the clip's end. The fixture registers the message types and installs the render
 * device before creatures exist, and removes the device only after they are gone.
 */
#include "game/world/blockers/AnimBlockableBehavior.h"

#include "game/messages/GameMsgTypes.h"
#include "tests/support/GameMsgTypeScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NeutralAnimationInst.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/SymbolScope.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/utility/AnimatedBehavior.h"

#include <gtest/gtest.h>

#include <vector>

namespace animblockabletest {

// An animation with the states "open" (1) and "close" (2) whose third advance ends the clip.
class DoorAnimation final : public NeutralAnimationInst<vyk::AnimationInst> {
public:
    int32_t FindState(const vyk::Symbol& name) override
    {
        if (name == vyk::Symbol::FromText("open"))
            return 1;
        return name == vyk::Symbol::FromText("close") ? 2 : -2;
    }
    int32_t RequestState(int32_t index, vyk::AnimOwner*, int32_t) override
    {
        requests.push_back(index);
        return index >= 0 ? 1 : 0;
    }
    // Takes all the time it is given, leaving dt at 0, and counts calls instead of seconds: calls
    // one and two return 0, the third returns kClipEnded.
    uint32_t Advance(float& dt, vyk::AnimMotion*, vyk::AnimOwner*) override
    {
        dt = 0.0f;
        return ++advances == 3 ? vyk::AnimatedBehavior::kClipEnded : 0u;
    }

    int32_t advances = 0;
    std::vector<int32_t> requests;
};

class DoorSource final : public vyk::AnimationSource {
public:
    // Remembers only the newest instance, so made must be read before the next animated gate
    // replaces it.
    vyk::AnimationInst* CreateSkeletonInstance(const vyk::Skeleton*) override { return made = new DoorAnimation; }
    DoorAnimation* made = nullptr;
};

class AnimBlockableBehaviorTest : public ::testing::Test {
protected:
    AnimBlockableBehaviorTest()
    {
        RegisterGameMsgTypes();
        vyk::RegisterCommonMsgTypes();
        vyk::RenderDevice::SetInstance(&device);
    }
    // The gates' behaviours go with them.
    ~AnimBlockableBehaviorTest() override
    {
        for (Creature* creature : made) {
            // The behaviour is taken off before its creature is deleted, while the fixture's
            // members still exist.
            creature->SetTopBehavior(nullptr);
            delete creature;
        }
        vyk::RenderDevice::SetInstance(nullptr);
    }

    Creature* MakeGate(bool animated)
    {
        const vyk::String name = vyk::String::FromText("gate");
        CreatureCreateInfo info;
        info.name = &name;
        info.animation = animated ? &source : nullptr;
        Creature* creature = ::new (vyk::AllocKind::Creature) Creature(info);
        made.push_back(creature);
        return creature;
    }
    static AnimBlockableBehavior* Start(Creature* creature, bool closing)
    {
        // The record is a local, so it is valid only during the CreateBehavior call.
        const AnimBlockableInitData record{closing};
        return static_cast<AnimBlockableBehavior*>(
            vyk::CreateBehavior(creature, vyk::CreateBehaviorOf<AnimBlockableBehavior>, &record, nullptr));
    }

    SymbolScope symbols;
    GameMsgTypeScope msgTypes;
    LogCapture log;
    vyk::RecordingRenderDevice device;
    DoorSource source;
    std::vector<Creature*> made;
};

TEST_F(AnimBlockableBehaviorTest, TheBlockerPlaysItsAnimationToTheEndAndThenFinishes)
{
    for (const bool closing : {false, true}) {
        Creature* gate = MakeGate(true);
        AnimBlockableBehavior* behavior = Start(gate, closing);
        ASSERT_NE(behavior, nullptr);
        ASSERT_NE(source.made, nullptr);
        // Exactly one request is allowed: state 2 for closing, state 1 for opening.
        EXPECT_EQ(source.made->requests, std::vector<int32_t>{closing ? 2 : 1});
        // The messages go straight to the behaviour, so the same one can be sent three times
        // without changing the frame number.
        vyk::ProcessMsg process(0.1f, 1.0f);
        for (int32_t step = 0; step < 2; ++step)
            behavior->HandleMsg(process);
        EXPECT_FALSE(behavior->IsFinished());
        behavior->HandleMsg(process);
        EXPECT_TRUE(behavior->IsFinished()) << "the clip's end";
    }
}

TEST_F(AnimBlockableBehaviorTest, ABlockerWithoutAnAnimationFinishesAtOnce)
{
    AnimBlockableBehavior* behavior = Start(MakeGate(false), true);
    ASSERT_NE(behavior, nullptr);
    EXPECT_TRUE(behavior->IsFinished());
}

} // namespace animblockabletest
