/*
 * Checks how the player's root behavior answers the messages sent to the player about weapons, the
 * camera, checkpoints, resets, hits and saved games. Messages go in through player->HandleMsg(),
 * or straight to one of the root's methods where its own share is in question. Answers are read
 * from the message, the player's state or two global logs: LoggingCameraLink writes camera
 * requests to g_camera and LoggingItem writes what an item is told to g_told. The logs hold a line
 * a call, so comparing them with a list checks the order as well as the content. Class data tests
 * build a raw byte image and let the root read names from it.
 */
#include "game/input/Input.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/classdata/MalrekHandlerTune.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/tests/PlayerCreatureFixture.h"
#include "game/save/SavedGameManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykScene/creature/DebugMessages.h"

#include <cstring>
#include <string>
#include <vector>

namespace rootHandlersTest {

using malrek::MalrekState;
using malrek::MalrekTopLevelBehavior;

// What the game camera was asked, a line a call.
std::vector<std::string> g_camera;

class LoggingCameraLink final : public SingleViewCameraLink {
public:
    void SelectCameraSetup(const char* name) override { g_camera.push_back(std::string("setup ") + name); }
    void Follow(Creature* creature, bool snap) override
    {
        // A null creature is logged with an empty name, so such a call still leaves a line.
        g_camera.push_back("follow " + std::string(creature ? creature->Name().CText() : "") + (snap ? " snap" : ""));
    }
    void PlayBoneCamera(Creature* creature, int32_t index) override
    {
        g_camera.push_back("bone " + std::string(creature->Name().CText()) + " " + std::to_string(index));
    }
    void PlayBoneCameraSet(const vyk::String& name) override { g_camera.push_back(std::string("set ") + name.CText()); }
    void Refollow() override { g_camera.push_back("refollow"); }
    void SetShake(int32_t kind, const int32_t words[3]) override
    {
        g_camera.push_back("shake " + std::to_string(kind) + " " + std::to_string(words[0]) + " " +
                           std::to_string(words[1]) + " " + std::to_string(words[2]));
    }
};

// A weapon, or a blur creature: it logs what it is told, a line a message, under its name.
std::vector<std::string> g_told;

// Each line starts with the creature's name, so a single log shows the order of calls across
// several items.
class LoggingItem final : public ZR2CreatureBehavior {
public:
    bool HandleLink(LinkMsg& msg) override
    {
        return Log("link " + std::to_string(msg.link) + " " + (msg.holder ? msg.holder->Name().CText() : ""));
    }
    bool HandleWeaponState(WeaponStateMsg& msg) override
    {
        // The state is logged as a number, with "stealth" after it when the message's flag is set.
        // Log()'s result is ignored here because the answer depends on the state.
        Log("state " + std::to_string(msg.state) + (msg.flag ? " stealth" : ""));
        // The weapon's answer: dropped ones say yes.
        return msg.state == MalrekState::kWeaponDropped;
    }
    bool HandleGetWeaponState(GetWeaponStateMsg& msg) override
    {
        // A fixed value that the weapons list must repeat, which shows that the root asked the
        // weapon for it.
        msg.state = 5;
        return true;
    }
    bool HandleBlurControl(BlurControlMsg& msg) override { return Log("blur " + std::to_string(msg.colour)); }
    bool HandleHide(vyk::HideMsg& msg) override { return Log(msg.hide ? "hide" : "show"); }
    bool HandleInterestingEvent(InterestingEventMsg& msg) override
    {
        // The loudness is multiplied by ten and cut to a whole number, so 0.5 is logged as 5 and
        // the text doesn't depend on how floats are printed.
        return Log("event " + std::to_string(msg.kind) + " from " + msg.source->Name().CText() + " at " +
                   std::to_string(int(msg.loudness * 10)));
    }
    bool HandleStartFade(vyk::StartFadeMsg&) override { return Log("fade"); }
    bool HandleRequestAnimSeq(vyk::RequestAnimSeqMsg& msg) override
    {
        // Says the request was handled but writes no result into the message. The drawing test
        // relies on this: the root still reports the animation as missing.
        return Log(std::string("sequence ") + msg.sequenceName);
    }

private:
    bool Log(const std::string& line)
    {
        g_told.push_back(static_cast<Creature*>(GetCreature())->Name().CText() + std::string(": ") + line);
        // Returning true lets a handler log and claim its message in one statement.
        return true;
    }
};

class RootHandlersTest : public PlayerCreatureFixture {
protected:
    RootHandlersTest()
    {
        // The logs are globals and keep their lines from one test to the next unless cleared.
        g_camera.clear();
        g_told.clear();
        // The link must be in place before StartRoot(), because the root may already talk to the
        // camera as it starts.
        PlayerCameraLink::Set(&camera);
        AddClass("malrek");
        behaviors->Register("loggingitem", vyk::CreateBehaviorOf<LoggingItem>);
        new CreatureFactory(vyk::String::FromText("sword"), nullptr, nullptr, vyk::String::FromText("loggingitem"),
                            nullptr, vyk::String(), vyk::String(), {}, nullptr, {});
        player = SpawnAt("malrek", {}, "malrek 1");
        root = StartRoot(player);
        // Whatever the start itself asked of the camera is dropped, so a test's expected lines
        // begin with its own calls.
        g_camera.clear();
    }
    ~RootHandlersTest() override
    {
        // The root is taken off the player while the camera link is still set; only then is the
        // link, a member of this fixture, withdrawn.
        player->SetTopBehavior(nullptr);
        PlayerCameraLink::Set(nullptr);
        Input::Destroy();
    }

