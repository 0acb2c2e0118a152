/*
 * Drives DoorBehavior through its messages and frame steps and checks the leaf's heading, position
 * and state; the last test calls GetUseDoorAnim directly with a filled-in answer. Doors come from
 * two classes that differ in one tune integer, the swing direction. Each Frame call hands over one
 * time step, so a test reads as a timeline of uses, moves of a bystander and elapsed seconds.
 * Turns are in radians about z, positive being counterclockwise, and at heading 0 the leaf lies
 * along y and faces x.
 */
#include "game/world/doors/DoorBehavior.h"

#include "game/messages/GameMsgTypes.h"
#include "game/world/WorldBehaviors.h"
#include "tests/support/GameMsgTypeScope.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykApp/frame/GameBase.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace doortest {

using vyk::Vec3;

constexpr float kQuarterTurn = 1.5707964f;

class DoorBehaviorTest : public ::testing::Test {
protected:
    DoorBehaviorTest()
    {
        RegisterGameMsgTypes();
        vyk::RegisterCommonMsgTypes();
        RegisterWorldBehaviors();
        for (const int32_t counterClockwise : {0, 1}) {
            // The tune is a single integer, 1 for the class that turns counterclockwise, so its
            // whole size is that of one int32_t.
            auto* image = static_cast<int32_t*>(operator new(sizeof(int32_t)));
            *image = counterClockwise;
            auto* factory = new CreatureFactory(vyk::String::FromText(counterClockwise ? "ccwdoor" : "cwdoor"), nullptr,
                                                nullptr, vyk::String::FromText(DoorBehavior::kBehaviorName), image,
                                                vyk::String(), vyk::String(), {}, nullptr, {});
            factory->SetTuneDataSize(int32_t(sizeof(int32_t)));
        }
    }
    ~DoorBehaviorTest() override
    {
        for (Creature* creature : made)
            delete creature;
        tick->DeleteScheduledCreatures();
        tick->ClearAllCreatures();
        RemoveAllCreatureFactories();
    }

    Creature* Make(const char* name, const Vec3& at, float heading, const char* className = nullptr)
    {
        CreatureCreateInfo info;
        const vyk::String text = vyk::String::FromText(name);
        info.name = &text;
        info.creatureClass = className ? FindCreatureFactory(vyk::String::FromText(className)) : nullptr;
        const Vec3 rotation{0.0f, 0.0f, heading};
        info.position = &at;
        info.rotation = &rotation;
        Creature* creature = ::new (vyk::AllocKind::Creature) Creature(info);
        made.push_back(creature);
        return creature;
    }
    DoorBehavior* MakeDoor(const Vec3& at, float heading, bool counterClockwise)
    {
        Creature* door = Make("gate", at, heading, counterClockwise ? "ccwdoor" : "cwdoor");
        return static_cast<DoorBehavior*>(
            vyk::CreateBehavior(door, vyk::CreateBehaviorOf<DoorBehavior>, nullptr, nullptr));
    }
    // A frame of its own: a creature takes one process message a frame.
    static void Frame(Creature* creature, float dt)
    {
        ++FrameNumber;
        vyk::ProcessMsg frame(dt, 1.0f);
        creature->HandleMsg(frame);
    }

    SymbolScope symbols;
    GameMsgTypeScope msgTypes;
    vyktest::ScopedService<CommonSpaceManager> spaces;
    vyktest::ScopedService<vyk::CreatureTick> tick;
    vyktest::ScopedService<vyk::BehaviorManager> behaviors;
    std::vector<Creature*> made;
};

