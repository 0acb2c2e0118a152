#include "game/player/behaviors/grab/GrabBehavior.h"

#include "game/input/Input.h"
#include "game/messages/GameMsgTypes.h"
#include "game/messages/Trajectory.h"
#include "game/player/classdata/MalrekGrabTune.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "game/player/tests/MalrekClassImage.h"
#include "game/player/tests/PlayerCreatureFixture.h"
#include "tests/support/LogCapture.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using malrek::GrabBehavior;
using malrek::MalrekState;
using malrek::ThrowPose;
using vyk::Vec3;

// The held creature's side as the grab sees it: it answers the announcement (or dodges it), the start of
// the grab with its position, the end's reaction query, and writes down links and falls.
class Held final : public ZR2CreatureBehavior {
public:
    struct Fall {
        int32_t mode;
        std::string drop;
        Vec3 velocity;
        bool trajectory;
    };
    bool HandleAttackStarting(AttackStartingMsg& msg) override
    {
        ++announcements;
        attackClass = msg.attackClass;
        if (dodges)
            msg.active = 0;
        return true;
    }
    bool HandleGrabStarting(GrabStartingMsg& msg) override
    {
        grabber = msg.grabber;
        msg.returnPos = {5, 6, 7};
        return true;
    }
    bool HandleGrabAttackReact(GrabAttackReactMsg& msg) override
    {
        endTypes.push_back(msg.endType);
        return reacts;
    }
    bool HandleLink(LinkMsg& msg) override
    {
        links.push_back(msg.link);
        return true;
    }
    bool HandleFall(FallMsg& msg) override
    {
        falls.push_back({msg.fallMode, msg.dropAnim.CText(), msg.velocity, msg.trajectory != nullptr});
        return true;
    }
    bool HandleAttackStopping(AttackStoppingMsg&) override
    {
        ++stops;
        return true;
    }

    bool dodges = false;
    bool reacts = true;
    int announcements = 0;
    int32_t attackClass = 0;
    int stops = 0;
    Creature* grabber = nullptr;
    std::vector<int32_t> endTypes;
    std::vector<int32_t> links;
    std::vector<Fall> falls;
};

class GrabBehaviorTest : public PlayerCreatureFixture {
protected:
    GrabBehaviorTest()
    {
        AddClass("thing");
        behaviors->Register("held", vyk::CreateBehaviorOf<Held>);
        new CreatureFactory(vyk::String::FromText("held"), nullptr, nullptr, vyk::String::FromText("held"), nullptr,
                            vyk::String(), vyk::String(), {}, nullptr, {});
        player = SpawnAt("thing");
        image.levels = {{10.0f, 100.0f}};
        bytes = image.Build();
        MalrekGrabTune grab{};
        grab.grabHoldTime = 3.0f;
        grab.grabLoopAttacks = 2;
        grab.grabGroundProbe = 40.0f;
        grab.grabTurnRate = 2.0f;
        grab.grabCooldownTime = 1.5f;
        grab.grabThrowDirections[0][1] = 0.0f;
        grab.grabThrowDirections[1][0] = 30.0f;
        grab.grabThrowDirections[1][1] = 200.0f;
        bytes.resize(size_t(kMalrekGrabTuneOffset), 0);
        const auto* raw = reinterpret_cast<const uint8_t*>(&grab);
        bytes.insert(bytes.end(), raw, raw + sizeof grab);
        state->SetClassData(MalrekClassData(bytes.data(), int32_t(bytes.size()), vyk::String::FromText("malrek")));
        state->SetCreature(player);
        state->creature = player;
        health.emplace(&*state);
        state->SetHealthAndLore(&*health, nullptr);
        victim = SpawnAt("held", {30, 0, 0});
        held = dynamic_cast<Held*>(victim->TopBehavior());
        state->engageTarget.Set(victim);
    }
    ~GrabBehaviorTest() override
    {
        player->SetTopBehavior(nullptr);
        health.reset();
        state.reset();
        Input::Destroy();
    }
    GrabBehavior* Begin() { return StartBehavior<GrabBehavior>(player, *state); }
    // A grab that holds its creature, linked, as after the seize.
    GrabBehavior* Holding()
    {
        GrabBehavior* grab = Begin();
        vyk::AniEventWhatToLinkMsg link(true, 0);
        player->HandleMsg(link);
        grab->grabState = GrabBehavior::kHolding;
        return grab;
    }

    LogCapture log;
    Creature* player = nullptr;
    Creature* victim = nullptr;
    Held* held = nullptr;
    MalrekClassImage image;
    std::vector<uint8_t> bytes;
    std::optional<MalrekState> state{std::in_place, new MalrekTuning};
    std::optional<MalrekHealth> health;
};

