/*
 * Checks how a player behaviour is replaced, how a frame's time is shared among behaviours that
 * hand over, and that every init record is freed. An owner behaviour holds the current one as its
 * sub-behaviour. Scripted behaviours spend set amounts of time, request successors, and log their
 * runs, entries and destructions in globals. A requested change only makes a replacement pending;
 * the owner installs it while dispatching a message. The tests compare those logs, and the number
 * of live records, with a baseline taken at set-up.
 */
#include "game/player/behaviors/PlayerBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "game/player/tests/PlayerCreatureFixture.h"
#include "game/player/tests/react/ReactTestSupport.h"
#include "game/input/Input.h"
#include "tests/support/LogCapture.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using malrek::MalrekBehavior;
using malrek::MalrekState;

// What a scripted behaviour does with each frame it gets: the seconds it spends, and the behaviour it asks
// for next (null for none).
struct Script {
    // The defaults spend nothing and ask for nothing, which is also what a behaviour without a
    // script gets, since looking it up creates this entry.
    float spend = 0.0f;
    vyk::BehaviorCreator next = nullptr;
};

// Keyed by the scripted behaviour's number.
std::map<int, Script> g_scripts;
// (behaviour, time step it was given) for every ProcessMsg, in order.
std::vector<std::pair<int, float>> g_runs;
// Entries and destructions in the order they happen, such as "init 0" or "destroy 0".
std::vector<std::string> g_events;

// Each number makes a separate type, so it has its own creator and can be told apart by kind.
template <int N>
class Scripted final : public MalrekBehavior {
public:
    ~Scripted() override { g_events.push_back("destroy " + std::to_string(N)); }
    void Init(const void* record) override
    {
        MalrekBehavior::Init(record);
        g_events.push_back("init " + std::to_string(N));
    }
    void HandleProcess(vyk::ProcessMsg& msg) override
    {
        g_runs.push_back({N, msg.dt});
        const Script& script = g_scripts[N];
        // Leaves the unspent time in the message for whoever runs next, never below zero: 0.25
        // given and 2.0 spent leaves 0.
        msg.dt = msg.dt > script.spend ? msg.dt - script.spend : 0.0f;
        if (script.next)
            ChangeBehaviorNow(script.next, nullptr);
    }
};

// The address of this function is both the creator passed to a change and the kind compared
// afterwards. It is not in the behaviour table, so logs call it UnknownBehavior.
template <int N>
vyk::Behavior* Make()
{
    return new (vyk::AllocKind::Behaviors) Scripted<N>;
}

// The owner of the behaviours under test, as the root behaviour owns the current player behaviour.
class Owner final : public MalrekBehavior {};

class PlayerBehaviorTest : public PlayerCreatureFixture {
protected:
    PlayerBehaviorTest()
    {
        // The globals outlive each test, and behaviours destroyed at the end of the previous one
        // may still have written to them.
        g_scripts.clear();
        g_runs.clear();
        g_events.clear();
        AddClass("thing");
        player = SpawnAt("thing");
        state->SetCreature(player);
        owner = StartBehavior<Owner>(player, *state);
        // Taken once the owner has started, so the comparisons count only records made by the test
        // itself.
        records = LivePlayerInitDataCount();
    }
    ~PlayerBehaviorTest() override
    {
        // The state is held in an optional so that it can be ended here, ahead of the input
        // service.
        state.reset();
        Input::Destroy();
    }

    // Installs the creator's behaviour as the owner's sub-behaviour.
    void Install(vyk::BehaviorCreator creator)
    {
        // A record on the stack does not enter the live count that the tests compare.
        PlayerInitData record{&*state, 0};
        owner->ChangeSubBehavior(creator, &record);
    }
    // Null while the owner has no sub-behaviour. The cast relies on the installed behaviour
    // deriving from MalrekBehavior, as the scripted ones do.
    MalrekBehavior* Current() { return static_cast<MalrekBehavior*>(owner->SubBehavior()); }
    // Goes through the owner, because that is where time is sliced and replacements are installed.
    void Frame(float dt)
    {
        vyk::ProcessMsg msg(dt, 1.0f);
        owner->DispatchMsg(msg);
    }

    Creature* player = nullptr;
    Owner* owner = nullptr;
    std::optional<MalrekState> state{std::in_place, new MalrekTuning};
    int32_t records = 0;
};

