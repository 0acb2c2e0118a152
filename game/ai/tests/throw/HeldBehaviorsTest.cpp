/*
 * Drives the behaviours of a creature that is grabbed, lifted, thrown, falling or landing, and
 * checks their phases, messages and motion frame by frame. A test builds a guard from a class
 * image, starts one behaviour under its top level with an init record, then sends messages or runs
 * frames. The grabbed and lifted behaviours answer a FallMsg by starting a thrown or falling one
 * below themselves, and those start a landing in their turn. All of them work on the one state
 * record of the creature, so health, walker and kind of death are read from there. The init
 * records need to live only as long as the call that starts the behaviour.
 */
#include "game/ai/throw/HeldBehaviors.h"

#include "game/ai/tests/MonsterFixture.h"
#include "game/ai/throw/TrajectoryChecks.h"
#include "game/messages/GameDebugFlags.h"
#include "game/messages/Trajectory.h"
#include "game/planning/walker/Polywalker.h"
#include "tests/support/LogCapture.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykSys/debug/Options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace aitest {

namespace {

constexpr float kDt = 1.0f / 30.0f;

// The top of a creature whose held behaviours run on a record of their own: it writes down who each
// ContactDoneMsg names.
class ContactRecorder final : public ZR2CreatureBehavior {
public:
    bool HandleContactDone(ContactDoneMsg& msg) override
    {
        holders.push_back(msg.holder);
        return true;
    }
    std::vector<Creature*> holders;
};

class HeldTest : public MonsterFixture {
protected:
    // The player stands on the y axis and the guard starts at the origin by default, so a guard
    // with no rotation has to turn a quarter circle to face its grabber.
    HeldTest()
    {
        RegisterHeldBehaviors();
        player = MakeCreature("player", {0.0f, 100.0f, 0.0f});
    }

    // The guard, on "toplevelai" over a class whose reaction block has the switches given, with the held
    // creature's animations.
    void StartHeldGuard(bool decapitation = true, int32_t getUpAtOnce = 0, int32_t diesOnBack = 1,
                        float slowdown = 0.5f, const vyk::Vec3& at = {0.0f, 0.0f, 0.0f})
    {
        // The switches are written into the class image before the guard is started from it. A
        // test that needs other switches therefore starts a new guard instead of changing the
        // running one.
        MonsterClassImage image;
        using namespace MonsterTuneLayout;
        image.Put(kReaction + ReactionBlock::kDecapitation, int32_t(decapitation ? 1 : 0));
        image.Put(kReaction + ReactionBlock::kSplashSlowdown, slowdown);
        image.Put(kReaction + ReactionBlock::kLayTime, 0.5f);
        image.Put(kReaction + ReactionBlock::kGetUpAtOnce, getUpAtOnce);
        image.Put(kReaction + ReactionBlock::kDiesOnBack, diesOnBack);
        top = StartGuard(image, at);
        // A failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_NE(top, nullptr);
        // The drop and land names that belong to a reaction, such as "grabbed_react_throw_drop",
        // are not in this list. The tests compare those as text and do not play them.
        Animation(guard).moreStates = {"grabbed_ready", "grabbed_hoist", "grabbed_idle",
                                       "grabbed_react_prepare_for_loop", "grabbed_react_hand_choke",
                                       "grabbed_react_throw", "grabbed_react_huge_decap", "land", "drop",
                                       "get_up_off_back"};
    }
    // Starts the behaviour under the guard's top level with the record.
    template <class B>
    B* StartUnder(const void* record)
    {
        top->ChangeSubBehavior(vyk::CreateBehaviorOf<B>, record);
        // The cast gives null when the sub-behaviour is missing or of another type, so callers
        // check the result before they use it.
        return dynamic_cast<B*>(top->SubBehavior());
    }
    GrabbedBehavior* Grab()
    {
        const GrabbedInitData record(&top->MonsterState(), player);
        return StartUnder<GrabbedBehavior>(&record);
    }
    // The behaviour the held one started.
    static vyk::Behavior* Under(vyk::Behavior* behavior) { return behavior ? behavior->SubBehavior() : nullptr; }
    // Frames until the behaviour finishes or the limit passes; the frames run.
    int32_t RunUntilDone(vyk::Behavior* behavior, int32_t limit)
    {
        // Reaching the limit is not reported as a failure: the count is then simply the limit.
        // Callers that need the end check IsFinished or the phase themselves.
        int32_t frames = 0;
        while (!behavior->IsFinished() && frames < limit) {
            Frame(guard, kDt);
            ++frames;
        }
        return frames;
    }

