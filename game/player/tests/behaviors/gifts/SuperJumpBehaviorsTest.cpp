/*
 * Checks the super jump from the arithmetic of its arc through aiming to flight and landing. The
 * collision service is replaced by a few planes, so the expected heights and walls can be worked
 * out by hand. Aiming tests set a target, call FindTarget with a time step and read back the moved
 * target, the blocked flag and the reason text. Flight tests solve an arc, hand it to the flight
 * in an init record and run frames until a next behaviour is pending.
 */
#include "game/player/behaviors/gifts/SuperJumpBehaviors.h"

#include "game/player/tests/behaviors/gifts/GiftFixture.h"
#include "game/player/tests/root/SurroundingsFixture.h"
#include "vykScene/collision/ProbeResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace superjumptest {

using malrek::SuperJumpArc;
using malrek::SuperJumpBaseBehavior;
using malrek::SuperJumpBehavior;
using malrek::SuperJumpingBehavior;

constexpr float kInf = std::numeric_limits<float>::infinity();

// Planes met by swept spheres from their front side (the sphere's surface touching the plane), within
// bounds on the contact point; a sphere is imbedded when it reaches through a plane's front within its
// bounds.
class ArcWorld final : public vyk::CollisionManager {
public:
    struct Plane {
        uint32_t mask;
        vyk::Vec3 normal;
        vyk::Vec3 point;
        float minX = -kInf, maxX = kInf, minZ = -kInf, maxZ = kInf;
        const vyk::CollisionPrimAttr* attribute = nullptr;
        vyk::Collideable* owner = nullptr;
        // The bounds are inclusive and cover x and z only.
        bool Holds(const vyk::Vec3& at) const
        {
            return at.x >= minX && at.x <= maxX && at.z >= minZ && at.z <= maxZ;
        }
    };

    // Finds the first plane touched along the sweep and puts the sphere's centre at that moment
    // into end. On a miss neither end nor result is written. The collideable argument is not used,
    // so a caller that must pass through a creature has to look at the reported owner.
    bool Probe(const vyk::Vec3& start, const vyk::Vec3& delta, vyk::Vec3* end, float radius, const vyk::Collideable*,
               vyk::ProbeResult* result, uint32_t mask, const vyk::ProbeOptions&) override
    {
        ++probes;
        finite = finite && std::isfinite(start.Length()) && std::isfinite(delta.Length());
        const Plane* nearest = nullptr;
        float nearestT = 2.0f;
        for (const Plane& plane : planes) {
            // A sweep along the plane or away from it is skipped, which also keeps zero out of the
            // division below.
            const float across = plane.normal.Dot(delta);
            if (!(plane.mask & mask) || across >= 0.0f)
                continue;
            // With radius 10, a start 50 above a floor and a delta of 300 down, t is (10 - 50) /
            // -300 = 0.133: the centre stops at height 10 and the contact point lies at 0.
            const float t = (radius - plane.normal.Dot(start - plane.point)) / across;
            const vyk::Vec3 contact = start + delta * t - plane.normal * radius;
            // A negative t means the sphere already reaches through the plane or is behind it, so
            // the probe passes it by; an overlap shows only in OverlapSphere. On equal t the plane
            // added first is kept.
            if (t < 0.0f || t > 1.0f || t >= nearestT || !plane.Holds(contact))
                continue;
            nearest = &plane;
            nearestT = t;
        }
        if (!nearest)
            return false;
        *end = start + delta * nearestT;
        if (result) {
            result->normal = nearest->normal;
            result->primAttribute = nearest->attribute;
            result->collideable = nearest->owner;
        }
        return true;
    }
    bool OverlapSphere(const vyk::Vec3& centre, float radius, const vyk::Collideable*, uint32_t mask) override
    {
        for (const Plane& plane : planes) {
            const float depth = plane.normal.Dot(centre - plane.point);
            // Both limits are strict, so a sphere just resting on the plane, with depth equal to
            // radius, is not imbedded.
            if ((plane.mask & mask) && depth < radius && depth > -radius && plane.Holds(centre - plane.normal * depth))
                return true;
        }
        return false;
    }

    std::vector<Plane> planes;
    int32_t probes = 0;
    bool finite = true;
};

