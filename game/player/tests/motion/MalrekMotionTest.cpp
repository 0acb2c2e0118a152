/*
 * Calls the motion helpers of a behavior directly and checks what they write into caller
 * variables, the shared MalrekState and the player creature. The fixture spawns two creatures 50
 * apart on X; a test then arranges tuning values, flags, contacts or collision and calls the mover
 * with no frame loop between. Calls often read what an earlier call left in the state, so their
 * order within a test matters. The ledge tests add a block in front of the player and change one
 * condition at a time.
 */
#include "game/player/behaviors/PlayerBehavior.h"
#include "game/player/motion/PlayerMotion.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "game/player/tests/PlayerCreatureFixture.h"
#include "game/input/Input.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykScene/collision/ProbeResult.h"

#include <cmath>
#include <optional>
#include <string>

namespace {

using malrek::MalrekBehavior;
using malrek::MalrekState;
using vyk::Vec3;

// Puts an alignment in progress by writing the two inherited members directly, so a test needs no
// message or attack behavior to start one. Both pointers stay the caller's; the alignment test
// passes the address of a local.
class Mover final : public MalrekBehavior {
public:
    void Align(vyk::TargetTest* test, Creature* target)
    {
        m_alignTest = test;
        m_alignTarget = target;
    }
};

class MalrekMotionTest : public PlayerCreatureFixture {
protected:
    // SpawnAt names the class that AddClass registers, so the class comes first. The behavior is
    // started on the object inside the optional, and a test must not reset or refill that optional
    // while it still uses mover.
    MalrekMotionTest()
    {
        AddClass("thing");
        player = SpawnAt("thing");
        other = SpawnAt("thing", {50.0f, 0.0f, 0.0f});
        state->SetCreature(player);
        mover = StartBehavior<Mover>(player, *state);
    }
    // Members are destroyed after this body has run, so without the explicit reset the state would
    // outlive Input::Destroy.
    ~MalrekMotionTest() override
    {
        state.reset();
        Input::Destroy();
    }

