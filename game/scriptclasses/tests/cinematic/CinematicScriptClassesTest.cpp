/*
 * Runs cinematic and conversation scripts against creatures that record the messages they get, and
 * compares those records, the script's current state and the log. A handshake message to the
 * scene's creature starts it, frames then step its script code, and a speaking-end phrase sent to
 * that same creature lets a waiting line go on. The running cinematic, the player input and the
 * conversation volume are shared beyond one scene, so the tests also check that a scene that
 * finishes or is destroyed gives them back. Conversations use the same package and fixture but
 * take their two members from the start handshake.
 */
#include "game/ai/speech/ControllerBehavior.h"
#include "game/scriptclasses/tests/ScriptClassFixture.h"

#include <cmath>

namespace cinematictest {

using namespace scriptclasstest;

// A scene in the five states: its cinematic state has the wolf say a line to nobody, each state's code
// counts that it ran. "Restless" changes its own state; "Talk" is a conversation whose first participant
// speaks.
const char* const kPackage = R"(
script Scene : CinematicScript
{
    data Creature nobody;
    data int said;
    data int ended;
    data int aborted;
    data int closing;
    sequence start()
    {
    }
cinematicstate:
    sequence start()
    {
        Say(GetCreatureWithName("wolf"), nobody, "vo/howl", "talk", true);
        set said = said + 1;
    }
endedwithoutabortstate:
    sequence start()
    {
        set ended = ended + 1;
    }
endedwithabortstate:
    sequence start()
    {
        set aborted = aborted + 1;
    }
endofcinematicstate:
    sequence start()
    {
        set closing = closing + 1;
    }
donothingstate:
    sequence start()
    {
    }
}
script Restless : CinematicScript
{
cinematicstate:
    sequence start()
    {
        branch donothingstate;
    }
donothingstate:
    sequence start()
    {
        branch cinematicstate;
    }
}
script Talk : ConversationScript
{
conversingstate:
    sequence start()
    {
        Say(first, "vo/hello", "talk", true, false);
    }
donothingstate:
    sequence start()
    {
    }
}
)";

// A scene that has been made is idle until Start is called on it, and several tests depend on that
// to call its natives from outside the cinematic state.
class CinematicTest : public ScriptClassFixture {
protected:
    void SetUp() override { Load(kPackage); }

    // The name is the creature's, and it turns up in the notices and log texts, as in "Starting
    // intro". The result is null if the script at the path is not a cinematic.
    Scinematicscript* MakeScene(const char* name, const char* path = "test/scene")
    {
        return dynamic_cast<Scinematicscript*>(Make(name, path)->Script());
    }
    // Starting goes through the creature's message handling, so the refusals are tested along with
    // it. A value of 1 asks for a start; 0 is refused with a log line.
    static void Start(Scinematicscript* scene, int32_t value = 1)
    {
        ConversationHandshakeMsg start;
        start.value = value;
        scene->GetCreatureOf()->HandleMsg(start);
    }
};

