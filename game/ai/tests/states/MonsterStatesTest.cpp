/*
 * Runs the monster state behaviours one at a time on a guard and checks what they leave behind.
 * Each is created beside the guard's top level, not under it, and shares that level's
 * MonsterStateData: it writes its wishes there, such as a request for the next state, an alert
 * flag or a look target. Because the behaviour is not attached to the guard, the fixture must pass
 * it each frame by hand. Some effects are undone only when the behaviour is deleted, so several
 * tests delete it before their last checks.
 */
#include "game/ai/states/MonsterStates.h"

#include "game/ai/sense/CreatureSensor.h"
#include "game/ai/tests/MonsterFixture.h"
#include "tests/support/PadInput.h"
#include "vykInput/tests/InputTestCodes.h"

#include <gtest/gtest.h>

#include <string>

namespace aitest {

namespace {

// An interactable that hands out no sequence and keeps the activations it is sent.
class RecordingInteractable final : public ZR2CreatureBehavior {
public:
    bool HandleStartInteract(StartInteractMsg&) override { return true; }
    bool HandleActivateInteractable(ActivateInteractableMsg& msg) override
    {
        activations.push_back({msg.activator, msg.kind, msg.useMode});
        return true;
    }
    struct Activation {
        Creature* activator;
        int32_t kind;
        int32_t useMode;
    };
    std::vector<Activation> activations;
};

// Owns the behaviours under test as the monster's script owns its state behaviours.
class StateOwner final : public vyk::BehaviorOwner {
public:
    // Nothing to forget here: the fixture keeps the only pointer, in running, and deletes the
    // chain itself.
    void ForgetBehavior(vyk::Behavior*) override {}
};

// The state behaviours run on the guard of a hand-built class beside its top level; the box stands 100
// ahead of it.
class MonsterStatesTest : public MonsterFixture {
protected:
    MonsterStatesTest()
    {
        RegisterMonsterStates();
        top = StartGuard(MonsterClassImage());
        box = MakeCreature("box", {100.0f, 0.0f, 0.0f});
        SensedCreatures::Register(box, 0);
        Animation(guard).moreStates = {"cower", "challenge"};
    }
    ~MonsterStatesTest() override
    {
        // Deleted in the body, while owner still exists. A test may have deleted the chain
        // already, so this relies on that call having left running null.
        SensedCreatures::Unregister(box);
        vyk::DeleteBehaviorChain(running);
    }
    template <class B>
    B* Run(const void* record)
    {
        // The old behaviour goes first, so whatever it undoes in the shared record on deletion
        // cannot overwrite what the new one sets.
        vyk::DeleteBehaviorChain(running);
        running = vyk::CreateBehavior(guard, vyk::CreateBehaviorOf<B>, record, &owner);
        return static_cast<B*>(running);
    }
    // Frames of dt until the behaviour finishes, at most the limit; the seconds they took.
    float RunOut(float dt, float limit)
    {
        // The guard's own frame comes first, then the same dt is dispatched to the detached chain.
        // Time is counted in whole frames, so the result can pass the true end by up to one dt.
        // Reaching the limit also ends the loop, so a caller that needs the behaviour to have
        // finished must check IsFinished or the time returned.
        float spent = 0.0f;
        for (; spent < limit && !running->IsFinished(); spent += dt) {
            Frame(guard, dt);
            vyk::ProcessMsg frame(dt, 1.0f);
            DispatchMsgToBehaviorChain(running, frame, guard);
        }
        return spent;
    }
    MonsterStateData& Record() { return top->MonsterState(); }

