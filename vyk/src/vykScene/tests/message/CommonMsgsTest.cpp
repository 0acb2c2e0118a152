/*
 * Checks the message types and the registry that hands out ids and common handlers. The message
 * tests build a message and read back its fields and identity. The registry tests open a
 * MsgTypeScope first, because they store into the process-wide registry and expect its id counter
 * to begin at zero.
 */
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/message/CreatureMsgs.h"

#include "tests/support/MsgTypeScope.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

// Expected dt is rawDt times timeScale, and unscaled is dt divided by the scale again: 0.05 at
// scale 0.5 gives 0.025, then 0.05. For zero, negative and tiny scales the division is replaced by
// FLT_MAX.
struct ProcessCase {
    float rawDt;
    float timeScale;
    float dt;
    float unscaled;
};

TEST(CommonMsgsTest, ProcessMsgScalesItsFrameTimeAndUndoesTheScaleUnlessItIsTooSmall)
{
    const ProcessCase cases[] = {
        {0.05f, 1.0f, 0.05f, 0.05f},
        {0.05f, 0.5f, 0.025f, 0.05f},
        {0.05f, 0.0f, 0.0f, FLT_MAX},
        {0.05f, -1.0f, -0.05f, FLT_MAX},
        // Below 1/FLT_MAX the scale counts as none, even when it is not zero.
        {0.05f, 1.0e-39f, 0.05f * 1.0e-39f, FLT_MAX},
    };
    for (const ProcessCase& c : cases) {
        const vyk::ProcessMsg process(c.rawDt, c.timeScale);
        const vyk::EndOfTickProcessMsg endOfTick(c.rawDt, c.timeScale);
        // The cast gives both list elements one pointer type, without which the braced list would
        // not deduce.
        for (const vyk::ProcessMsg* msg : {&process, static_cast<const vyk::ProcessMsg*>(&endOfTick)}) {
            EXPECT_FLOAT_EQ(msg->dt, c.dt) << c.timeScale;
            EXPECT_EQ(msg->rawDt, c.rawDt);
            EXPECT_EQ(msg->timeScale, c.timeScale);
            EXPECT_FLOAT_EQ(msg->UnscaledFrameTime(), c.unscaled) << c.timeScale;
        }
    }
}

TEST(CommonMsgsTest, RequestAnimSeqMsgReleasesTheSequenceItWasGiven)
{
    vyk::RefCountPtr<vyk::AnimSeqHandle> handle(new vyk::AnimSeqHandle);
    {
        vyk::RequestAnimSeqMsg msg("WALK::BOX");
        EXPECT_STREQ(msg.sequenceName, "WALK::BOX");
        EXPECT_EQ(msg.sequence.Get(), nullptr);
        msg.sequence = handle;
        // One reference is held here and one by the message; leaving the block destroys the
        // message and drops the count to one.
        EXPECT_EQ(handle->GetRefCount(), 2);
    }
    EXPECT_EQ(handle->GetRefCount(), 1);
}

TEST(CommonMsgsTest, MsgAnswersNoIdModeOneAndCategoryZero)
{
    const vyk::IsInCombatModeMsg msg;
    EXPECT_EQ(msg.TypeId(), -1);
    EXPECT_EQ(msg.RoutingMode(), 1);
    EXPECT_EQ(msg.Category(), 0);
    EXPECT_EQ(msg.Name(), "is_in_combatmode_msg");
    EXPECT_EQ(msg.Name(), vyk::IsInCombatModeMsg::ClassName());
    EXPECT_FALSE(msg.inCombat);
}

TEST(CommonMsgsTest, TheCommonTableIsEmptiedAtItsFirstStoreAndIgnoresIndicesPastItsEnd)
{
    MsgTypeScope types;
    vyk::MsgTypeRegistry& registry = vyk::MsgTypeRegistry::Process();
    const vyk::CommonMsgHandler handler = [](vyk::CreatureBehavior&, vyk::Msg&) { return true; };
    EXPECT_EQ(vyk::SetCommonMsgHandler(3, handler), 3u);
    EXPECT_EQ(registry.CommonHandler(3), handler);
    EXPECT_EQ(registry.CommonHandler(4), nullptr);
    // The setter returns the index it was given even when, as here, the handler cannot be read
    // back.
    EXPECT_EQ(vyk::SetCommonMsgHandler(50, handler), 50u);
    EXPECT_EQ(vyk::SetCommonMsgHandler(49, handler), 49u);
    // Entries past the common messages are never handed out, filled or not.
    EXPECT_EQ(registry.CommonHandler(49), nullptr);
    EXPECT_EQ(registry.CommonHandler(-1), nullptr);
}

TEST(CommonMsgsTest, IdsComeFromOneCounterThatAFreshRegistryStartsAtZero)
{
    MsgTypeScope types;
    vyk::MsgTypeRegistry& registry = vyk::MsgTypeRegistry::Process();
    EXPECT_EQ(registry.TakeIds(109), 0);
    // A block starts where the last ended: 0 + 109 = 109, then 109 + 32 = 141 is next.
    EXPECT_EQ(registry.TakeIds(32), 109);
    EXPECT_EQ(registry.NextId(), 141);
}

} // namespace