TEST_F(CinematicTest, ASceneTakesTheControlsRunsItsStatesInTurnAndHandsThemBack)
{
    Recorder* player = MakePlayer();
    Recorder* wolf = MakeRecorder("wolf");
    Scinematicscript* scene = MakeScene("intro");
    ASSERT_NE(scene, nullptr);
    Creature* self = scene->GetCreatureOf();
    // Both flags are already set before the scene is started.
    EXPECT_TRUE(self->HasFlags(Creature::kUpdateRateAlways) && self->HasFlags(Creature::kUpdateRateOption));

    Start(scene);
    EXPECT_EQ(player->received, (std::vector<std::string>{"State 27 0 0.5", "Starting intro"}));
    // The wolf hears of the start although it is not a participant yet; it joins only when the
    // script first has it speak.
    EXPECT_EQ(wolf->received, (std::vector<std::string>{"Starting intro"}));
    EXPECT_EQ(scene->CurrentState(), State(scene, "cinematicstate"));
    EXPECT_EQ(Scinematicscript::RunningCinematic(), self);
    EXPECT_EQ(scene->CameraMaster(), vyk::FindPlayerCreature()) << "no camera: the player";
    EXPECT_FALSE(Input::Instance()->IsEnabled());
    EXPECT_TRUE(Input::Instance()->IsSkipEnabled());

    // The wolf joins once and speaks; the scene waits on its phrase.
    wolf->received.clear();
    // The second frame must add nothing: the script is still held inside Say, so the wolf is
    // neither joined nor told its line again, and the count after Say stays 0.
    Frame(scene);
    Frame(scene);
    EXPECT_EQ(wolf->received, (std::vector<std::string>{"Handshake 1 wolf null intro", "Phrase 0 vo/howl talk null 1"}));
    EXPECT_EQ(ScriptMember<int32_t>(*scene, "said"), 0);
    PhraseHandshakeMsg spoken;
    spoken.kind = PhraseHandshakeMsg::kSpeakingEnds;
    // The end of the phrase is reported to the scene's creature, not to the wolf, because it is
    // the scene that waits.
    self->HandleMsg(spoken);

    // The scene's code runs out: the participants are released, then the ending and closing states.
    Frame(scene);
    EXPECT_EQ(ScriptMember<int32_t>(*scene, "said"), 1);
    EXPECT_EQ(scene->CurrentState(), State(scene, "endedwithoutabortstate"));
    EXPECT_EQ(wolf->received.back(), "Handshake 2 null null null");
    EXPECT_EQ(scene->ParticipantCount(), 0);
    // The frame before only entered the ending state. Its code runs in this one, which then moves
    // on to the closing state.
    Frame(scene);
    EXPECT_EQ(ScriptMember<int32_t>(*scene, "ended"), 1);
    EXPECT_EQ(scene->CurrentState(), State(scene, "endofcinematicstate"));

    // The closing fade: one mask, the fade's time, then the finish.
    player->received.clear();
    // The fade lasts 1 and each step is 0.6. The two steps after the mask cover 1.2, more than the
    // fade, yet the scene still runs; it finishes on the frame after them.
    Frame(scene, 0.6f);
    EXPECT_EQ(player->received, (std::vector<std::string>{"Mask 0.1875 1 0"}));
    Frame(scene, 0.6f);
    Frame(scene, 0.6f);
    EXPECT_TRUE(scene->IsRunning());
    Frame(scene, 0.6f);
    EXPECT_EQ(player->received, (std::vector<std::string>{"Mask 0.1875 1 0", "Finishing intro"}));
    EXPECT_EQ(ScriptMember<int32_t>(*scene, "closing"), 1);
    EXPECT_EQ(scene->CurrentState(), State(scene, "donothingstate"));
    EXPECT_FALSE(scene->IsRunning());
    EXPECT_EQ(Scinematicscript::RunningCinematic(), nullptr);
    EXPECT_TRUE(Input::Instance()->IsEnabled());
    EXPECT_FALSE(Input::Instance()->IsSkipEnabled());
    EXPECT_EQ(ScriptMember<int32_t>(*scene, "aborted"), 0);
    // The changes the scene goes through by itself must not be taken for branches made by the
    // script.
    EXPECT_EQ(log.Count("should not branch"), 0) << log.All();
}

TEST_F(CinematicTest, StartsAreRefusedForOtherValuesARunningSceneOrAPlayerThatIsDyingDeadOrMissing)
{
    Scinematicscript* scene = MakeScene("intro");
    Scinematicscript* other = MakeScene("outro");
    // There is no player yet, and this gives the same log line as a dying or dead one.
    Start(scene);
    EXPECT_EQ(log.Count("Cinematic 'intro' not started because Malrek is dying or dead."), 1) << "no player";

    Recorder* player = MakePlayer();
    struct Case {
        int32_t state;
        bool answers;
        bool starts;
    };
    // States 24 and 25 are refused, and so is a player that does not answer, even though its state
    // is 0. The accepted case has to come last, since the scene keeps running and the checks below
    // need it to. With the start before the loop this makes 1 + 3 = 4 refusals.
    for (const Case& c : {Case{24, true, false}, Case{25, true, false}, Case{0, false, false}, Case{0, true, true}}) {
        player->state = c.state;
        player->answersState = c.answers;
        Start(scene);
        EXPECT_EQ(scene->IsRunning(), c.starts) << c.state;
    }
    EXPECT_EQ(log.Count("Cinematic 'intro' not started because Malrek is dying or dead."), 4);

    // The scene is running by now, so a wrong value is reported even then.
    Start(scene, 0);
    EXPECT_EQ(log.Count("Cinematic 'intro' got a handshake value other than CINEMATIC_START."), 1);
    // Emptied so that the whole log can be compared with nothing after the repeated start.
    log.lines.clear();
    Start(scene);
    EXPECT_EQ(log.All(), "") << "the running scene's own second start is silent";
    // Only one cinematic can run at a time. The refused scene names the running one and stays
    // idle.
    Start(other);
    EXPECT_EQ(log.Count("Cinematic 'outro' is trying to start while cinematic 'intro' is still running"), 1);
    EXPECT_FALSE(other->IsRunning());
}