    StateOwner owner;
    TopLevelAIBehavior* top = nullptr;
    Creature* box = nullptr;
    vyk::Behavior* running = nullptr;
};

TEST_F(MonsterStatesTest, CowerPlaysItsAnimationFiveSecondsThenAsksToFleeACreatureStillNear)
{
    // The distance is judged with the limit included: a creature at 256 still makes the monster
    // flee, one at 300 does not.
    const struct {
        float distance;
        bool flees;
    } cases[] = {{100.0f, true}, {256.0f, true}, {300.0f, false}};
    for (const auto& c : cases) {
        box->SetPosition({c.distance, 0.0f, 0.0f});
        // Cleared for each case, or the request of an earlier one would still be pending at 300.
        Record().request = MonsterStateData::StateRequest();
        const CowerInitData record(&Record(), box);
        Run<CowerBehavior>(&record);
        EXPECT_EQ(Animation(guard).StateName(), "cower");
        // The tolerance allows for one frame of 0.1 and rounding. A behaviour that never ended
        // would return about 10 and fail.
        EXPECT_NEAR(RunOut(0.1f, 10.0f), 5.0f, 0.11f);
        EXPECT_EQ(Record().request.pending, c.flees) << c.distance;
        if (c.flees) {
            EXPECT_EQ(Record().request.state, 4);
            EXPECT_EQ(Record().request.priority, 5.0f);
            EXPECT_EQ(Record().request.target.Get(), box);
        }
    }
}

TEST_F(MonsterStatesTest, ChallengeFacesAndChallengesThenAsksToHunt)
{
    const ChallengeInitData record(&Record(), box);
    Run<ChallengeBehavior>(&record);
    RunOut(0.1f, 10.0f);
    EXPECT_TRUE(running->IsFinished());
    EXPECT_EQ(Animation(guard).StateName(), "challenge");
    ASSERT_TRUE(Record().request.pending);
    EXPECT_EQ(Record().request.state, 7);
    EXPECT_EQ(Record().request.priority, 7.0f);
}

TEST_F(MonsterStatesTest, InvestigateSearchesForTheCreaturesTypeUntilItEnds)
{
    // Replaces the kind 0 given by the fixture, so the searched types become 1 << 3, which is 8.
    // Deleting the behaviour takes the bit out again.
    SensedCreatures::Register(box, 3);
    const InvestigateInitData record(&Record(), box, vyk::String());
    Run<InvestigateBehavior>(&record);
    EXPECT_EQ(Record().searchedTypes, 1u << 3);
    vyk::DeleteBehaviorChain(running);
    EXPECT_EQ(Record().searchedTypes, 0u);
}

TEST_F(MonsterStatesTest, AHuntIsAlertWhileItRunsAndDrawsBeforeItFights)
{
    // The init record takes the tune by address, so this copy has to stay alive while the hunt
    // runs; the hunt is deleted before the test ends.
    const MeleeCombatTune tune = Record().tune.Combat();
    const HuntInitData record(&Record(), box, &tune, 0);
    auto* hunt = Run<HuntBehavior>(&record);
    EXPECT_TRUE(Record().alert);
    Frame(guard, 0.1f);
    vyk::ProcessMsg frame(0.1f, 1.0f);
    // A single frame is enough to pass from step 0, the draw, to step 1, whose sub-behaviour is
    // the combat.
    DispatchMsgToBehaviorChain(running, frame, guard);
    EXPECT_EQ(hunt->StepIndex(), 1) << "the draw ends at once";
    ASSERT_NE(hunt->SubBehavior(), nullptr);
    EXPECT_EQ(hunt->SubBehavior()->Name(), vyk::String::FromText("combat"));
    vyk::DeleteBehaviorChain(running);
    EXPECT_FALSE(Record().alert);
}

TEST_F(MonsterStatesTest, WatchLooksAtTheCreatureForItsTime)
{
    const WatchInitData record(&Record(), box, 2.0f, 27, 5);
    Run<WatchBehavior>(&record);
    // Stops halfway through the 2 seconds, to see the look target while the watch is still
    // running.
    RunOut(0.1f, 1.0f);
    EXPECT_EQ(Record().lookMode, ActorStateData::kLookAtTarget);
    EXPECT_EQ(Record().lookTarget.Get(), box);
    EXPECT_EQ(Animation(guard).StateName(), "idle");
    const float spent = 1.0f + RunOut(0.1f, 10.0f);
    EXPECT_TRUE(running->IsFinished());
    EXPECT_GE(spent, 2.0f);
    vyk::DeleteBehaviorChain(running);
    EXPECT_EQ(Record().lookTarget.Get(), nullptr) << "the watch lets go of the creature";

    const TownsfolkWatchFightInitData fight(&Record(), box);
    Run<TownsfolkWatchFightBehavior>(&fight);
    EXPECT_GE(RunOut(0.5f, 20.0f), 10.0f) << "a fight is watched ten seconds";
}

TEST_F(MonsterStatesTest, UseInteractableLetsTheInteractableActForACreatureInItsUseMode)
{
    Creature* lever = MakeCreature("lever", {40.0f, 0.0f, 0.0f});
    // The lever accepts the interaction without giving a sequence, so the activation is expected
    // with nothing to play first. It names the guard as activator and carries the use mode 3 from
    // the init record.
    auto* used = Start<RecordingInteractable>(lever, nullptr);
    const UseInteractableInitData record(&Record(), lever, 3);
    Run<UseInteractableBehavior>(&record);
    RunOut(0.1f, 2.0f);
    EXPECT_TRUE(running->IsFinished());
    ASSERT_EQ(used->activations.size(), 1u);
    EXPECT_EQ(used->activations[0].activator, guard);
    EXPECT_EQ(used->activations[0].kind, 2);
    EXPECT_EQ(used->activations[0].useMode, 3);
}

TEST_F(MonsterStatesTest, TheDeadMonsterIsFedOnThroughGetSucked)
{
    const MonsterDeathInitData record(&Record(), vyk::String::FromText("idle"));
    Run<DeathBehavior>(&record);
    // Dying and dead are told apart by who answers: the query goes unhandled at first, and once
    // the record says dead, a getsucked sub-behaviour answers it with 1.
    BloodSuckQueryMsg early;
    EXPECT_FALSE(DispatchMsgToBehaviorChain(running, early, guard)) << "not while dying";
    RunOut(0.1f, 3.0f);
    ASSERT_TRUE(Record().dead);
    BloodSuckQueryMsg query;
    EXPECT_TRUE(DispatchMsgToBehaviorChain(running, query, guard));
    EXPECT_EQ(query.answer, 1);
    ASSERT_NE(running->SubBehavior(), nullptr);
    EXPECT_EQ(running->SubBehavior()->Name(), vyk::String::FromText("getsucked"));
}

TEST_F(MonsterStatesTest, TheCharmedMonsterPlaysItsCharmThenWalksAndFightsOnItsCharmersControls)
{
    PadInput pad;
    Input::SetEnabled(true);
    // Added before Run, because the behaviour asks for this animation as soon as it is created.
    Animation(guard).moreStates.push_back("charmed_start");
    const CharmedInitData record(&Record(), vyk::String::FromText("charmed_start"), box);
    auto* charmed = Run<CharmedBehavior>(&record);
    EXPECT_EQ(Animation(guard).StateName(), "charmed_start");
    RunOut(0.1f, 2.0f);
    EXPECT_FALSE(running->IsFinished()) << "the charm lasts until it is ended";
    EXPECT_EQ(Animation(guard).StateName(), "idle");

    // The stick pushed up walks the creature towards -y; nothing moves it while the stick rests.
    const vyk::Vec3 before = guard->Position();
    // A key change is followed by pad.Frame() before the monster's frames run, here and below, so
    // that they see the new input.
    pad.Key(kUp, true);
    pad.Frame();
    RunOut(0.1f, 0.5f);
    EXPECT_LT(guard->Position().y, before.y - 10.0f);
    pad.Key(kUp, false);
    pad.Frame();
    const vyk::Vec3 rested = guard->Position();
    RunOut(0.1f, 0.3f);
    EXPECT_NEAR(guard->Position().y, rested.y, 0.01f);

    // The attack button fights the nearest living creature within 96.
    box->SetPosition(guard->Position() + vyk::Vec3{90.0f, 0.0f, 0.0f});
    pad.Key(kSpace, true);
    pad.Frame();
    RunOut(0.1f, 0.1f);
    ASSERT_NE(charmed->SubBehavior(), nullptr);
    EXPECT_EQ(charmed->SubBehavior()->Name(), vyk::String::FromText("combat"));

    EndCharmMsg end;
    EXPECT_TRUE(DispatchMsgToBehaviorChain(running, end, guard));
    EXPECT_TRUE(running->IsFinished());
    Input::SetEnabled(false);
}

TEST_F(MonsterStatesTest, TheCharmedMonsterAttacksNothingBeyondItsReach)
{
    PadInput pad;
    Input::SetEnabled(true);
    // One unit beyond the reach of 96, so the same button leaves the idle sub-behaviour in place.
    box->SetPosition({97.0f, 0.0f, 0.0f});
    const CharmedInitData record(&Record(), vyk::String(), box);
    auto* charmed = Run<CharmedBehavior>(&record);
    pad.Key(kSpace, true);
    pad.Frame();
    RunOut(0.1f, 0.3f);
    ASSERT_NE(charmed->SubBehavior(), nullptr);
    EXPECT_EQ(charmed->SubBehavior()->Name(), vyk::String::FromText("idle"));
    Input::SetEnabled(false);
}

TEST_F(MonsterStatesTest, InConversationFacesItsPartnerSpeaksAndAnimatesThePhrasesAndReportsItsObject)
{
    // The partner lies along +y and the conversation object along -x, so a heading of pi/2 shows
    // that the guard turned to the partner; facing the object would give pi.
    box->SetPosition({0.0f, 100.0f, 0.0f});
    Creature* talk = MakeCreature("talk", {-50.0f, 0.0f, 0.0f});
    Animation(guard).moreStates.push_back("talk_idle");
    Animation(guard).moreStates.push_back("shrug");
    const InConversationInitData record(&Record(), box, talk, vyk::String::FromText("talk_idle"), 0);
    auto* talking = Run<InConversationBehavior>(&record);
    RunOut(0.1f, 1.0f);
    EXPECT_NEAR(guard->Rotation().z, 1.5707964f, 0.05f) << "it faces the partner";
    EXPECT_EQ(Animation(guard).StateName(), "talk_idle");
    EXPECT_FALSE(running->IsFinished());

    // Only the two starts are taken; the ends and the listener's start are left unhandled. Each
    // phrase names the same animation, and the table ends with an animating start.
    const struct {
        int32_t kind;
        bool handled;
    } phrases[] = {{PhraseHandshakeMsg::kSpeakingStarts, true},
                   {PhraseHandshakeMsg::kSpeakingEnds, false},
                   {PhraseHandshakeMsg::kAnimatingEnds, false},
                   {PhraseHandshakeMsg::kListeningStarts, false},
                   {PhraseHandshakeMsg::kAnimatingStarts, true}};
    for (const auto& p : phrases) {
        PhraseHandshakeMsg phrase;
        phrase.kind = p.kind;
        phrase.animation = vyk::String::FromText("shrug");
        EXPECT_EQ(DispatchMsgToBehaviorChain(running, phrase, guard), p.handled) << p.kind;
    }
    EXPECT_EQ(Animation(guard).StateName(), "shrug") << "the phrase's animation plays";
    EXPECT_EQ(talking->ReportedName(), vyk::String::FromText("talk"));
    // The free function finds the name through a plain behaviour pointer, and gives an empty
    // string when there is no behaviour.
    EXPECT_EQ(GetConversationName(running), vyk::String::FromText("talk"));
    EXPECT_EQ(GetConversationName(nullptr), vyk::String());
}

} // namespace

} // namespace aitest