// The masks of the super jump's probes.
constexpr uint32_t kStatic = 32;
constexpr uint32_t kSight = 8;
constexpr uint32_t kAll = 0xFFFFFFFF;

// A creature that answers the platform question.
class Platform final : public ZR2CreatureBehavior {
public:
    bool HandleMsg(vyk::Msg& msg) override
    {
        // The question is recognised by name, and only when the type id is negative. Returning
        // true is the whole answer.
        if (msg.TypeId() < 0 && msg.Name() == IsPlatformMsg::ClassName())
            return true;
        return ZR2CreatureBehavior::HandleMsg(msg);
    }
};

class SuperJumpTest : public GiftFixture {
protected:
    SuperJumpTest()
    {
        MalrekTuning& tune = *state->Tune();
        tune.superJumpSlopeCosine = 0.8f;
        tune.superJumpMinDistance = 100.0f;
        tune.superJumpMaxDistance = 400.0f;
        tune.superJumpSpeed = 400.0f;
        tune.superJumpRise = 60.0f;
        tune.superJumpProbeLift = 50.0f;
        tune.superJumpProbeDepth = -300.0f;
        tune.superJumpLosLift = 40.0f;
        // Each pair is a radius and a height above the feet, so the body reaches from 10 up to 68.
        tune.superJumpBodySpheres[0] = {10.0f, 20.0f};
        tune.superJumpBodySpheres[1] = {10.0f, 40.0f};
        tune.superJumpBodySpheres[2] = {8.0f, 60.0f};
        tune.wallSlideDelay = 0.5f;
        tune.wallSlideStep = 40.0f;
        tune.landingRoomProbes = 4;
        tune.landingRoomRadius = 24.0f;
        tune.creatureTargetRise = 30.0f;
        tune.creatureRetargetDelay = 1.0f;
        // The radius is read on the first call and then kept, so this must come after
        // landingRoomRadius is set and before a test changes it.
        SuperJumpBehavior::LandingRoomRadius(tune);
        Floor(0.0f);
        behaviors->Register("platform", vyk::CreateBehaviorOf<Platform>);
        new CreatureFactory(vyk::String::FromText("platform"), nullptr, nullptr, vyk::String::FromText("platform"),
                            nullptr, vyk::String(), vyk::String(), {}, nullptr, {});
        jump = SelectGift(kDarkGiftSuperJump);
    }

    ArcWorld::Plane& Floor(float z, float minX = -kInf, float maxX = kInf)
    {
        ArcWorld::Plane plane{kAll, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, z}};
        plane.minX = minX;
        plane.maxX = maxX;
        world->planes.push_back(plane);
        // The reference holds only until the next plane is added, as the vector may move its
        // elements.
        return world->planes.back();
    }
    // A wall facing the player (at the origin, looking down x) at x, up to the top.
    ArcWorld::Plane& Wall(float x, float top = kInf, uint32_t mask = kAll)
    {
        ArcWorld::Plane plane{mask, {-1.0f, 0.0f, 0.0f}, {x, 0.0f, 0.0f}};
        // The limit applies to the contact point, which is level with the sphere's centre: a
        // sphere whose centre passes above the top misses the wall even if its lower edge does
        // not.
        plane.maxZ = top;
        world->planes.push_back(plane);
        return world->planes.back();
    }
    // The aim begun and past its start animation.
    SuperJumpBehavior* Aim()
    {
        SuperJumpBehavior* aim = Begin<SuperJumpBehavior>();
        aim->previewEffect = nullptr;
        state->animState = SuperJumpBehavior::kAimAnim;
        return aim;
    }
    // The aim at the point, tested once.
    SuperJumpBehavior* AimAt(const vyk::Vec3& at, float t = 0.0f)
    {
        SuperJumpBehavior* aim = Aim();
        aim->target = at;
        float yaw = 0.0f;
        aim->FindTarget(t, &yaw);
        return aim;
    }

    // Declared before world because members are built in order: the manager already in place has
    // to go before the scoped one is created.
    struct DropCollision {
        DropCollision() { vyk::CollisionManager::Destroy(); }
    } dropCollision;
    vyktest::ScopedService<vyk::CollisionManager, ArcWorld> world;
    DarkGift* jump = nullptr;
};

