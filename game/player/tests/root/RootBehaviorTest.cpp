/*
 * Drives the player's root behaviour from its start to its destruction and checks how it treats
 * the camera, the input, a saved game, the ground, cinematics and the time of a frame. The fixture
 * makes the root through its registered creator and starts it; Install then puts a scripted
 * sub-behaviour below it and Frame sends it one process message. Scripted behaviours take their
 * orders from g_scripts, note their runs in g_runs and push the player through g_root, while the
 * camera link writes to g_log. The fixture's constructor empties the three containers, so a test
 * fills its scripts before calling Frame.
 */
#include "game/input/Input.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/gifts/DarkGift.h"
#include "game/player/gifts/DarkGifts.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekTuning.h"
#include "game/player/tests/PlayerCreatureFixture.h"
#include "game/save/SavedGameManager.h"
#include "tests/support/LogCapture.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace rootTest {

using malrek::MalrekBehavior;
using malrek::MalrekState;
using malrek::MalrekTopLevelBehavior;

std::vector<std::string> g_log;

// A link that logs what the player asks of the view, with the sub-behaviour the root has at the time.
class LoggingCameraLink final : public PlayerCameraLink {
public:
    explicit LoggingCameraLink(bool view) : m_view(view) {}
    bool HasSingleView() const override { return m_view; }
    void SpawnGameCamera() override { g_log.push_back("spawn"); }
    void FollowPlayer(Creature* player) override
    {
        // The suffix is added for whatever sub-behaviour exists at the time of the call. That it
        // really is b_ready is checked separately, by its Kind, in the start test.
        const vyk::Behavior* sub = root && *root ? (*root)->SubBehavior() : nullptr;
        g_log.push_back(std::string("follow ") + (player ? player->Name().CText() : "") + (sub ? " after b_ready" : ""));
    }
    void ForgetPlayer() override { g_log.push_back("forget"); }

    // Points at the fixture's root pointer and not at a root, because the link is set before Spawn
    // makes one. Reading through it during the call gives the root of that moment.
    MalrekTopLevelBehavior** root = nullptr;

private:
    bool m_view;
};

// What a scripted player behaviour does with each frame it gets: the seconds it spends, the impulse it gives
// the player and the behaviour it asks for next.
struct Script {
    // Seconds taken from the frame. A value above what is left uses up the frame, and zero leaves
    // the time unchanged.
    float spend;
    float impulse;
    // Null keeps the current behaviour installed.
    vyk::BehaviorCreator next;
};
std::map<int, Script> g_scripts;
MalrekTopLevelBehavior* g_root = nullptr;
// One entry per run: the behaviour's number and the seconds it was given, taken before it spends
// any.
std::vector<std::pair<int, float>> g_runs;

template <int N>
class Scripted final : public MalrekBehavior {
public:
    // Writes the unspent time back into the message, which is how the root learns what is left for
    // a successor. With 0.75 s given and 0.5 s to spend, 0.25 s remains; the rest is held at zero
    // or above. The impulse goes into the root's acceleration, so the player moves only when the
    // root integrates.
    void HandleProcess(vyk::ProcessMsg& msg) override
    {
        g_runs.push_back({N, msg.dt});
        // A number without a script gets a zeroed entry here, so that behaviour spends nothing,
        // pushes nothing and asks for no successor.
        const Script script = g_scripts[N];
        msg.dt = msg.dt > script.spend ? msg.dt - script.spend : 0.0f;
        g_root->motion.acceleration.z += script.impulse;
        if (script.next)
            ChangeBehaviorNow(script.next, nullptr);
    }
};

// Each N gives a separate function, and its address serves as the behaviour's kind. That lets
// tests compare Kind() with &Make<N> to see which one is installed.
template <int N>
vyk::Behavior* Make()
{
    return new (vyk::AllocKind::Behaviors) Scripted<N>;
}