// Closed until used, opening for a second, then open; the leaf turns a quarter about its hinge the way its
// class says, and a second use changes nothing.
TEST_F(DoorBehaviorTest, AnInteractionSwingsTheLeafAQuarterTurnInASecondTheWayItsClassSays)
{
    for (const bool counterClockwise : {false, true}) {
        // A heading other than 0 shows that the swing is added to the shut heading: half a second
        // into it the leaf is at about 1.29 counterclockwise or -0.29 clockwise.
        DoorBehavior* door = MakeDoor({100, 0, 0}, 0.5f, counterClockwise);
        Creature* leaf = static_cast<Creature*>(door->GetCreature());
        GetDoorStateMsg asked;
        ASSERT_TRUE(leaf->HandleMsg(asked));
        EXPECT_EQ(asked.doorState, DoorBehavior::kClosed);
        EXPECT_EQ(asked.counterClockwise != 0, counterClockwise);
        Frame(leaf, 0.5f);
        EXPECT_FLOAT_EQ(leaf->Rotation().z, 0.5f) << "a closed door stays shut";

        StartInteractMsg use;
        EXPECT_TRUE(leaf->HandleMsg(use));
        Frame(leaf, 0.5f);
        const float sign = counterClockwise ? 1.0f : -1.0f;
        EXPECT_NEAR(leaf->Rotation().z, 0.5f + sign * kQuarterTurn / 2.0f, 1e-4f);
        EXPECT_EQ(door->GetState(), DoorBehavior::kOpening);
        // Together 1.1 seconds, more than the swing takes, so the leaf must stop at the quarter
        // turn and not run past it.
        Frame(leaf, 0.6f);
        EXPECT_NEAR(leaf->Rotation().z, 0.5f + sign * kQuarterTurn, 1e-4f);
        EXPECT_EQ(door->GetState(), DoorBehavior::kOpen);
        EXPECT_LT((leaf->Position() - Vec3{100, 0, 0}).Length(), 1e-4f) << "the hinge stays put";
        leaf->HandleMsg(use);
        // This second is shorter than the stay of an open door, otherwise the leaf would be
        // closing here.
        Frame(leaf, 1.0f);
        EXPECT_EQ(door->GetState(), DoorBehavior::kOpen);
        EXPECT_NEAR(leaf->Rotation().z, 0.5f + sign * kQuarterTurn, 1e-4f);
    }
}

// An open door waits while a creature stands in its doorway; once the doorway has been clear for the stay,
// the leaf swings back the way it came in a second and the door is closed again. A creature stepping into
// the doorway while it closes, or a use, opens it again from where the leaf is.
TEST_F(DoorBehaviorTest, AnOpenDoorSwingsShutOnceItsDoorwayHasBeenClearAWhileAndOpensAgainForACreatureInIt)
{
    DoorBehavior* door = MakeDoor({100, 0, 0}, 0.0f, false);
    Creature* leaf = static_cast<Creature*>(door->GetCreature());
    // The doorway's middle: half a leaf along the shut leaf from its hinge.
    Creature* walker = Make("walker", {100, DoorBehavior::kHalfWidth, 0}, 0.0f);
    StartInteractMsg use;
    leaf->HandleMsg(use);
    Frame(leaf, 1.0f);
    ASSERT_EQ(door->GetState(), DoorBehavior::kOpen);
    Frame(leaf, DoorBehavior::kStayOpenTime + 1.0f);
    EXPECT_EQ(door->GetState(), DoorBehavior::kOpen) << "a creature stands in the doorway";

    // One unit beyond the reach, so the doorway counts as clear and the stay starts now, not when
    // the door opened.
    walker->SetPosition({100, DoorBehavior::kHalfWidth + DoorBehavior::kDoorwayReach + 1.0f, 0});
    Frame(leaf, DoorBehavior::kStayOpenTime - 0.5f);
    EXPECT_EQ(door->GetState(), DoorBehavior::kOpen);
    // The stay is reached exactly here, in two parts. This frame only changes the state: the leaf
    // does not turn until the next one, which is why half a second later it is half way back.
    Frame(leaf, 0.5f);
    EXPECT_EQ(door->GetState(), DoorBehavior::kClosing);
    Frame(leaf, 0.5f);
    EXPECT_EQ(door->GetState(), DoorBehavior::kClosing);
    EXPECT_NEAR(leaf->Rotation().z, -kQuarterTurn / 2.0f, 1e-4f) << "half way back";

    // One unit within the reach. The same frame that sees the walker already turns the leaf
    // outward: from half open, 0.25 seconds bring it to three quarters.
    walker->SetPosition({100, DoorBehavior::kHalfWidth + DoorBehavior::kDoorwayReach - 1.0f, 0});
    Frame(leaf, 0.25f);
    EXPECT_EQ(door->GetState(), DoorBehavior::kOpening);
    EXPECT_NEAR(leaf->Rotation().z, -kQuarterTurn * 0.75f, 1e-4f) << "opening again from where it was";
    walker->SetPosition({400, 0, 0});
    Frame(leaf, 0.25f);
    EXPECT_EQ(door->GetState(), DoorBehavior::kOpen);
    Frame(leaf, DoorBehavior::kStayOpenTime);
    // Three quarters of a second bring the leaf back to a quarter open, and the use with 0.25
    // seconds more takes it to half.
    Frame(leaf, 0.75f);
    ASSERT_EQ(door->GetState(), DoorBehavior::kClosing);
    leaf->HandleMsg(use);
    Frame(leaf, 0.25f);
    EXPECT_EQ(door->GetState(), DoorBehavior::kOpening) << "a use while it closes opens it again";
    EXPECT_NEAR(leaf->Rotation().z, -kQuarterTurn * 0.5f, 1e-4f);

    Frame(leaf, 0.5f);
    Frame(leaf, DoorBehavior::kStayOpenTime);
    Frame(leaf, 1.5f);
    EXPECT_EQ(door->GetState(), DoorBehavior::kClosed);
    // A float comparison with 0 leaves practically no tolerance, so the shut heading has to be
    // restored exactly.
    EXPECT_FLOAT_EQ(leaf->Rotation().z, 0.0f) << "shut as it was";
    GetDoorStateMsg asked;
    leaf->HandleMsg(asked);
    EXPECT_EQ(asked.doorState, DoorBehavior::kClosed);
}