TEST(SuperJumpArcTest, TheArcPassesThroughTheTargetRisingAboveTheChordAtHalfTime)
{
    struct Case {
        vyk::Vec3 from, to;
        float speed, rise;
    };
    // The first flight takes 300 / 400 = 0.75. Rising 60 by half time needs a downward gravity of
    // 8 * 60 / (0.75 * 0.75) = 853.3 and an upward launch speed of 320. The third case has no rise
    // and so is a straight line without gravity.
    const Case cases[] = {
        {{0, 0, 0}, {300, 0, 0}, 400, 60},
        {{10, -20, 5}, {-100, 250, 80}, 500, 120},
        {{0, 0, 100}, {0, 200, -40}, 300, 0},
    };
    for (const Case& c : cases) {
        SuperJumpArc arc;
        ASSERT_TRUE(SuperJumpBaseBehavior::SolveArc(c.from, c.to, c.speed, c.rise, &arc));
        auto at = [&](float t) { return c.from + arc.launchVelocity * t + arc.gravity * (0.5f * t * t); };
        const vyk::Vec3 end = at(arc.flightTime);
        EXPECT_NEAR((end - c.to).Length(), 0.0f, 1e-2f);
        const vyk::Vec3 middle = at(arc.flightTime / 2.0f);
        // The rise counts from the middle of the chord, not from the launch: in the second case
        // the middle is 42.5 high and the arc passes at 162.5.
        EXPECT_NEAR(middle.z - (c.from.z + c.to.z) / 2.0f, c.rise, 1e-2f);
        EXPECT_NEAR(arc.flightTime, (c.to - c.from).LengthXY() / c.speed, 1e-5f);
    }
}

TEST(SuperJumpArcTest, ATargetAlmostStraightAboveOrNoSpeedHasNoArc)
{
    SuperJumpArc arc;
    // A ground distance of 0.005 at speed 400 would give a flight of 0.0000125, and gravity grows
    // with the inverse square of that time. Speed 0 would divide by zero.
    EXPECT_FALSE(SuperJumpBaseBehavior::SolveArc({0, 0, 0}, {0.005f, 0, 100}, 400, 60, &arc));
    EXPECT_FALSE(SuperJumpBaseBehavior::SolveArc({0, 0, 0}, {200, 0, 0}, 0, 60, &arc));
    EXPECT_EQ(arc.flightTime, 0.0f);
}

TEST_F(SuperJumpTest, ThePathTestNamesWhatBlocksTheFlight)
{
    struct Case {
        const char* what;
        std::vector<ArcWorld::Plane> planes;
        int32_t expected;
        float wallX;
    };
    ArcWorld::Plane wall{kAll, {-1, 0, 0}, {150, 0, 0}};
    // The topmost sphere reaches 68 at the start and 128 at the arc's peak, so a ceiling at 90 is
    // clear at launch and met in flight.
    ArcWorld::Plane ceiling{kAll, {0, 0, -1}, {0, 0, 90}};
    ArcWorld::Plane hill{kAll, {0, 0, 1}, {0, 0, 50}};
    // Between x 200 and 260 the underside of the lowest sphere sinks from 63.3 to 37.7, so the
    // body comes down onto the hill at 50.
    hill.minX = 200;
    hill.maxX = 260;
    // A sphere of radius 10 at x 0 already reaches past 5. A sweep passes such a wall by, so the
    // overlap test has to find it, ahead of the wall at 150.
    ArcWorld::Plane touching{kAll, {-1, 0, 0}, {5, 0, 0}};
    const Case cases[] = {
        {"nothing in the way", {}, SuperJumpBaseBehavior::kPathClear, 0},
        {"a wall", {wall}, SuperJumpBaseBehavior::kPathWall, 150},
        {"a low ceiling", {ceiling}, SuperJumpBaseBehavior::kPathCeiling, 0},
        {"a hill under the arc", {hill}, SuperJumpBaseBehavior::kPathFloor, 0},
        {"a wall the body already reaches into", {touching, wall}, SuperJumpBaseBehavior::kPathImbedded, 0},
    };
    SuperJumpBehavior* aim = Aim();
    SuperJumpArc arc;
    ASSERT_TRUE(SuperJumpBaseBehavior::SolveArc({0, 0, 0}, {300, 0, 0}, 400, 60, &arc));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world->planes = c.planes;
        vyk::Vec3 point;
        EXPECT_EQ(aim->TestPath(arc, kStatic, nullptr, &point), c.expected);
        if (c.expected == SuperJumpBaseBehavior::kPathWall) {
            EXPECT_NEAR(point.x, c.wallX - 10.0f - SuperJumpBaseBehavior::kWallPullBack, 1e-3f)
                << "the sphere's centre at the wall, pulled back";
            EXPECT_LT(point.z, 60.0f) << "lowered by the sphere's height";
        }
    }
}

