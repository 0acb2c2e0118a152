/*
 * Drives the player through scripted behaviours (a cinematic, its end, using an object, free
 * flight) and checks their effect on the player, the camera, the animation and other creatures.
 * The fixture's Enter puts a behaviour on the player and runs its Init with a record, after which
 * messages and frames steer it. A behaviour's wish to be replaced is read from Pending() as the
 * name of the next one, empty when it wants to stay. Tests take a behaviour off with
 * SetTopBehavior(nullptr), and what they check afterwards is what leaving it must undo.
 */
#include "game/player/behaviors/scripted/CinematicBehaviors.h"

#include "game/ai/speech/SpeechHandler.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/tests/behaviors/ActionFixture.h"
#include "game/world/interact/InteractableBehavior.h"
#include "tests/support/LogCapture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using malrek::MalrekState;
using vyk::Vec3;

// The game camera as the player reaches it: the steps asked of it, and whether it runs a transition.
class CinematicCameraLog final : public SingleViewCameraLink {
public:
    void SelectCameraSetup(const char* name) override { calls.push_back(std::string("setup ") + name); }
    // The creature to follow is dropped from the record: the tests tell apart only a snapping
    // follow from a gradual one.
    void Follow(Creature*, bool snap) override { calls.push_back(snap ? "follow at once" : "follow"); }
    void EndSuperJumpCamera() override { calls.push_back("end authored"); }
    bool HasTransition() const override { return transition; }

    // In the order the steps were asked for, so comparing the whole vector checks the order as
    // well as the steps.
    std::vector<std::string> calls;
    bool transition = false;
};

// Adds to the action fixture a recorded camera and a "lever" class of interactable objects, both
// of which must exist before a behaviour is entered.
class CinematicBehaviorsTest : public ActionFixture {
protected:
    CinematicBehaviorsTest()
    {
        // The link is set through a static call and outlives the fixture, so the destructor has to
        // clear it before the camera member goes.
        PlayerCameraLink::Set(&camera);
        behaviors->Register("interactable", vyk::CreateBehaviorOf<InteractableBehavior>);
        // The pointer is not kept. The class is reached later by its name, "lever", when a test
        // spawns one.
        new CreatureFactory(vyk::String::FromText("lever"), nullptr, nullptr, vyk::String::FromText("interactable"),
                            nullptr, vyk::String(), vyk::String(), {}, nullptr, {});
    }
    // Without this the link would still point at this test's destroyed camera when the next test
    // runs.
    ~CinematicBehaviorsTest() override { PlayerCameraLink::Set(nullptr); }

    // Entered with the record, the default one when null.
    template <class Behavior>
    Behavior* Enter(const void* record)
    {
        // The order matters: the behaviour is put on the player, told its creature, and only then
        // initialised, so Init can already work on the player. The caller keeps ownership of a
        // record it passes. The default record is freed as soon as Init returns, so a behaviour
        // must take what it needs from the record during Init.
        auto* behavior = new (vyk::AllocKind::Behaviors) Behavior;
        player->SetTopBehavior(behavior);
        behavior->SetCreature(player);
        PlayerInitData* plain = record ? nullptr : NewPlayerInitData(&*state);
        behavior->Init(record ? record : plain);
        FreePlayerInitData(plain);
        return behavior;
    }
    // Enters the cinematic behaviour for the given cinematic, which may be null to stand for a
    // record that names none.
    malrek::InCinematicBehavior* EnterCinematic(Creature* cinematic)
    {
        CinematicInitData record{&*state, 0, cinematic};
        // Enter takes an untyped pointer, so the local record is first copied into a player
        // record, which is freed here once Init has read it.
        auto* copy = NewPlayerRecord<CinematicInitData>(record);
        auto* behavior = Enter<malrek::InCinematicBehavior>(copy);
        FreePlayerInitData(copy);
        return behavior;
    }

    CinematicCameraLog camera;
};