TEST_F(CinematicTest, EveryStateChangeTheScriptMakesItselfIsReported)
{
    MakePlayer();
    Scinematicscript* scene = MakeScene("restless", "test/restless");
    Start(scene);
    // Entering the cinematic state through the start handshake is not counted as a branch.
    EXPECT_EQ(log.Count("should not branch"), 0);
    for (int32_t frame = 1; frame <= 3; ++frame) {
        // The two states branch to each other, so each Resume makes exactly one change and the
        // count equals the frame number.
        scene->Resume(0);
        EXPECT_EQ(log.Count("cinematic 'restless' should not branch."), frame);
    }
}

TEST_F(CinematicTest, AFinishingCinematicAbortsTheSceneAndTheParticipantsAreReleasedInOrder)
{
    MakePlayer();
    Recorder* wolf = MakeRecorder("wolf");
    Recorder* crow = MakeRecorder("crow");
    Creature* ghost = Make("ghost", nullptr, CreateRecorder);
    Scinematicscript* scene = MakeScene("intro");
    Start(scene);
    // The starting notices are dropped so that the first entry is what the calls below send.
    wolf->received.clear();
    crow->received.clear();
    vyk::ScriptWord a = 0;
    vyk::ScriptWord b = 0;
    const String line = String::FromText("vo/howl");
    const String talk = String::FromText("talk");
    // The natives are called directly instead of from script code. Crow and ghost are each named
    // twice and wolf once, which must still make three participants, in the order crow, ghost,
    // wolf.
    scene->Say(scene, Slot(a, Named("crow")), Slot(b, nullptr), line, talk,
               false);
    scene->PlayAnimation_(scene, Slot(a, ghost), talk);
    scene->PlayAnimation_(scene, Slot(a, Named("wolf")), talk);
    scene->Say(scene, Slot(a, Named("crow")), Slot(b, ghost), line, talk,
               true);
    EXPECT_EQ(scene->ParticipantCount(), 3) << "each joins once";
    EXPECT_EQ(crow->received.front(), "Handshake 1 crow null intro");
    EXPECT_EQ(wolf->received.front(), "Handshake 1 wolf null intro");

    // One leaves, one goes; the rest hear the end.
    RemoveFromConversationMsg leaving;
    // The crow is taken off the list by this message, so it must miss the end handshake that the
    // wolf gets.
    leaving.creature = Named("crow");
    EXPECT_TRUE(scene->GetCreatureOf()->HandleMsg(leaving));
    // The ghost is destroyed while still a participant. The wolf joined after it, so the release
    // has to pass over the missing creature and carry on to the next.
    delete ghost;
    CinematicFinishingMsg finishing;
    // A finishing notice that reaches a running scene sends it to the abort state instead of the
    // normal ending.
    scene->GetCreatureOf()->HandleMsg(finishing);
    EXPECT_EQ(scene->CurrentState(), State(scene, "endedwithabortstate"));
    EXPECT_EQ(wolf->received.back(), "Handshake 2 null null null");
    EXPECT_NE(crow->received.back(), "Handshake 2 null null null");
    EXPECT_EQ(scene->ParticipantCount(), 0);
}