class RootBehaviorTest : public PlayerCreatureFixture {
protected:
    RootBehaviorTest()
    {
        g_log.clear();
        g_scripts.clear();
        g_runs.clear();
        AddClass("malrek");
        // Taken before the test makes a root, so a later count equal to this one means that the
        // records made since then have been freed.
        records = LivePlayerInitDataCount();
    }
    ~RootBehaviorTest() override
    {
        // The root goes first because its destruction may still call the camera link. A test that
        // has already dropped its root leaves null here, and the step is passed over.
        if (root)
            DropRoot();
        PlayerCameraLink::Set(nullptr);
        if (SavedGameManager::Instance())
            SavedGameManager::Destroy();
        Input::Destroy();
    }

    // The player with its init data ({level name, restore level name} and the names after them), the root
    // made through the registered creator and started as a creature's top behaviour is.
    void Spawn(const char* level = nullptr, vyk::Vec3 at = {})
    {
        // Starts with two zeroed four-byte offsets. With a level, the first becomes 8, the place
        // right after them where the name and its terminator are appended; "testcrypt" makes 18
        // bytes in all. The second stays zero, and without a level both do.
        std::vector<uint8_t> bytes(8, 0);
        if (level) {
            const int32_t offset = 8;
            std::memcpy(bytes.data(), &offset, sizeof offset);
            bytes.insert(bytes.end(), level, level + std::strlen(level) + 1);
        }
        // The same block goes to the spawn, to Init and to Start, so it has to stay valid through
        // all three.
        void* init = operator new(bytes.size());
        std::memcpy(init, bytes.data(), bytes.size());
        player = SpawnCreatureScaled(vyk::String::FromText("malrek"), at, vyk::Vec3(), vyk::Vec3{1, 1, 1}, init,
                                     vyk::String::FromText("malrek 1"));
        player->SetInitDataSize(int32_t(bytes.size()));
        malrek::RegisterMalrekBehavior();
        const vyk::BehaviorCreator creator = behaviors->FindName("malrek");
        // A failed ASSERT leaves only Spawn, not the test that called it, and root is then still
        // null.
        ASSERT_EQ(creator, &malrek::CreateMalrekTopLevelBehavior);
        root = static_cast<MalrekTopLevelBehavior*>(creator());
        // The creature and the kind are set before the root becomes the top behaviour, and Init
        // runs before Start. g_root is set on the way, so a scripted behaviour can reach the root
        // from its first run.
        root->SetCreature(player);
        root->SetKind(&malrek::CreateMalrekTopLevelBehavior);
        player->SetTopBehavior(root);
        g_root = root;
        root->Init(init);
        root->Start(init, nullptr);
    }
    // The creature destroys its top behaviour chain.
    void DropRoot()
    {
        // This destroys the root, so the pointer is cleared right after it; otherwise the
        // destructor would drop it a second time.
        player->SetTopBehavior(nullptr);
        root = nullptr;
    }
    // Puts the behaviour in at once, unlike ChangeBehaviorNow, whose replacement waits for a
    // message to the root.
    void Install(vyk::BehaviorCreator creator)
    {
        PlayerInitData record{&root->State(), 0};
        root->ChangeSubBehavior(creator, &record);
    }
    // Goes through DispatchMsg and not HandleMsg, because hand-overs and the slicing of the frame
    // are part of dispatching.
    void Frame(float dt)
    {
        vyk::ProcessMsg msg(dt, 1.0f);
        root->DispatchMsg(msg);
    }

    Creature* player = nullptr;
    MalrekTopLevelBehavior* root = nullptr;
    int32_t records = 0;
};

TEST_F(RootBehaviorTest, StartTakesTheCreatureAndPointsTheCameraAfterTheFirstBehaviour)
{
    struct Case {
        bool view;
        std::vector<std::string> log;
    };
    // A link with a view is asked to spawn the camera and then to follow the player; one without a
    // view is asked for nothing.
    const Case cases[] = {{true, {"spawn", "follow malrek 1 after b_ready"}}, {false, {}}};
    for (const Case& c : cases) {
        LoggingCameraLink link(c.view);
        link.root = &root;
        PlayerCameraLink::Set(&link);
        Spawn("testcrypt");
        EXPECT_EQ(g_log, c.log) << c.view;
        EXPECT_EQ(root->SubBehavior()->Kind(), malrek::GetBehaviorCreator("b_ready"));
        EXPECT_EQ(root->State().creature, player);
        EXPECT_TRUE(player->HasFlags(0x04 | 0x08) && player->HasFlags(0x10));
        EXPECT_EQ(player->timeScaleIndex, 2);
        EXPECT_TRUE(player->customDispatch);
        EXPECT_TRUE(root->State().flags & MalrekState::Started);
        EXPECT_TRUE(root->State().mobRecord);
        // Dropped while the link is still set, so that "forget" can reach the log: three entries
        // with a view, none without. The link is unset afterwards because it lives for only one
        // pass of the loop.
        DropRoot();
        EXPECT_EQ(g_log.size(), c.log.size() + (c.view ? 1 : 0)) << "a view forgets the player";
        g_log.clear();
        PlayerCameraLink::Set(nullptr);
    }
}

