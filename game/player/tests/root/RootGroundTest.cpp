/*
 * Checks how the player's root behavior finds ground, walls, ladders and platforms, and how it
 * moves the player by what it found. A test lays planes into the fixture's world, builds the
 * player with Make(), then runs a whole EndOfTick() or a single step such as Integrate(),
 * RidePlatform() or ProbeAhead(). Results are read from the movement state, the flags and the
 * player's position. Loops that need a fresh player clear the planes first and reset the root at
 * the end of each pass. The last test follows the end of a tick from the root on to the game
 * camera.
 */
#include "game/messages/ZR2CreatureBehavior.h"
#include "game/messages/ZR2Msg.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/tests/root/SurroundingsFixture.h"
#include "tests/support/LogCapture.h"

namespace rootGround {

using malrek::MalrekState;
using malrek::MalrekTopLevelBehavior;

class RootGroundTest : public SurroundingsFixture {};

TEST_F(RootGroundTest, TheGroundProbeSetsTheGroundStateInTheSameTick)
{
    struct Case {
        const char* name;
        float floorEnd;
        int32_t stateBefore;
        float z;
        int32_t state;
        float placedZ;
    };
    // On the ground the player is drawn down to a floor below it, but no faster than 120 units a
    // second: in 0.025 seconds that is 3 units, so a start at 6 ends at 3 and not at 0. In the air
    // a floor 4 units below is not reached for, while one 3 units above the feet is a landing and
    // lifts the player to 0. The ledge case ends its floor at -10, leaving nothing under a player
    // at 0.
    const Case cases[] = {
        {"standing on the floor", 1e9f, MalrekTopLevelBehavior::kOnGround, 3.0f, MalrekTopLevelBehavior::kOnGround, 0.0f},
        {"a step down is followed at 120 units a second", 1e9f, MalrekTopLevelBehavior::kOnGround, 6.0f,
         MalrekTopLevelBehavior::kOnGround, 6.0f - 120.0f * 0.025f},
        {"stepping off a ledge", -10.0f, MalrekTopLevelBehavior::kOnGround, 0.0f, MalrekTopLevelBehavior::kInAir,
         0.0f},
        {"falling reaches no lower than the feet", 1e9f, MalrekTopLevelBehavior::kInAir, 4.0f,
         MalrekTopLevelBehavior::kInAir, 4.0f},
        {"landing", 1e9f, MalrekTopLevelBehavior::kInAir, -3.0f, MalrekTopLevelBehavior::kOnGround, 0.0f},
    };
    for (const Case& c : cases) {
        world->planes.clear();
        AddFloor(0.0f, nullptr, nullptr, c.floorEnd);
        Make({0.0f, 0.0f, c.z});
        State().movementState = c.stateBefore;
        if (c.stateBefore == MalrekTopLevelBehavior::kOnGround && c.z == 3.0f)
            player->SetPosition({0.0f, 0.0f, 3.0f});
        // The step-down case needs the short tick. With a whole second the limit would be 120
        // units, and the player would reach the floor from 6 at once.
        EndOfTick(c.z == 6.0f ? 0.025f : 1.0f);
        EXPECT_EQ(State().movementState, c.state) << c.name;
        EXPECT_FLOAT_EQ(player->Position().z, c.placedZ) << c.name;
        // The root goes before the next pass changes the planes and makes a player at another
        // height.
        root.reset();
    }
}

TEST_F(RootGroundTest, ASlopeAtTheSlideAngleIsNotSlidableUnlessItSaysSlide)
{
    // The limit belongs to the standing side: a normal whose z equals this cosine, about 0.7071,
    // still counts as ground, and 0.001 less slides. The keyword "Slide" overrides the angle, even
    // on a flat floor with a z of 1.
    const float cosine = std::cos(45.0f * MalrekTopLevelBehavior::kDegreesToRadians);
    const auto slide = KeywordAttribute({"Slide"});
    struct Case {
        const char* name;
        float normalZ;
        const vyk::CollisionPrimAttr* attribute;
        int32_t state;
    };
    const Case cases[] = {
        {"at the slide angle", cosine, nullptr, MalrekTopLevelBehavior::kOnGround},
        {"steeper", cosine - 0.001f, nullptr, MalrekTopLevelBehavior::kSliding},
        {"flat but Slide", 1.0f, slide.get(), MalrekTopLevelBehavior::kSliding},
    };
    for (const Case& c : cases) {
        world->planes.clear();
        // The x part is chosen to keep the normal at unit length: at 45 degrees both parts are
        // about 0.7071, and for the flat case x is 0.
        const vyk::Vec3 normal{std::sqrt(1.0f - c.normalZ * c.normalZ), 0.0f, c.normalZ};
        world->planes.push_back({kGroundPlane, normal, {0.0f, 0.0f, 0.0f}, -1e9f, 1e9f, c.attribute, nullptr});
        Make();
        EndOfTick(0.1f);
        EXPECT_EQ(State().movementState, c.state) << c.name;
        if (c.state == MalrekTopLevelBehavior::kSliding) {
            // The comparison is exact because the plane's normal is expected to reach the state
            // unchanged. It is checked here only when sliding, as the other case sets no slide
            // normal to compare.
            EXPECT_EQ(State().slideNormal.z, c.normalZ) << c.name;
        }
        EXPECT_EQ(State().groundNormal.z, c.normalZ) << c.name;
        root.reset();
    }
}

TEST_F(RootGroundTest, ASlidingPlayerIsPushedAlongItsSlope)
{
    Make({0.0f, 0.0f, 100.0f});
    State().movementState = MalrekTopLevelBehavior::kSliding;
    // A unit normal, since 0.36 + 0.64 = 1. Taking the part along it out of a pull of (0, 0, -100)
    // leaves (0, -48, -36), which is why both y and z must drop below.
    State().slideNormal = {0.0f, -0.6f, 0.8f};
    root->motion.gravity = -100.0f;
    Become("b_slide");
    const vyk::Vec3 before = player->Position();
    root->Integrate(0.1f);
    const vyk::Vec3 moved = player->Position() - before;
    // No movement along the normal means the player neither sinks into the slope nor lifts off it;
    // the small tolerance is for float rounding.
    EXPECT_NEAR(moved.Dot(State().slideNormal), 0.0f, 1e-4f);
    EXPECT_LT(moved.z, 0.0f) << "down the slope";
    EXPECT_LT(moved.y, 0.0f);

    // The fall sets a gravity of its own as it begins.
    Become("b_fall");
    root->motion.gravity = -100.0f;
    // The speed gained on the slope is cleared, so the expected drop is gravity's alone: -100 *
    // 0.1 * 0.1 / 2 = -0.5. The slide normal isn't cleared by the test, so an unchanged y shows
    // that the fall takes no push from it.
    root->motion.velocity = {};
    const vyk::Vec3 falling = player->Position();
    root->Integrate(0.1f);
    EXPECT_FLOAT_EQ(player->Position().z - falling.z, -100.0f * 0.1f * 0.1f / 2.0f);
    EXPECT_EQ(player->Position().y, falling.y);
}

TEST_F(RootGroundTest, LeavingTheGroundStopsTheBurningAndSkipsTheProbe)
{
    const auto fire = KeywordAttribute({"FireSurface"});
    AddFloor(0.0f, fire.get());
    Make();
    EndOfTick(0.1f);
    EXPECT_TRUE(State().burning) << "a burning ground";
    EXPECT_EQ(State().burnDamageRate, 10.0f);
    // KeepAirborne lasts for one tick. That tick puts the player in the air over a floor that is
    // still there, ends the burning and clears the flag; the next one probes again and the same
    // fire surface lights the player anew.
    State().flags |= MalrekState::KeepAirborne;
    EndOfTick(0.1f);
    EXPECT_EQ(State().movementState, MalrekTopLevelBehavior::kInAir);
    EXPECT_FALSE(State().burning);
    EXPECT_FALSE(State().flags & MalrekState::KeepAirborne);
    EndOfTick(0.1f);
    EXPECT_TRUE(State().burning);
    // The floor is exchanged for one that doesn't burn after death has begun. A living player
    // would stop burning on it, so the flag staying set shows that the dying are left out.
    Become("b_death");
    world->planes.clear();
    AddFloor(0.0f);
    EndOfTick(0.1f);
    EXPECT_TRUE(State().burning) << "the dying player's fire is left as it is";
}

// A platform that answers its rider with the motion it is given.
GetPlatformMotionMsg g_answer;

// The motion comes from the global g_answer, because the registered creator makes the behavior and
// the test holds no pointer to it.
class Platform final : public ZR2CreatureBehavior {
public:
    bool HandleGetPlatformMotion(GetPlatformMotionMsg& msg) override
    {
        msg.answerKind = g_answer.answerKind;
        msg.rotationChange = g_answer.rotationChange;
        msg.translationChange = g_answer.translationChange;
        // Returning true is what tells this platform from the rock, which has no handler and so
        // gets reported.
        return true;
    }
};

TEST_F(RootGroundTest, ThePlayerRidesItsPlatformAndASilentOneIsReportedEveryFrame)
{
    behaviors->Register("platform", vyk::CreateBehaviorOf<Platform>);
    // The factory isn't kept in a variable; SpawnAt() finds it by the class name "lift", and the
    // creature gets its behavior by the name registered above.
    new CreatureFactory(vyk::String::FromText("lift"), nullptr, nullptr, vyk::String::FromText("platform"), nullptr,
                        vyk::String(), vyk::String(), {}, nullptr, {});
    AddClass("rock");
    Creature* lift = SpawnAt("lift", {}, "lift");
    Creature* rock = SpawnAt("rock", {}, "rock");
    const auto platform = KeywordAttribute({"Platform"});
    AddFloor(0.0f, platform.get(), rock);
    Make({10.0f, 0.0f, 0.0f});
    // The tick's ground probe makes the connection: the floor has the "Platform" keyword and
    // belongs to the rock. RidePlatform() alone would find nothing to ride.
    EndOfTick(0.1f);
    ASSERT_EQ(State().connectedPlatform.Get(), rock);
    LogCapture log;
    root->RidePlatform(0.1f);
    root->RidePlatform(0.1f);
    EXPECT_EQ(log.Count("Malrek's connected platform \"rock\" doesn't handle GetPlatformMotionMsg"), 2) << log.All();
    EXPECT_EQ(player->Position(), (vyk::Vec3{10.0f, 0.0f, 0.0f}));

    struct Case {
        int32_t kind;
        vyk::Vec3 rotation;
        vyk::Vec3 translation;
        vyk::Vec3 position;
        float heading;
    };
    const float quarter = 1.5707964f;
    // Kind 1 adds the translation as it is: (10, 0, 0) + (1, 2, 3) = (11, 2, 3). Kind 0 first
    // turns the player's offset from the lift at the origin, so a quarter turn takes (10, 0, 0) to
    // (0, 10, 0), and adding (1, 0, 0) gives (1, 10, 0). Both turn the heading, but the tilts of
    // 0.3 and 0.2 must not reach the player, who stays upright.
    const Case cases[] = {
        {1, {0.3f, 0.2f, quarter}, {1.0f, 2.0f, 3.0f}, {11.0f, 2.0f, 3.0f}, quarter},
        {0, {0.0f, 0.0f, quarter}, {1.0f, 0.0f, 0.0f}, {1.0f, 10.0f, 0.0f}, quarter},
    };
    for (const Case& c : cases) {
        world->planes.clear();
        AddFloor(0.0f, platform.get(), lift);
        // The ride before has moved and turned the player, so it is put back. The tick that
        // follows connects it to the lift, whose floor has replaced the earlier one.
        player->SetPosRot({10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
        EndOfTick(0.1f);
        ASSERT_EQ(State().connectedPlatform.Get(), lift);
        g_answer.answerKind = c.kind;
        g_answer.rotationChange = c.rotation;
        g_answer.translationChange = c.translation;
        root->RidePlatform(0.1f);
        EXPECT_NEAR(player->Position().x, c.position.x, 1e-4f) << c.kind;
        EXPECT_NEAR(player->Position().y, c.position.y, 1e-4f) << c.kind;
        EXPECT_NEAR(player->Position().z, c.position.z, 1e-4f) << c.kind;
        EXPECT_NEAR(player->Rotation().z, c.heading, 1e-5f) << c.kind;
        EXPECT_EQ(player->Rotation().x, 0.0f);
        EXPECT_EQ(player->Rotation().y, 0.0f);
    }
    // Riding, the player moves with the platform alone.
    root->motion.constantAcceleration = {0.0f, 0.0f, -100.0f};
    const vyk::Vec3 riding = player->Position();
    // The acceleration of -100 would show up as a drop if a rider were still moved by its own
    // motion.
    root->Integrate(0.1f);
    EXPECT_EQ(player->Position(), riding);

    // Off the ground the player rides nothing: it jumps off, or walks off the edge.
    State().flags |= MalrekState::KeepAirborne;
    // The connection is broken in two ways. First KeepAirborne skips the ground for one tick,
    // after which the floor still there connects the player again; then the floor itself is
    // removed.
    EndOfTick(0.1f);
    EXPECT_EQ(State().connectedPlatform.Get(), nullptr);
    EndOfTick(0.1f);
    ASSERT_EQ(State().connectedPlatform.Get(), lift);
    world->planes.clear();
    EndOfTick(0.1f);
    EXPECT_EQ(State().connectedPlatform.Get(), nullptr);
}

// Contacts of the player's spheres with walls whose normals point, from the player, along the directions.
std::vector<vyk::ContactReport> Walls(std::initializer_list<vyk::Vec3> directions)
{
    // The contacts keep the order given, on which the case with eleven walls depends.
    std::vector<vyk::ContactReport> reports;
    for (const vyk::Vec3& direction : directions) {
        vyk::ContactReport report;
        report.own.featureKind = vyk::ProbeResult::kSphere;
        report.own.normal = direction;
        reports.push_back(report);
    }
    return reports;
}

TEST_F(RootGroundTest, ACornerThatBlocksEveryWayWedgesTheFallingPlayerAndTheAirTimeCounts)
{
    const vyk::Vec3 east{1.0f, 0.0f, 0.0f};
    const vyk::Vec3 west{-1.0f, 0.0f, 0.0f};
    const vyk::Vec3 north{0.0f, 1.0f, 0.0f};
    const vyk::Vec3 floor{0.0f, 0.0f, -1.0f};
    // Ten walls to the east fill the number that is looked at, so the opposite wall in eleventh
    // place is ignored and the player counts as free.
    std::vector<vyk::ContactReport> eleven = Walls({east, east, east, east, east, east, east, east, east, east, west});
    struct Case {
        const char* name;
        const char* behavior;
        std::vector<vyk::ContactReport> contacts;
        bool wedged;
    };
    // The player is wedged when the walls leave no level direction open. East and west together do
    // that; east and north still leave the way to the south-west. A contact pointing straight down
    // is a floor and neither wedges the player nor prevents it.
    const Case cases[] = {
        {"two opposite walls", "b_fall", Walls({east, west}), true},
        {"a right-angled corner leaves the diagonal", "b_fall", Walls({east, north}), false},
        {"a floor is no wall", "b_fall", Walls({floor, east, west}), true},
        {"the floor alone", "b_fall", Walls({floor}), false},
        {"not falling", "b_ready", Walls({east, west}), false},
        {"only the first ten walls are asked", "b_fall", eleven, false},
    };
    Make({0.0f, 0.0f, 100.0f});
    for (const Case& c : cases) {
        Become(c.behavior);
        // Cleared in each pass, or a wedge found by an earlier case would be taken for this one's.
        State().flags &= ~MalrekState::Wedged;
        vyk::PostmortemReport report;
        // The report points into the case's own vector, which must therefore outlive the message.
        report.reports = c.contacts.data();
        report.reportCount = int32_t(c.contacts.size());
        vyk::CollisionPostmortemMsg msg(&report.transform, &report);
        EXPECT_FALSE(root->HandleCollisionPostmortem(msg)) << c.name;
        EXPECT_EQ((State().flags & MalrekState::Wedged) != 0, c.wedged) << c.name;
    }

    State().flags |= MalrekState::Wedged;
    // Two ticks of 0.25 seconds without any plane add up to 0.5. A floor at 100, the height the
    // player was made at, then brings the time back to 0.
    EndOfTick(0.25f);
    EndOfTick(0.25f);
    EXPECT_FLOAT_EQ(State().airTime, 0.5f) << "no ground below";
    AddFloor(100.0f);
    EndOfTick(0.25f);
    EXPECT_EQ(State().airTime, 0.0f);
}

TEST_F(RootGroundTest, AFallToDeathDetectorStartsTheFallToDeath)
{
    Make();
    const auto deadly = KeywordAttribute({"FallToDeath"});
    const auto harmless = KeywordAttribute({"SignalObject"});
    // The first message counts one report and the second counts both, with the harmless one still
    // in front. The handler therefore has to look past the first report to find the deadly
    // surface.
    vyk::ContactReport reports[2];
    reports[0].other.modelAttribute = reinterpret_cast<const vyk::CollisionModelAttr*>(harmless.get());
    vyk::DetectorResultsMsg harmlessMsg(1, reports);
    EXPECT_TRUE(root->HandleDetectorResults(harmlessMsg));
    EXPECT_TRUE(Is("b_ready"));
    reports[1].other.primAttribute = deadly.get();
    vyk::DetectorResultsMsg deadlyMsg(2, reports);
    EXPECT_TRUE(root->HandleDetectorResults(deadlyMsg));
    EXPECT_TRUE(Is("b_falltodeath"));
}

TEST_F(RootGroundTest, TheForwardProbeFindsAWallFacingBack)
{
    struct Case {
        vyk::Vec3 normal;
        bool wall;
    };
    // The normals are unit vectors, so their x gives the angle from facing straight back: 0 and 44
    // degrees are accepted, while an x of -0.5 means 60 degrees and is refused.
    const float steep = std::cos(44.0f * MalrekTopLevelBehavior::kDegreesToRadians);
    const Case cases[] = {
        {{-1.0f, 0.0f, 0.0f}, true},
        {{-steep, std::sqrt(1.0f - steep * steep), 0.0f}, true},
        {{-0.5f, std::sqrt(0.75f), 0.0f}, false},
    };
    for (const Case& c : cases) {
        world->planes.clear();
        world->planes.push_back({kGroundPlane, c.normal, {20.0f, 0.0f, 0.0f}});
        Make();
        root->ProbeAhead();
        EXPECT_EQ((State().flags & MalrekState::WallInReach) != 0, c.wall) << c.normal.x;
        root.reset();
    }

    // A ladder the ladder test accepts is taken, and is no wall.
    AddClass("ladder");
    Creature* ladder = SpawnAt("ladder", {20.0f, 0.0f, 0.0f}, "ladder");
    const auto rungs = KeywordAttribute({"Ladder"});
    world->planes.clear();
    // The plane lies where the first case found a wall. Its keyword and its owner are what make it
    // a ladder instead.
    world->planes.push_back({kGroundPlane, {-1.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}, -1e9f, 1e9f, rungs.get(), ladder});
    Make();
    root->ProbeAhead();
    // The state keeps the address of the Collideable part as a plain pointer. Casting the Creature
    // pointer straight to void could give another address, so the cast goes through the base
    // class.
    EXPECT_EQ(State().ladder, static_cast<void*>(static_cast<vyk::Collideable*>(ladder)));
    EXPECT_FALSE(State().flags & MalrekState::WallInReach);
    // With nothing ahead the probe must also drop the ladder it took before, not merely find no
    // new one.
    world->planes.clear();
    root->ProbeAhead();
    EXPECT_EQ(State().ladder, nullptr);
}

int g_cameraTicks = 0;

// Counts in a global, since the instance is made by the registered creator and out of the test's
// reach.
class CountingCamera final : public vyk::CreatureBehavior {
public:
    void HandleEndOfTickProcess(vyk::EndOfTickProcessMsg&) override { ++g_cameraTicks; }
};

class CameraCreatureLink final : public SingleViewCameraLink {
public:
    Creature* GameCameraCreature() const override { return camera; }

    Creature* camera = nullptr;
};

TEST_F(RootGroundTest, TheEndOfTickGoesOnToACameraThatDoesNotHaveItsOwn)
{
    behaviors->Register("countingcamera", vyk::CreateBehaviorOf<CountingCamera>);
    new CreatureFactory(vyk::String::FromText("camera"), nullptr, nullptr, vyk::String::FromText("countingcamera"),
                        nullptr, vyk::String(), vyk::String(), {}, nullptr, {});
    CameraCreatureLink link;
    link.camera = SpawnAt("camera");
    PlayerCameraLink::Set(&link);
    Make();
    // Zeroed after Make(), so that only the ticks run below are counted.
    g_cameraTicks = 0;
    EndOfTick(0.1f);
    EXPECT_EQ(g_cameraTicks, 1);
    // Once the camera is subscribed to the message itself, the root must stop passing its own on.
    // A further call from the root would bring the count to 2 and move the camera twice in a tick.
    tick->SubscribeCreatureToMsg(vyk::CreatureTick::EndOfTickProcessMsgName(), link.camera);
    EndOfTick(0.1f);
    EXPECT_EQ(g_cameraTicks, 1) << "its own message moves it";
    // The root goes while the camera link is still set, and the link is withdrawn before the local
    // object behind it ends.
    root.reset();
    PlayerCameraLink::Set(nullptr);
}

} // namespace rootGround
