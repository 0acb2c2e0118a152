/*
 * Checks that the planner's debug flags take their starting values from the stored options and
 * that a change is written back. The fixture swaps in a memory option store, since the store is
 * shared state, and puts the previous one back afterwards.
 */
#include "game/planning/PlannerFlags.h"

#include "tests/support/SymbolScope.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"

#include <gtest/gtest.h>

namespace {

class PlannerFlagsTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so store already exists when its address is
    // handed over here.
    PlannerFlagsTest() : previous(Args::SetStore(&store)) {}
    ~PlannerFlagsTest() override
    {
        const DebugFlagGroup empty;
        DebugFlags::Register(kDebugPlanner, &empty);
        Args::SetStore(previous);
    }

    SymbolScope symbols;
    vyk::MemoryOptionStore store;
    vyk::OptionStore* previous;
};

TEST_F(PlannerFlagsTest, TheGroupHasItsSixNamedFlagsStartingFromTheirOptions)
{
    EXPECT_FALSE(PlannerFlag(PlannerDebugFlag::ForcePlanDatabaseBuild)) << "unregistered";
    // The option has to be set before Register, which takes the starting values from the store.
    Args::SetInt("Planner Flags\\Force plan database build", 1);
    PlannerFlags::Register();

    const DebugFlagGroup* group = DebugFlags::Group(kDebugPlanner);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->name.CText(), "Planner Flags");
    const char* const labels[] = {"draw plan node graph",      "draw plan helpers",         "draw all waypoints",
                                  "draw planning debug stuff", "Force plan database build", "dynamic graph colors"};
    ASSERT_EQ(group->count, 6u);
    for (uint32_t bit = 0; bit < 6; ++bit) {
        EXPECT_STREQ(group->flags[bit].name, labels[bit]);
        EXPECT_EQ(PlannerFlag(bit), bit == PlannerDebugFlag::ForcePlanDatabaseBuild) << labels[bit];
    }
    // Bit 6 is one past the last flag and reads as off.
    EXPECT_FALSE(PlannerFlag(6));

    DebugFlags::Set(kDebugPlanner, PlannerDebugFlag::DrawPlanNodeGraph);
    EXPECT_TRUE(PlannerFlag(PlannerDebugFlag::DrawPlanNodeGraph));
    EXPECT_EQ(Args::GetInt("Planner Flags\\draw plan node graph", 0), 1) << "written back to its option";
}

} // namespace
