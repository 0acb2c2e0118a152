/*
 * Checks what CollisionManager::Resolve does to moving records and what it tells their bodies.
 * Each test adds recording bodies to a CollisionWorld, gives them velocities and resolves one or
 * more steps; the manager calls back into the bodies, which keep solid contacts in outcomes and
 * detector contacts in detections. Expected places are velocity times step, cut short a little
 * before a solid contact. Bodies are local to a test, so tests that add new ones in a loop remove
 * the old ones first. Every test runs for each placement of the static geometry.
 */
#include "vykScene/collision/CollisionManager.h"

#include "tests/support/RecordingRenderDevice.h"
#include "vykRender/renderdata/ModelKeywords.h"
#include "vykScene/collision/CollisionTiming.h"
#include "vykScene/tests/collision/CollisionFixtures.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"
#include "vykSys/time/Timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using collisiontest::ExpectNear;
using collisiontest::CollisionWorld;
using collisiontest::RecordingBody;
using vyk::CollideableData;
using vyk::ContactReport;
using vyk::ProbeResult;
using vyk::Vec3;

// The distance a stopped record keeps from what it hit, 1/64 of a unit. The wall stands at x = 10,
// so a sphere of radius 1 sent straight at it ends at x = 9 - 0.015625 = 8.984375.
constexpr float kSkin = 0.015625f;
constexpr float kDt = 0.1f;

Vec3 PositionOf(const CollideableData& record)
{
    Vec3 position;
    record.transform.GetTranslation(&position);
    return position;
}

// Every resolution test runs with the world's static geometry in a static group and in the broadphase.
class CollisionResolutionTest : public ::testing::TestWithParam<CollisionWorld::Placement> {
protected:
    vyk::CollisionManager& Manager() { return world.Manager(); }
    bool Grouped() const { return GetParam() == CollisionWorld::kStaticGroup; }

    // A signal area: the wall's shape with the attribute "SignalObject", standing at x = 5.
    void AddSignalArea(RecordingBody& area)
    {
        vyk::KeywordTable signal;
        signal.SetBool(vyk::ModelKeyword::SignalObject, true);
        areaModel.reset(collisiontest::Wall().Build(nullptr, &signal));
        area.transform.SetTranslation({-5, 0, 0});
        // The batch calls have to bracket the Add, so that the area is placed the same way as the
        // world's own static geometry in each run.
        if (Grouped())
            Manager().BeginStaticBatch();
        Manager().Add(&area, areaModel.get(), vyk::kCategoryStatic | vyk::kCategoryStaticGeometry, 0, "area", 0);
        if (Grouped())
            Manager().EndStaticBatch(&area);
    }

    // Two spheres of the kind at y = -2 and y = 2, moving along +x at the speed; a report to either removes
    // the other, and heard counts the reports.
    void AddRivals(float speed, int32_t kind)
    {
        // i = 0 gives y = -2 and i = 1 gives y = 2. With radius 1 the spheres leave a gap of 2 and
        // travel side by side, so they do not meet each other.
        for (int32_t i = 0; i < 2; ++i) {
            rivals[i] = std::make_unique<RecordingBody>(Vec3{0, float(i) * 4 - 2, 5});
            rivals[i]->velocity = {speed, 0, 0};
            world.AddSphere(*rivals[i], 1, kind);
        }
        // Whichever body hears first takes the other out of the manager and only then destroys it,
        // because the manager's record refers to the body. The null check covers a report that
        // arrives when the other is already gone; it is still counted in heard.
        for (int32_t i = 0; i < 2; ++i) {
            rivals[i]->onReport = [this, other = 1 - i] {
                ++heard;
                if (rivals[other]) {
                    Manager().Remove(rivals[other].get());
                    rivals[other].reset();
                }
            };
        }
    }

    CollisionWorld world{GetParam()};
    std::unique_ptr<vyk::CollisionModel> areaModel;
    // Held by pointer so that a report can destroy a body in the middle of Resolve and leave an
    // empty slot.
    std::unique_ptr<RecordingBody> rivals[2];
    int32_t heard = 0;
};