    Creature* Item(const char* name)
    {
        // Every item is of the class "sword", whatever its name. A weapon called "axe" therefore
        // still has "sword" as its class, which the saved game test depends on.
        return SpawnAt("sword", {}, name);
    }
    bool Link(int32_t action, Creature* weapon, int32_t hands = 1, int32_t bone = 201)
    {
        // Action 0 picks a weapon up, 1 draws it and 2 sheathes it. A null weapon leaves it to the
        // root to find one: the weapon in the state for drawing and sheathing, the candidate for a
        // pick-up.
        WeaponLinkMsg msg;
        msg.weaponKind = hands;
        msg.linkJoint = bone;
        msg.action = action;
        msg.weapon = weapon;
        return player->HandleMsg(msg);
    }
    MalrekState& State() { return root->State(); }

    LoggingCameraLink camera;
    Creature* player = nullptr;
    MalrekTopLevelBehavior* root = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(RootHandlersTest, PickingUpWhileHoldingDropsTheHeldWeaponFirst)
{
    Creature* axe = Item("axe");
    Creature* sword = Item("sword");
    EXPECT_TRUE(Link(0, axe));
    EXPECT_EQ(State().weapon.Get(), axe);
    EXPECT_TRUE(Link(0, sword));
    // The order is the point: the axe is unlinked and told state 6, which LoggingItem knows as
    // dropped, before the sword is linked. The other way round, the player would hold two weapons
    // for a moment.
    EXPECT_EQ(g_told, (Lines{"axe: link 1 malrek 1", "axe: state 3", "axe: link 0 malrek 1", "axe: state 6",
                             "sword: link 1 malrek 1", "sword: state 3"}));
    EXPECT_EQ(State().weapon.Get(), sword);
    EXPECT_EQ(State().flags & (MalrekState::WeaponCarried | MalrekState::WeaponHeld),
              MalrekState::WeaponCarried | MalrekState::WeaponHeld);

    // A pick-up without a weapon of its own takes the candidate again; nothing is offered, nothing taken.
    g_told.clear();
    // Both the candidate and the weapon are emptied, so the message has nothing to fall back on
    // and yet counts as handled.
    State().pickupCandidate.Set(nullptr);
    State().weapon.Set(nullptr);
    EXPECT_TRUE(Link(0, nullptr));
    EXPECT_TRUE(g_told.empty());
    EXPECT_EQ(State().weapon.Get(), nullptr);
}

TEST_F(RootHandlersTest, DrawingAndSheathingSetTheWeaponBitsAndTellTheWeapon)
{
    Creature* bow = Item("bow");
    State().weapon.Set(bow);
    struct Case {
        int32_t action;
        int32_t hands;
        uint8_t stealth;
        uint32_t bits;
        Lines told;
    };
    const uint32_t both = MalrekState::WeaponHeld | MalrekState::WeaponTwoHanded;
    // Drawing outside stealth also sends event 3 at loudness 0.5; drawing in stealth sends none
    // and marks the state message instead. Sheathing links the weapon to the new bone and sends
    // state 0, without asking for an animation.
    const Case cases[] = {
        {1, 2, 0, both,
         {"bow: link 1 malrek 1", "bow: state 1", "bow: event 3 from malrek 1 at 5",
          "bow: sequence WEAPON_IN_HAND::MALREK"}},
        {1, 1, 1, MalrekState::WeaponHeld,
         {"bow: link 1 malrek 1", "bow: state 1 stealth", "bow: sequence WEAPON_IN_HAND::MALREK"}},
        {2, 2, 0, 0, {"bow: link 1 malrek 1", "bow: state 0"}},
    };
    for (const Case& c : cases) {
        g_told.clear();
        State().stealthState = c.stealth;
        // Both bits are set before every case. The one-handed draw must therefore clear the
        // two-handed bit, not merely leave it unset, and sheathing has to clear both.
        State().flags = both;
        LogCapture log;
        EXPECT_TRUE(Link(c.action, nullptr, c.hands, 44));
        EXPECT_EQ(g_told, c.told) << c.action << " " << c.hands;
        EXPECT_EQ(State().flags & both, c.bits) << c.action << " " << c.hands;
        if (c.action == 1) {
            EXPECT_EQ(State().weaponPose, MalrekState::kWeaponPoseDrawn);
            // The message appears because the item claims the sequence request without supplying
            // anything.
            EXPECT_EQ(log.Count("Malrek's Current weapon doesn't have animation 'WEAPON_IN_HAND::MALREK'"), 1);
        } else {
            // The bone given with the sheathing is remembered; 44 is used because it differs from
            // the helper's default of 201.
            EXPECT_EQ(State().sheathBone, 44);
        }
    }
    // Sheathing without a weapon still clears the bits.
    State().weapon.Set(nullptr);
    State().flags = both;
    EXPECT_TRUE(Link(2, nullptr));
    EXPECT_EQ(State().flags & both, 0u);
}

TEST_F(RootHandlersTest, TheWeaponsListHoldsTheWeaponWithItsStateAndDroppingAnswersAsTheWeaponDoes)
{
    // Without a weapon the message is still handled and the list stays empty.
    GetWeaponsMsg none;
    EXPECT_TRUE(player->HandleMsg(none));
    EXPECT_EQ(none.weapons.Count(), 0);
    Creature* axe = Item("axe");
    Link(0, axe);
    GetWeaponsMsg one;
    EXPECT_TRUE(player->HandleMsg(one));
    ASSERT_EQ(one.weapons.Count(), 1);
    EXPECT_EQ(one.weapons[0].weapon, axe);
    EXPECT_EQ(one.weapons[0].state, 5);

    g_told.clear();
    // With the stealth state at 1 the log shows a fade before the weapon is unlinked, a line the
    // drop in the pick-up test doesn't have.
    State().stealthState = 1;
    WeaponLinkMsg msg;
    EXPECT_TRUE(root->DropWeapon(msg)) << "the weapon's answer";
    EXPECT_EQ(g_told, (Lines{"axe: fade", "axe: link 0 malrek 1", "axe: state 6"}));
    // The reference is gone after the drop, which is why the second call has nothing to pass on
    // and returns false.
    EXPECT_EQ(State().weapon.Get(), nullptr);
    EXPECT_FALSE(root->DropWeapon(msg)) << "nothing to drop";
}

TEST_F(RootHandlersTest, ABlurGoesToTheDrawnWeaponElseToTheBlurCreatureAlongABoneElseIsNotHandled)
{
    BlurControlMsg blur;
    blur.enable = true;
    blur.colour = 7;
    blur.boneIndex = 12;
    // Nobody can take the blur yet, even though the message names a bone.
    EXPECT_FALSE(player->HandleMsg(blur)) << "no drawn weapon, no blur creature";

    Creature* trail = Item("trail");
    State().spawnedCreature.Set(trail);
    // The bone decides only once there is a blur creature: -1 is refused, 12 goes through. The
    // refused message leaves no line in the log, as the comparison below shows.
    blur.boneIndex = -1;
    EXPECT_FALSE(player->HandleMsg(blur)) << "no bone";
    blur.boneIndex = 12;
    EXPECT_TRUE(player->HandleMsg(blur));
    EXPECT_EQ(g_told, (Lines{"trail: blur 7"}));

    g_told.clear();
    // The trail is still set as the blur creature, so the single line from the axe shows that a
    // held weapon comes first. The changed colour, 9 instead of 7, ties both the log and blurWord
    // to this message.
    State().weapon.Set(Item("axe"));
    State().flags |= MalrekState::WeaponHeld;
    blur.colour = 9;
    EXPECT_TRUE(player->HandleMsg(blur));
    EXPECT_EQ(g_told, (Lines{"axe: blur 9"}));
    EXPECT_EQ(State().blurWord, 9);
}

// A transform whose every entry is its own number, of the kind.
vyk::Matrix Numbered(int32_t kind)
{
    // Entry (r, c) is 100 + 10r + c, so row 2, column 1 holds 121. All entries lie between 100 and
    // 133 and differ, so a row that was moved or left out can't pass for the right one.
    vyk::Matrix m;
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            m.m[r][c] = float(10 * r + c + 100);
    m.kind = kind;
    return m;
}

TEST_F(RootHandlersTest, ACheckpointKeepsTheTransformByItsKindAndIsCaptured)
{
    vyktest::ScopedService<SavedGameManager, WinSavedGameManager> saves;
    vyktest::ScopedService<vyk::DebugMessages> messages;
    struct Case {
        int32_t kind;
        int32_t rows;
    };
    // The kind decides how many rows are copied: three for 2, four for 4 and 8, and none for 1 or
    // 3. The kind itself is taken over in every case, even when no row is.
    const Case cases[] = {{1, 0}, {2, 3}, {4, 4}, {8, 4}, {3, 0}};
    for (const Case& c : cases) {
        // Back to a default matrix and an unset flag, so that rows left uncopied can be recognised
        // and one case's result doesn't pass for the next one's.
        State().checkpointTransform = vyk::Matrix();
        State().checkpointReached = false;
        CheckpointID id(vyk::String::FromText("crypt"), vyk::String::FromText("gate"));
        id.order = 2.0f;
        id.percent = 40;
        const vyk::Matrix transform = Numbered(c.kind);
        CheckpointMsg msg;
        msg.checkpoint = &id;
        msg.transform = &transform;
        EXPECT_TRUE(player->HandleMsg(msg));
        EXPECT_TRUE(State().checkpointReached);
        EXPECT_EQ(State().lastCheckpoint.checkpoint, "gate");
        EXPECT_EQ(State().lastCheckpoint.order, 2.0f);
        EXPECT_EQ(State().lastCheckpoint.percent, 40);
        const vyk::Matrix& kept = State().checkpointTransform;
        EXPECT_EQ(kept.kind, c.kind);
        // One column is enough to tell the rows apart. Rows past the expected number must still
        // equal those of a default matrix.
        for (int32_t r = 0; r < 4; ++r)
            EXPECT_EQ(kept.m[r][1], r < c.rows ? transform.m[r][1] : vyk::Matrix().m[r][1]) << c.kind << " " << r;
        // Receiving the checkpoint also captures a game, which is why the test installs a saved
        // game manager at its start.
        ASSERT_TRUE(saves->HasGame());
        EXPECT_EQ(saves->CurrentGame()->checkpoint.region, "crypt");
        EXPECT_EQ(saves->CurrentGame()->checkpoint.order, 2.0f);
    }
    EXPECT_EQ(vyk::DebugMessages::MessageCount(), 0) << "the debug flag is off";

    SetPlayerFlag(PlayerDebugFlag::ShowCheckpointInfo, true);
    const CheckpointID id(vyk::String::FromText("crypt"), vyk::String::FromText("altar"));
    // This message is given a checkpoint but no transform; the test only follows the text it puts
    // on the screen.
    CheckpointMsg msg;
    msg.checkpoint = &id;
    player->HandleMsg(msg);
    vyk::RecordingRenderDevice device;
    // The device is local, so it is installed just for the one update that prints the messages and
    // removed straight afterwards.
    vyk::RenderDevice::SetInstance(&device);
    vyk::DebugMessages::Update(0.0f);
    vyk::RenderDevice::SetInstance(nullptr);
    int32_t shown = 0;
    // Counts the lines whose text matches exactly, region and checkpoint joined by a colon with a
    // line break at the end. A total of 1 also rules out the line being printed twice.
    for (const vyk::RenderCall& call : device.Calls())
        shown += call.op == vyk::RenderOp::PrintLine && call.text == "CHECKPOINT: crypt:altar\n" ? 1 : 0;
    EXPECT_EQ(shown, 1);
}

TEST_F(RootHandlersTest, AResetReadiesThePlayerUnlessItIsResurrectingAndLetsTheWeaponGo)
{
    const vyk::BehaviorCreator resurrect = malrek::GetBehaviorCreator("b_resurrect");
    RestoreGameMsg restore;
    // The message carries no game here; it serves to bring the root into b_resurrect.
    EXPECT_TRUE(player->HandleMsg(restore));
    ASSERT_EQ(root->SubBehavior()->Kind(), resurrect);

    Creature* axe = Item("axe");
    Link(0, axe);
    // The axe is carried with WeaponRegionless set. The reset must then schedule the creature
    // itself for deletion, besides clearing the reference and the weapon bits.
    State().flags |= MalrekState::WeaponRegionless;
    State().connectedPlatform.Set(Item("lift"));
    vyk::PostResetAllCreaturesMsg reset;
    EXPECT_TRUE(root->HandlePostResetAllCreatures(reset));
    EXPECT_EQ(root->SubBehavior()->Kind(), resurrect) << "the resurrection keeps running";
    // These are all the camera lines since the fixture cleared the log: the reset picks the normal
    // setup and snaps the camera to the player instead of letting it travel there.
    EXPECT_EQ(g_camera, (Lines{"setup normal", "follow malrek 1 snap"}));
    EXPECT_TRUE(IsScheduledForDeletion(axe));
    EXPECT_EQ(State().weapon.Get(), nullptr);
    EXPECT_EQ(State().flags & (MalrekState::WeaponCarried | MalrekState::WeaponHeld), 0u);
    EXPECT_EQ(State().connectedPlatform.Get(), nullptr);

    PlayerInitData record{&State(), 0};
    // The same reset sent during b_run leads to b_ready, so staying in the sub-behavior is an
    // exception made for the resurrection.
    root->ChangeSubBehavior(malrek::GetBehaviorCreator("b_run"), &record);
    EXPECT_TRUE(root->HandlePostResetAllCreatures(reset));
    EXPECT_EQ(root->SubBehavior()->Kind(), malrek::GetBehaviorCreator("b_ready"));
}

TEST_F(RootHandlersTest, TheAnimationsCameraRequestsGoToTheGameCamera)
{
    AniEventCamera_SetCurrentSetupByNameMsg setup;
    setup.setupName = vyk::String::FromText("combat");
    AniEventCamera_PlayBoneCameraMsg bone;
    bone.boneCamera = 3;
    AniEventCamera_PlayBoneCameraSetByNameMsg set;
    set.setName = vyk::String::FromText("blood_suck");
    AniEventCamera_FollowMasterCreatureMsg follow;
    AniEventCamera_SetShake_SimpleMsg shake;
    shake.shake[0] = 4;
    shake.shake[1] = 5;
    shake.shake[2] = 6;
    // All five are sent in order through the player, so the log must list them in the same order.
    for (vyk::Msg* msg : std::vector<vyk::Msg*>{&setup, &bone, &set, &follow, &shake})
        EXPECT_TRUE(player->HandleMsg(*msg));
    // The animation's messages don't name everything the camera gets: the root adds the player's
    // creature to the bone camera request and a kind of 1 in front of the three shake words.
    EXPECT_EQ(g_camera,
              (Lines{"setup combat", "bone malrek 1 3", "set blood_suck", "refollow", "shake 1 4 5 6"}));
}

TEST_F(RootHandlersTest, TheQuestionsAboutThePlayerGetTheirAnswers)
{
    vyk::IsPlayerMsg isPlayer;
    EXPECT_TRUE(player->HandleMsg(isPlayer));
    CreatureStateMsg state;
    // The stealth state is returned as the float parameter, 1 as 1.0, while the state itself stays
    // 0.
    State().stealthState = 1;
    EXPECT_TRUE(player->HandleMsg(state));
    EXPECT_EQ(state.state, 0);
    EXPECT_EQ(state.param, 1.0f);
    CreatureTypeMsg type;
    // Set to 4 first, so that the 0 below can only have been written by the answer.
    type.type = 4;
    EXPECT_TRUE(player->HandleMsg(type));
    EXPECT_EQ(type.type, 0);
    GetCaptionedNameMsg name;
    EXPECT_TRUE(player->HandleMsg(name));
    EXPECT_EQ(name.name, "malrek");
    State().groundSurfaceName = vyk::String::FromText("mud");
    GetGameSurfaceNameMsg surface;
    EXPECT_TRUE(player->HandleMsg(surface));
    EXPECT_EQ(surface.surfaceName, "mud");
    // The motion answered is the measured velocity. Three different numbers make sure y isn't
    // mistaken for another axis.
    root->motion.measuredVelocity = {1.0f, 2.0f, 3.0f};
    GetMotionMsg motion;
    EXPECT_TRUE(player->HandleMsg(motion));
    EXPECT_EQ(motion.motion.y, 2.0f);
    vyk::IsInCombatModeMsg combat;
    State().SetCombatMode(true);
    EXPECT_TRUE(player->HandleMsg(combat));
    EXPECT_TRUE(combat.inCombat);
    LogCapture log;
    vyk::AniEventWhatToLinkMsg what;
    // The message counts as handled although the root treats it as a mistake and logs it, so
    // nothing further down gets to see it.
    EXPECT_TRUE(player->HandleMsg(what));
    EXPECT_EQ(log.Count("MalrekTopBehavior got AniEventWhatToLink, tell a programmer"), 1);
}

TEST_F(RootHandlersTest, ThePlayersOwnChangesFollowTheirMessages)
{
    SetDamageRateMsg rate;
    rate.rate = 12.5f;
    EXPECT_TRUE(player->HandleMsg(rate));
    EXPECT_EQ(State().otherDamageRate, 12.5f);

    // The fall sets the player upright: both tilts go to 0, while the heading of 2 is kept. The
    // velocity in the message becomes the root's own.
    player->SetRotation({0.5f, 0.25f, 2.0f});
    FallMsg fall;
    fall.velocity = {0.0f, 10.0f, -5.0f};
    EXPECT_TRUE(player->HandleMsg(fall));
    EXPECT_EQ(player->Rotation().x, 0.0f);
    EXPECT_EQ(player->Rotation().y, 0.0f);
    EXPECT_EQ(player->Rotation().z, 2.0f);
    EXPECT_EQ(root->motion.velocity.z, -5.0f);

    Creature* axe = Item("axe");
    Link(0, axe);
    // Cleared after the pick-up, whose link and state lines would otherwise come before the one
    // expected.
    g_told.clear();
    vyk::HideMsg hide(true);
    EXPECT_TRUE(player->HandleMsg(hide));
    EXPECT_TRUE(player->IsHidden());
    // Hiding the player passes on to the carried weapon, which is a creature of its own and would
    // otherwise stay visible in the air.
    EXPECT_EQ(g_told, (Lines{"axe: hide"}));

    // Turned on beforehand, so that the message has to switch it off; the target is stored as the
    // look values all the same.
    State().lookOn = true;
    ControlBoneOrientMsg orient;
    orient.targetMode = 1;
    orient.flag = true;
    orient.action = 1;
    orient.target = {1.0f, 2.0f, 3.0f};
    EXPECT_TRUE(player->HandleMsg(orient));
    EXPECT_EQ(State().lookValues.z, 3.0f);
    EXPECT_FALSE(State().lookOn);

    PlayDeathAnimMsg death;
    death.animationName = vyk::String::FromText("die_fire");
    death.flag = true;
    EXPECT_TRUE(player->HandleMsg(death));
    EXPECT_EQ(root->SubBehavior()->Kind(), malrek::GetBehaviorCreator("b_death"));

    // The player is in b_death by now, and the root still answers messages about accessories. An
    // add value of 0 leaves the list of worn accessories empty.
    AddRemoveAccessoryMsg accessory;
    accessory.add = 0;
    accessory.kind = MalrekState::kAccessoryKind;
    EXPECT_TRUE(player->HandleMsg(accessory));
    GetAccessoriesMsg worn;
    EXPECT_TRUE(player->HandleMsg(worn));
    EXPECT_EQ(worn.accessories.Count(), 0);
}

TEST_F(RootHandlersTest, TheRegionDumpForgetsTheCreaturesItTookAway)
{
    Creature* wolf = Item("wolf");
    Creature* bat = Item("bat");
    State().engageTarget.Set(wolf);
    State().nearbyWeapon.Set(bat);
    State().engaged.Add(WeakCreature(wolf));
    State().engaged.Add(WeakCreature(bat));
    // The wolf is demolished but its memory is not yet freed, so the weak references still return
    // it until the right dump message arrives.
    wolf->Demolish();
    vyk::RegionDumpLoadMsg other(2);
    EXPECT_FALSE(player->HandleMsg(other));
    EXPECT_EQ(State().engageTarget.Get(), wolf) << "only the dump after a load counts";
    // A value of 1 makes the root drop its references to the demolished wolf, while those to the
    // living bat stay, both the single one and the one in the list. The result is false even so,
    // leaving the message open to others.
    vyk::RegionDumpLoadMsg dumped(1);
    EXPECT_FALSE(player->HandleMsg(dumped)) << "never handled";
    EXPECT_EQ(State().engageTarget.Get(), nullptr);
    EXPECT_EQ(State().nearbyWeapon.Get(), bat);
    EXPECT_EQ(State().engaged.Count(), 1);
    // The count is tested again because EXPECT_EQ doesn't stop the test, and indexing an empty
    // list would follow a failure.
    EXPECT_EQ(State().engaged.Count() > 0 ? State().engaged[0].Get() : nullptr, bat);
    delete wolf; // off the tick's lists once demolished, so no teardown deletes it
}

// A class data image of the record and the root's own record behind it, with the names given.
std::vector<uint8_t> HandlerImage(const std::vector<std::pair<int64_t, std::string>>& names)
{
    // The record lies at its offset in a zero-filled block and the texts are appended behind it.
    // Slots nobody names stay 0, which the tests expect to be read as no name.
    std::vector<uint8_t> bytes(size_t(kMalrekHandlerTuneOffset + int64_t(sizeof(MalrekHandlerTune))), 0);
    for (const auto& [slot, text] : names) {
        // The text's position is taken before it is appended, counted from the start of the image.
        // With "thud" as the first name, its 4 letters and the closing zero take 5 bytes, so the
        // next name starts 5 further on.
        const int32_t at = int32_t(bytes.size());
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        // The pointer is fetched again for each name, because appending may have moved the
        // vector's memory.
        std::memcpy(bytes.data() + kMalrekHandlerTuneOffset + slot, &at, sizeof at);
    }
    return bytes;
}

int64_t SoundSlot(int32_t kind, int32_t level)
{
    // The sounds form a table with a row per attack kind and a column per level, laid out row by
    // row: kind 8 at level 2 is entry 8 * kHitLevelCount + 2, at four bytes an entry.
    return int64_t(offsetof(MalrekHandlerTune, hitReactSounds)) +
           (kind * MalrekHandlerTune::kHitLevelCount + level) * int64_t(sizeof(int32_t));
}

TEST_F(RootHandlersTest, TheHitSoundIsTheClassDatasForTheLastHitsAttackKindAndTheLevel)
{
    const std::vector<uint8_t> image = HandlerImage({{SoundSlot(8, 2), "thud"}, {SoundSlot(7, 5), "arrow"}});
    State().SetClassData(MalrekClassData(image.data(), int32_t(image.size()), vyk::String::FromText("malrek")));
    struct Case {
        int32_t id;
        int32_t attack;
        int32_t level;
        const char* sound;
    };
    // An attack id of 0 uses row 8 whatever the source says, so the first case finds "thud"
    // despite its source of 7. With another id the source is the row. Unset entries and the
    // sources 9 and -1 give an empty string, not null, which EXPECT_STREQ would refuse.
    const Case cases[] = {
        {0, 7, 2, "thud"}, {3, 7, 5, "arrow"}, {3, 7, 2, ""}, {0, 0, 6, ""}, {3, 9, 5, ""}, {3, -1, 0, ""},
    };
    for (const Case& c : cases) {
        State().lastHit.attackId = c.id;
        State().lastHit.source = c.attack;
        EXPECT_STREQ(root->HitReactSound(c.level), c.sound) << c.id << " " << c.attack << " " << c.level;
    }
    StartHitReactSoundMsg msg;
    msg.hitReact = 5;
    EXPECT_TRUE(player->HandleMsg(msg)) << "handled without a sound manager";
}

TEST_F(RootHandlersTest, TheClassDataKeepsItsCreatureClassAndSpawnsTheBlurCreatureUnderItsName)
{
    // The slots are offsets within the record, which HandlerImage() turns into offsets within the
    // whole image. The vector stays in a variable to the end of the test, since the class data is
    // given a pointer to its bytes.
    const std::vector<uint8_t> image = HandlerImage({{offsetof(MalrekHandlerTune, creatureClass), "sword"},
                                                     {offsetof(MalrekHandlerTune, blurClass), "sword"},
                                                     {offsetof(MalrekHandlerTune, blurName), "malrek blur"}});
    State().SetClassData(MalrekClassData(image.data(), int32_t(image.size()), vyk::String::FromText("malrek")));
    root->StartClassCreatures();
    EXPECT_EQ(State().classFactory.Get(), FindCreatureFactory(vyk::String::FromText("sword")));
    Creature* blur = State().spawnedCreature.Get();
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->Name(), "malrek blur");
    // The blur creature is put on the class's time scale.
    EXPECT_EQ(blur->timeScaleIndex, MalrekTopLevelBehavior::kTimeScaleClass);