TEST_F(CinematicTest, CallsOutsideTheSceneStallSayAndPlayAnimationAndRefuseTheRest)
{
    MakePlayer();
    Creature* wolf = Make("wolf", nullptr, CreateRecorder);
    Scinematicscript* scene = MakeScene("intro");
    vyk::ScriptWord a = 0;
    vyk::ScriptWord b = 0;
    const String name = String::FromText("talk");
    // Nothing has started the scene. These two hand back a wait, which stalls the calling script,
    // while the calls below return null and let it go on.
    EXPECT_TRUE(IsWait(scene->Say(scene, Slot(a, wolf), Slot(b, nullptr), name, name, true)));
    EXPECT_TRUE(IsWait(scene->PlayAnimation_(scene, Slot(a, wolf), name)));
    EXPECT_EQ(scene->Fade(scene, 0, 1.0f), nullptr);
    EXPECT_EQ(scene->StartCinematic(scene, String::FromText("outro")), nullptr);
    EXPECT_EQ(scene->LoadLevel(scene, String::FromText("crypt")), nullptr);
    EXPECT_EQ(scene->PlayAnimation(scene, name, 1), nullptr);
    scene->EnablePlayerControls(true);
    // Each text must be logged exactly once and match to the letter: the Fade line puts quotes
    // around the creature's name, the lines for Say and PlayAnimation do not.
    for (const char* text :
         {"You can only call \"Say\" from the cinematic state\n Creature intro is calling it from some other state.",
          "You can only call \"PlayAnimation\" from the cinematic state\n Creature intro is calling it from some other state.",
          "You can only call \"Fade\" from the cinematic state\n Creature 'intro' is calling it from some other state.",
          "Cinematic 'intro' is trying to start cinematic 'outro' which is not allowed.",
          "Cinematic 'intro' is trying to load level 'crypt' which is not allowed.",
          "cinematic 'intro' calls Animation->PlayAnimation('talk') but it should call "
          "Actions->PlayAnimation_(animatingCreature,'talk') instead",
          "EnablePlayerControls doesn't do anything.\n  Please remove it from scripts."})
        EXPECT_EQ(log.Count(text), 1) << text << "\n" << log.All();
    EXPECT_EQ(scene->ParticipantCount(), 0);

    // In the scene: missing arguments give nothing, a hibernated speaker is refused.
    Start(scene);
    // A missing speaker, an empty line and an empty animation name each give null, and none of
    // them adds a participant.
    EXPECT_EQ(scene->Say(scene, Slot(a, nullptr), Slot(b, nullptr), name, name, true), nullptr);
    EXPECT_EQ(scene->Say(scene, Slot(a, wolf), Slot(b, nullptr), String(), name, true), nullptr);
    EXPECT_EQ(scene->PlayAnimation_(scene, Slot(a, wolf), String()), nullptr);
    // The hibernated wolf is turned away before it joins, so the participant count is still zero
    // afterwards.
    wolf->Hibernate();
    EXPECT_EQ(scene->Say(scene, Slot(a, wolf), Slot(b, nullptr), name, name, true), nullptr);
    EXPECT_EQ(log.Count("hibernated creature 'wolf' should not speak in cinematic 'intro'"), 1);
    EXPECT_EQ(scene->ParticipantCount(), 0);
}

TEST_F(CinematicTest, FadeMasksToBlackAndWaitsAtLeastNothingAndTheClosingFadeTakesItsTime)
{
    Recorder* player = MakePlayer();
    struct Case {
        float duration;
        const char* mask;
        int32_t closingFrames;
    };
    // The duration goes into the mask message and into FadeDuration unchanged, even when it is
    // negative. The closing state later counts down the same value.
    for (const Case& c : {Case{2.0f, "Mask 0.1875 2 1", 4}, Case{-1.0f, "Mask 0.1875 -1 1", 0}}) {
        Scinematicscript* scene = MakeScene("intro");
        Start(scene);
        player->received.clear();
        auto* wait = dynamic_cast<vyk::WaitBehavior*>(scene->Fade(scene, 7, c.duration));
        ASSERT_NE(wait, nullptr);
        EXPECT_EQ(player->received, (std::vector<std::string>{c.mask}));
        EXPECT_EQ(scene->FadeDuration(), c.duration);
        // Straight to the closing state: the countdown is the fade's, none for a negative one.
        scene->GotoState(State(scene, "endofcinematicstate"));
        Frame(scene);
        Frame(scene, 0.6f);
        int32_t frames = 0;
        // A fade of 2 takes four more steps of 0.6 after the two frames above, while with -1 the
        // scene has already finished before the loop. The limit of 10 keeps a scene that does not
        // finish from hanging the test.
        while (scene->IsRunning() && frames < 10) {
            Frame(scene, 0.6f);
            ++frames;
        }
        EXPECT_EQ(frames, c.closingFrames) << c.duration;
        // The creature goes at the end of each pass, so the next one starts with a new scene of
        // the same name.
        delete scene->GetCreatureOf();
    }
}