INSTANTIATE_TEST_SUITE_P(Placements, CollisionResolutionTest, ::testing::ValuesIn(CollisionWorld::kPlacements),
                         ::testing::PrintToStringParamName());

// A body without velocity stays where it was put even while it overlaps the wall: resolving does
// not push records apart, and the overlap is not reported.
TEST_P(CollisionResolutionTest, ARestingRecordIsNeitherSweptNorMoved)
{
    RecordingBody still({9.5f, 0, 5}); // overlapping the wall by half a unit
    CollideableData* record = world.AddSphere(still, 1);
    // A copy, not a reference, so the comparison is with the values from before Resolve. They must
    // match exactly, since a sweep could have widened them.
    const vyk::ExtentsRecord before = *record->extents;
    Manager().Resolve(kDt);
    EXPECT_TRUE(record->IsResting());
    EXPECT_EQ(PositionOf(*record), (Vec3{9.5f, 0, 5}));
    for (int32_t axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(record->extents->low.value[axis], before.low.value[axis]);
        EXPECT_EQ(record->extents->high.value[axis], before.high.value[axis]);
    }
    EXPECT_TRUE(still.outcomes.empty());
}

TEST_P(CollisionResolutionTest, FreeMotionEndsAtVelocityTimesTheStepWithNoCallback)
{
    RecordingBody flier({-5, 0, 30});
    flier.velocity = {10, 20, -5};
    int32_t asked = 0;
    flier.onVelocities = [&] { ++asked; };
    CollideableData* record = world.AddSphere(flier, 1);
    Manager().Resolve(0.0f);
    EXPECT_EQ(asked, 0) << "a frame of no time has no velocities to ask for";
    EXPECT_EQ(PositionOf(*record), (Vec3{-5, 0, 30}));
    Manager().Resolve(kDt);
    EXPECT_EQ(asked, 1);
    ExpectNear(PositionOf(*record), {-4, 2, 29.5f}, 1e-5f, "position");
    EXPECT_EQ(record->AsDynamic()->previousTransform, record->transform);
    EXPECT_TRUE(flier.outcomes.empty());
    EXPECT_TRUE(flier.detections.empty());
}

// The outcome handed to the body must agree with the record's own state, and its single report
// must describe both sides of the contact, each with a normal pointing out of that side.
TEST_P(CollisionResolutionTest, ASphereStopsAtTheWallOrSlidesAlongItAndHearsOfTheWall)
{
    struct Case {
        const char* name;
        Vec3 velocity;
        uint32_t haltWord;
        Vec3 stop;
    };
    // Each case asks for 10 units along x but meets the wall after 9, at 0.09 s. The last one
    // stops there, at y = 50 * 0.09 = 4.5, while the sliding one uses the remaining 0.01 s and
    // reaches y = 5.
    const Case cases[] = {
        {"straight at the wall", {100, 0, 0}, 0, {9 - kSkin, 0, 5}},
        // Contact after 0.09 s at y = 4.5; then 0.01 s of sliding along y, kept a second skin off the wall
        // by the wall's plane and drifting off it at 0.5275 a second.
        {"obliquely", {100, 50, 0}, 0, {9 - 2 * kSkin - 0.005f, 5, 5}},
        {"obliquely with a halt word", {100, 50, 0}, 1, {9 - kSkin, 4.5f, 5}},
    };
    for (const Case& c : cases) {
        RecordingBody ball({0, 0, 5});
        ball.velocity = c.velocity;
        CollideableData* record = world.AddSphere(ball, 1, vyk::kCollisionSolid, c.haltWord);
        Manager().Resolve(kDt);

        // The tolerance is well under the skin of 0.015625, so a ball one skin off the wall is
        // told apart from one on the wall or two skins off.
        ExpectNear(PositionOf(*record), c.stop, 0.003f, c.name);
        EXPECT_LT(PositionOf(*record).x, 9.0f) << c.name << ": short of the wall";
        ASSERT_EQ(ball.outcomes.size(), 1u) << c.name;
        const RecordingBody::Outcome& outcome = ball.outcomes[0];
        EXPECT_EQ(outcome.transform, record->transform) << c.name;
        EXPECT_EQ(outcome.velocity, record->GetVelocity()) << c.name;
        ASSERT_EQ(outcome.reports.size(), 1u) << c.name;
        const ContactReport& report = outcome.reports[0];
        EXPECT_EQ(report.own.collideable, &ball) << c.name;
        EXPECT_EQ(report.own.featureKind, ProbeResult::kSphere) << c.name;
        ExpectNear(report.own.normal, {1, 0, 0}, 1e-4f, c.name);
        EXPECT_EQ(report.other.collideable, &world.wall) << c.name;
        EXPECT_EQ(report.other.featureKind, ProbeResult::kTriangle) << c.name;
        ExpectNear(report.other.normal, {-1, 0, 0}, 1e-4f, c.name);
        EXPECT_EQ(report.other.jointId, 7) << c.name;
        // The wall blocks only the x part of the motion, so a sliding ball keeps its speed along
        // y. A head-on hit leaves nothing to slide with, and a halt word discards what is left.
        if (c.velocity.y == 0 || c.haltWord)
            EXPECT_EQ(outcome.velocity, Vec3{}) << c.name << ": stopped";
        else
            EXPECT_NEAR(outcome.velocity.y, 50, 1e-3f) << c.name << ": still sliding";
        Manager().Remove(&ball);
    }
}