TEST_F(RootBehaviorTest, TheStandInLinkGivesThePlayerThePlayInput)
{
    // Switched off beforehand, so finding it on after the spawn shows that the start did it. This
    // test sets no link of its own.
    Input::SetEnabled(false);
    Spawn("testcrypt");
    EXPECT_TRUE(Input::Instance()->IsEnabled());
}

TEST_F(RootBehaviorTest, ALevelNameStartsAtItsAutoStartCheckpointElseThePlayerIsReported)
{
    {
        LogCapture log;
        Spawn("testcrypt");
        EXPECT_EQ(root->State().lastCheckpoint.region, "testcrypt");
        EXPECT_EQ(root->State().lastCheckpoint.checkpoint, "auto_start");
        EXPECT_EQ(log.Count("Orvex"), 0);
    }
    // Spawn overwrites the root pointer, so the first root has to go before the second is made.
    // The inner block has also ended the first log capture by now.
    DropRoot();
    LogCapture log;
    Spawn();
    EXPECT_EQ(log.Count("malrek 1 has been placed in Orvex, which is no longer supported.  Delete him and place a "
                        "'malrekemitter' instead."),
              1)
        << log.All();
    EXPECT_TRUE(root->State().lastCheckpoint.region.IsEmpty());
}

TEST_F(RootBehaviorTest, ASavedGameGivesBackThePlayTimeAndAUsableGift)
{
    // The game has to be captured before Spawn, since the start is what reads it.
    CreateGlobalSavedGameManager();
    SavedPlayerRecord game;
    game.playTime = 42.0f;
    game.darkGift = kDarkGiftFury;
    SavedGameManager::Instance()->CaptureGame(game);
    Spawn("testcrypt");
    EXPECT_EQ(root->State().playTime, 42.0f);
    const DarkGift* fury = root->State().GetGift(kDarkGiftFury);
    // Either outcome is accepted, depending on whether the gift exists and is available to this
    // player; what may not happen is a selected gift that can't be used.
    EXPECT_EQ(root->State().GetSelected(), fury && fury->IsAvailable() ? kDarkGiftFury : 0)
        << "a gift no longer usable falls back to gift 0";
}

TEST_F(RootBehaviorTest, TheStartSnapsThePlayerOntoTheGround)
{
    // The floor lies above the player's feet, at 40 against 30. The probe runs from 30 + 32 = 62
    // down to 30 and meets it at 40, and lowering that by the radius of 20 puts the player at 20.
    collision->floorOn = true;
    collision->floorZ = 40.0f;
    Spawn("testcrypt", {5.0f, 6.0f, 30.0f});
    ASSERT_FALSE(collision->probes.empty());
    EXPECT_EQ(collision->probes.back().start.z, 62.0f) << "32 above";
    EXPECT_EQ(collision->probes.back().end.z, 30.0f);
    EXPECT_EQ(player->Position().z, 20.0f) << "the hit lowered by the radius";
    EXPECT_EQ(player->Position().x, 5.0f);
}