    // Set by StartHeldGuard and replaced at each further call, so a state reference or behaviour
    // pointer taken from an earlier guard must be fetched again.
    TopLevelAIBehavior* top = nullptr;
    Creature* player = nullptr;
};

TEST_F(HeldTest, GrabbedTurnsToTheGrabberAndPlaysTheReactionsItIsAsked)
{
    // kind picks the group of reactions: 0 the steps of the hold, 1 the looping ones, 2 the final
    // ones. index picks one within the group, and the remaining fields from anim on are what must
    // come out.
    struct Case {
        int32_t kind;
        int32_t index;
        int32_t fatalRequest;
        bool decapitation;
        const char* anim;
        int32_t phase;
        const char* drop;
        const char* land;
        int32_t fatalAnswer;
    };
    const Case cases[] = {
        {0, 0, 0, true, "grabbed_hoist", GrabbedBehavior::kHoisted, "", "", 0},
        {0, 1, 0, true, "grabbed_react_prepare_for_loop", GrabbedBehavior::kIdle, "", "", 0},
        {0, 2, 0, true, "grabbed_ready", GrabbedBehavior::kReady, "", "", 0},
        {1, 0, 0, true, "grabbed_react_hand_choke", GrabbedBehavior::kLooping, "", "", 0},
        // No looping reaction: the animation does not start and the phase stays.
        {1, 5, 0, true, "grabbed_ready", GrabbedBehavior::kReady, "", "", 0},
        {2, 1, 1, true, "grabbed_react_throw", GrabbedBehavior::kFinal, "grabbed_react_throw_drop",
         "grabbed_react_throw_land", 1},
        {2, 1, 0, true, "grabbed_react_throw", GrabbedBehavior::kFinal, "grabbed_react_throw_drop",
         "grabbed_react_throw_land", 0},
        {2, 8, 1, true, "grabbed_react_huge_decap", GrabbedBehavior::kFinal, "grabbed_react_huge_decap_drop",
         "grabbed_react_huge_decap_land", 1},
        {2, 8, 1, false, "grabbed_react_huge_decap", GrabbedBehavior::kFinal, "grabbed_react_huge_nodecap_drop",
         "grabbed_react_huge_decap_land", 0},
        {2, 9, 0, true, "grabbed_ready", GrabbedBehavior::kReady, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.index));
        StartHeldGuard(c.decapitation);
        GrabbedBehavior* grabbed = Grab();
        ASSERT_NE(grabbed, nullptr);
        GrabAttackReactMsg react;
        react.kind = c.kind;
        // The index travels in endType for each kind, not only for the final reactions.
        react.endType = c.index;
        react.fatalRequest = c.fatalRequest;
        EXPECT_TRUE(guard->HandleMsg(react));
        EXPECT_EQ(Animation(guard).StateName(), c.anim);
        EXPECT_EQ(grabbed->GetPhase(), c.phase);
        EXPECT_STREQ(grabbed->DropAnim().CText(), c.drop);
        EXPECT_STREQ(grabbed->LandAnim().CText(), c.land);
        // The answer comes back in the same message. Reaction 8 with a fatal request is answered 1
        // when the class allows decapitation. With the switch off it is answered 0 and the drop
        // name becomes the "nodecap" one, while the land name stays the same.
        EXPECT_EQ(react.fatalAnswer, c.fatalAnswer);
        EXPECT_EQ(grabbed->IsFatal(), c.fatalAnswer == 1);
    }

    StartHeldGuard();
    GrabbedBehavior* grabbed = Grab();
    GrabAttackReactMsg query;
    // Kind 3 only asks for names: reaction, drop and land, in that order. The phase and the
    // animation must be the same after it as before.
    query.kind = 3;
    query.endType = 3;
    EXPECT_TRUE(guard->HandleMsg(query));
    EXPECT_STREQ(query.names[0].CText(), "grabbed_react_hand_slap");
    EXPECT_STREQ(query.names[1].CText(), "grabbed_react_hand_slap_drop");
    EXPECT_STREQ(query.names[2].CText(), "grabbed_react_hand_slap_land");
    EXPECT_EQ(grabbed->GetPhase(), GrabbedBehavior::kReady) << "a query plays nothing";
    EXPECT_EQ(Animation(guard).StateName(), "grabbed_ready");