// Records can be made without a state, so this needs no fixture. A request for 1 byte is raised to
// the size of PlayerInitData, and a null record has size 0.
TEST(PlayerInitDataTest, ARecordKnowsItsSizeSoThatAShortOneIsNotReadPast)
{
    PlayerInitData* plain = NewPlayerInitData(nullptr);
    HitReactInitData* hit = NewPlayerRecord<HitReactInitData>(nullptr, 0, true, 3);
    void* tiny = AllocPlayerInitData(1);
    EXPECT_EQ(PlayerInitDataSize(plain), sizeof(PlayerInitData));
    EXPECT_EQ(PlayerInitDataSize(hit), sizeof(HitReactInitData));
    EXPECT_EQ(PlayerInitDataSize(tiny), sizeof(PlayerInitData)) << "every record holds at least the state and word";
    EXPECT_EQ(PlayerInitDataSize(nullptr), 0u);
    FreePlayerInitData(plain);
    FreePlayerInitData(hit);
    FreePlayerInitData(tiny);
}

TEST_F(PlayerBehaviorTest, EnteringRoutesThePlayersMessagesToItsTopBehaviour)
{
    EXPECT_TRUE(player->customDispatch);
    EXPECT_EQ(owner->GetState(), &*state);
    EXPECT_EQ(owner->GetPlayer(), player);
}

TEST_F(PlayerBehaviorTest, AFrameIsSlicedOverEveryBehaviourThatHandsOver)
{
    // Three hand-overs in one frame: each runs with the time the one before left.
    g_scripts[0] = {0.25f, Make<1>};
    // Behaviour 0 takes 0.25 of the 1.0 and leaves 0.75; behaviour 1 takes 0.5 and leaves 0.25;
    // behaviour 2 wants 2.0, uses up the rest and ends the frame.
    g_scripts[1] = {0.5f, Make<2>};
    g_scripts[2] = {2.0f, nullptr};
    Install(Make<0>);
    Frame(1.0f);
    EXPECT_EQ(g_runs, (std::vector<std::pair<int, float>>{{0, 1.0f}, {1, 0.75f}, {2, 0.25f}}));
    EXPECT_EQ(owner->SubBehavior()->Kind(), &Make<2>);
    // The old behaviour is destroyed before the new one is entered, so a pending replacement is
    // not entered when it is requested.
    EXPECT_EQ(g_events, (std::vector<std::string>{"init 0", "destroy 0", "init 1", "destroy 1", "init 2"}));
    EXPECT_EQ(LivePlayerInitDataCount(), records) << "each installed record is freed";
    // Two changes were made, and the history keeps the creator changed to, beginning with Make<1>.
    EXPECT_EQ(state->historyPos, 2);
    EXPECT_EQ(state->historyCreators[0], &Make<1>);

    // A message other than the frame's: the sub-behaviour, then one pending replacement installed.
    Current()->ChangeBehaviorNow(Make<1>, nullptr);
    vyk::DrawMsg draw(nullptr);
    owner->DispatchMsg(draw);
    EXPECT_EQ(owner->SubBehavior()->Kind(), &Make<1>);
    // Drawing installed the replacement but did not run it, so the number of runs stays at three.
    EXPECT_EQ(g_runs.size(), 3u);
}

TEST_F(PlayerBehaviorTest, AFrameThatCannotEndIsCutWithOneMessage)
{
    LogCapture log;
    // Spends nothing and asks for nothing.
    Install(Make<0>);
    Frame(0.5f);
    // A behaviour that leaves the time as it was and names no successor would be run again
    // forever, so the frame stops after one run and logs it.
    EXPECT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(log.Count("left the frame's time unchanged"), 1) << log.All();
    EXPECT_EQ(log.Count("UnknownBehavior"), 1);

    // Two behaviours that hand over to each other without spending time.
    g_scripts[0].next = Make<1>;
    g_scripts[1].next = Make<0>;
    // Only the runs of the second frame should count towards the limit.
    g_runs.clear();
    Frame(0.5f);
    // The two would pass the 0.5 seconds back and forth without end; the hand-over limit, 64 as
    // the log line says, stops them.
    EXPECT_EQ(int(g_runs.size()), MalrekBehavior::kMaxHandOvers);
    EXPECT_EQ(log.Count("handed the frame over 64 times"), 1) << log.All();
    EXPECT_EQ(LivePlayerInitDataCount(), records);
}