TEST_F(GrabBehaviorTest, ALockTargetThatTakesTheAnnouncementIsSeized)
{
    GrabBehavior* grab = Begin();
    EXPECT_EQ(grab->Target(), victim);
    EXPECT_EQ(state->engageTarget.Get(), nullptr) << "the lock is cleared";
    EXPECT_EQ(held->announcements, 1);
    EXPECT_EQ(held->attackClass, 3);
    EXPECT_EQ(held->grabber, player);
    EXPECT_EQ(grab->returnPos, (Vec3{5, 6, 7}));
    EXPECT_EQ(grab->grabState, GrabBehavior::kSeizing);
    EXPECT_EQ(state->animState, GrabBehavior::kSeizeState);
    EXPECT_TRUE(state->flags & MalrekState::ActionLock);
    EXPECT_EQ(grab->loopAttacksAllowed, 2);
    EXPECT_FLOAT_EQ(grab->holdTime, 3.0f);
}

// A dodge, and a grab without a lock target: the missed animation. Without a target nothing is announced.
TEST_F(GrabBehaviorTest, ADodgeOrNoLockTargetMisses)
{
    held->dodges = true;
    GrabBehavior* dodged = Begin();
    EXPECT_EQ(dodged->grabState, GrabBehavior::kMissed);
    EXPECT_EQ(state->animState, GrabBehavior::kMissState);
    EXPECT_EQ(held->grabber, nullptr);
    EXPECT_FALSE(state->flags & MalrekState::ActionLock);

    player->SetTopBehavior(nullptr);
    state->engageTarget.Set(nullptr);
    const int before = held->announcements;
    GrabBehavior* alone = Begin();
    EXPECT_EQ(alone->grabState, GrabBehavior::kMissed);
    EXPECT_EQ(state->animState, GrabBehavior::kMissState);
    EXPECT_EQ(held->announcements, before);
    EXPECT_TRUE(log.Has({"should always have a lock on target creature"})) << log.All();
}