    Creature* player = nullptr;
    Creature* other = nullptr;
    Mover* mover = nullptr;
    // An optional, so that the destructor can end the state's life at a chosen point instead of in
    // member order.
    std::optional<MalrekState> state{std::in_place, new MalrekTuning};
};

TEST_F(MalrekMotionTest, ContactStepKeepsThePlayerOffATouchingCreature)
{
    // With no creature set in the contact, the step leaves both the request and the active flag
    // alone.
    MalrekState::Contact& front = state->contacts[MalrekState::kContactFront];
    Vec3 next{20.0f, 0.0f, 0.0f};
    mover->ContactStep(MalrekState::kContactFront, 45.0f, 0.1f, &next);
    EXPECT_FALSE(front.active);
    EXPECT_EQ(next, (Vec3{20.0f, 0.0f, 0.0f}));

    // The first step with a creature has no earlier position to measure a velocity from and treats
    // it as still. A request of 20 would leave 30 to the creature at 50, under the minimum of 45,
    // so the move ends 40 away from it, at 10. The step also records the position for the next
    // call.
    front.creature.Set(other);
    mover->ContactStep(MalrekState::kContactFront, 45.0f, 0.1f, &next);
    EXPECT_TRUE(front.active);
    EXPECT_EQ(front.lastPosition, other->Position());
    EXPECT_NEAR(next.x, 10.0f, 1e-4f);

    // The creature comes toward the player: a move against it does not happen.
    front.lastPosition = {60.0f, 0.0f, 0.0f};
    // ContactStep rewrites next in place, so the request has to be restored from the 10 of the
    // last call. From 60 to 50 in 0.1 the contact moves at -100 on X, against the player's move.
    next = {20.0f, 0.0f, 0.0f};
    mover->ContactStep(MalrekState::kContactFront, 45.0f, 0.1f, &next);
    EXPECT_EQ(next, player->Position());
}

// A jump from 60 to 50 over no time must not become a velocity. If it did, the contact would count
// as approaching and the player would be held at 0; the expected 10 shows that it was taken as
// standing still.
TEST_F(MalrekMotionTest, AContactStepThatConsumedNoTimeGivesTheContactNoVelocity)
{
    MalrekState::Contact& front = state->contacts[MalrekState::kContactFront];
    front.creature.Set(other);
    front.active = true;
    front.lastPosition = {60.0f, 0.0f, 0.0f};
    Vec3 next{20.0f, 0.0f, 0.0f};
    mover->ContactStep(MalrekState::kContactFront, 45.0f, 0.0f, &next);
    // A still contact: the move is only pushed back out to the minimum distance.
    EXPECT_NEAR(next.x, 10.0f, 1e-4f);
    EXPECT_TRUE(std::isfinite(next.y) && std::isfinite(next.z));
}

// The calls build on each other through animState. A small positive turn leaves the running large
// positive one in place, a negative one first ends it, and the same request repeated then starts
// the small negative turn. With the first argument true the heading changes at once, with no turn
// animation started.
TEST_F(MalrekMotionTest, TurnsInPlaceRecordTheRequestedStateOrSnap)
{
    mover->TurnInPlace(false, 1.9547688f);
    EXPECT_EQ(state->animState, malrek::kTurnLargePositive);
    mover->TurnInPlace(false, 0.3f);
    EXPECT_EQ(state->animState, malrek::kTurnLargePositive);
    mover->TurnInPlace(false, -0.3f);
    EXPECT_EQ(state->animState, malrek::kTurnEnd);
    mover->TurnInPlace(false, -0.3f);
    EXPECT_EQ(state->animState, malrek::kTurnSmallNegative);
    mover->TurnInPlace(true, 0.75f);
    EXPECT_EQ(state->animState, malrek::kTurnEnd);
    EXPECT_FLOAT_EQ(player->Rotation().z, 0.75f);
}

TEST_F(MalrekMotionTest, TurnTowardTargetTurnsAtTheChosenRateAndKeepsItsDistance)
{
    state->Tune()->turnRates[0] = 1.0f;
    state->Tune()->turnRates[1] = 0.2f;
    other->SetPosition({0.0f, 50.0f, 0.0f});
    // Values the function would not produce here, so the checks below prove that both outputs are
    // written even without an engage target. They then hold the player's own heading and position.
    float heading = -1.0f;
    Vec3 position{9.0f, 9.0f, 9.0f};
    mover->TurnTowardTarget(0.5f, 10.0f, &heading, &position, false);
    EXPECT_FLOAT_EQ(heading, 0.0f);
    EXPECT_EQ(position, player->Position());

    // The target lies on +Y, a quarter turn away. Rate 1.0 over 0.5 allows 0.5 of it, and a
    // distance of 10 puts the position at 50 - 10 = 40 on the line to the target.
    state->engageTarget.Set(other);
    mover->TurnTowardTarget(0.5f, 10.0f, &heading, &position, false);
    EXPECT_FLOAT_EQ(heading, 0.5f);
    EXPECT_NEAR(position.y, 40.0f, 1e-4f);
    // CombatTurn selects the second rate: 0.2 over a time of 1.0 turns by 0.2. The negative
    // distance asks for no spacing, so the position is the player's own.
    state->flags |= MalrekState::CombatTurn;
    mover->TurnTowardTarget(1.0f, -1.0f, &heading, &position, false);
    EXPECT_FLOAT_EQ(heading, 0.2f);
    EXPECT_EQ(position, player->Position());
    // A large turn with the turn animation allowed goes to the animation, the heading stays.
    mover->TurnTowardTarget(1.0f, -1.0f, &heading, &position, true);
    EXPECT_FLOAT_EQ(heading, 0.0f);
    // A quarter turn is about 1.57, which is still under the 1.9547688 that gave the large turn in
    // the test above.
    EXPECT_EQ(state->animState, malrek::kTurnSmallPositive);

    // With a two-handed weapon the heading is the player's own, although CombatTurn is still set
    // and a target is still engaged. The 5 shows that the output is overwritten.
    state->flags |= MalrekState::WeaponTwoHanded;
    heading = 5.0f;
    mover->TurnTowardTarget(1.0f, -1.0f, &heading, &position, false);
    EXPECT_FLOAT_EQ(heading, 0.0f);
}

TEST_F(MalrekMotionTest, ForwardProbeKeepsItsHitInTheFlagsWord)
{
    // The first value is the height at which the probe starts and the second its length. Rotated a
    // quarter turn, the player faces +Y, so the vector is 40 long on Y; it runs at height 30,
    // level with the floor, and hits it.
    state->Tune()->ledge[0] = 30.0f;
    state->Tune()->ledge[1] = 40.0f;
    player->SetRotation({0.0f, 0.0f, 1.5707963f});
    collision->floorOn = true;
    collision->floorZ = 30.0f;
    Vec3 start;
    Vec3 end;
    Vec3 vector;
    vyk::ProbeResult result;
    EXPECT_TRUE(mover->ForwardProbe(&start, &end, &vector, &result));
    EXPECT_TRUE(state->flags & MalrekState::WallAhead);
    EXPECT_EQ(start, (Vec3{0.0f, 0.0f, 30.0f}));
    EXPECT_NEAR(vector.y, 40.0f, 1e-4f);
    // Stops the test here when nothing was probed, since back() on an empty container is
    // undefined.
    ASSERT_FALSE(collision->probes.empty());
    EXPECT_EQ(collision->probes.back().mask, 32u);

    // The flag is still set from the first call, so a miss has to clear it and not merely leave it
    // unset.
    collision->floorOn = false;
    EXPECT_FALSE(mover->ForwardProbe(&start, &end, &vector, &result));
    EXPECT_FALSE(state->flags & MalrekState::WallAhead);
}

// A time of 0.5 covers 50 units, which is 100 per unit of time. The target is about 302.7 away, so
// the first call leaves about 252.7, and a time of 100 covers far more than that without
// overshooting.
TEST_F(MalrekMotionTest, MoveTowardPoseWithALargeStepArrivesInOneCall)
{
    const Vec3 target{300.0f, -40.0f, 5.0f};
    const Vec3 angles{0.1f, -0.2f, 2.0f};
    EXPECT_FALSE(mover->MoveTowardPose(target, angles, 0.5f));
    EXPECT_NEAR((target - player->Position()).Length(), (target.Length() - 50.0f), 1e-2f);
    EXPECT_TRUE(mover->MoveTowardPose(target, angles, 100.0f));
    EXPECT_EQ(player->Position(), target);
    EXPECT_NEAR(player->Rotation().z, 2.0f, 1e-6f);
}

} // namespace