    // The grabber stands a quarter turn to the left: 0.1 radian a frame.
    Frame(guard, kDt);
    EXPECT_NEAR(guard->Rotation().z, 0.1f, 1e-6f);
    // With the frame above this makes 21 frames, enough for 2.1 radians at full speed. The turn
    // has to stop at a quarter circle, 1.5707964, after fifteen whole steps and a shorter one.
    for (int32_t i = 0; i < 20; ++i)
        Frame(guard, kDt);
    EXPECT_NEAR(guard->Rotation().z, 1.5707964f, 1e-5f);

    GrabAttackReactMsg hoist;
    hoist.kind = 0;
    guard->HandleMsg(hoist);
    Animation(guard).clipLength = 0.1f;
    // Four frames are 0.133 s, just longer than the clip of 0.1 s, so the end of the hoist falls
    // inside the run.
    RunUntilDone(grabbed, 4);
    EXPECT_EQ(grabbed->GetPhase(), GrabbedBehavior::kIdle) << "the hoist's end";
    EXPECT_EQ(Animation(guard).StateName(), "grabbed_idle");
    GrabAttackReactMsg final;
    final.kind = 2;
    final.endType = 1;
    guard->HandleMsg(final);
    RunUntilDone(grabbed, 4);
    EXPECT_EQ(grabbed->GetPhase(), GrabbedBehavior::kFinalHeld);
    // A final reaction does not go back to the idle animation. Once its clip has ended, a further
    // frame must add nothing to the time the animation has advanced.
    const float held = Animation(guard).advanced;
    Frame(guard, kDt);
    EXPECT_EQ(Animation(guard).advanced, held) << "the last pose is held";
}

TEST_F(HeldTest, GrabbedAnswersItsAttackerAndShedsItsWalker)
{
    StartHeldGuard();
    GrabbedBehavior* grabbed = Grab();
    MonsterStateData& state = top->MonsterState();
    // The asker here is the one recorded as the last attacker. The second query names the guard
    // itself, and the behaviour leaves that one unanswered.
    state.lastAttack.attacker = player;
    QueryAwarenessMsg asked;
    asked.asker = player;
    EXPECT_TRUE(guard->HandleMsg(asked));
    EXPECT_EQ(asked.awareness, 4) << "the guard is of type 16";
    QueryAwarenessMsg other;
    other.asker = guard;
    // Sent to the behaviour and not to the guard, so that the result is the behaviour's own and
    // not that of the top level.
    EXPECT_FALSE(grabbed->HandleMsg(other));

    // An attack of class 3 is taken and both its flags are cleared. One of the default class is
    // not handled, and its unblocked flag keeps the value 1.
    AttackStartingMsg special;
    special.attackClass = 3;
    EXPECT_TRUE(grabbed->HandleMsg(special));
    EXPECT_EQ(special.active, 0);
    EXPECT_EQ(special.unblocked, 0);
    AttackStartingMsg plain;
    EXPECT_FALSE(grabbed->HandleMsg(plain));
    EXPECT_EQ(plain.unblocked, 1);

    // The walker belongs to the shared state. A LinkMsg with its default link leaves it alone, and
    // one with link 1 makes the behaviour drop it.
    state.walker = std::make_unique<Polywalker>();
    LinkMsg unlinked;
    EXPECT_FALSE(grabbed->HandleMsg(unlinked));
    EXPECT_NE(state.walker, nullptr);
    LinkMsg linked;
    linked.link = 1;
    EXPECT_TRUE(grabbed->HandleMsg(linked));
    EXPECT_EQ(state.walker, nullptr);
}