TEST_F(SuperJumpTest, TheSnappedCreatureDoesNotBlockThePath)
{
    Creature* creature = nullptr;
    TargetAt({150, 0, 0}, &creature);
    // The world reports this hit in both calls below; only the creature given to the path test
    // differs.
    Wall(150).owner = creature;
    SuperJumpBehavior* aim = Aim();
    SuperJumpArc arc;
    ASSERT_TRUE(SuperJumpBaseBehavior::SolveArc({0, 0, 0}, {300, 0, 0}, 400, 60, &arc));
    vyk::Vec3 point;
    EXPECT_EQ(aim->TestPath(arc, kStatic, creature, &point), SuperJumpBaseBehavior::kPathClear);
    EXPECT_EQ(aim->TestPath(arc, kStatic, nullptr, &point), SuperJumpBaseBehavior::kPathWall);
}

TEST_F(SuperJumpTest, TheGroundProbeRefusesSteepWaterUntargetableAndPlatformGround)
{
    const auto water = KeywordAttribute({"Water"});
    const auto untargetable = KeywordAttribute({"SuperjumpUntargetable"});
    Creature* platform = SpawnAt("platform", {0, 0, -1000});
    struct Case {
        const char* what;
        vyk::Vec3 normal;
        const vyk::CollisionPrimAttr* attribute;
        vyk::Collideable* owner;
        int32_t expected;
    };
    // The tuning asks for an upward normal of at least 0.8, so 0.7 is refused.
    const Case cases[] = {
        {"flat stone", {0, 0, 1}, nullptr, nullptr, SuperJumpBehavior::kGround},
        {"a slope steeper than allowed", {0.71f, 0, 0.7f}, nullptr, nullptr, SuperJumpBehavior::kRefusedGround},
        {"water", {0, 0, 1}, water.get(), nullptr, SuperJumpBehavior::kRefusedGround},
        {"marked untargetable", {0, 0, 1}, untargetable.get(), nullptr, SuperJumpBehavior::kRefusedGround},
        {"a moving platform", {0, 0, 1}, nullptr, platform, SuperJumpBehavior::kRefusedGround},
    };
    SuperJumpBehavior* aim = Aim();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world->planes = {{kAll, c.normal, {200, 0, 0}, -kInf, kInf, -kInf, kInf, c.attribute, c.owner}};
        vyk::Vec3 ground;
        EXPECT_EQ(aim->ProbeGround({200, 0, 0}, 50, &ground), c.expected);
        EXPECT_NEAR(ground.z, 0.0f, 1e-3f);
    }
    world->planes.clear();
    vyk::Vec3 ground{1, 2, 3};
    EXPECT_EQ(aim->ProbeGround({200, 0, 0}, 50, &ground), SuperJumpBehavior::kNoGround);
}

