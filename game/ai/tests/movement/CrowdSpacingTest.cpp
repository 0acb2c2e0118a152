#include "game/ai/movement/GotoposBehavior.h"
#include "game/ai/states/CrowdControl.h"
#include "game/ai/tests/movement/MovementWorld.h"

namespace movetest {
namespace {

class CrowdSpacingTest : public MovementWorld {
protected:
    CrowdSpacingTest() { Chain({{-400, 0, 0}, {0, 0, 0}, {400, 0, 0}}); }

    RealGotoposBehavior* Goto(Creature* creature, const Vec3& goal)
    {
        const GotoposInitData record(LastState(), goal, vyk::String::FromText("walk"), 0, 0.0f,
                                     kDefaultGotoposRange, 0);
        return Start<RealGotoposBehavior>(creature, &record);
    }

    vyktest::ScopedService<CrowdControl> crowd;
};

// Two walkers head-on that would come within 60 in the next quarter second: the one farther from its goal
// holds, the other walks on; a member that is not walking is left alone. The pass runs a quarter second
// apart.
TEST_F(CrowdSpacingTest, OfTwoWalkersHeadOnTheOneFartherFromItsGoalHolds)
{
    Creature* east = MakeWalker("east", {-40, 0, 0});
    RealGotoposBehavior* eastWalk = Goto(east, {200, 0, 0});
    Creature* west = MakeWalker("west", {40, 0, 0}, 3.14159265f);
    RealGotoposBehavior* westWalk = Goto(west, {-350, 0, 0});
    Creature* idle = MakeWalker("idler", {0, 30, 0});
    for (Creature* each : {east, west, idle})
        CrowdControl::AddCreature(each);
    Frame(east, 1.0f / 30);
    Frame(west, 1.0f / 30);
    ASSERT_LT((east->Position() - west->Position()).Length(), 90.0f);

    CrowdControl::Update(0.1f);
    EXPECT_EQ(westWalk->CrowdFactor(), 1.0f) << "no pass before a quarter second";
    CrowdControl::Update(0.15f);
    EXPECT_EQ(westWalk->CrowdFactor(), 0.0f);
    EXPECT_EQ(eastWalk->CrowdFactor(), 1.0f);

    // Apart again, both walk.
    west->SetPosition({-300, 200, 0});
    CrowdControl::Update(0.25f);
    EXPECT_EQ(westWalk->CrowdFactor(), 1.0f);
    EXPECT_EQ(eastWalk->CrowdFactor(), 1.0f);
}

} // namespace
} // namespace movetest