// Entering a cinematic has three outcomes: a message when no ground lies below, nothing when the
// player is already close to it, and otherwise a drop to the ground with a quiet animation change
// and a camera reset.
TEST_F(CinematicBehaviorsTest, ACinematicSetsThePlayerOnTheGroundBelowIt)
{
    Creature* intro = SpawnAt("foe", {500.0f, 0.0f, 0.0f}, "intro");
    // A null message means the log is not checked for that case. The quiet and camera lists must
    // match in full, so an empty list demands that nothing was asked.
    struct Case {
        const char* name;
        bool floor;
        float height;
        Creature* cinematic;
        bool transition;
        float endHeight;
        const char* message;
        std::vector<std::pair<int32_t, int32_t>> quiet;
        std::vector<std::string> camera;
    };
    // The floor is at 0. From 20 the player ends at 6, not 0, while from 0.5 it is not moved at
    // all. With the camera in a transition the drop is the same but the camera is left alone.
    const std::vector<Case> cases = {
        {"in midair, the default record", false, 40.0f, nullptr, false, 40.0f,
         "Starting cinematic 'none' in midair.", {}, {}},
        {"in midair", false, 40.0f, intro, false, 40.0f, "Starting cinematic 'intro' in midair.", {}, {}},
        {"within a unit of the ground", true, 0.5f, intro, false, 0.5f, nullptr, {}, {}},
        {"above the ground", true, 20.0f, intro, false, 6.0f, nullptr, {{113, 0}, {0, 0}},
         {"setup normal", "follow at once", "end authored"}},
        {"above the ground, the camera in a transition", true, 20.0f, intro, true, 6.0f, nullptr, {{113, 0}, {0, 0}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        collision->floorOn = c.floor;
        collision->floorZ = 0.0f;
        camera.calls.clear();
        // Set before entering, because the behaviour asks about the transition while it starts.
        camera.transition = c.transition;
        animation->quiet.clear();
        player->SetPosition({0.0f, 0.0f, c.height});
        // Made anew in each round, so the count of 1 covers this case's entry alone.
        LogCapture log;
        malrek::InCinematicBehavior* cinematic = EnterCinematic(c.cinematic);
        EXPECT_EQ(cinematic->Cinematic(), c.cinematic);
        EXPECT_NEAR(player->Position().z, c.endHeight, 1e-4f);
        if (c.message) {
            EXPECT_EQ(log.Count(c.message), 1) << log.All();
        }
        EXPECT_EQ(animation->quiet, c.quiet);
        EXPECT_EQ(camera.calls, c.camera);
        // Whatever the height, a cinematic locks actions and forbids attacks for as long as it is
        // on the player.
        EXPECT_NE(state->flags & MalrekState::ActionLock, 0u);
        EXPECT_FALSE(AttacksAllowed());
        // Taking the behaviour off has to release both locks, or the player would stay unable to
        // act after the cinematic.
        player->SetTopBehavior(nullptr);
        EXPECT_EQ(state->flags & MalrekState::ActionLock, 0u);
        EXPECT_TRUE(AttacksAllowed());
    }
}

// The player answers phrase and conversation messages in the cinematic's place, reports the end of
// a line to it, accepts teleports, and leaves for b_ready when told that the cinematic finishes.
TEST_F(CinematicBehaviorsTest, InACinematicThePlayerSpeaksForItsControllerUntilItFinishes)
{
    Creature* director = nullptr;
    // FoeAt gives back the behaviour that logs what the foe hears and fills in the creature, which
    // serves here as the cinematic.
    Foe* directorLog = FoeAt({500.0f, 0.0f, 0.0f}, &director);
    malrek::InCinematicBehavior* cinematic = EnterCinematic(director);
    ASSERT_NE(cinematic->Speech(), nullptr);
    EXPECT_EQ(cinematic->Speech()->Name(), vyk::String::FromText("bug_in_malreks_cinematic_code"));

    PhraseHandshakeMsg say;
    say.kind = PhraseHandshakeMsg::kSpeakingStarts;
    say.sound = vyk::String::FromText("vo/welcome");
    EXPECT_TRUE(player->HandleMsg(say));
    ConversationHandshakeMsg conversation;
    EXPECT_TRUE(player->HandleMsg(conversation));
    // No sound plays the line here: it has ended by the next frame.
    Frame();
    // Just one entry is expected: the cinematic is told that the line ended, but its own start
    // message is not echoed back.
    EXPECT_EQ(directorLog->phrases, (std::vector<int32_t>{PhraseHandshakeMsg::kSpeakingEnds}));

    // Only a position and a heading are sent; the heading must arrive as the rotation about z.
    TeleportMsg teleport;
    teleport.position = {10.0f, 20.0f, 0.0f};
    teleport.heading = 1.0f;
    EXPECT_TRUE(player->HandleMsg(teleport));
    EXPECT_EQ(player->Position(), (Vec3{10.0f, 20.0f, 0.0f}));
    EXPECT_EQ(player->Rotation().z, 1.0f);
    EXPECT_EQ(Pending(), "") << "a teleport in a cinematic keeps the player in it";

    CinematicFinishingMsg finishing;
    EXPECT_TRUE(player->HandleMsg(finishing));
    EXPECT_EQ(Pending(), "b_ready");
}

// Looking around stands for any behaviour here: the message is answered by asking for
// b_incinematic, with a record that carries the cinematic along.
TEST_F(CinematicBehaviorsTest, ACinematicStartingTakesAnyPlayerBehaviourIntoIt)
{
    Creature* director = SpawnAt("foe", {500.0f, 0.0f, 0.0f});
    Enter<malrek::LookAroundBehavior>(nullptr);
    EXPECT_NE(state->flags & MalrekState::LookingAround, 0u);
    CinematicStartingMsg starting;
    starting.cinematic = director;
    player->HandleMsg(starting);
    EXPECT_EQ(Pending(), "b_incinematic");
    auto* behavior = dynamic_cast<PlayerBehavior*>(player->TopBehavior());
    // The replacement record is untyped, so its size is checked before the cast below reads a
    // field the plain player record may not have.
    ASSERT_GE(PlayerInitDataSize(behavior->ReplacementInitData()), sizeof(CinematicInitData));
    EXPECT_EQ(static_cast<const CinematicInitData*>(behavior->ReplacementInitData())->cinematic, director);
    // The looking-around flag belongs to the behaviour being left, and is cleared when it goes
    // rather than when the replacement is requested.
    player->SetTopBehavior(nullptr);
    EXPECT_EQ(state->flags & MalrekState::LookingAround, 0u);
}

// The behaviour after a cinematic asks for b_ready at once in both cases; only the announcement
// depends on the record naming a cinematic.
TEST_F(CinematicBehaviorsTest, TheCinematicsEndIsAnnouncedOnlyForACinematic)
{
    Creature* director = nullptr;
    Foe* other = FoeAt({500.0f, 0.0f, 0.0f}, &director);
    Enter<malrek::PostCinematicBehavior>(nullptr);
    EXPECT_TRUE(other->finished.empty()) << "the default record has no cinematic";
    EXPECT_EQ(Pending(), "b_ready");
    player->SetTopBehavior(nullptr);

    CinematicInitData record{&*state, 0, director};
    auto* copy = NewPlayerRecord<CinematicInitData>(record);
    Enter<malrek::PostCinematicBehavior>(copy);
    FreePlayerInitData(copy);
    // The cinematic hears the message once, and the message names that same creature.
    EXPECT_EQ(other->finished, (std::vector<Creature*>{director}));
    EXPECT_EQ(Pending(), "b_ready");
}

// The object's own sequence is played only when the object answers and supplies one. In every
// other case the player falls back to state 113.
TEST_F(CinematicBehaviorsTest, UsingAnObjectPlaysItsAnimationOrTheGenericOne)
{
    // The field played counts requests for the object's sequence, states lists the generic
    // animation states, and interaction is the value expected in the player state afterwards.
    struct Case {
        const char* name;
        bool present;
        bool answers;
        bool sequence;
        bool test;
        uint8_t flag;
        int32_t played;
        std::vector<std::pair<int32_t, int32_t>> states;
        uint8_t interaction;
    };
    // In the third case the foe has a sequence, a test and flag 3 but does not answer, so all
    // three must be ignored and the interaction becomes 0.
    const std::vector<Case> cases = {
        {"its sequence and test", true, true, true, true, 3, 1, {}, 3},
        {"no sequence", true, true, false, false, 1, 0, {{113, 0}}, 1},
        {"not answering", true, false, true, true, 3, 0, {{113, 0}}, 0},
        {"none in reach", false, false, false, false, 0, 0, {{113, 0}}, 0},
    };
    // Declared outside the loop because the foes keep a pointer to it. The distance of 33 is there
    // to be recognised later in the state's own target test.
    vyk::TargetTest test;
    test.Reset();
    test.maxDistance = 33.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Creature* object = nullptr;
        Foe* log = FoeAt({20.0f, 0.0f, 0.0f}, &object);
        log->answersInteract = c.answers;
        log->interactFlag = c.flag;
        log->interactTest = c.test ? &test : nullptr;
        if (c.sequence)
            log->interactSequence = SequenceHandle();
        state->nearbyInteractable.Set(c.present ? object : nullptr);
        // A value no case expects, so an interaction of 0 proves that entering wrote it.
        state->interaction = 9;
        animation->requests.clear();
        animation->calls.clear();
        auto* interact = Begin<malrek::InteractBehavior>();
        EXPECT_EQ(animation->Played(0), c.played);
        EXPECT_EQ(animation->States(), c.states);
        EXPECT_EQ(state->interaction, c.interaction);
        // The object is remembered even when it does not answer; with none in reach, an earlier
        // one must be forgotten.
        EXPECT_EQ(state->lastInteracted.Get(), c.present ? object : nullptr);
        EXPECT_EQ(interact->AlignTest() != nullptr, c.answers && c.test);
        if (c.answers && c.test) {
            EXPECT_EQ(state->targetTest.maxDistance, 33.0f);
        }
        if (c.present) {
            // The object is asked once, by the player, whether or not it answers.
            EXPECT_EQ(log->interactors, (std::vector<Creature*>{player}));
        }
        // The use control held loops the object's animation; let go, it plays out.
        input.digital[malrek::InteractBehavior::kUseControl] = vyk::DigitalDown;
        // The message is handled in every case, but only the first case has a sequence to loop:
        // its count goes from 1 to 2 for the held control and stays at 2 after the release, while
        // the others stay at 0.
        LoopInteractionTestMsg loop;
        EXPECT_TRUE(player->HandleMsg(loop));
        input.digital[malrek::InteractBehavior::kUseControl] = vyk::DigitalUp;
        EXPECT_TRUE(player->HandleMsg(loop));
        const bool loops = c.answers && c.sequence;
        EXPECT_EQ(animation->Played(0), c.played + (loops ? 1 : 0));
        EndAnimation();
        EXPECT_EQ(Pending(), "b_ready");
        player->SetTopBehavior(nullptr);
    }
}

// Activation goes to the object remembered as last used, so the use behaviour has to begin before
// the message is sent.
TEST_F(CinematicBehaviorsTest, AUsedObjectsActivationRunsItsScriptOrSaysItHasNone)
{
    Creature* lever = SpawnAt("lever", {20.0f, 0.0f, 0.0f}, "lever");
    state->nearbyInteractable.Set(lever);
    Begin<malrek::InteractBehavior>();
    LogCapture log;
    ActivateInteractableMsg activate;
    EXPECT_TRUE(player->HandleMsg(activate));
    EXPECT_EQ(log.Count("Interactablescript object 'lever' has no script"), 1) << log.All();

    // Nothing was used: nothing is activated, and nothing said.
    state->lastInteracted.Set(nullptr);
    EXPECT_TRUE(player->HandleMsg(activate));
    // The shorter text matches any such message, so a count still at 1 means that the second
    // activation added none.
    EXPECT_EQ(log.Count("Interactablescript"), 1);
}

// Checks the local motion for each control first, then that a frame applies it by heading and
// time, and last that a hit does not interrupt the flight.
TEST_F(CinematicBehaviorsTest, FreeFlightFollowsTheStickAndButtonsThroughTheAir)
{
    MalrekTuning& tune = *state->Tune();
    // The two speeds differ clearly, so a motion of 100 or 400 shows which one was used.
    tune.flySpeed = 100.0f;
    tune.flyFastSpeed = 400.0f;
    auto* cheat = Begin<malrek::CheatBehavior>();
    EXPECT_EQ(animation->States(), (std::vector<std::pair<int32_t, int32_t>>{{113, 0}}));
    struct Case {
        const char* name;
        int32_t stick;
        std::vector<int32_t> held;
        Vec3 motion;
    };
    // Opposed buttons do not cancel out: up wins over down, and -y wins over +y. With {95} held,
    // the backward motion has the fast speed, 400 instead of 100.
    const std::vector<Case> cases = {
        {"still", MalrekState::kStickNone, {}, {}},
        {"forward", MalrekState::kStickForward, {}, {100.0f, 0.0f, 0.0f}},
        {"back, fast", MalrekState::kStickBackward, {95}, {-400.0f, 0.0f, 0.0f}},
        {"up and down held: up", MalrekState::kStickNone, {96, 92}, {0.0f, 0.0f, 100.0f}},
        {"down", MalrekState::kStickNone, {92}, {0.0f, 0.0f, -100.0f}},
        {"both sideways buttons: toward -y", MalrekState::kStickNone, {99, 93}, {0.0f, -100.0f, 0.0f}},
        {"the attack button alone: +y", MalrekState::kStickNone, {93}, {0.0f, 100.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input.digital.clear();
        for (int32_t button : c.held)
            input.digital[button] = vyk::DigitalDown;
        state->stickDirection = c.stick;
        EXPECT_EQ(cheat->LocalMotion(), c.motion);
    }
    // A frame moves the player by the motion turned by its heading, in combat or not.
    input.digital.clear();
    input.digital[96] = vyk::DigitalDown;
    state->stickDirection = MalrekState::kStickForward;
    state->SetCombatMode(true);
    // A quarter turn makes local +x point along world +y. Half a second at 100 then gives 50 in y
    // and 50 in z, with x still near 0.
    player->SetPosRot({}, {0.0f, 0.0f, 1.5707964f});
    Frame(0.5f);
    EXPECT_NEAR(player->Position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(player->Position().y, 50.0f, 1e-3f);
    EXPECT_NEAR(player->Position().z, 50.0f, 1e-3f);
    // Combat mode was switched on just before the frame, so it is the flight's frame that switched
    // it off.
    EXPECT_FALSE(state->IsInCombatMode());
    EXPECT_NE(state->flags & MalrekState::KeepAirborne, 0u);
    GetHitMsg hit;
    hit.damage = 50.0f;
    // The hit is taken as handled, which keeps it from starting another behaviour.
    EXPECT_TRUE(player->HandleMsg(hit));
    EXPECT_EQ(Pending(), "") << "no hit reaction in free flight";
}

} // namespace