    // A blur class without an instance name spawns nothing.
    const std::vector<uint8_t> unnamed = HandlerImage({{offsetof(MalrekHandlerTune, blurClass), "sword"}});
    State().SetClassData(MalrekClassData(unnamed.data(), int32_t(unnamed.size()), vyk::String::FromText("malrek")));
    // The creature from the first part is let go first, or the null check below would find it and
    // fail.
    State().spawnedCreature.Set(nullptr);
    root->StartClassCreatures();
    EXPECT_EQ(State().spawnedCreature.Get(), nullptr);
}

} // namespace rootHandlersTest

namespace rootHandlersTest {

// While the root lives its link hands a write the player's values as they stand; a restore message hands
// over to the resurrection, which gives the saved game's values back to the player.
TEST_F(RootHandlersTest, TheSaveLinkTakesThePlayersValuesAndARestoreGivesThemBack)
{
    // The instance is already there because the fixture started the root.
    ASSERT_NE(SavedGamePlayerLink::Instance(), nullptr);
    Creature* axe = Item("axe");
    Link(0, axe);
    State().lastCheckpoint = CheckpointID(vyk::String::FromText("crypt"), vyk::String::FromText("altar"));
    State().checkpointTransform.SetTranslation(vyk::Vec3{1.0f, 2.0f, 3.0f});
    State().playTime = 12.5f;
    State().assistedBlockingOff = 1;
    SavedPlayerRecord record;
    SavedGamePlayerLink::Instance()->FillRecord(record);
    EXPECT_EQ(record.checkpoint.region, "crypt");
    EXPECT_EQ(record.checkpoint.checkpoint, "altar");
    vyk::Vec3 at;
    record.respawnTransform.GetTranslation(&at);
    EXPECT_EQ(at.z, 3.0f);
    EXPECT_EQ(record.playTime, 12.5f);
    EXPECT_EQ(record.blockingMode, 1);
    EXPECT_EQ(record.weaponName, "sword") << "the weapon's class";
    // Compared with the state instead of a fixed number, so the test doesn't depend on which slot
    // a pick-up uses.
    EXPECT_EQ(record.weaponValue, State().weaponSlot);
    // The record uses -1 for no gift, so the expectation follows whether one is selected; the
    // unworn accessory below is -1 as well.
    EXPECT_EQ(record.darkGift, State().GetSelectedGift() ? State().GetSelected() : -1);
    EXPECT_EQ(record.accessoryBone, -1);

    vyk::Array<vyk::String> regions(vyk::AllocKind::Game);
    regions.Add(vyk::String::FromText("crypt"));
    const vyk::RefCountPtr<SavedGameData> game(new (vyk::AllocKind::Game) SavedGameData(regions, record));
    // The game is built from the player's own record and then given other values. 99 seconds
    // against 12.5 and "gate" against "altar" show whether a value came from the game or was there
    // before.
    game->playTime = 99.0f;
    game->checkpoint = CheckpointID(vyk::String::FromText("crypt"), vyk::String::FromText("gate"));
    game->respawnTransform.SetEulerTranslation(vyk::Vec3{0.0f, 0.0f, 0.5f}, vyk::Vec3{5.0f, 6.0f, 7.0f});
    RestoreGameMsg restore;
    restore.game = game.Get();
    // The root only hands over; the resurrection the message goes on to takes the values.
    root->motion.velocity = vyk::Vec3{3.0f, 0.0f, -9.0f};
    // Called directly, the root's handler changes the sub-behavior and no more, so the play time
    // is still the old 12.5.
    EXPECT_TRUE(root->HandleRestoreGame(restore));
    EXPECT_EQ(State().playTime, 12.5f);
    EXPECT_EQ(root->SubBehavior()->Kind(), malrek::GetBehaviorCreator("b_resurrect"));
    // Reset so that the second message has to set it. This one goes through HandleMsg(), which
    // takes it past the root to the resurrection now running.
    State().checkpointReached = false;
    EXPECT_TRUE(player->HandleMsg(restore));
    EXPECT_TRUE(State().checkpointReached);
    EXPECT_EQ(root->motion.velocity, vyk::Vec3());
    EXPECT_EQ(player->Position().x, 5.0f);
    EXPECT_EQ(player->Position().z, 7.0f);
    // The heading of 0.5 went through a matrix and back, so it is compared with a small tolerance.
    EXPECT_NEAR(player->Rotation().z, 0.5f, 1e-5f);
    EXPECT_EQ(State().playTime, 99.0f);
    EXPECT_EQ(State().lastCheckpoint.checkpoint, "gate");
    EXPECT_EQ(root->SubBehavior()->Kind(), malrek::GetBehaviorCreator("b_resurrect"));

    // Taking the root off ends it, and the link must not stay behind pointing at a player that can
    // no longer fill a record. The fixture's destructor makes the same call again.
    player->SetTopBehavior(nullptr);
    EXPECT_EQ(SavedGamePlayerLink::Instance(), nullptr) << "the root's link goes with it";
}

} // namespace rootHandlersTest
