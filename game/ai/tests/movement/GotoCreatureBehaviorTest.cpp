#include "game/ai/movement/GotoCreatureBehavior.h"

#include "game/ai/tests/movement/MovementWorld.h"

#include <cfloat>

namespace movetest {
namespace {

// A target that answers the state question with the level it is given.
class NoticeableTarget final : public ZR2CreatureBehavior {
public:
    bool HandleCreatureState(CreatureStateMsg& msg) override
    {
        msg.param = level;
        return true;
    }
    static inline float level = 1.0f;
};

class GotoCreatureBehaviorTest : public MovementWorld {
protected:
    GotoCreatureBehaviorTest() { Chain({{-400, 0, 0}, {0, 0, 0}, {400, 0, 0}}); }

    // A guard at the origin that does not walk (its animation has no root motion), out of any region's
    // cells so that the reach test does not apply, following the target.
    GotoCreatureBehavior* Follow(Creature* target, float arriveDistance, uint32_t trackFlags = 0)
    {
        guard = MakeWalker("guard", {0, 0, 0}, 0.0f, 0.0f);
        guard->SetCurrentRegion(nullptr);
        GotoCreatureInitData record(LastState());
        record.target = target;
        record.trackFlags = trackFlags;
        record.targetPosition = target->Position();
        record.arriveDistance = arriveDistance;
        record.animName = vyk::String::FromText("walk");
        // Sight reaches 150 whatever the target's level.
        record.sightTest.normal = record.sightTest.lowLevel = record.sightTest.highLevel = {150.0f, 1.5f, 0.7f, 0.7f};
        return Start<GotoCreatureBehavior>(guard, &record);
    }
    RealGotoposBehavior* Walk(GotoCreatureBehavior* follow)
    {
        return dynamic_cast<RealGotoposBehavior*>(follow->GetSubBehavior());
    }