TEST_F(SuperJumpTest, FindingTheTargetBlocksWhatCannotBeJumpedTo)
{
    struct Case {
        const char* what;
        std::function<void(ArcWorld&, MalrekTuning&)> build;
        vyk::Vec3 aim;
        bool blocked;
        const char* why;
        float targetZ;
    };
    // Each case bends the planes or the tuning until one reason is reached. For the target on top
    // of the player the minimum distance drops to 0, and 0.001 ahead is then too near for an arc.
    const Case cases[] = {
        {"open floor", [](ArcWorld&, MalrekTuning&) {}, {200, 0, 0}, false, "", 0},
        {"no ground", [](ArcWorld& w, MalrekTuning&) { w.planes.clear(); }, {200, 0, 0}, true, "no surface", 0},
        {"a pit far below", [](ArcWorld& w, MalrekTuning& t) {
             // The deeper probe lets the floor at -250 be found, so the refusal is for the drop
             // and not for a missing surface.
             w.planes = {{kAll, {0, 0, 1}, {0, 0, -250}}};
             t.superJumpProbeDepth = -400;
         }, {200, 0, 0}, true, "too much downward elevation", 0},
        {"a target on top of the player", [](ArcWorld&, MalrekTuning& t) { t.superJumpMinDistance = 0; },
         {0.001f, 0, 0}, true, "launch velocity is downward", 0},
        {"a ceiling over the flight", [](ArcWorld& w, MalrekTuning&) {
             w.planes.push_back({kAll, {0, 0, -1}, {0, 0, 90}});
         }, {200, 0, 0}, true, "blocked by ceiling", 0},
        {"a wall close ahead", [](ArcWorld& w, MalrekTuning&) { w.planes.push_back({kAll, {-1, 0, 0}, {60, 0, 0}}); },
         {200, 0, 0}, true, "blocked by close wall", 0},
        {"a low wall with its top to land on", [](ArcWorld& w, MalrekTuning&) {
             ArcWorld::Plane face{kAll, {-1, 0, 0}, {150, 0, 0}};
             // The face ends where the top begins, at 40. At x 150, half way, the feet are at 20 +
             // 60 = 80, so the flight clears the edge.
             face.maxZ = 40;
             ArcWorld::Plane top{kAll, {0, 0, 1}, {0, 0, 40}};
             top.minX = 150;
             w.planes.push_back(face);
             w.planes.push_back(top);
         }, {300, 0, 0}, false, "", 40},
        {"a screen the eyes cannot see through", [](ArcWorld& w, MalrekTuning&) {
             // Only the sight mask is set, so the flight path stays open and the line of sight
             // decides.
             ArcWorld::Plane screen{kSight, {-1, 0, 0}, {150, 0, 0}};
             w.planes.push_back(screen);
         }, {200, 0, 0}, true, "no line of sight", 0},
        {"a ledge too narrow to land on", [](ArcWorld& w, MalrekTuning&) {
             // The floor ends at x 210, while a room of radius 24 around 200 needs ground as far
             // as 224.
             w.planes = {{kAll, {0, 0, 1}, {0, 0, 0}, -kInf, 210}};
         }, {200, 0, 0}, true, "not enough room to land", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world->planes.clear();
        Floor(0.0f);
        // Copied before the case changes the tuning in place, so that its changes do not reach the
        // next case.
        MalrekTuning saved = *state->Tune();
        c.build(*world, *state->Tune());
        SuperJumpBehavior* aim = AimAt(c.aim);
        EXPECT_EQ(aim->blocked, c.blocked);
        EXPECT_EQ(std::string(aim->searchText.CText()), c.why);
        EXPECT_EQ((state->flags & malrek::MalrekState::SuperJumpBlocked) != 0, c.blocked);
        EXPECT_NEAR(aim->target.z, c.targetZ, 1e-3f);
        EXPECT_TRUE(std::isfinite(aim->target.x) && std::isfinite(aim->target.y));
        player->SetTopBehavior(nullptr);
        *state->Tune() = saved;
    }
}

TEST_F(SuperJumpTest, AWallHeldLongEnoughLetsTheTargetSlidePastIt)
{
    // A wall the eyes see over, too high for the flight to the aim but not for the one past it.
    state->Tune()->wallSlideStep = 150.0f;
    // The lowest sphere has its centre 20 above the feet and touches the wall with the feet at x
    // 140. On the flight to 200 that centre is then at 70.4, under the top at 75; on the flight to
    // about 290 it is near 80 and passes over. The static mask alone keeps the wall out of the
    // sight probe.
    Wall(150, 75, kStatic);
    SuperJumpBehavior* aim = AimAt({200, 0, 0}, 0.3f);
    const float wallX = 150.0f - 10.0f - SuperJumpBaseBehavior::kWallPullBack;
    EXPECT_FALSE(aim->blocked) << "before the delay the ground under the wall point is the target";
    EXPECT_NEAR(aim->target.x, wallX, 1e-2f);
    float yaw = 0.0f;
    // FindTarget moved the target to the wall point, so the aim is set again. This second step
    // brings the time at the wall from 0.3 to 0.6, past the delay of 0.5.
    aim->target = {200, 0, 0};
    aim->FindTarget(0.3f, &yaw);
    EXPECT_FALSE(aim->blocked);
    EXPECT_NEAR(aim->target.x, wallX + 150.0f, 1e-2f) << "past the delay the target is the step beyond the wall point";
}

TEST_F(SuperJumpTest, GroundLostAfterAGroundedFrameIsLookedForFromHigher)
{
    // A floor 80 up ahead: above the lifted probe's start, within five times the lift; none below the aim.
    world->planes.clear();
    ArcWorld::Plane raised{kAll, {0, 0, 1}, {0, 0, 80}};
    raised.minX = 180;
    world->planes.push_back(raised);
    SuperJumpBehavior* aim = Aim();
    // Set by hand, since the higher probe is tried only after a frame that found ground. The usual
    // probe starts at 50, below the floor at 80, and passes it by; five lifts start at 250.
    aim->lastGroundResult = SuperJumpBehavior::kGround;
    aim->target = {200, 0, 0};
    float yaw = 0.0f;
    aim->FindTarget(0.0f, &yaw);
    EXPECT_EQ(aim->searchText, "no surface");
    EXPECT_NEAR(aim->target.z, 80.0f, 1e-3f) << "the higher probe's hit";
    EXPECT_EQ(aim->lastGroundResult, SuperJumpBehavior::kNoGround);
    aim->target = {200, 0, 0};
    aim->FindTarget(0.0f, &yaw);
    EXPECT_NEAR(aim->target.z, 0.0f, 1e-3f) << "only once: the candidate stays";
}

TEST_F(SuperJumpTest, TheRoomRadiusIsReadOnceAndASlopeAboveOneMakesNoNaN)
{
    MalrekTuning& tune = *state->Tune();
    const float first = SuperJumpBehavior::LandingRoomRadius(tune);
    tune.landingRoomRadius = first + 100.0f;
    EXPECT_EQ(SuperJumpBehavior::LandingRoomRadius(tune), first);
    SuperJumpBehavior* aim = Aim();
    aim->target = {200, 0, 0};
    EXPECT_TRUE(aim->TestRoom(40.0f));
    // No angle has a cosine of 1.5, so a slope worked out from it by arc cosine or square root
    // would be NaN; the world's finite flag shows if one reaches a probe.
    tune.floorSlopeCosine = 1.5f;
    world->probes = 0;
    EXPECT_FALSE(aim->TestRoom(40.0f)) << "no ground can be that level";
    EXPECT_EQ(aim->searchText, "not enough room to land");
    EXPECT_TRUE(world->finite) << "every probe stays a number";
}

TEST_F(SuperJumpTest, ASnapHoldsWhileTheStickRestsAndIsLetGoAfterItsTimerWithAPause)
{
    Creature* creature = nullptr;
    TargetAt({200, 0, 0}, &creature);
    SuperJumpBehavior* aim = Aim();
    aim->targetCreature.Set(creature);
    // Shorter than the step of 0.3, so the snap would end here if the resting stick did not refill
    // the timer.
    aim->retargetTimer = 0.1f;
    state->stickDirection = malrek::MalrekState::kStickNone;
    aim->FollowTargetCreature(0.3f);
    EXPECT_EQ(aim->retargetTimer, SuperJumpBehavior::kSnapHold);
    EXPECT_NEAR(aim->target.z, 30.0f, 1e-4f) << "aimed above the creature's feet";
    state->stickDirection = malrek::MalrekState::kStickLeft;
    // Counting down from kSnapHold, a step of 0.3 leaves 0.2. The next step goes below zero, which
    // drops the creature and starts the pause in the same timer.
    aim->FollowTargetCreature(0.3f);
    EXPECT_NEAR(aim->retargetTimer, 0.2f, 1e-5f);
    EXPECT_EQ(aim->targetCreature.Get(), creature);
    aim->FollowTargetCreature(0.3f);
    EXPECT_EQ(aim->targetCreature.Get(), nullptr);
    EXPECT_EQ(aim->retargetTimer, SuperJumpBehavior::kSnapPause);
}

TEST_F(SuperJumpTest, OnlyTargetableCreaturesAreLandedOn)
{
    Creature* creature = nullptr;
    GiftTarget* target = TargetAt({200, 0, 0}, &creature);
    // The same creature is refused in each listed state and then accepted in 16, so the state
    // alone makes the difference.
    for (const int32_t refused : SuperJumpBehavior::kUntargetableStates) {
        target->state = refused;
        EXPECT_FALSE(SuperJumpBehavior::IsSuperjumpTargetableCreature(creature, player)) << refused;
    }
    target->state = 16;
    EXPECT_TRUE(SuperJumpBehavior::IsSuperjumpTargetableCreature(creature, player));
}

// Stands in for the camera: transition holds the flight at its start while true, and the lists
// show when the flight took the camera and when it gave it back to a creature.
class SuperJumpCameraLink final : public SingleViewCameraLink {
public:
    void BeginSuperJumpCamera(const vyk::Vec3& target) override { begun.push_back(target); }
    void Follow(Creature* creature, bool) override { followed.push_back(creature); }
    bool HasTransition() const override { return transition; }
    std::vector<vyk::Vec3> begun;
    std::vector<Creature*> followed;
    bool transition = false;
};

class SuperJumpFlightTest : public SuperJumpTest {
protected:
    SuperJumpFlightTest() { PlayerCameraLink::Set(&camera); }
    // The link points at the member camera, so it is cleared before that member is destroyed and
    // before the base takes the player down.
    ~SuperJumpFlightTest() override { PlayerCameraLink::Set(nullptr); }

    // Solves from where the player stands, so a jump of 200 lasts 0.5. The solver's answer is not
    // looked at: the landing point has to lie well away along the ground.
    SuperJumpingBehavior* Fly(const vyk::Vec3& to, Creature* creature = nullptr)
    {
        SuperJumpArc arc;
        SuperJumpBaseBehavior::SolveArc(player->Position(), to, 400, 60, &arc);
        return Enter<SuperJumpingBehavior>(NewPlayerRecord<malrek::SuperJumpInitData>(
            &*state, 0, to, arc.launchVelocity, arc.gravity, arc.flightTime, creature));
    }
    // The behaviour entered with the record, which is freed after.
    template <class Behavior>
    Behavior* Enter(void* record)
    {
        // The behaviour is installed and given its creature before Init, which already acts on the
        // player.
        auto* behavior = new (vyk::AllocKind::Behaviors) Behavior;
        player->SetTopBehavior(behavior);
        behavior->SetCreature(player);
        behavior->Init(record);
        FreePlayerInitData(record);
        return behavior;
    }

    SuperJumpCameraLink camera;
};

TEST_F(SuperJumpFlightTest, TheFlightWaitsForTheCameraThenFliesTheArcToItsLanding)
{
    camera.transition = true;
    SuperJumpingBehavior* flight = Fly({200, 0, 0});
    ASSERT_EQ(camera.begun.size(), 1u);
    EXPECT_TRUE(state->flags & malrek::MalrekState::HeightHeld);
    EXPECT_EQ(device.CallsOf(vyk::RenderOp::SetFullScreenFx).Count(), 1);
    EXPECT_NE(device.CallsOf(vyk::RenderOp::SetFullScreenFx)[0]->object, nullptr) << "the blur is installed";
    for (int32_t i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(flight->elapsed, 0.0f) << "time stands while the camera moves";
    EXPECT_EQ(player->Position().x, 0.0f);
    camera.transition = false;
    Frame();
    Frame();
    EXPECT_GT(player->Position().x, 0.0f);
    EXPECT_GT(player->Position().z, 0.0f);
    // The landing is due after 0.5 of flight; the limit of 2 ends the loop for a flight that goes
    // on past it.
    while (Pending().empty() && flight->elapsed < 2.0f)
        Frame();
    EXPECT_EQ(Pending(), "b_superjumpland");
    EXPECT_NEAR(player->Position().x, 200.0f, 0.5f);
    EXPECT_NEAR(player->Position().z, 0.0f, 0.5f);
    player->SetTopBehavior(nullptr);
    ASSERT_EQ(device.CallsOf(vyk::RenderOp::SetFullScreenFx).Count(), 2);
    EXPECT_EQ(device.CallsOf(vyk::RenderOp::SetFullScreenFx)[1]->object, nullptr) << "and removed at the end";
    EXPECT_TRUE(camera.followed.empty()) << "a flight that arrived leaves the camera to the landing";
    EXPECT_FALSE(state->flags & malrek::MalrekState::HeightHeld);
}

TEST_F(SuperJumpFlightTest, AFlightAtACreatureAlongAClearPathStrikesTheAttackLeadEarly)
{
    state->Tune()->attackLeadTime = 0.2f;
    Creature* creature = nullptr;
    GiftTarget* victim = TargetAt({200, 0, 0}, &creature);
    // 30 is creatureTargetRise, the height at which a snapped creature is aimed at. The flight
    // lasts 0.5, so with a lead of 0.2 the attack is due about 0.3 in.
    SuperJumpingBehavior* flight = Fly({200, 0, 30}, creature);
    EXPECT_TRUE(flight->pathClear);
    EXPECT_EQ(victim->reactions, std::vector<int32_t>{SuperJumpingBehavior::kTargetedReaction});
    Frame();
    while (Pending().empty() && flight->elapsed < 2.0f)
        Frame();
    EXPECT_EQ(Pending(), "b_superjumpattack");
    EXPECT_LE(flight->timeLeft, 0.2f);
    // The lead is crossed somewhere within a frame, hence the small allowance below 0.2; a plain
    // landing would leave about zero.
    EXPECT_GT(flight->timeLeft, 0.2f - 2 * kFrame);
}

TEST_F(SuperJumpFlightTest, AnInterruptedFlightFollowsThePlayerAndStopsTheAttack)
{
    Creature* creature = nullptr;
    Foe* foe = FoeAt({200, 0, 0}, &creature);
    Fly({200, 0, 0}, creature);
    Frame();
    // The behaviour goes before it has asked for a next one, which makes this an interruption;
    // after an arrival the camera is left alone.
    player->SetTopBehavior(nullptr);
    EXPECT_EQ(camera.followed, std::vector<Creature*>{player});
    EXPECT_EQ(foe->stopped, 1);
}

// The aiming's end starts the restart timer and locks the landing; the landing locks it again, by whether
// the player fights.
TEST_F(SuperJumpFlightTest, TheAimingsEndAndTheLandingStartTheRestartTimerAndTheLandingLock)
{
    MalrekTuning& tune = *state->Tune();
    tune.superJumpRestartTime = 1.5f;
    tune.landingLockNormal = 0.25f;
    tune.landingLockCombat = 0.125f;
    Aim();
    player->SetTopBehavior(nullptr);
    EXPECT_EQ(state->superJumpRestartTimer[0], 1.5f);
    EXPECT_EQ(state->superJumpRestartTimer[1], 1.5f);
    EXPECT_EQ(state->landingLockTimer[0], 0.25f);
    EXPECT_EQ(state->landingLockTimer[1], 0.25f);
    // Combat is switched on between the two locks, so the second has to take the combat value and
    // cannot be the first one left over.
    state->SetCombatMode(true);
    Enter<malrek::SuperJumpLandBehavior>(NewPlayerRecord<malrek::SuperJumpLandInitData>(&*state, 0, vyk::Vec3()));
    EXPECT_EQ(state->landingLockTimer[0], 0.125f);
    EXPECT_EQ(state->landingLockTimer[1], 0.125f);
    EXPECT_EQ(state->superJumpRestartTimer[0], 1.5f) << "only the aiming's end restarts";
}

TEST_F(SuperJumpFlightTest, AFlightOrLandingEnteredWithTheDefaultRecordReadiesThePlayer)
{
    // The default record brings no arc to fly and no landing to make, so both behaviours go
    // straight to b_ready.
    Enter<SuperJumpingBehavior>(NewPlayerInitData(&*state));
    EXPECT_EQ(Pending(), "b_ready");
    Enter<malrek::SuperJumpLandBehavior>(NewPlayerInitData(&*state));
    EXPECT_EQ(Pending(), "b_ready");
    EXPECT_TRUE(device.CallsOf(vyk::RenderOp::SetFullScreenFx).Count() == 0) << "nothing was installed";
}

TEST_F(SuperJumpFlightTest, TheFlightFinishesAnotherSelectedGiftItUsed)
{
    // Charm replaces the super jump the fixture selected, so the selected gift and the jump are
    // now two gifts, and leaving the flight has to end both.
    DarkGift* charm = SelectGift(kDarkGiftCharm);
    Fly({200, 0, 0});
    EXPECT_TRUE(charm->IsInUse());
    EXPECT_TRUE(jump->IsInUse());
    player->SetTopBehavior(nullptr);
    EXPECT_FALSE(charm->IsInUse());
    EXPECT_FALSE(jump->IsInUse());
}

} // namespace superjumptest
