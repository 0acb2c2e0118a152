/*
 * Checks the functions that work out a thrown or dropped body's path and refuse those that end
 * badly. A small collision service with planes in place of level geometry answers their sweeps, so
 * landing points and times can be worked out by hand. The fixture installs it along with a memory
 * option store and the debug flag that makes refusals log their reason. A path is returned as a
 * pointer the caller owns, and a refusal as null.
 */
#include "game/ai/throw/TrajectoryChecks.h"

#include "game/messages/GameDebugFlags.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykScene/collision/CollisionAttr.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/debug/Options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A floor at floorZ with a platform over 400 < x < 500 and a pressure plate over 600 < x < 750, and a
// wall facing -x at x 1000. Spheres meet the planes where their surface touches them.
class ThrowMesh final : public vyk::CollisionManager {
public:
    bool Probe(const vyk::Vec3& start, const vyk::Vec3& delta, vyk::Vec3* end, float radius,
               const vyk::Collideable*, vyk::ProbeResult* result, uint32_t mask, const vyk::ProbeOptions&) override
    {
        masks.push_back(mask);
        // Contacts are fractions of delta from 0 to 1, so 2 stands for no hit and is caught by the
        // test against 1 below.
        float best = 2.0f;
        vyk::Vec3 normal;
        const float floor = floorZ + radius;
        // Only a move that starts at or above touching height and ends below it meets the floor.
        // One that starts under it passes through. From z 23.4375 with delta -33.6875 and radius
        // 10 the fraction is 13.4375 / 33.6875, about 0.4.
        if (floorOn && delta.z < 0.0f && start.z >= floor && start.z + delta.z < floor) {
            best = (start.z - floor) / -delta.z;
            normal = steepFloor ? vyk::Vec3{0.8f, 0.0f, 0.6f} : vyk::Vec3{0.0f, 0.0f, 1.0f};
        }
        const float wall = kWallX - radius;
        if (delta.x > 0.0f && start.x <= wall && start.x + delta.x > wall) {
            const float t = (wall - start.x) / delta.x;
            // The nearer contact wins when one move crosses both planes.
            if (t < best) {
                best = t;
                normal = {-1.0f, 0.0f, 0.0f};
            }
        }
        if (best > 1.0f)
            return false;
        *end = start + delta * best;
        if (result) {
            result->normal = normal;
            // Both floor normals have x at or above 0, the steep one too, so this tells the floor
            // from the wall. Between the marked strips the result keeps whatever the caller put
            // there.
            const bool onFloor = normal.x >= 0.0f;
            if (onFloor && end->x > 400.0f && end->x < 500.0f) {
                result->collideable = owner;
                result->primAttribute = platform.get();
            } else if (onFloor && end->x > 600.0f && end->x < 750.0f) {
                result->collideable = owner;
                result->primAttribute = plate.get();
            }
        }
        return true;
    }
    bool OverlapSphere(const vyk::Vec3& centre, float radius, const vyk::Collideable*, uint32_t mask) override
    {
        masks.push_back(mask);
        // Strict comparisons: a sphere of radius 10 resting at z 10 just touches the floor and
        // does not count as overlapping.
        return (floorOn && centre.z < floorZ + radius) || centre.x > kWallX - radius;
    }

    static constexpr float kWallX = 1000.0f;
    bool floorOn = true;
    bool steepFloor = false;
    float floorZ = 0.0f;
    vyk::Collideable* owner = nullptr;
    std::unique_ptr<vyk::CollisionPrimAttr> platform;
    std::unique_ptr<vyk::CollisionPrimAttr> plate;
    std::vector<uint32_t> masks;
};

std::unique_ptr<vyk::CollisionPrimAttr> Flagged(const char* keyword)
{
    // The attribute is built from a table in which the one keyword is set to 1.
    vyk::KeywordTable table;
    table.SetInt8(vyk::Symbol::FromText(keyword), 1);
    return std::make_unique<vyk::CollisionPrimAttr>(table);
}