    Creature* guard = nullptr;
};

// The walk's tolerance is the arrival distance less 36, at least 24; its miss is unlimited.
TEST_F(GotoCreatureBehaviorTest, TheWalkStopsShortOfTheArrivalDistance)
{
    const std::pair<float, float> cases[] = {{40.0f, 24.0f}, {100.0f, 64.0f}, {10.0f, 24.0f}};
    for (const auto& [arrive, tolerance] : cases) {
        Creature* target = MakeWalker("target", {300, 0, 0});
        GotoCreatureBehavior* follow = Follow(target, arrive);
        ASSERT_NE(Walk(follow), nullptr);
        EXPECT_FLOAT_EQ(Walk(follow)->Tolerance(), tolerance) << arrive;
        EXPECT_EQ(follow->Result().status, GotoCreatureBehavior::kTracking);
    }
}

// A target that moves 30 causes no new route; one that moves 50 does, to a goal led by at most 24.
TEST_F(GotoCreatureBehaviorTest, ATargetThatMovesMoreThan36IsReplannedForWithALead)
{
    for (const float moved : {30.0f, 50.0f}) {
        Creature* target = MakeWalker("target", {200, 0, 0});
        GotoCreatureBehavior* follow = Follow(target, 40.0f);
        for (int32_t i = 0; i < 3; ++i)
            Frame(guard, 0.1f);
        target->SetPosition({200 + moved, 0, 0});
        Frame(guard, 0.1f);
        const bool replanned = (follow->PlannedFor() - Vec3{200, 0, 0}).Length() > 1.0f;
        EXPECT_EQ(replanned, moved > 36.0f) << moved;
        if (replanned) {
            EXPECT_NEAR(Walk(follow)->Goal().x, 200 + moved + 24.0f, 0.5f);
        }
    }
}

// Out of sight for 0.4 s the target is still tracked; for more than 0.5 s it is lost (1: it does not stand
// out). The flight direction runs from where it was last seen to where it was tracked.
TEST_F(GotoCreatureBehaviorTest, ATargetHiddenForMoreThanHalfASecondIsLost)
{
    Creature* target = MakeWalker("target", {100, 0, 0});
    GotoCreatureBehavior* follow = Follow(target, 40.0f, GotoCreatureInitData::kTrackBySight);
    target->SetPosition({200, 0, 0});
    for (int32_t i = 0; i < 4; ++i)
        Frame(guard, 0.1f);
    EXPECT_EQ(follow->Result().status, GotoCreatureBehavior::kTracking);
    for (int32_t i = 0; i < 5; ++i)
        Frame(guard, 0.1f);
    const GotoCreatureResult result = GetGotoCreatureResult(follow);
    EXPECT_EQ(result.status, GotoCreatureBehavior::kLost);
    EXPECT_LT((result.trackedPosition - Vec3{200, 0, 0}).Length(), 1e-3f);
    EXPECT_LT((result.fleeDirection - Vec3{1, 0, 0}).Length(), 1e-4f);
    EXPECT_FALSE(follow->IsFinished());
    const GotoCreatureResult other = GetGotoCreatureResult(nullptr);
    EXPECT_EQ(other.status, 0u);
    EXPECT_EQ(other.fleeDirection.Length(), 0.0f);
}

// Told to stop when the target is lost while it stands out, the guard stops as soon as it is.
TEST_F(GotoCreatureBehaviorTest, ALostButNoticeableTargetEndsTheFollowWhenAsked)
{
    Creature* target = MakeWalker("target", {100, 0, 0});
    vyk::CreateBehavior(target, vyk::CreateBehaviorOf<NoticeableTarget>, nullptr, nullptr);
    GotoCreatureBehavior* follow = Follow(
        target, 40.0f, GotoCreatureInitData::kTrackBySight | GotoCreatureInitData::kStopWhenLostNoticeable);
    target->SetPosition({200, 0, 0});
    RunUntilFinished(guard, follow, 20, 0.1f);
    EXPECT_TRUE(follow->IsFinished());
    EXPECT_EQ(follow->Result().status, GotoCreatureBehavior::kLostNoticeable);
}

// A target that vanishes ends the follow with status 1; one within the arrival distance ends it at once.
TEST_F(GotoCreatureBehaviorTest, AVanishedTargetIsLostAndANearOneReached)
{
    Creature* target = MakeWalker("target", {200, 0, 0});
    GotoCreatureBehavior* follow = Follow(target, 40.0f);
    Vanish(target);
    Frame(guard, 0.1f);
    EXPECT_TRUE(follow->IsFinished());
    EXPECT_EQ(follow->Result().status, GotoCreatureBehavior::kLost);

    Creature* near = MakeWalker("near", {30, 0, 0});
    GotoCreatureBehavior* close = Follow(near, 40.0f);
    Frame(guard, 0.1f);
    EXPECT_TRUE(close->IsFinished());
    EXPECT_EQ(close->Result().status, GotoCreatureBehavior::kTracking);
}

// Go home with no wait starts walking on its second frame and ends when the walk does.
TEST_F(GotoCreatureBehaviorTest, GoHomeWaitsThenWalks)
{
    Creature* walker = MakeWalker("walker", {0, 0, 0});
    const GotoposInitData walk(LastState(), {200, 0, 0}, vyk::String::FromText("walk"), 0, 0.0f,
                               kDefaultGotoposRange, 0);
    const GoHomeInitData record(walk, 0.0f);
    GoHomeBehavior* home = Start<GoHomeBehavior>(walker, &record);
    Frame(walker, 1.0f / 30);
    EXPECT_FALSE(home->Walking());
    Frame(walker, 1.0f / 30);
    EXPECT_TRUE(home->Walking());
    RunUntilFinished(walker, home, 600);
    EXPECT_TRUE(home->IsFinished());
    EXPECT_LT((walker->Position() - Vec3{200, 0, 0}).Length(), 6.0f);
}

} // namespace
} // namespace movetest