// Both spheres are dynamic, so each hears of the other, with mirrored normals. Each keeps its own
// skin, which leaves the surfaces 2 * 0.015625 = 0.03125 apart.
TEST_P(CollisionResolutionTest, TwoSpheresMeetingHeadOnStopTogether)
{
    RecordingBody left({0, 0, 5});
    RecordingBody right({5, 0, 5});
    left.velocity = {20, 0, 0};
    right.velocity = {-20, 0, 0};
    CollideableData* a = world.AddSphere(left, 1);
    CollideableData* b = world.AddSphere(right, 1);
    Manager().Resolve(kDt);
    // They close 3 units at 40 a second: contact after 0.075 s at x = 1.5 and 3.5, each a skin short.
    EXPECT_NEAR(PositionOf(*a).x, 1.5f - kSkin, 0.003f);
    EXPECT_NEAR(PositionOf(*b).x, 3.5f + kSkin, 0.003f);
    ASSERT_EQ(left.outcomes.size(), 1u);
    ASSERT_EQ(right.outcomes.size(), 1u);
    EXPECT_EQ(left.outcomes[0].velocity, Vec3{});
    EXPECT_EQ(right.outcomes[0].velocity, Vec3{});
    EXPECT_EQ(left.outcomes[0].reports[0].other.collideable, &right);
    EXPECT_EQ(right.outcomes[0].reports[0].other.collideable, &left);
    ExpectNear(left.outcomes[0].reports[0].own.normal, {1, 0, 0}, 1e-4f, "left's outward normal");
    ExpectNear(right.outcomes[0].reports[0].own.normal, {-1, 0, 0}, 1e-4f, "right's outward normal");
}

TEST_P(CollisionResolutionTest, ADetectorThroughASignalAreaIsReportedToBothAndStopsNothing)
{
    RecordingBody area;
    AddSignalArea(area);
    RecordingBody detector({0, 0, 5});
    detector.velocity = {60, 0, 0};
    CollideableData* record = world.AddSphere(detector, 1, vyk::kCollisionDetector);
    Manager().Resolve(kDt);

    // The full 60 * 0.1 = 6 units, with no skin taken off. A sphere stopped by the area at x = 5
    // would be near x = 4.
    ExpectNear(PositionOf(*record), {6, 0, 5}, 1e-5f, "moved on through the area");
    EXPECT_TRUE(detector.outcomes.empty());
    EXPECT_TRUE(area.outcomes.empty());
    ASSERT_EQ(detector.detections.size(), 1u);
    ASSERT_EQ(detector.detections[0].size(), 1u);
    const ContactReport& seen = detector.detections[0][0];
    EXPECT_EQ(seen.own.collideable, &detector);
    EXPECT_EQ(seen.own.featureKind, ProbeResult::kSphere);
    EXPECT_EQ(seen.own.kindWord, vyk::kCollisionDetector);
    EXPECT_EQ(seen.other.collideable, &area);
    EXPECT_EQ(seen.other.featureKind, ProbeResult::kTriangle);
    ASSERT_EQ(area.detections.size(), 1u);
    ASSERT_EQ(area.detections[0].size(), 1u);
    EXPECT_EQ(area.detections[0][0].own.collideable, &area);
    EXPECT_EQ(area.detections[0][0].other.collideable, &detector);
}