namespace {

TEST_F(MalrekMotionTest, AttackDamageIsLookedUpWithoutRegardToCase)
{
    const malrek::MalrekAttackDamage swordAttacks[] = {{"slash", 10.0f}, {"Thrust", 25.0f}};
    const malrek::MalrekAttackDamage axeAttacks[] = {{"chop", 40.0f}};
    // The counts are written by hand and must match the arrays, because the pointers carry no
    // length.
    const malrek::MalrekWeaponDamage table[] = {{"Sword", swordAttacks, 2}, {"axe", axeAttacks, 1}};
    state->weaponDamages = table;
    state->weaponDamageCount = 2;
    state->weaponDamageFactor = 1.5f;
    const struct {
        const char* weapon;
        const char* attack;
        bool boosted;
        bool found;
        float damage;
    } cases[] = {
        {"sword", "THRUST", false, true, 25.0f}, {"SWORD", "slash", true, true, 15.0f},
        {"Axe", "Chop", false, true, 40.0f},     {"axe", "slash", false, false, 0.0f},
        {"bow", "chop", false, false, 0.0f},     {nullptr, "chop", false, false, 0.0f},
    };
    // The boosted slash is 10 * 1.5 = 15. An axe has no slash although the sword does, so an
    // attack is looked up within its own weapon. A null weapon is simply not found, and its
    // message has an empty name.
    for (const auto& c : cases) {
        // A new capture for each case keeps the expected count at 0 or 1. The flag below is set or
        // cleared explicitly because the state carries over between cases.
        LogCapture log;
        if (c.boosted)
            state->flags |= MalrekState::WeaponEmpowered;
        else
            state->flags &= ~MalrekState::WeaponEmpowered;
        float damage = -1.0f;
        EXPECT_EQ(mover->LookupAttackDamage(c.weapon, c.attack, &damage), c.found) << c.attack;
        EXPECT_FLOAT_EQ(damage, c.found ? c.damage : -1.0f) << c.attack;
        const std::string message = std::string("LookupAttackDamage couldn't find weapon ") +
                                    (c.weapon ? c.weapon : "") + " and attack " + c.attack;
        EXPECT_EQ(log.Count(message.c_str()), c.found ? 0 : 1) << message;
    }
}

} // namespace