TEST_F(PlayerBehaviorTest, ASupersededReplacementIsEnteredThenDestroyed)
{
    LogCapture log;
    Install(Make<0>);
    MalrekBehavior* current = Current();
    // Taken from the behaviour table, so the log can name them, unlike the scripted ones.
    const vyk::BehaviorCreator run = BehaviorCreatorNamed("b_run");
    const vyk::BehaviorCreator ready = BehaviorCreatorNamed("b_ready");
    // The return value counts the replacements requested so far on this behaviour, the superseded
    // ones included.
    EXPECT_EQ(current->SetReplacementBehavior(Make<1>, NewPlayerInitData(&*state)), 1);
    EXPECT_EQ(current->SetReplacementBehavior(Make<1>, NewPlayerInitData(&*state)), 2);
    EXPECT_EQ(log.Count("SetReplacementBehavior already has"), 0) << "the same kind is replaced silently";
    EXPECT_EQ(current->SetReplacementBehavior(run, NewPlayerInitData(&*state)), 3);
    EXPECT_EQ(current->SetReplacementBehavior(ready, NewPlayerInitData(&*state)), 4);
    EXPECT_TRUE(log.Has({"SetReplacementBehavior already has a replacement behavior.  UnknownBehavior being replaced "
                         "with b_run"}))
        << log.All();
    EXPECT_TRUE(log.Has({"b_run being replaced with b_ready"}));
    // The first Make<1> is entered only when the second supersedes it, and destroyed at once; the
    // second goes the same way when b_run arrives. That gives the two pairs of init and destroy.
    EXPECT_EQ(g_events, (std::vector<std::string>{"init 0", "init 1", "destroy 1", "init 1", "destroy 1"}));
    EXPECT_EQ(current->Replacement()->Kind(), ready);
    EXPECT_EQ(current->Replacement()->GetCreature(), player);
    // Four records were handed over and only the last is still alive, because each superseded one
    // was freed with its behaviour.
    EXPECT_EQ(LivePlayerInitDataCount(), records + 1);

    // Destroyed for another reason than installation: the pending one goes with it, and its record.
    g_events.clear();
    owner->SetSubBehavior(nullptr, nullptr);
    // The pending b_ready writes no event, so its end shows only in the record count below.
    EXPECT_EQ(g_events, (std::vector<std::string>{"destroy 0"}));
    EXPECT_EQ(LivePlayerInitDataCount(), records);
}

TEST_F(PlayerBehaviorTest, TakingASubReplacementLeavesEverythingInPlace)
{
    // Any address that is not a record will do as a marker, to tell an untouched output from one
    // set to null.
    void* record = &records;
    EXPECT_EQ(owner->TakeSubReplacement(&record), nullptr);
    EXPECT_EQ(record, &records) << "no sub-behaviour: the output is untouched";
    Install(Make<0>);
    EXPECT_EQ(owner->TakeSubReplacement(&record), nullptr);
    // With a sub-behaviour but no replacement, the output is cleared, not left alone.
    EXPECT_EQ(record, nullptr);
    PlayerInitData* made = NewPlayerInitData(&*state);
    Current()->SetReplacementBehavior(Make<1>, made);
    PlayerBehavior* taken = owner->TakeSubReplacement(&record);
    // The replacement is still pending after being taken, and the record handed back is the very
    // one passed in, not a copy.
    EXPECT_EQ(taken, Current()->Replacement());
    EXPECT_EQ(record, made);
    EXPECT_EQ(taken->Kind(), &Make<1>);
}