class TrajectoryTest : public ::testing::Test {
protected:
    TrajectoryTest()
    {
        vyk::RegisterCommonMsgTypes();
        CreatureCreateInfo info;
        owner = ::new (vyk::AllocKind::Creature) Creature(info);
        mesh->owner = owner;
        mesh->platform = Flagged("Platform");
        mesh->plate = Flagged("PressurePlate");
        const DebugFlagGroup group = DebugFlagGroup::Make("Game", flags, GameDebugFlag::Count);
        DebugFlags::Register(kDebugGame, &group);
        DebugFlags::Set(kDebugGame, GameDebugFlag::DebugTrajectories);
    }
    ~TrajectoryTest() override
    {
        // This body runs before the members are destroyed, so the collision service, the flags and
        // the option store still exist while the globals are reset and the creature is deleted.
        const DebugFlagGroup empty;
        DebugFlags::Register(kDebugGame, &empty);
        Args::SetStore(previousStore);
        delete owner;
    }

    // Must stay above previousStore, whose initializer already hands over its address.
    vyk::MemoryOptionStore store;
    vyk::OptionStore* previousStore = Args::SetStore(&store);
    DebugFlag flags[GameDebugFlag::Count] = {};

    SymbolScope symbols;
    vyktest::ScopedService<vyk::CollisionManager, ThrowMesh> mesh;
    Creature* owner = nullptr;
};

constexpr float kRadius = 10.0f;

TEST_F(TrajectoryTest, AThrowEndsWhereItTouchesAFloorAtTheTimeOfTheSampleBefore)
{
    std::unique_ptr<Trajectory> path(CheckThrowTrajectory({0.0f, 0.0f, 100.0f}, {200.0f, 0.0f, 0.0f}, kRadius));
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->segments.Count(), 1);
    // z = 100 - 784 t^2 reaches the sphere's touching height 10 at t = 0.3388, between 0.3125 and 0.375.
    EXPECT_FLOAT_EQ(path->duration, 0.3125f);
    EXPECT_NEAR(path->endPoint.z, 10.0f, 1e-3f);
    // Along the chord between the two samples: z from 23.4375 to -10.25, x from 62.5 to 75.
    EXPECT_NEAR(path->endPoint.x, 62.5f + 12.5f * (13.4375f / 33.6875f), 0.01f);
    EXPECT_EQ(path->radius, kRadius);
    EXPECT_EQ(path->segments[0].points.Count(), 7) << "the start and six samples";
    vyk::Vec3 at;
    path->segments[0].evaluator->Evaluate(0.25f, at);
    EXPECT_FLOAT_EQ(at.z, 100.0f - 784.0f * 0.0625f);
    EXPECT_EQ(mesh->masks.front(), 0x200600u) << "the embedding test";
    EXPECT_EQ(mesh->masks.back(), 0x620u) << "the sweeps";

    std::unique_ptr<Trajectory> first(CheckThrowTrajectory({0.0f, 0.0f, 12.0f}, {}, kRadius));
    ASSERT_NE(first, nullptr);
    // The first sample, at 0.0625 s, is 3.06 units lower, at 8.94 and so below touching height 10.
    // The sample before it is the start, at time 0.
    EXPECT_EQ(first->duration, 0.0f) << "touching at the first sample";
}

TEST_F(TrajectoryTest, AThrowIntoAWallDropsFromTheContactUnlessTheGroundBelowIsSteep)
{
    std::unique_ptr<Trajectory> path(CheckThrowTrajectory({900.0f, 0.0f, 500.0f}, {400.0f, 0.0f, 0.0f}, kRadius));
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->segments.Count(), 2);
    const TrajectorySegment& drop = path->segments[1];
    EXPECT_NEAR(drop.startPos.x, 990.0f, 1e-3f);
    // The third sample is at x 975 and the fourth at 1000, and the surface of the sphere meets the
    // wall between them.
    EXPECT_FLOAT_EQ(drop.startTime, 0.1875f) << "x reaches 990 at 0.225 s";
    EXPECT_NEAR(path->endPoint.z, 10.0f, 1e-3f);
    // The contact lies on the chord at about z 459.6. The drop of 449.6 units takes the square
    // root of 449.6 / 784, about 0.757 s, which makes some 0.945 s in all.
    EXPECT_NEAR(path->duration, 0.1875f + std::sqrt((drop.startPos.z - 10.0f) / 784.0f), 1e-5f);
    vyk::Vec3 at;
    // A segment's evaluator counts from the start of its own segment, so 0 is the contact with the
    // wall and not the beginning of the throw.
    drop.evaluator->Evaluate(0.0f, at);
    EXPECT_NEAR(at.x, 990.0f, 1e-3f);

    mesh->steepFloor = true;
    LogCapture log;
    EXPECT_EQ(CheckThrowTrajectory({900.0f, 0.0f, 500.0f}, {400.0f, 0.0f, 0.0f}, kRadius), nullptr);
    EXPECT_TRUE(log.Has({"CheckThrowTrajectory: landed on non-horizontal surface: terrain"})) << log.All();
}