TEST_F(RootBehaviorTest, HandOversInOneFrameEachRunWithTheTimeLeftAndEachSliceIsIntegrated)
{
    Spawn("testcrypt");
    // The count of 7 only has to differ from zero so that its reset shows. Gravity is off, which
    // leaves the scripted impulses as the only source of speed.
    root->State().movementState = 1;
    root->State().reactChangeCount = 7;
    root->motion.gravity = 0.0f;
    g_scripts[0] = {0.25f, 4.0f, Make<1>};
    g_scripts[1] = {0.5f, 8.0f, Make<2>};
    g_scripts[2] = {1.0f, 0.0f, nullptr};
    Install(Make<0>);
    const float before = root->State().playTime;
    Frame(1.0f);
    // Behaviour 0 gets the whole second and leaves 0.75, behaviour 1 leaves 0.25, and behaviour 2
    // wants a full second but gets just that rest and ends the frame.
    EXPECT_EQ(g_runs, (std::vector<std::pair<int, float>>{{0, 1.0f}, {1, 0.75f}, {2, 0.25f}}));
    EXPECT_EQ(root->SubBehavior()->Kind(), &Make<2>);
    // Each slice with the impulse its behaviour gave: 4 over 0.25 s, 8 over 0.5 s, none over the rest.
    EXPECT_FLOAT_EQ(root->motion.velocity.z, 4.0f * 0.25f + 8.0f * 0.5f);
    // The slices move the player 0.125, 1.5 and 1.25, together 2.875, and the final speed is 1 + 4
    // = 5. This holds only if an impulse is cleared after its own slice; carried over, the
    // impulses would give a speed of 10.
    EXPECT_FLOAT_EQ(player->Position().z, 4.0f * 0.25f * 0.25f / 2 + (1.0f * 0.5f + 8.0f * 0.5f * 0.5f / 2) +
                                              (5.0f * 0.25f));
    EXPECT_EQ(root->State().reactChangeCount, 0) << "reset by the frame's pass";
    EXPECT_EQ(root->State().playTime, before + 1.0f);
    EXPECT_EQ(LivePlayerInitDataCount(), records);

    // A frame without time runs neither the pass nor a behaviour.
    g_runs.clear();
    Frame(0.0f);
    EXPECT_TRUE(g_runs.empty());
    EXPECT_EQ(root->State().playTime, before + 1.0f);
}

TEST_F(RootBehaviorTest, DrawNeverInstallsAReplacementAnyOtherMessageOne)
{
    Spawn("testcrypt");
    Install(Make<0>);
    // The request stays pending until a message is dispatched. Drawing leaves it pending, and the
    // next message of another type installs it.
    static_cast<MalrekBehavior*>(root->SubBehavior())->ChangeBehaviorNow(Make<1>, nullptr);
    vyk::DrawMsg draw(nullptr);
    root->DispatchMsg(draw);
    EXPECT_EQ(root->SubBehavior()->Kind(), &Make<0>);
    AttackStoppingMsg other;
    root->DispatchMsg(other);
    EXPECT_EQ(root->SubBehavior()->Kind(), &Make<1>);
}

TEST_F(RootBehaviorTest, AFrameThatCannotEndIsCutWithOneMessage)
{
    Spawn("testcrypt");
    LogCapture log;
    // Both behaviours spend nothing and name each other, so without a limit the hand-overs would
    // go on forever within one frame.
    g_scripts[0] = {0.0f, 0.0f, Make<1>};
    g_scripts[1] = {0.0f, 0.0f, Make<0>};
    Install(Make<0>);
    Frame(0.5f);
    EXPECT_EQ(log.Count("handed the frame over 64 times"), 1) << log.All();
    // Both successors are removed, so it doesn't matter which of the two is installed after the
    // cut. The next frame then has no hand-over and still spends no time, which is reported by a
    // different message.
    g_scripts[0].next = nullptr;
    g_scripts[1].next = nullptr;
    Frame(0.5f);
    EXPECT_EQ(log.Count("left the frame's time unchanged"), 1) << log.All();
    EXPECT_EQ(LivePlayerInitDataCount(), records);
}

