/*
 * Takes two script value types, an activation record and a checkpoint id, through the life of a
 * variable: create, assign, copy, free and destroy. A variable is one word holding the address of
 * its block, or 0 when it has none, and the tests load that address to see what a call did to the
 * block. The script manager is created before a test body and destroyed after it, so each test has
 * its slots back at 0 before it returns.
 */
#include "game/script/natives/RecordTypes.h"

#include "tests/support/LogCapture.h"
#include "vykScript/core/ScriptManager.h"

#include <gtest/gtest.h>

// Named, not anonymous: the tests of this folder build as one unit.
namespace recordtypestest {

using vyk::ScriptWord;

class RecordTypesTest : public ::testing::Test {
protected:
    void SetUp() override { vyk::ScriptManager::Create(); }
    void TearDown() override { vyk::ScriptManager::Destroy(); }

    LogCapture log;
};

TEST_F(RecordTypesTest, ActivationStartsAtItsDefaultsCopiesOnAssignAndNullAssignedEndsTheBlock)
{
    ActivationNativeType type;
    ScriptWord slot = 0;
    type.CreateValue(&slot, 0);
    const ActivationInfo* made = vyk::LoadScriptPointer<ActivationInfo>(&slot);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->valid, 0);
    EXPECT_EQ(made->kind, 20);
    EXPECT_EQ(made->subject, nullptr);
    EXPECT_EQ(made->score, -1.0f);
    EXPECT_EQ(made->flag, 0);

    int subject = 0;
    // Kind, subject, score and flag all differ from the defaults checked above, so the checks
    // after the assignment cannot pass on a block left as created.
    ActivationInfo better{1, 3, &subject, 0.75f, 1};
    type.AssignValue(&slot, ScriptWord(&better));
    EXPECT_EQ(vyk::LoadScriptPointer<ActivationInfo>(&slot), made) << "assigning copies into the slot's block";
    EXPECT_EQ(made->kind, 3);
    EXPECT_EQ(made->subject, &subject);
    EXPECT_EQ(made->score, 0.75f);
    EXPECT_EQ(made->flag, 1);

    // Null does not reset the block to its defaults: the slot itself becomes 0, so made must not
    // be read from here on.
    type.AssignValue(&slot, 0);
    EXPECT_EQ(slot, 0u);
    // An empty slot assigned a record makes a block of its own.
    type.AssignValue(&slot, ScriptWord(&better));
    ASSERT_NE(vyk::LoadScriptPointer<ActivationInfo>(&slot), &better);
    EXPECT_EQ(vyk::LoadScriptPointer<ActivationInfo>(&slot)->score, 0.75f);
    type.DestroyValue(&slot);
    EXPECT_EQ(slot, 0u);

    // A constant passes through unchanged and is not freed.
    ScriptWord copy = 0;
    EXPECT_TRUE(type.CopyValue(&copy, ScriptWord(&better)));
    EXPECT_EQ(copy, ScriptWord(&better));
    // The record lives on the stack, so a FreeValue that released it would corrupt memory.
    type.FreeValue(copy);
    EXPECT_TRUE(type.BindNatives(nullptr));
}

TEST_F(RecordTypesTest, CheckpointIdDefaultsCopiesAndReadsNullAsUnknown)
{
    NTcheckpointid type;
    ScriptWord slot = 0;
    type.CreateValue(&slot, 0);
    EXPECT_EQ(NTcheckpointid::RegionName({&slot}), vyk::String());
    EXPECT_EQ(NTcheckpointid::CheckpointName({&slot}), vyk::String());
    // An order of -1 stands for an unknown checkpoint, which keeps it apart from 0, the order of
    // the level's start.
    EXPECT_EQ(NTcheckpointid::Order({&slot}), -1.0f);
    EXPECT_EQ(vyk::LoadScriptPointer<CheckpointID>(&slot)->percent, 255);

    // The level's start is order 0 whatever the region.
    const CheckpointID start(vyk::String::FromText("crypt"), vyk::String::FromText(CheckpointID::kAutoStart));
    type.AssignValue(&slot, ScriptWord(&start));
    EXPECT_EQ(NTcheckpointid::RegionName({&slot}), vyk::String::FromText("crypt"));
    EXPECT_EQ(NTcheckpointid::CheckpointName({&slot}), vyk::String::FromText("auto_start"));
    EXPECT_EQ(NTcheckpointid::Order({&slot}), 0.0f);
    EXPECT_EQ(vyk::LoadScriptPointer<CheckpointID>(&slot)->percent, start.percent);

    ScriptWord made = 0;
    // The initial value is copied in at creation, so the order is 0 without a separate assignment.
    type.CreateValue(&made, ScriptWord(&start));
    EXPECT_EQ(NTcheckpointid::Order({&made}), 0.0f);
    type.AssignValue(&made, 0);
    EXPECT_EQ(made, 0u);

    // Constants are not kept; a null variable reads empty names and an unknown order.
    ScriptWord copy = 1;
    EXPECT_TRUE(type.CopyValue(&copy, ScriptWord(&start)));
    EXPECT_EQ(copy, 0u);
    EXPECT_EQ(NTcheckpointid::RegionName({&made}), vyk::String());
    EXPECT_EQ(NTcheckpointid::Order({&made}), -1.0f);
    // Here there is no variable at all, while made above is a variable that holds 0; both read as
    // unknown.
    EXPECT_EQ(NTcheckpointid::Order({nullptr}), -1.0f);
    type.DestroyValue(&slot);
    EXPECT_EQ(slot, 0u);
}

} // namespace recordtypestest