// Both detectors cross the area in the same step, so there are results for both when delivery
// begins. The first to hear destroys the other, which must not be called after that, while the
// area still gets the reports of both.
TEST_P(CollisionResolutionTest, ACollideableRemovedByAnotherOnesReportHearsNothingMore)
{
    RecordingBody area;
    AddSignalArea(area);
    AddRivals(60, vyk::kCollisionDetector);
    Manager().Resolve(kDt);
    EXPECT_EQ(heard, 1) << "the removed detector's results were not delivered";
    ASSERT_EQ(area.detections.size(), 1u);
    EXPECT_EQ(area.detections[0].size(), 2u);
    EXPECT_TRUE(Manager().ValidateBroadphase());
}

TEST_P(CollisionResolutionTest, APostmortemThatRemovesAnotherCollideableKeepsItsReportFromIt)
{
    AddRivals(100, vyk::kCollisionSolid);
    Manager().Resolve(kDt);
    EXPECT_EQ(heard, 1);
}

// Spheres of a turning record orbiting among the spheres of a ring: the sweeps that follow the turn's
// chords hit again and again however short they are made, which is what a stuck contact is.
TEST_P(CollisionResolutionTest, ATurningPairStuckAfterFiveShorterSweepsIsStoppedWithAZeroNormal)
{
    collisiontest::Mesh ring;
    // Eleven spheres 30 degrees apart on a circle of radius 3; k = 0 is left out to make room for
    // the rotor's sphere at (3, 0, 0). Neighbouring centres are 2 * 3 * sin(15 degrees) = 1.553
    // apart and two radii make 1.4, so the rotor starts clear by about 0.15.
    for (int32_t k = 1; k < 12; ++k) {
        const float angle = float(k) * 0.5235988f;
        ring.AddSphere({3 * std::cos(angle), 3 * std::sin(angle), 0}, 0.7f, vyk::kCollisionSolid);
    }
    std::unique_ptr<vyk::CollisionModel> ringModel(ring.Build());
    collisiontest::Mesh rotor;
    rotor.AddSphere({3, 0, 0}, 0.7f, vyk::kCollisionSolid);
    std::unique_ptr<vyk::CollisionModel> rotorModel(rotor.Build());

    int32_t stuck = 0;
    // Whether a pair gets stuck depends on the exact turn, so many speeds are tried, each adding
    // 7919 * 0.1 = 791.9 to the turn of one step. The checks apply only to attempts that stick,
    // and the final count makes sure that some did.
    for (int32_t attempt = 0; attempt < 40; ++attempt) {
        RecordingBody ringBody({0, 0, 5});
        RecordingBody rotorBody({0, 0, 5});
        rotorBody.angularVelocity = {0, 0, 100000.0f + 7919.0f * float(attempt)};
        const uint32_t words = vyk::kCategoryDynamic | vyk::kCategoryStaticGeometry;
        Manager().Add(&ringBody, ringModel.get(), words, 0x20, "ring", 0);
        CollideableData* turning = Manager().Add(&rotorBody, rotorModel.get(), words, 0x20, "rotor", 0);
        Manager().Resolve(kDt);

        // A stuck contact is recognised by a first report that names no feature on its own side.
        // Attempts with an ordinary hit, or none, are passed over.
        const ContactReport* first = rotorBody.outcomes.empty() ? nullptr : &rotorBody.outcomes[0].reports[0];
        if (first && first->own.featureKind == ProbeResult::kNone) {
            ++stuck;
            EXPECT_EQ(first->other.featureKind, ProbeResult::kNone);
            EXPECT_EQ(first->own.normal, Vec3{}) << "a stuck contact has no normal";
            EXPECT_EQ(first->other.normal, Vec3{});
            EXPECT_EQ(first->other.collideable, &ringBody);
            EXPECT_EQ(rotorBody.outcomes[0].angularVelocity, Vec3{}) << "reset";
            EXPECT_TRUE(turning->IsResting());
            ASSERT_FALSE(ringBody.outcomes.empty()) << "the ring, dynamic, hears of it too";
            EXPECT_EQ(ringBody.outcomes[0].reports[0].own.normal, Vec3{});
        }
        Manager().Remove(&ringBody);
        Manager().Remove(&rotorBody);
    }
    EXPECT_GT(stuck, 0);
}