// Without pose data no throw can be built: a throw degrades to the second throw, then to a release, which
// goes on without a trajectory.
TEST_F(GrabBehaviorTest, AThrowWithoutAFlightDegradesToARelease)
{
    GrabBehavior* grab = Holding();
    grab->EndGrab(1);
    EXPECT_EQ(held->endTypes, (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(grab->grabState, GrabBehavior::kReleasing);
    EXPECT_EQ(grab->trajectory, nullptr);
    EXPECT_EQ(state->animState, GrabBehavior::kReleaseState);
    EXPECT_TRUE(log.Has({"needs pose data added to st_GRAB_THROW::MALREK"})) << log.All();

    // A creature that does not answer the query: no pose is sought and the throw stands.
    held->reacts = false;
    held->endTypes.clear();
    grab->EndGrab(1);
    EXPECT_EQ(held->endTypes, (std::vector<int32_t>{1}));
    EXPECT_EQ(grab->grabState, GrabBehavior::kThrowing);
    EXPECT_EQ(state->animState, GrabBehavior::kThrowState);
}

ThrowPose::Status MalformedPose(Creature*, const char*, ThrowPose*)
{
    return ThrowPose::kMalformed;
}

// Malformed pose data degrades the throw as missing data does, saying which state to look at; a final
// attack then tries the entry 0 direction with the straight fallback, which here has nothing to fly.
TEST_F(GrabBehaviorTest, MalformedPoseDataDegradesWithItsMessage)
{
    const GrabBehavior::PoseSource previous = GrabBehavior::SetPoseSource(MalformedPose);
    GrabBehavior* grab = Holding();
    grab->EndGrab(2);
    EXPECT_EQ(held->endTypes, (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(grab->grabState, GrabBehavior::kReleasing);
    EXPECT_TRUE(log.Has({"check arguments to st_GRAB_THROW::MALREK user data"})) << log.All();
    EXPECT_TRUE(log.Has({"check arguments to st_GRAB_RELEASE::MALREK user data"})) << log.All();
    held->endTypes.clear();
    grab->EndGrab(3);
    EXPECT_EQ(held->endTypes, (std::vector<int32_t>{3}));
    EXPECT_EQ(grab->grabState, GrabBehavior::kFinalAttack);
    EXPECT_EQ(state->animState, GrabBehavior::kEndAttackState);
    EXPECT_EQ(grab->trajectory, nullptr);
    GrabBehavior::SetPoseSource(previous);
}

TEST_F(GrabBehaviorTest, TheThrowDirectionIsTheTuneEntryOfTheEndType)
{
    GrabBehavior* grab = Begin();
    const Vec3 one = grab->ThrowDirection(1);
    EXPECT_NEAR(one.x, 200.0f * std::cos(0.5235988f), 0.01f);
    EXPECT_NEAR(one.z, 100.0f, 0.01f);
    EXPECT_EQ(one.y, 0.0f);
    for (const int32_t other : {0, 9, -1})
        EXPECT_EQ(grab->ThrowDirection(other), Vec3()) << other;
}

// Without a trajectory the creature flies at the message's speed, raised by its pitch and turned by the
// player's heading; it is unlinked first.
TEST_F(GrabBehaviorTest, AThrowWithoutATrajectoryFliesAtTheMessagesVelocity)
{
    Holding();
    player->SetPosRot(player->Position(), {0, 0, 1.5707963f});
    ThrowEnemyMsg go;
    go.dropAnim = vyk::String::FromText("drop");
    go.landAnim = vyk::String::FromText("land");
    go.throwPitch = 30.0f;
    go.throwSpeed = 100.0f;
    player->HandleMsg(go);
    EXPECT_EQ(held->links, (std::vector<int32_t>{1, 0}));
    ASSERT_EQ(held->falls.size(), 1u);
    EXPECT_EQ(held->falls[0].mode, 0);
    EXPECT_EQ(held->falls[0].drop, "drop");
    EXPECT_NEAR(held->falls[0].velocity.x, 0.0f, 0.01f);
    EXPECT_NEAR(held->falls[0].velocity.y, 86.60f, 0.01f);
    EXPECT_NEAR(held->falls[0].velocity.z, 50.0f, 0.01f);
}

// Held without input for the hold time: released, and back to moving in combat when the release ends.
TEST_F(GrabBehaviorTest, HoldingWithoutInputReleasesOnceTheHoldTimeRunsOut)
{
    GrabBehavior* grab = Holding();
    for (int frame = 0; frame < 5; ++frame) {
        vyk::ProcessMsg tick(0.5f, 1.0f);
        grab->HandleMsg(tick);
    }
    EXPECT_EQ(grab->grabState, GrabBehavior::kHolding);
    EXPECT_TRUE(held->endTypes.empty());
    vyk::ProcessMsg last(0.5f, 1.0f);
    grab->HandleMsg(last);
    EXPECT_EQ(grab->grabState, GrabBehavior::kReleasing);
    EXPECT_EQ(held->endTypes, (std::vector<int32_t>{0}));
}

// Pose data of the throw: the creature's root is 10 ahead of and 40 above its origin, and the flight starts
// 20 ahead of the player's root and 40 above it.
ThrowPose::Status TestPose(Creature*, const char*, ThrowPose* pose)
{
    pose->from.SetTranslation({10, 0, 40});
    pose->to.SetTranslation({20, 0, 40});
    return ThrowPose::kFound;
}

// A release whose flight cannot be checked (no world here) falls back to the straight line to the return
// point; the throw hands that trajectory on in FallMsg.
TEST_F(GrabBehaviorTest, AReleaseFallsBackToTheStraightLineAndTheThrowHandsItOn)
{
    const GrabBehavior::PoseSource previous = GrabBehavior::SetPoseSource(TestPose);
    GrabBehavior* grab = Holding();
    player->SetPosRot({100, 0, 0}, {0, 0, 0});
    grab->EndGrab(0);
    ASSERT_NE(grab->trajectory, nullptr);
    EXPECT_EQ(grab->trajectory->endPoint, (Vec3{5, 6, 7}));
    EXPECT_FALSE(grab->fatal);
    Vec3 to;
    grab->throwTo.GetTranslation(&to);
    EXPECT_EQ(to, (Vec3{120, 0, 40}));

    ThrowEnemyMsg go;
    player->HandleMsg(go);
    ASSERT_EQ(held->falls.size(), 1u);
    EXPECT_EQ(held->falls[0].mode, 1);
    EXPECT_TRUE(held->falls[0].trajectory);
    EXPECT_EQ(grab->trajectory, nullptr) << "handed on";
    // The creature is put where its root, 40 above and 10 ahead of its origin in the pose, starts the
    // flight: its origin 10 back from and 40 below the start, beside the player (not by the world's origin).
    EXPECT_NEAR(victim->Position().x, 110.0f, 0.01f);
    EXPECT_NEAR(victim->Position().z, 0.0f, 0.01f);
    GrabBehavior::SetPoseSource(previous);
}

// A cinematic releases the creature before the cinematic behaviour takes over.
TEST_F(GrabBehaviorTest, ACinematicMidHoldReleasesTheCreatureFirst)
{
    GrabBehavior* grab = Holding();
    CinematicStartingMsg cinematic;
    player->HandleMsg(cinematic);
    EXPECT_EQ(held->links, (std::vector<int32_t>{1, 0}));
    ASSERT_EQ(held->falls.size(), 1u);
    EXPECT_EQ(held->falls[0].drop, "grabbed_react_release_drop");
    EXPECT_EQ(held->endTypes, (std::vector<int32_t>{0}));
    ASSERT_NE(grab->Replacement(), nullptr);
    EXPECT_EQ(grab->Replacement()->Kind(), malrek::GetBehaviorCreator("b_incinematic"));
}

// A grab replaced while linked lets its creature drop, and sets the re-grab timer.
TEST_F(GrabBehaviorTest, AGrabEndedWhileLinkedReleasesItsCreature)
{
    Holding();
    player->SetTopBehavior(nullptr);
    EXPECT_EQ(held->links, (std::vector<int32_t>{1, 0}));
    ASSERT_EQ(held->falls.size(), 1u);
    EXPECT_EQ(held->falls[0].drop, "grabbed_react_release_drop");
    EXPECT_EQ(held->stops, 1);
    EXPECT_FLOAT_EQ(state->timers[MalrekState::kReGrabTimer], 1.5f);
    EXPECT_FALSE(state->flags & MalrekState::ActionLock);
}

} // namespace