TEST_F(TrajectoryTest, RefusalsSayWhy)
{
    struct Case {
        vyk::Vec3 start;
        vyk::Vec3 velocity;
        float floorZ;
        bool floorOn;
        const char* text;
    };
    // The velocities put the landings inside the marked strips. A throw at 300 from height 100
    // travels about 101.2 units before contact: from 300 it lands at 401.2, just past the
    // platform's edge at 400, and from 550 at 651.2 on the plate.
    const Case cases[] = {
        {{0, 0, 5}, {}, 0.0f, true, "CheckThrowTrajectory: starting pos is embedded"},
        {{0, 0, 100}, {}, 0.0f, false, "CheckThrowTrajectory: trying to check super-long trajectory"},
        // It would land at about 8.05 s.
        {{0, 0, 0}, {}, -784.0f * 8.05f * 8.05f - kRadius, true, "CheckThrowTrajectory: trying to check super-long trajectory"},
        {{300, 0, 100}, {300, 0, 0}, 0.0f, true, "CheckThrowTrajectory: landed on Platform"},
        {{550, 0, 100}, {300, 0, 0}, 0.0f, true, "CheckThrowTrajectory: landed on PressurePlate"},
    };
    for (const Case& c : cases) {
        mesh->floorOn = c.floorOn;
        mesh->floorZ = c.floorZ;
        LogCapture log;
        EXPECT_EQ(CheckThrowTrajectory(c.start, c.velocity, kRadius), nullptr) << c.text;
        EXPECT_TRUE(log.Has({c.text})) << log.All();
    }

    DebugFlags::Clear(kDebugGame, GameDebugFlag::DebugTrajectories);
    // The same refusal as the second case above; only the log must differ.
    mesh->floorOn = false;
    LogCapture quiet;
    EXPECT_EQ(CheckThrowTrajectory({0, 0, 100}, {}, kRadius), nullptr);
    EXPECT_EQ(quiet.All(), "") << "silent without the flag";
}

TEST_F(TrajectoryTest, DropsAndLinearMoves)
{
    std::unique_ptr<Trajectory> drop(CheckDropTrajectory({0.0f, 0.0f, 794.0f}, kRadius, nullptr));
    ASSERT_NE(drop, nullptr);
    // From 794 to touching height 10 is 784 units, one second exactly. A drop's time is computed
    // and not rounded to a sample.
    EXPECT_FLOAT_EQ(drop->duration, 1.0f);
    EXPECT_NEAR(drop->endPoint.z, 10.0f, 1e-3f);
    std::unique_ptr<Trajectory> still(CheckDropTrajectory({0.0f, 0.0f, 10.0f}, kRadius, nullptr));
    ASSERT_NE(still, nullptr) << "a drop of no height lands at once";
    EXPECT_EQ(still->duration, 0.0f);
    LogCapture log;
    EXPECT_EQ(CheckDropTrajectory({450.0f, 0.0f, 100.0f}, kRadius, nullptr), nullptr);
    EXPECT_EQ(CheckDropTrajectory({650.0f, 0.0f, 100.0f}, kRadius, nullptr), nullptr);
    EXPECT_TRUE(log.Has({"CheckDropTrajectory: landed on Platform"})) << log.All();
    EXPECT_TRUE(log.Has({"CheckDropTrajectory: landed on PressurePlate"})) << log.All();

    std::unique_ptr<Trajectory> flat(MakeLinearTrajectory({0, 0, 0}, {50, 0, 0}));
    // 50 units in 0.1 s is 500 units a second on the level. The descent of 784 units below takes
    // one second, as long as the drop of the same height above.
    EXPECT_FLOAT_EQ(flat->duration, 0.1f);
    EXPECT_EQ(flat->radius, 0.0f);
    vyk::Vec3 at;
    flat->segments[0].evaluator->Evaluate(0.05f, at);
    EXPECT_FLOAT_EQ(at.x, 25.0f);
    std::unique_ptr<Trajectory> down(MakeLinearTrajectory({0, 0, 784}, {0, 0, 0}));
    EXPECT_FLOAT_EQ(down->duration, 1.0f);
    EXPECT_EQ(down->endPoint.z, 0.0f);
}

} // namespace