TEST_F(PlayerBehaviorTest, NamesComeFromTheBehaviourTable)
{
    const struct {
        vyk::BehaviorCreator creator;
        const char* name;
    } cases[] = {
        {BehaviorCreatorNamed("b_run"), "b_run"},
        {BehaviorCreatorNamed("b_bloodsuck"), "b_bloodsuck"},
        {BehaviorCreatorNamed("b_nobehaviorchange"), "b_nobehaviorchange"},
        {&Make<0>, "UnknownBehavior"},
        {nullptr, "UnknownBehavior"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(malrek::GetBehaviorName(c.creator).CText(), c.name);
}

TEST_F(PlayerBehaviorTest, ReactChangesAreCountedAndTheTenthIsApplied)
{
    Install(Make<0>);
    MalrekBehavior* current = Current();
    // A null creator and b_nobehaviorchange both mean no change: they are refused and do not count
    // towards the limit of ten.
    EXPECT_FALSE(current->ChangeBehavior(nullptr));
    EXPECT_FALSE(current->ChangeBehavior(BehaviorCreatorNamed("b_nobehaviorchange")));
    EXPECT_EQ(state->reactChangeCount, 0);
    EXPECT_EQ(current->Replacement(), nullptr);
    // Even turns ask for b_ready and odd ones for Make<1>, so the tenth, with i = 9, is Make<1>.
    // It ends up both pending and in slot 9 of the list.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(current->ChangeBehavior(i % 2 ? &Make<1> : BehaviorCreatorNamed("b_ready")));
    EXPECT_EQ(state->reactChangeCount, 10);
    EXPECT_EQ(current->Replacement()->Kind(), &Make<1>);
    EXPECT_EQ(state->reactChanges[9], &Make<1>);
    EXPECT_EQ(LivePlayerInitDataCount(), records + 1);
}

TEST_F(PlayerBehaviorTest, TheEleventhReactChangeEndsTheProgramNamingTheTen)
{
    Install(Make<0>);
    MalrekBehavior* current = Current();
    const char* names[] = {"b_run", "b_ready", "b_jump", "b_fall", "b_land",
                           "b_run", "b_ready", "b_evade", "b_lookaround", "b_run"};
    for (const char* name : names)
        current->ChangeBehavior(BehaviorCreatorNamed(name));
    // The exit happens in a child process, so the test run survives it. The message must list the
    // ten earlier changes in the order requested, repeats included.
    EXPECT_EXIT(current->ChangeBehavior(BehaviorCreatorNamed("b_ready")), ::testing::ExitedWithCode(255),
                "Infinite loop in testreact\nb_run\nb_ready\nb_jump\nb_fall\nb_land\nb_run\nb_ready\nb_evade\n"
                "b_lookaround\nb_run\n");
}

// A behaviour whose entering asks for a change, as the handlers a change triggers may.
class AsksOnEntering final : public MalrekBehavior {
public:
    void Init(const void* record) override
    {
        MalrekBehavior::Init(record);
        // Tries both ways of asking: this one is written to the list of react changes, while the
        // next is simply dropped.
        reactAnswer = ChangeBehavior(&Make<2>);
        ChangeBehaviorNow(&Make<2>, nullptr);
    }
    // Static, so the answer can still be read after the superseded instance is destroyed.
    static inline bool reactAnswer = false;
};

TEST_F(PlayerBehaviorTest, AChangeRequestedWhileOneIsAppliedIsRecordedOrDropped)
{
    Install(Make<0>);
    MalrekBehavior* current = Current();
    // The superseded replacement is entered while the change is applied.
    current->ChangeBehaviorNow(vyk::CreateBehaviorOf<AsksOnEntering>, nullptr);
    // Supersedes AsksOnEntering, which is entered during this call and asks for Make<2> twice.
    // Neither request takes hold, and Make<1> stays pending.
    current->ChangeBehaviorNow(&Make<1>, nullptr);
    EXPECT_TRUE(AsksOnEntering::reactAnswer) << "recorded, not applied";
    EXPECT_EQ(state->reactChangeCount, 1);
    EXPECT_EQ(state->reactChanges[0], &Make<2>);
    EXPECT_EQ(current->Replacement()->Kind(), &Make<1>);
    EXPECT_EQ(LivePlayerInitDataCount(), records + 1) << "the unapplied change's record is freed";
    // The mark has to be cleared once the outer change is done, or later changes would be taken
    // for nested ones.
    EXPECT_FALSE(malrek::IsBehaviorChangeInProgress());
}

TEST_F(PlayerBehaviorTest, SomeChangesEndStealthAndACombatComboTriesAKillFirst)
{
    Install(Make<0>);
    MalrekBehavior* current = Current();
    const struct {
        const char* behavior;
        bool endsStealth;
    } cases[] = {
        {"b_hitreact", true}, {"b_waterdeath", true}, {"b_incinematic", true}, {"b_grab", true},
        {"b_combo", true},    {"b_run", false},       {"b_stealth", false},    {"b_jump", false},
    };
    for (const auto& c : cases) {
        // Set again for each case, since an earlier change may have ended stealth.
        state->stealthState = 1;
        current->ChangeBehaviorNow(BehaviorCreatorNamed(c.behavior), nullptr);
        EXPECT_EQ(state->stealthState == 0, c.endsStealth) << c.behavior;
    }
}

TEST_F(PlayerBehaviorTest, InnermostFirstAsksTheSubBehaviourFirst)
{
    Install(Make<0>);
    // The sub-behaviour leaves it to its owner, which does not answer either.
    vyk::IsPlayerMsg ask;
    EXPECT_FALSE(owner->DispatchMsg(ask));
    // Mode 1 installs no replacement.
    Current()->ChangeBehaviorNow(Make<1>, nullptr);
    // Asking again leaves the pending Make<1> waiting, unlike the draw message in the slicing
    // test, which installed one.
    EXPECT_FALSE(owner->DispatchMsg(ask));
    EXPECT_EQ(owner->SubBehavior()->Kind(), &Make<0>);
    // A message with routing mode 7 goes unanswered too, and dispatching it returns false.
    struct OddMode final : vyk::Msg {
        vyk::String Name() const override { return vyk::String(); }
        int32_t RoutingMode() const override { return 7; }
    } odd;
    EXPECT_FALSE(owner->DispatchMsg(odd));
}

} // namespace