TEST_F(RootBehaviorTest, IntegrationStopsForItsBitsAndTracksTheMeasuredVelocity)
{
    Spawn("testcrypt");
    root->State().movementState = 1;
    // The gravity and the constant acceleration add up.
    root->motion.constantAcceleration = {0.0f, 0.0f, -4.0f};
    root->motion.gravity = -6.0f;
    struct Case {
        uint32_t flags;
        float moved;
    };
    // From rest, -4 and -6 add up to -10, and half of -10 times 0.5 squared is -1.25. Each of the
    // other three bits alone is enough to stop the movement. The speed is zeroed for each case,
    // since it would otherwise build up from one to the next.
    const Case cases[] = {{0x0, -1.25f}, {0x40, 0.0f}, {0x80, 0.0f}, {0x1, 0.0f}};
    for (const Case& c : cases) {
        root->motion.velocity = {};
        root->State().flags = c.flags;
        const float z = player->Position().z;
        root->Integrate(0.5f);
        EXPECT_FLOAT_EQ(player->Position().z - z, c.moved) << c.flags;
    }
    root->State().flags = 0;
    root->State().movementState = 0;
    root->motion.constantAcceleration = {};
    root->motion.gravity = 0.0f;
    // The player is moved by hand, 2 units in a step of 0.5 s, so the measured speed is 4 although
    // no velocity or acceleration was set.
    player->SetPosition({2.0f, 0.0f, 0.0f});
    root->Integrate(0.5f);
    EXPECT_FLOAT_EQ(root->motion.measuredVelocity.x, 4.0f);
    EXPECT_EQ(root->motion.boneVelocities.Count(), 10);
}

TEST_F(RootBehaviorTest, CinematicsSwitchTheAttackersAgainstThePlayerOffAndOn)
{
    Spawn("testcrypt");
    CinematicStartingMsg starting;
    EXPECT_TRUE(root->HandleMsg(starting));
    EXPECT_TRUE(root->State().flags & MalrekState::ActionLock);
    EXPECT_FALSE(root->State().mobRecord->attacksAllowed);
    CinematicFinishingMsg finishing;
    EXPECT_TRUE(root->HandleMsg(finishing));
    EXPECT_FALSE(root->State().flags & MalrekState::ActionLock);
    EXPECT_TRUE(root->State().mobRecord->attacksAllowed);
}

TEST_F(RootBehaviorTest, TheReactFlagsOfTheRootReadItsLadderCountdownAndItsTwoSwitches)
{
    Spawn("testcrypt");
    // Replaces the behaviour of the start with one that has no script, so the frame below changes
    // nothing but what the root itself does.
    Install(Make<0>);
    MalrekState& state = root->State();
    EXPECT_TRUE(state.PlayerFlag(9)) << "reladdergrabtimeout: no countdown running";
    // The flag is the reverse of the countdown: false while time is left and true again once the
    // frame of 0.05 s has used it up.
    root->ladderExitTimer[0] = 0.05f;
    EXPECT_FALSE(state.PlayerFlag(9));
    Frame(0.05f);
    EXPECT_TRUE(state.PlayerFlag(9)) << "counted down with the frame's timers";
    EXPECT_FALSE(state.PlayerFlag(46));
    EXPECT_FALSE(state.PlayerFlag(48));
    root->blocked = true;
    EXPECT_TRUE(state.PlayerFlag(46)) << "blocked";
    EXPECT_FALSE(state.PlayerFlag(48));
    root->noInAirAcceleration = true;
    EXPECT_TRUE(state.PlayerFlag(48)) << "noinairacceleration";
}

TEST_F(RootBehaviorTest, ARootDestroyedWithAPendingReplacementFreesItsRecord)
{
    Spawn("testcrypt");
    Install(Make<0>);
    // The request makes one more record, and no message follows to install the replacement.
    // Destroying the root is then the only thing left to free it.
    static_cast<MalrekBehavior*>(root->SubBehavior())->ChangeBehaviorNow(Make<1>, nullptr);
    EXPECT_EQ(LivePlayerInitDataCount(), records + 1);
    DropRoot();
    EXPECT_EQ(LivePlayerInitDataCount(), records);
}

TEST_F(RootBehaviorTest, MalrekIsRegisteredOnce)
{
    malrek::RegisterMalrekBehavior();
    // Counted after a first registration, so the check holds whether or not the name was known
    // before the test.
    const int32_t count = behaviors->Count();
    malrek::RegisterMalrekBehavior();
    EXPECT_EQ(behaviors->Count(), count);
    EXPECT_EQ(behaviors->FindName("malrek"), &malrek::CreateMalrekTopLevelBehavior);
}

} // namespace rootTest