TEST_F(CinematicTest, TeleportPlacesThePlayerAtTheFirstPointFacingTheSecondOrAsItWas)
{
    Recorder* player = MakePlayer();
    // A path of one point gives no direction, so this 0.5 must come back as the facing in the
    // first message.
    vyk::FindPlayerCreature()->SetRotation({0.0f, 0.0f, 0.5f});
    Scinematicscript* scene = MakeScene("intro");
    WaypointList* one = WaypointList::Make(1);
    one->points[0] = {10.0f, 20.0f, 0.0f};
    WaypointList* two = WaypointList::Make(2);
    two->points[0] = {10.0f, 20.0f, 0.0f};
    two->points[1] = {10.0f, 30.0f, 0.0f};
    WaypointList* none = WaypointList::Make(0);
    for (WaypointList* path : {one, two, none}) {
        // A list argument is a script word holding the pointer as a number, and the native is
        // given the address of that word.
        vyk::ScriptWord word = vyk::ScriptWord(path);
        scene->TeleportPlayer({&word});
    }
    // A zero word is a missing list. Neither it nor the list without points may move the player,
    // so four calls leave only two messages.
    vyk::ScriptWord empty = 0;
    scene->TeleportPlayer({&empty});
    std::ostringstream facing;
    // The second point lies 10 further along y and 0 along x, so the facing is a quarter turn,
    // which the stream prints as 1.5708.
    facing << "Teleport 10 20 " << std::atan2(10.0f, 0.0f);
    EXPECT_EQ(player->received, (std::vector<std::string>{"Teleport 10 20 0.5", facing.str()}));
    // The test owns the lists from Make and frees each with a single operator delete.
    for (WaypointList* path : {one, two, none})
        ::operator delete(path);
}

TEST_F(CinematicTest, TheVolumeIsNeverNegativeAndFieldsOfViewNeedAViewWithACamera)
{
    Scinematicscript* scene = MakeScene("intro");
    scene->SetConversationVolume(0.5f);
    EXPECT_EQ(SpeechHandler::ConversationVolume(), 0.5f);
    // A value below zero is raised to 0, while 0.5 above is kept as given.
    scene->SetConversationVolume(-2.0f);
    EXPECT_EQ(SpeechHandler::ConversationVolume(), 0.0f);
    // No view exists here, so setting has no effect and reading gives 0 for a negative index, the
    // first index and a higher one alike.
    for (int32_t view : {-1, 0, 5}) {
        scene->SetFieldOfView(60.0f, view);
        EXPECT_EQ(scene->GetFieldOfView(view), 0.0f) << view;
    }
}

TEST_F(CinematicTest, ARunningSceneThatGoesFinishesAtOnceAndLiftsTheMask)
{
    Recorder* player = MakePlayer();
    Scinematicscript* scene = MakeScene("intro");
    Start(scene);
    // Lowered first, so that the return to full volume at the end can be seen.
    scene->SetConversationVolume(0.25f);
    player->received.clear();
    // The creature is destroyed in the middle of the scene and no frame follows, so the whole
    // cleanup has to happen during the deletion.
    delete scene->GetCreatureOf();
    // The finishing notice comes first. The mask then has a duration of 0, so it lifts at once
    // instead of fading.
    EXPECT_EQ(player->received, (std::vector<std::string>{"Finishing intro", "Mask 0.1875 0 0"}));
    EXPECT_EQ(Scinematicscript::RunningCinematic(), nullptr);
    EXPECT_TRUE(Input::Instance()->IsEnabled());
    EXPECT_FALSE(Input::Instance()->IsSkipEnabled());
    EXPECT_EQ(SpeechHandler::ConversationVolume(), 1.0f);
}

class ConversationTest : public CinematicTest {
protected:
    Sconversationscript* MakeTalk()
    {
        return dynamic_cast<Sconversationscript*>(Make("talk", "test/talk")->Script());
    }
    // Value 0 starts the conversation with the given members and 2 ends it. Either member may be
    // null.
    static void Handshake(Sconversationscript* talk, int32_t value, Creature* first, Creature* second)
    {
        ConversationHandshakeMsg msg;
        msg.value = value;
        msg.creature = first;
        msg.other = second;
        talk->GetCreatureOf()->HandleMsg(msg);
    }
};