// The planner's portal: the door itself and the points 30 in front and behind, 44 along the leaf from the
// hinge, turned by the door's heading.
TEST_F(DoorBehaviorTest, ThePortalAnswerIsTheDoorAndTheStandingPointsTurnedByItsHeading)
{
    DoorBehavior* door = MakeDoor({100, 50, 10}, kQuarterTurn, false);
    vyk::PlanPortalMsg portal;
    // The check for a creature makes a missing one fail the test rather than be called through a
    // null pointer.
    ASSERT_TRUE(door->GetCreature() ? static_cast<Creature*>(door->GetCreature())->HandleMsg(portal) : false);
    EXPECT_EQ(portal.answerer, door->GetCreature());
    // The front point (30, 44) turned a quarter becomes (-44, 30), and with the door at (100, 50)
    // gives (56, 80); the back point (-30, 44) gives (56, 20). The height is unchanged.
    EXPECT_LT((portal.sideA - Vec3{56, 80, 10}).Length(), 1e-3f);
    EXPECT_LT((portal.sideB - Vec3{56, 20, 10}).Length(), 1e-3f);
}

// The side table: an opener on the side the door faces pulls, one behind it pushes; the suffix follows the
// door's answer.
TEST_F(DoorBehaviorTest, TheOpenerPullsFromTheSideTheDoorFacesAndPushesFromTheOther)
{
    struct Case {
        float doorHeading;
        Vec3 opener;
        bool counterClockwise;
        const char* expected;
    };
    // The door is at the origin, so the opener's position is also its offset. At heading 0 the
    // door faces +x and after a quarter turn +y; there (50, 0) is level with the leaf, neither in
    // front nor behind, and is expected to push.
    const Case cases[] = {
        {0.0f, {50, 0, 0}, false, "pulldoor_cw"},
        {0.0f, {-50, 0, 0}, false, "pushdoor_cw"},
        {0.0f, {50, 30, 0}, true, "pulldoor_ccw"},
        {0.0f, {-50, -30, 0}, true, "pushdoor_ccw"},
        {kQuarterTurn, {0, 50, 0}, false, "pulldoor_cw"},
        {kQuarterTurn, {50, 0, 0}, false, "pushdoor_cw"},
        {2.0f * kQuarterTurn, {-20, 0, 0}, true, "pulldoor_ccw"},
    };
    Creature* door = Make("door", {0, 0, 0}, 0.0f);
    for (const Case& each : cases) {
        door->SetRotation({0.0f, 0.0f, each.doorHeading});
        Creature* opener = Make("opener", each.opener, 0.0f);
        // The door here runs no behaviour, so the test fills in the swing direction that a
        // DoorBehavior would have answered.
        GetDoorStateMsg answer;
        answer.counterClockwise = each.counterClockwise ? 1 : 0;
        EXPECT_EQ(std::string(GetUseDoorAnim(answer, *door, *opener)), each.expected)
            << "heading " << each.doorHeading << " opener " << each.opener.x << "," << each.opener.y;
    }
}

} // namespace doortest