TEST_P(CollisionResolutionTest, TheTimingReportShowsAveragesThatChangeEveryThirtyFrames)
{
    vyk::MemoryOptionStore options;
    Args::SetStore(&options);
    DebugFlags::Register(kDebugTiming, DebugFlags::CoreGroup(kDebugTiming));
    DebugFlags::Set(kDebugTiming, DebugTimingFlag::CollisionTimes);
    vyk::RecordingRenderDevice device;
    vyk::RenderDevice::SetInstance(&device);
    vyk::ManualClock clock;
    vyk::ScopedClock installed(clock);
    // The timing totals are global. The reset makes frame 0 the first of a window of thirty,
    // whatever ran before.
    vyk::CollisionTiming::Global().Reset();

    // Asking for velocities takes 10 microseconds in the first 30 frames and 40 in the next 30.
    RecordingBody mover({-5, 0, 30});
    mover.velocity = {1, 0, 0};
    int32_t frame = 0;
    mover.onVelocities = [&] { clock.Advance(frame < 30 ? 10 : 40); };
    world.AddSphere(mover, 1);
    std::vector<std::string> shown;
    for (frame = 0; frame < 60; ++frame) {
        device.ClearCalls();
        Manager().Resolve(kDt);
        std::string text;
        for (const vyk::RenderCall* call : device.CallsOf(vyk::RenderOp::PrintLine))
            text += call->text.CText();
        shown.push_back(text);
    }
    // The flag, the device and the store are global, and the last two are locals of this test, so
    // they are uninstalled before those locals go out of scope.
    DebugFlags::Clear(kDebugTiming, DebugTimingFlag::CollisionTimes);
    vyk::RenderDevice::SetInstance(nullptr);
    Args::SetStore(nullptr);

    const std::string velocities = "    get velocities time              ";
    // At index 28 only 29 frames have run, so no window is complete and the figure is 0. Index 29
    // closes the first window with 10, which stands through index 58, and index 59 closes the
    // second with 40; a mean over all sixty frames would be 25. The newline in each search keeps
    // 10 from matching 100.
    EXPECT_NE(shown[28].find(velocities + "0\n"), std::string::npos);
    EXPECT_NE(shown[29].find(velocities + "10\n"), std::string::npos);
    EXPECT_NE(shown[58].find(velocities + "10\n"), std::string::npos);
    EXPECT_NE(shown[59].find(velocities + "40\n"), std::string::npos);
    EXPECT_NE(shown[59].find("Collision Resolution Time:       40          ver 104\n"), std::string::npos);
    EXPECT_NE(shown[59].find("Probe percent nbody                   0.000000\n"), std::string::npos)
        << "no probes: no share, and no division by zero";
    EXPECT_NE(shown[59].find("num dyn collideables   2\n"), std::string::npos) << "the mover and the dummy";
    EXPECT_NE(shown[59].find("number of time steps   1\n"), std::string::npos);
}

} // namespace