TEST_F(ConversationTest, TheStartNamesBothMembersAndTheFinishedStateReleasesThem)
{
    Recorder* wolf = MakeRecorder("wolf");
    Recorder* crow = MakeRecorder("crow");
    Sconversationscript* talk = MakeTalk();
    ASSERT_NE(talk, nullptr);
    Creature* first = Named("wolf");
    Creature* second = Named("crow");
    Handshake(talk, 0, first, second);
    EXPECT_EQ(talk->CurrentState(), State(talk, "conversingstate"));
    // The members are in the script's variables before any frame is run, because the conversing
    // code reads them in its first statement.
    EXPECT_EQ(ScriptMember<Creature*>(*talk, "first"), first);
    EXPECT_EQ(ScriptMember<Creature*>(*talk, "second"), second);

    Frame(talk);
    // Each creature gets its phrase before its join handshake. The last number of the phrase is 1
    // for the first participant and 0 for the second, whichever of them speaks.
    EXPECT_EQ(wolf->received, (std::vector<std::string>{"Phrase 0 vo/hello talk crow 1", "Handshake 0 wolf crow talk"}));
    EXPECT_EQ(crow->received, (std::vector<std::string>{"Phrase 4   wolf 0", "Handshake 0 crow wolf talk"}));
    PhraseHandshakeMsg spoken;
    spoken.kind = PhraseHandshakeMsg::kSpeakingEnds;
    // This lets the script's Say go on. Its code then runs out, and the conversation releases both
    // members and goes to its idle state.
    talk->GetCreatureOf()->HandleMsg(spoken);
    Frame(talk);
    Frame(talk);
    EXPECT_EQ(talk->CurrentState(), State(talk, "donothingstate"));
    EXPECT_EQ(wolf->received.back(), "Handshake 2 null null null");
    EXPECT_EQ(crow->received.back(), "Handshake 2 null null null");

    // An end handshake in any state is passed on to both.
    crow->received.clear();
    // The message names nobody, so the conversation must still know its members after it has
    // released them.
    Handshake(talk, 2, nullptr, nullptr);
    EXPECT_EQ(crow->received, (std::vector<std::string>{"Handshake 2 null null null"}));
    EXPECT_EQ(talk->CurrentState(), State(talk, "donothingstate"));
}

TEST_F(ConversationTest, SayGivesTheRolesByParticipantAndAMissingOneIsNotAddressed)
{
    Recorder* wolf = MakeRecorder("wolf");
    Recorder* crow = MakeRecorder("crow");
    Creature* owl = Make("owl", nullptr, CreateRecorder);
    Creature* first = Named("wolf");
    Creature* second = Named("crow");
    Sconversationscript* talk = MakeTalk();
    vyk::ScriptWord word = 0;
    const String line = String::FromText("vo/caw");
    const String anim = String::FromText("talk");

    // Outside the conversing state the caller stalls.
    EXPECT_TRUE(IsWait(talk->Say(talk, Slot(word, first), line, anim, true, false)));
    EXPECT_TRUE(IsWait(talk->PlayAnimation(talk, Slot(word, first), anim)));
    EXPECT_EQ(log.Count("You can only call \"Say\" from the conversing state\n Creature talk is calling it from some "
                        "other state."),
              1);

    // A third creature speaks as the second participant, to the first; each keeps its own turn flag.
    talk->GotoState(State(talk, "conversingstate"));
    Handshake(talk, 0, first, second);
    wolf->received.clear();
    crow->received.clear();
    // The owl is not a participant, so the crow's place is used: the crow gets the speaking phrase
    // addressed to the wolf, and the wolf gets the listening one.
    EXPECT_NE(talk->Say(talk, Slot(word, owl), line, anim, true, false), nullptr);
    EXPECT_EQ(crow->received, (std::vector<std::string>{"Phrase 0 vo/caw talk wolf 0", "Handshake 0 crow wolf talk"}));
    EXPECT_EQ(wolf->received, (std::vector<std::string>{"Phrase 4   crow 1", "Handshake 0 wolf crow talk"}));

    // Without a second participant the first speaks to nobody, and a third creature has no voice.
    Handshake(talk, 0, first, nullptr);
    wolf->received.clear();
    EXPECT_NE(talk->Say(talk, Slot(word, first), line, anim, true, false), nullptr);
    EXPECT_EQ(wolf->received, (std::vector<std::string>{"Phrase 0 vo/caw talk null 1", "Handshake 0 wolf null talk"}));
    // The owl could only speak in the second participant's place. With that place empty the call
    // gives null, so the script goes on without waiting.
    EXPECT_EQ(talk->Say(talk, Slot(word, owl), line, anim, true, false), nullptr);
    EXPECT_EQ(talk->PlayAnimation(talk, Slot(word, owl), anim), nullptr);
    EXPECT_EQ(talk->Say(talk, Slot(word, nullptr), line, anim, true, false), nullptr);
}

} // namespace cinematictest