namespace {

// A block 30 ahead of the player, its top at 60, and ledge tuning that reaches over it.
class LedgeTest : public MalrekMotionTest {
protected:
    // The wall probe starts at height 50 and reaches 40, so it meets the wall at 30. The raised
    // probe runs 30 higher, at 80, and clears the top at 60. The last two values are the limits
    // for how squarely the wall faces the player and how level the top is.
    LedgeTest()
    {
        float* ledge = state->Tune()->ledge;
        const float values[6] = {50.0f, 40.0f, 10.0f, 30.0f, 0.7f, 0.7f};
        for (int i = 0; i < 6; ++i)
            ledge[i] = values[i];
        state->ledgeHangClearance = 100.0f;
        collision->wallOn = true;
        collision->wallX = 30.0f;
        collision->wallTop = 60.0f;
    }
};

TEST_F(LedgeTest, AWallWithALevelTopWithinReachIsALedge)
{
    malrek::MalrekLedge ledge;
    ASSERT_TRUE(mover->FindLedge(&ledge));
    EXPECT_EQ(ledge.wallPoint, (Vec3{30.0f, 0.0f, 50.0f}));
    EXPECT_EQ(ledge.wallNormal, (Vec3{-1.0f, 0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(ledge.wallDot, -1.0f);
    EXPECT_EQ(ledge.top, (Vec3{40.0f, 0.0f, 60.0f}));
    EXPECT_EQ(ledge.topNormal, (Vec3{0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(state->flags & MalrekState::WallAhead);
    // A caller that wants just the yes or no may pass null for the record.
    EXPECT_TRUE(mover->FindLedge(nullptr));
}

// With the probe debug flag on, each of the five probes is a debug line: red up to a hit, green whole.
TEST_F(LedgeTest, TheProbesShowAsDebugLinesWhileTheirFlagIsOn)
{
    vyk::RecordingRenderDevice device;
    vyk::RenderDevice::SetInstance(&device);
    ASSERT_TRUE(mover->FindLedge(nullptr));
    // With the flag off the same probes run but leave no lines, so the five counted below all come
    // from the second call.
    EXPECT_EQ(device.DebugLines().Lines().Count(), 0);
    SetPlayerFlag(PlayerDebugFlag::DisplayLadderAndEdgeGrabProbes, true);
    ASSERT_TRUE(mover->FindLedge(nullptr));
    const vyk::Array<vyk::DebugSegment>& lines = device.DebugLines().Lines();
    ASSERT_EQ(lines.Count(), 5);
    const vyk::Vec4 red{1.0f, 0.0f, 0.0f, 1.0f};
    const vyk::Vec4 green{0.0f, 1.0f, 0.0f, 1.0f};
    // The colours follow the order of the probes. The two red ones are the hits a ledge needs, the
    // wall and then its top; the raised probe and the last two have to run through freely.
    const vyk::Vec4 colours[] = {red, green, red, green, green};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(lines[i].colorA, colours[i]) << i;
        EXPECT_EQ(lines[i].colorB, colours[i]) << i;
    }
    EXPECT_EQ(lines[0].pointA, (Vec3{0.0f, 0.0f, 50.0f}));
    EXPECT_EQ(lines[0].pointB, (Vec3{30.0f, 0.0f, 50.0f})) << "the wall's hit";
    EXPECT_EQ(lines[1].pointB, (Vec3{40.0f, 0.0f, 80.0f})) << "the raised probe, whole";
    // The device is a local, so the global pointer to it is cleared before it goes out of scope.
    vyk::RenderDevice::SetInstance(nullptr);
}

TEST_F(LedgeTest, EachFailedTestLeavesTheRecordAlone)
{
    const char* const cases[] = {"locked out",          "no wall ahead",  "wall not facing enough",
                                 "wall above the raised probe", "top too steep", "standing on the ground"};
    // Each round first restores the values of a ledge that would be found, then spoils one of
    // them, so a failure has a single cause.
    for (int i = 0; i < 6; ++i) {
        state->ledgeLockout = 0.0f;
        collision->wallX = 30.0f;
        collision->wallTop = 60.0f;
        collision->floorOn = false;
        state->Tune()->ledge[4] = 0.7f;
        state->Tune()->ledge[5] = 0.7f;
        switch (i) {
        case 0: state->ledgeLockout = 0.5f; break;
        case 1: collision->wallX = 45.0f; break;
        // The wall faces the player squarely, with a dot product of -1, and still fails a limit of
        // 1.0: reaching the limit is not enough. The level top in case 4 fails its limit in the
        // same way.
        case 2: state->Tune()->ledge[4] = 1.0f; break;
        case 3: collision->wallTop = 85.0f; break;
        case 4: state->Tune()->ledge[5] = 1.0f; break;
        default: collision->floorOn = true; collision->floorZ = 0.0f; break;
        }
        const char* why = cases[i];
        malrek::MalrekLedge ledge;
        // A marker no probe would give. It must survive the failed search, as must the default
        // top, so the record is not partly filled.
        ledge.wallDot = 7.0f;
        EXPECT_FALSE(mover->FindLedge(&ledge)) << why;
        EXPECT_EQ(ledge.wallDot, 7.0f) << why;
        EXPECT_EQ(ledge.top, Vec3()) << why;
    }
}

} // namespace

namespace {

TEST_F(MalrekMotionTest, AlignMeStopsAlignmentAndReportsTheKindsOfOtherBehaviours)
{
    vyk::TargetTest test;
    test.Reset();
    // Without an alignment in progress, the first message would have nothing to stop and the last
    // check would prove nothing.
    mover->Align(&test, other);
    EXPECT_TRUE(mover->UpdateAlignTarget(0.1f));
    const struct {
        int32_t type;
        bool handled;
        const char* message;
    } cases[] = {
        {-1, true, nullptr},
        {0, false, "Malrek got AlignMeMsg::ALIGN_FOR_STEALTH_KILL outside of stealth kill behavior"},
        {1, false, "Malrek got AlignMeMsg::ALIGN_FOR_SPEED_ATTACK outside of speed attack behavior"},
        {5, false, "Malrek got invalid AlignMeMsg::AlignType."},
    };
    // Type -1 is the one kind handled here, and it ends the alignment. The others are refused with
    // a message that tells a kind meant for another behavior from a number that is no kind at all.
    for (const auto& c : cases) {
        LogCapture log;
        AlignMeMsg msg;
        msg.alignType = c.type;
        EXPECT_EQ(mover->HandleAlignMe(msg), c.handled) << c.type;
        if (c.message) {
            EXPECT_EQ(log.Count(c.message), 1) << c.type;
        }
    }
    // Checked after the whole table, so it also shows that the refused messages did not start the
    // alignment again.
    EXPECT_FALSE(mover->UpdateAlignTarget(0.1f));
}

} // namespace