TEST_F(HeldTest, TheReleaseTakesTheCollectedDamageAndThrowsOrDrops)
{
    // vulnerable, health, fallMode and withPath are the input, the rest the result. Being thrown
    // takes both a fallMode of 1 and a path; when either is missing the creature falls.
    struct Case {
        const char* name;
        bool vulnerable;
        float health;
        int32_t fallMode;
        bool withPath;
        bool thrown;
        float healthAfter;
        bool fatal;
    };
    // The hits add up to 30, so 80 becomes 50. Taking 30 from 20 would go below zero: the health
    // stops at 0.1 and the release counts as fatal. An invulnerable creature keeps its 20.
    const Case cases[] = {
        {"a drop", true, 80.0f, 0, false, false, 50.0f, false},
        {"a throw that empties the health", true, 20.0f, 1, true, true, 0.1f, true},
        {"an invulnerable throw", false, 20.0f, 1, true, true, 20.0f, false},
        {"a throw without a path falls", true, 80.0f, 1, false, false, 50.0f, false},
        {"a drop keeps no path", true, 80.0f, 0, true, false, 50.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartHeldGuard();
        MonsterStateData& state = top->MonsterState();
        state.vulnerable = c.vulnerable;
        state.health = c.health;
        GrabbedBehavior* grabbed = Grab();
        // Two hits of different size show that the damage is added up and that the second does not
        // replace the first.
        for (float damage : {10.0f, 20.0f}) {
            GetHitMsg hit;
            hit.damage = damage;
            EXPECT_TRUE(guard->HandleMsg(hit));
        }
        EXPECT_EQ(grabbed->GetDamage(), 30.0f);
        FallMsg fall;
        fall.fallMode = c.fallMode;
        fall.dropAnim = vyk::String::FromText("drop");
        fall.landAnim = vyk::String::FromText("land");
        fall.velocity = {0.0f, 0.0f, 50.0f};
        // A raw pointer with a single owner at a time. The thrown behaviour takes it and clears
        // the field in the message; on a fall it stays with the message.
        Trajectory* path = c.withPath ? MakeLinearTrajectory({0, 0, 0}, {100, 0, 0}) : nullptr;
        fall.trajectory = path;
        EXPECT_TRUE(guard->HandleMsg(fall));
        EXPECT_EQ(grabbed->GetPhase(), GrabbedBehavior::kReleased);
        EXPECT_FLOAT_EQ(state.health, c.healthAfter);
        EXPECT_EQ(fall.fatal, c.fatal && c.thrown);
        EXPECT_STREQ(grabbed->DropAnim().CText(), "drop") << "the message's names fill empty ones";
        if (c.thrown) {
            EXPECT_NE(dynamic_cast<ThrownBehavior*>(Under(grabbed)), nullptr);
            EXPECT_EQ(fall.trajectory, nullptr) << "taken by the thrown behaviour";
        } else {
            auto* falling = dynamic_cast<FallingBehavior*>(Under(grabbed));
            ASSERT_NE(falling, nullptr);
            // The velocity of the message is passed on to the fall.
            EXPECT_EQ(falling->Velocity().z, 50.0f);
            EXPECT_EQ(fall.trajectory, path) << "left to the message, which frees it";
        }
    }
}

TEST_F(HeldTest, AThrownCreatureFollowsItsPathSplashesOnceAndLandsAtItsEnd)
{
    struct Case {
        const char* name;
        float slowdown;
        bool water;
        float timeScale;
    };
    const Case cases[] = {
        {"dry", 0.5f, false, 1.0f},
        {"through water", 0.5f, true, 0.5f},
        {"a slow-down of 0 keeps the speed", 0.0f, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path covers 784 units in one second, so each frame of 0.25 s moves the guard down
        // 196 units as long as the time scale is 1.
        StartHeldGuard(true, 0, 1, c.slowdown, {0.0f, 0.0f, 784.0f});
        collision->waterOn = c.water;
        collision->waterZ = 400.0f;
        // The tilt about x and y must be gone at the end of the path, while the heading of 1.0
        // about z must survive.
        guard->SetRotation({0.3f, 0.2f, 1.0f});
        const ThrownInitData record(&top->MonsterState(), MakeLinearTrajectory({0, 0, 784}, {0, 0, 0}), false,
                                    vyk::String(), vyk::String::FromText("land"));
        ThrownBehavior* thrown = StartUnder<ThrownBehavior>(&record);
        ASSERT_NE(thrown, nullptr);
        Frame(guard, 0.25f);
        EXPECT_NEAR(guard->Position().z, 784.0f * 0.75f, 1e-3f);
        // After 0.25 s the guard is at z 588, still above the water at 400. The next frame takes
        // it to 392 and so across the surface.
        EXPECT_FALSE(thrown->Splashed());
        Frame(guard, 0.25f);
        EXPECT_EQ(thrown->Splashed(), c.water) << "crossing z 400";
        EXPECT_EQ(thrown->TimeScale(), c.timeScale);
        Frame(guard, 0.25f);
        // The scale applies from the frame after the splash. In water the third frame counts as
        // 0.125 s, which gives 0.625 s in all; without a slow-down it is 0.75 s.
        EXPECT_NEAR(thrown->Elapsed(), 0.5f + 0.25f * c.timeScale, 1e-6f);
        const int32_t frames = RunUntilDone(thrown, 200);
        EXPECT_TRUE(thrown->IsFinished()) << frames;
        EXPECT_EQ(guard->Position().z, 0.0f);
        EXPECT_EQ(guard->Rotation().x, 0.0f);
        EXPECT_EQ(guard->Rotation().y, 0.0f);
        EXPECT_EQ(guard->Rotation().z, 1.0f);
        // The collision service is shared by all rounds, so the water is switched off again before
        // the guard below is started.
        collision->waterOn = false;
    }

    // A path of no time: no animation rate, and the landing starts in the first frame.
    StartHeldGuard();
    // A drop of no height has a duration of 0. The animation rate, which fits the clip to the
    // path, must then be 0 and not the result of a division by that time.
    const ThrownInitData instant(&top->MonsterState(), CheckDropTrajectory({0, 0, 0}, 0.0f, nullptr), false,
                                 vyk::String::FromText("drop"), vyk::String::FromText("land"));
    ThrownBehavior* thrown = StartUnder<ThrownBehavior>(&instant);
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(thrown->AnimRate(), 0.0f);
    Frame(guard, kDt);
    EXPECT_NE(dynamic_cast<LandingBehavior*>(Under(thrown)), nullptr);
}

TEST_F(HeldTest, AFallLandsWhereItsStepFirstMeetsTheGround)
{
    struct Case {
        float height;
        int32_t frames;
    };
    // 784 units a second squared: one frame of 1/30 s falls 0.87 units, a second 784 / 2.
    const Case cases[] = {{0.5f, 1}, {392.0f, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // The fall covers half of 784 t squared: 392 units take one second, or 30 frames. A height
        // of 0.5 is less than the first frame's 0.87, so that guard lands at once. The
        // trajectories drop by the full 784 t squared, so their times do not apply here.
        StartHeldGuard(true, 0, 1, 0.5f, {0.0f, 0.0f, c.height});
        guard->SetRotation({0.3f, 0.0f, 0.5f});
        const FallingInitData record(&top->MonsterState(), vyk::String::FromText("drop"),
                                     vyk::String::FromText("land"), false, vyk::Vec3{});
        FallingBehavior* falling = StartUnder<FallingBehavior>(&record);
        ASSERT_NE(falling, nullptr);
        EXPECT_EQ(Animation(guard).StateName(), "drop");
        int32_t frames = 0;
        // The landing appearing below the falling behaviour is the sign that the ground was met.
        // The limit of 100 frames ends the loop if it never is.
        while (!Under(falling) && frames < 100) {
            Frame(guard, kDt);
            ++frames;
        }
        // One frame of tolerance, because the landing is noticed at the end of a frame and the
        // time steps are rounded.
        EXPECT_NEAR(float(frames), float(c.frames), 1.0f);
        // The guard stands exactly on the ground and upright, not at the point below it that the
        // last step would have reached.
        EXPECT_EQ(guard->Position().z, 0.0f);
        EXPECT_EQ(guard->Rotation().x, 0.0f);
        EXPECT_NE(dynamic_cast<LandingBehavior*>(Under(falling)), nullptr);
        EXPECT_EQ(collision->probes.back().mask, FallingBehavior::kGroundMask);
    }
}

TEST_F(HeldTest, ALandingGetsUpLiesOrDiesOnItsBackAsTheClassSays)
{
    // fatal comes with the record and the next two switches from the class. deathKind stays
    // "unknown_death" unless the landing itself kills the creature.
    struct Case {
        const char* name;
        bool fatal;
        int32_t getUpAtOnce;
        int32_t diesOnBack;
        bool getsUp;
        float health;
        const char* deathKind;
    };
    const Case cases[] = {
        {"up at once", false, 1, 1, false, 80.0f, "unknown_death"},
        {"lies, then gets up", false, 0, 1, true, 80.0f, "unknown_death"},
        {"dies on its back", true, 0, 1, false, 0.0f, "death_writhing_on_back"},
        {"a fatal landing the class does not end", true, 0, 0, false, 80.0f, "unknown_death"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartHeldGuard(true, c.getUpAtOnce, c.diesOnBack);
        Animation(guard).clipLength = 0.2f;
        // The capture must exist before the behaviour starts, since the message about the walker
        // is logged during the start.
        LogCapture log;
        const LandingInitData record(&top->MonsterState(), vyk::String::FromText("land"), c.fatal);
        LandingBehavior* landing = StartUnder<LandingBehavior>(&record);
        ASSERT_NE(landing, nullptr);
        EXPECT_EQ(Animation(guard).StateName(), "land");
        EXPECT_TRUE(log.Has({"LandingBehavior : failed to create polywalker for guard"})) << "no floor faces here";
        // Without a walker the landing still goes on to its end in each of the cases.
        EXPECT_EQ(top->MonsterState().walker, nullptr);
        const int32_t frames = RunUntilDone(landing, 100);
        EXPECT_TRUE(landing->IsFinished());
        // Compares two truth values, so the cases that must not get up are checked as strictly as
        // the one that must.
        EXPECT_EQ(Animation(guard).StateName() == "get_up_off_back", c.getsUp);
        if (c.getsUp) {
            // Land clip, lay time and get-up clip make 0.9 s, about 27 frames. Each of the three
            // can end only on a frame, hence the tolerance of two and a half frames.
            EXPECT_NEAR(float(frames) * kDt, 0.2f + 0.5f + 0.2f, 2.5f * kDt) << "the lay time between";
        }
        // A fatal landing takes the health to 0 only when the class dies on its back. Without that
        // switch the same fatal record leaves 80.
        EXPECT_EQ(top->MonsterState().health, c.health);
        EXPECT_STREQ(top->MonsterState().deathKind.CText(), c.deathKind);
    }
}

TEST_F(HeldTest, EveryHeldBehaviourAnswersStateThreeAndSwallowsHitsMissilesAndFalls)
{
    StartHeldGuard();
    MonsterStateData& state = top->MonsterState();
    const GrabbedInitData grab(&state, player);
    const CombatActorInitData plain(&state);
    // A throw with no path finishes as it starts, so it is checked by itself after the loop and
    // has no row in the table.
    const ThrownInitData throwRecord(&state, nullptr, false, vyk::String(), vyk::String());
    const FallingInitData fallRecord(&state, vyk::String(), vyk::String(), false, {});
    const LandingInitData landRecord(&state, vyk::String(), false);
    // refusal is the text logged when a ReactionMsg is turned down. Null means that the behaviour
    // does not handle the message at all, as is the case for TKedBehavior.
    struct Case {
        vyk::BehaviorCreator creator;
        const void* record;
        const char* refusal;
    };
    const Case cases[] = {
        {vyk::CreateBehaviorOf<GrabbedBehavior>, &grab,
         "guard : ReactionMsg received in GrabbedBehavior indicates old-style grab attack framework"},
        {vyk::CreateBehaviorOf<TKedBehavior>, &plain, nullptr},
        {vyk::CreateBehaviorOf<FallingBehavior>, &fallRecord, "guard : received unexpected ReactionMsg during FallingBehavior"},
        {vyk::CreateBehaviorOf<LandingBehavior>, &landRecord, "guard : received unexpected ReactionMsg during LandingBehavior"},
    };
    for (const Case& c : cases) {
        top->ChangeSubBehavior(c.creator, c.record);
        vyk::Behavior* held = top->SubBehavior();
        SCOPED_TRACE(held->Name().CText());
        CreatureStateMsg asked;
        EXPECT_TRUE(guard->HandleMsg(asked));
        EXPECT_EQ(asked.state, 3);
        MissileImpactMsg missile;
        // This message and the next two go to the held behaviour directly, so that true means that
        // it took them itself.
        EXPECT_TRUE(held->HandleMsg(missile));
        GetHitMsg hit;
        EXPECT_TRUE(held->HandleMsg(hit));
        ReactionMsg reaction;
        // Set beforehand, so that finding it false later proves that the behaviour cleared it.
        reaction.accepted = true;
        LogCapture log;
        EXPECT_EQ(held->HandleMsg(reaction), c.refusal != nullptr);
        if (c.refusal) {
            EXPECT_TRUE(log.Has({c.refusal})) << log.All();
            EXPECT_FALSE(reaction.accepted);
        }
    }
    top->ChangeSubBehavior(vyk::CreateBehaviorOf<ThrownBehavior>, &throwRecord);
    EXPECT_TRUE(top->SubBehavior()->IsFinished()) << "a throw without a path ends at once";
    top->SetSubBehavior(nullptr, nullptr);

    // Under a falling creature a second FallMsg changes nothing.
    const FallingInitData record(&state, vyk::String(), vyk::String(), false, {0.0f, 0.0f, 10.0f});
    auto* falling = StartUnder<FallingBehavior>(&record);
    FallMsg again;
    again.velocity = {0.0f, 0.0f, -99.0f};
    EXPECT_TRUE(guard->HandleMsg(again));
    // No frame has run since the start, so gravity has not changed the velocity yet and the
    // record's 10 must still be there exactly.
    EXPECT_EQ(falling->Velocity().z, 10.0f);
}

// A creature a thrown one strikes: it keeps the contacts it is told of.
class StruckRecorder final : public ZR2CreatureBehavior {
public:
    bool HandleDetectorResults(vyk::DetectorResultsMsg& msg) override
    {
        // Copies the reports, because the test reads them after the message is gone.
        for (uint32_t i = 0; i < msg.results; ++i)
            reports.push_back(msg.reports[i]);
        return true;
    }
    std::vector<vyk::ContactReport> reports;
};

TEST_F(HeldTest, AThrownCreatureWhoseCollisionReportsContactsTellsTheCreatureItStrikes)
{
    StartHeldGuard(true, 0, 1, 0.5f, {0.0f, 0.0f, 100.0f});
    Creature* floor = MakeCreature("floor");
    auto* struck = new (vyk::AllocKind::Behaviors) StruckRecorder;
    floor->SetTopBehavior(struck);
    struck->SetCreature(floor);
    // Makes hits on the floor name this creature, so that there is someone to tell about the
    // contact.
    collision->floorOwner = floor;
    vyk::Array<vyk::CollisionModel::SphereDesc> ball;
    ball.Add({{0.0f, 0.0f, 0.0f}, 10.0f, vyk::kCollisionSolid, 0});
    // Owned by the test and only lent to the collision service. The guard is therefore removed
    // from the service below, before the model is freed.
    const std::unique_ptr<vyk::CollisionModel> model(vyk::CollisionModel::CreateFromSpheres(ball));
    collision->Add(guard, model.get(), vyk::kCategoryDynamic, 0, "guard", 0);

    const ThrownInitData record(&top->MonsterState(), MakeLinearTrajectory({0, 0, 100}, {0, 0, 0}), false,
                                vyk::String(), vyk::String::FromText("land"));
    ThrownBehavior* thrown = StartUnder<ThrownBehavior>(&record);
    Frame(guard, 0.05f);
    EXPECT_TRUE(struck->reports.empty()) << "nothing between the last point and this one";
    RunUntilDone(thrown, 100);
    ASSERT_EQ(struck->reports.size(), 1u) << "the floor is met once, at the path's end";
    const vyk::ContactReport& report = struck->reports[0];
    // The report is written from the side of the creature that was struck: own is the floor and
    // other is the guard. The floor's normal points up for the guard, so it arrives here with z
    // -1.
    EXPECT_EQ(report.own.collideable, static_cast<vyk::Collideable*>(floor));
    EXPECT_EQ(report.own.normal.z, -1.0f) << "turned round";
    EXPECT_EQ(report.other.collideable, static_cast<vyk::Collideable*>(guard));
    EXPECT_EQ(report.own.featureKind, vyk::ProbeResult::kNone);
    EXPECT_EQ(report.other.featureKind, vyk::ProbeResult::kNone);
    collision->Remove(guard);
    collision->floorOwner = nullptr;
}

// The texts the device was asked to print at a point in the world, in order.
std::vector<std::string> WorldTexts(const vyk::RecordingRenderDevice& device)
{
    std::vector<std::string> texts;
    for (const vyk::RenderCall& call : device.Calls())
        if (call.op == vyk::RenderOp::PrintAtWorld)
            texts.emplace_back(call.text.CText());
    return texts;
}

TEST_F(HeldTest, AFallShowsItsFailedTrajectoryUnlessMonsterPrintsAreOffAndTheLabelsFollowTheEnemyFlag)
{
    vyk::MemoryOptionStore store;
    // Options go to a store in memory during the test. The one before it is kept and put back at
    // the end.
    vyk::OptionStore* previousStore = Args::SetStore(&store);
    DebugFlag gameFlags[GameDebugFlag::Count] = {};
    DebugFlag enemyFlags[EnemyDebugFlag::Count] = {};
    const DebugFlagGroup game = DebugFlagGroup::Make("Game", gameFlags, GameDebugFlag::Count);
    const DebugFlagGroup enemy = DebugFlagGroup::Make("Enemy", enemyFlags, EnemyDebugFlag::Count);
    DebugFlags::Register(kDebugGame, &game);
    DebugFlags::Register(kDebugEnemy, &enemy);
    StartHeldGuard(true, 0, 1, 0.5f, {0.0f, 0.0f, 100.0f});
    const FallingInitData record(&top->MonsterState(), vyk::String(), vyk::String(), false, {});
    FallingBehavior* falling = StartUnder<FallingBehavior>(&record);
    const auto draw = [&] {
        // Clearing first makes each result the texts of a single draw. The order counts too: the
        // state's label comes before the trajectory text.
        device.ClearCalls();
        vyk::DrawMsg msg(&device);
        guard->HandleMsg(msg);
        return WorldTexts(device);
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(draw(), Texts{"FAILED TRAJECTORY"});
    DebugFlags::Set(kDebugEnemy, EnemyDebugFlag::CombatMessages);
    EXPECT_EQ(draw(), (Texts{"FALLING", "FAILED TRAJECTORY"}));
    // Takes away the trajectory text only. The label depends on the enemy flag and stays.
    DebugFlags::Set(kDebugGame, GameDebugFlag::DontShowMonsterPrints);
    EXPECT_EQ(draw(), Texts{"FALLING"});
    // Has no frame limit and relies on the floor. A fall from 100 units takes about half a second,
    // some 15 frames.
    while (!Under(falling))
        Frame(guard, kDt);
    EXPECT_EQ(draw(), Texts{"LANDING(LANDING)"}) << "a behaviour with a sub-behaviour shows no label";

    // Empty groups replace those made over the local flag arrays, which end with this test.
    const DebugFlagGroup empty;
    DebugFlags::Register(kDebugGame, &empty);
    DebugFlags::Register(kDebugEnemy, &empty);
    Args::SetStore(previousStore);
}

TEST_F(HeldTest, LettingGoTellsTheCreatureWhoHeldIt)
{
    Creature* held = MakeCreature("held", {0.0f, 0.0f, 100.0f});
    auto* recorder = new (vyk::AllocKind::Behaviors) ContactRecorder;
    held->SetTopBehavior(recorder);
    recorder->SetCreature(held);
    CombatActorStateData state;
    // A plain combat state is enough for the grab here; no monster top level or class is involved.
    const GrabbedInitData grab(&state, player);
    recorder->ChangeSubBehavior(vyk::CreateBehaviorOf<GrabbedBehavior>, &grab);
    held->SetRotation({0.4f, 0.2f, 1.0f});
    // Removing the behaviour is what lets go. It sends the ContactDoneMsg with the holder's name
    // and levels the creature, keeping its heading.
    recorder->SetSubBehavior(nullptr, nullptr);
    ASSERT_EQ(recorder->holders.size(), 1u);
    EXPECT_EQ(recorder->holders[0], player);
    EXPECT_EQ(held->Rotation().x, 0.0f);
    EXPECT_EQ(held->Rotation().z, 1.0f);

    // Lifted by telekinesis: a throw with a path flies, one without falls; its end is the TKed's end.
    Animation(held).moreStates = {"land", "get_up_off_back"};
    Animation(held).clipLength = 0.1f;
    const CombatActorInitData plain(&state);
    for (bool withPath : {true, false}) {
        recorder->ChangeSubBehavior(vyk::CreateBehaviorOf<TKedBehavior>, &plain);
        vyk::Behavior* tked = recorder->SubBehavior();
        FallMsg fall;
        fall.fallMode = 1;
        fall.landAnim = vyk::String::FromText("land");
        fall.trajectory = withPath ? MakeLinearTrajectory({0, 0, 100}, {0, 0, 0}) : nullptr;
        EXPECT_TRUE(held->HandleMsg(fall));
        // With a path the field was cleared when the throw took it; without one it was null from
        // the start.
        EXPECT_EQ(fall.trajectory, nullptr);
        if (withPath)
            EXPECT_NE(dynamic_cast<ThrownBehavior*>(Under(tked)), nullptr);
        else
            EXPECT_NE(dynamic_cast<FallingBehavior*>(Under(tked)), nullptr);
        for (int32_t frame = 0; frame < 200 && !tked->IsFinished(); ++frame)
            Frame(held, kDt);
        // The lifted behaviour ends when the throw or fall below it, with its landing, has ended.
        EXPECT_TRUE(tked->IsFinished());
        EXPECT_EQ(held->Position().z, 0.0f);
        // The first round ends on the ground, so the creature is lifted again to give the second
        // one a height to fall from.
        held->SetPosition({0.0f, 0.0f, 100.0f});
    }
    recorder->SetSubBehavior(nullptr, nullptr);
    // One from the grab and one from each of the two lifts.
    EXPECT_EQ(recorder->holders.size(), 3u) << "each let-go is told";
}

} // namespace

} // namespace aitest
