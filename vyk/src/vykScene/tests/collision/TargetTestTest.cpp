/*
 * Exercises the criteria and corrections that relate a viewer's stance to a target: tests of
 * distance, height, facing, cone, offset and line of sight, and moves or turns limited by a rate
 * per call. Flag bits choose which of them run, and the fields beside the flags hold bounds,
 * preferred offsets and rates. Targets are given as a matrix, or as an animation instance whose
 * joints a fake supplies. The last test checks that the same calls also queue debug lines once a
 * debug flag is on.
 */
#include "vykScene/collision/TargetTest.h"

#include "tests/support/NeutralAnimationInst.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykScene/tests/collision/CollisionFixtures.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"
#include "vykSys/math/Matrix.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using collisiontest::ExpectNear;
using vyk::Matrix;
using vyk::TargetTest;
using vyk::TargetTestTuneBlock;
using vyk::Vec3;

// pi / 2 and pi, as yaw is given in radians.
constexpr float kQuarter = 1.5707964f;
constexpr float kHalf = 3.1415927f;

// Yaw is the z component of the Euler angles. With the default axis (1, 0, 0), a yaw of 0 faces
// +x.
Matrix Placed(const Vec3& position, float yaw = 0.0f)
{
    Matrix matrix;
    matrix.SetEulerTranslation({0, 0, yaw}, position);
    return matrix;
}

TEST(TargetTestTest, AfterResetEverythingPassesAndTheCallersBitsSurvive)
{
    TargetTest test;
    // The upper 16 bits belong to the caller and the lower 16 to the test itself, so Reset has to
    // clear 0x7FFF and leave 0xABCD0000.
    test.flags = 0xABCD0000u | 0x7FFF;
    test.maxDistance = 1;
    test.eyeHeight = 9;
    test.axis = {0, 1, 0};
    test.bone = 4;
    test.Reset();
    EXPECT_EQ(test.flags, 0xABCD0000u);
    EXPECT_EQ(test.axis, (Vec3{1, 0, 0}));
    EXPECT_EQ(test.eyeHeight, 5.0f);
    EXPECT_EQ(test.maxDistance, 0.0f);
    EXPECT_EQ(test.bone, 0);
    // maxDistance is 0 by now, yet a target 1000 away passes: with no own bit set, no bound is
    // looked at.
    for (const Vec3& target : {Vec3{1000, -3, 7}, Vec3{0, 0, 0}, Vec3{-5, 5, -500}})
        EXPECT_TRUE(test.Test({0, 0, 0}, {0, 0, 1}, Placed(target, 2), nullptr, nullptr));
    Vec3 position{1, 2, 3};
    Vec3 angles{0, 0, 0.5f};
    // With no alignment bit set, the stance counts as reached: the call returns true and changes
    // neither vector.
    EXPECT_TRUE(test.Align(&position, &angles, {50, 0, 0}, {0, 1, 0}, 0.1f));
    EXPECT_EQ(position, (Vec3{1, 2, 3}));
    EXPECT_EQ(angles.z, 0.5f);

    // A copy takes the other's own bits and keeps the caller's.
    TargetTest other;
    other.flags = 0x12340000u | TargetTest::kDistance;
    other.maxDistance = 3;
    // Assignment merges the flags: the upper half 0xABCD stays, the other's 0x1234 is dropped, and
    // kDistance comes over from its lower half.
    test = other;
    EXPECT_EQ(test.flags, 0xABCD0000u | TargetTest::kDistance);
    EXPECT_EQ(test.maxDistance, 3.0f);
}

TEST(TargetTestTest, ATuneBlockSetsTheOwnFlagBitsCosinesAndDistances)
{
    TargetTestTuneBlock block{};
    block.flags[0] = 1;
    // A 5 counts as a plain yes, like a 1: entry 2 sets bit 2, which is 0x4. Entries 0 and 15 give
    // 0x1 and 0x8000.
    block.flags[2] = 5;
    block.flags[15] = 1;
    // Angles come in degrees and are kept as cosines: 90 becomes 0, 0 becomes 1 and 60 becomes
    // 0.5.
    block.facingAngle = 90.0f;
    block.facingViewerAngle = 0.0f;
    block.viewerConeAngle = 60.0f;
    block.maxDistance = 120.0f;
    block.heightBand = 30.0f;
    block.eyeHeight = 7.0f;
    TargetTest test;
    test.flags = 0x30000 | TargetTest::kLateral;
    test.SetFromTune(block);
    EXPECT_EQ(test.flags, 0x30000u | 0x1 | 0x4 | 0x8000) << "the caller's bits stay, the own ones are replaced";
    EXPECT_NEAR(test.facingMinCos, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(test.facingViewerMinCos, 1.0f);
    EXPECT_NEAR(test.viewerConeMinCos, 0.5f, 1e-6f);
    EXPECT_EQ(test.maxDistance, 120.0f);
    EXPECT_EQ(test.heightBand, 30.0f);
    EXPECT_EQ(test.eyeHeight, 7.0f);
}

TEST(TargetTestTest, EachTestPassesOnItsBoundAndFailsBeyondIt)
{
    // The viewer at the origin heading +x; targets face +x unless turned.
    struct Case {
        const char* name;
        uint32_t flags;
        // The bound of whichever test the flags choose: a distance, a height or a cosine.
        float value;
        Vec3 target;
        float targetYaw;
        bool passes;
    };
    // The target at (3, 4, 0) is 5 away, so a maximum of 5 passes and 4.999 fails. The cone
    // compares the cosine of the angle off +x with 0.7: for (10, 5, 0) it is 10 / sqrt(125), about
    // 0.89, and for (10, 15, 0) it is 10 / sqrt(325), about 0.55.
    const Case cases[] = {
        {"distance, exactly at the maximum", TargetTest::kDistance, 5, {3, 4, 0}, 0, true},
        {"distance, beyond", TargetTest::kDistance, 4.999f, {3, 4, 0}, 0, false},
        {"horizontal distance ignores height", TargetTest::kHorizontalDistance, 5, {3, 4, 100}, 0, true},
        {"height band", TargetTest::kHeightBand, 2, {10, 0, -2}, 0, true},
        {"height band, above", TargetTest::kHeightBand, 2, {10, 0, 2.5f}, 0, false},
        {"facing away from the viewer's heading", TargetTest::kFacing, 0.5f, {10, 0, 0}, kHalf, true},
        {"facing the viewer's way", TargetTest::kFacing, 0.5f, {10, 0, 0}, 0, false},
        {"same facing wanted, facing away", TargetTest::kFacing | TargetTest::kSameFacing, 0.5f, {10, 0, 0}, kHalf,
         false},
        {"same facing wanted, facing the viewer's way", TargetTest::kFacing | TargetTest::kSameFacing, 0.5f,
         {10, 0, 0}, 0, true},
        {"target looks back", TargetTest::kFacesViewer, 0.9f, {10, 0, 0}, kHalf, true},
        {"target looks away", TargetTest::kFacesViewer, 0.9f, {10, 0, 0}, 0, false},
        {"in the viewer's cone", TargetTest::kViewerCone, 0.7f, {10, 5, 0}, 0, true},
        {"out of the viewer's cone", TargetTest::kViewerCone, 0.7f, {10, 15, 0}, 0, false},
    };
    for (const Case& c : cases) {
        TargetTest test;
        test.flags = c.flags;
        // A test whose flag is off does not read its bound, so all of them can take the same
        // number.
        test.maxDistance = test.horizontalTolerance = test.heightBand = c.value;
        test.facingMinCos = test.facingViewerMinCos = test.viewerConeMinCos = c.value;
        EXPECT_EQ(test.Test({0, 0, 0}, {0, 0, 0}, Placed(c.target, c.targetYaw), nullptr, nullptr), c.passes)
            << c.name;
    }
}

TEST(TargetTestTest, OffsetTestsMeasureAlongAndAcrossTheTargetsFacing)
{
    // The target at the origin faces +y; the viewer stands 6 behind it and 2 to its right.
    TargetTest test;
    // The axis is the facing in the target's own space, so the unturned target faces +y.
    test.axis = {0, 1, 0};
    test.flags = TargetTest::kLongitudinal | TargetTest::kLateral;
    test.longitudinalOffset = -6; // a . s = 6 from behind
    test.lateralOffset = -2;      // b = -x: across to the viewer's side
    test.longitudinalTolerance = 0.5f;
    test.lateralTolerance = 0.5f;
    EXPECT_TRUE(test.Test({2, -6, 0}, {}, Placed({0, 0, 0}), nullptr, nullptr));
    // One unit too far behind, against a tolerance of 0.5. The next call is one unit off across
    // the facing instead.
    EXPECT_FALSE(test.Test({2, -7, 0}, {}, Placed({0, 0, 0}), nullptr, nullptr));
    EXPECT_FALSE(test.Test({1, -6, 0}, {}, Placed({0, 0, 0}), nullptr, nullptr));
    // The yaw offset turns the facing: a quarter turn back makes +y face +x.
    test.facingYawOffset = -kQuarter;
    // The same stance for a target facing +x: 6 behind it is x = -6, and 2 to its right is y = -2.
    EXPECT_TRUE(test.Test({-6, -2, 0}, {}, Placed({0, 0, 0}), nullptr, nullptr));
}

TEST(TargetTestTest, TheLineOfSightIsBlockedByAnythingButTheExpectedCollideable)
{
    collisiontest::CollisionWorld world(collisiontest::CollisionWorld::kStaticGroup);
    TargetTest test;
    test.flags = TargetTest::kLineOfSight;
    // From eye height (5) across the wall at x = 10, or short of it.
    EXPECT_FALSE(test.Test({0, 0, 0}, {}, Placed({20, 0, 0}), nullptr, nullptr));
    // The last argument names the collideable that may stand in the line, so the wall that blocked
    // the call above is now accepted.
    EXPECT_TRUE(test.Test({0, 0, 0}, {}, Placed({20, 0, 0}), nullptr, &world.wall));
    EXPECT_TRUE(test.Test({0, 0, 0}, {}, Placed({8, 0, 0}), nullptr, nullptr));
    test.eyeHeight = 25; // above the wall
    EXPECT_TRUE(test.Test({0, 0, 0}, {}, Placed({20, 0, 0}), nullptr, nullptr));
}

TEST(TargetTestTest, AlignmentsWithinTheirRateReachTheStanceAndLargerOnesMoveByTheRate)
{
    // dt 0.1: a rate of 30 allows 3 units (or radians) this call.
    constexpr float kDt = 0.1f;
    struct Case {
        const char* name;
        uint32_t flags;
        float offset; // preferred distance, or longitudinal or lateral offset
        float rate;
        Vec3 position;
        float yaw;
        // Where a single call leaves the viewer, which need not be the final stance.
        Vec3 reached;
        float reachedYaw;
        // The value returned. A move that fits in its rate returns true at once. A turn returns
        // false for the call that makes it, even when it gets all the way, and true only when no
        // turn was needed.
        bool done;
    };
    // The target stands at the origin facing +x.
    const Case cases[] = {
        {"distance within the rate", TargetTest::kAlignDistance, 8, 30, {-10, 0, 0}, 0, {-8, 0, 0}, 0, true},
        {"distance beyond the rate", TargetTest::kAlignDistance, 2, 30, {-10, 0, 0}, 0, {-7, 0, 0}, 0, false},
        {"too close backs away", TargetTest::kAlignDistance, 8, 30, {-6, 0, 0}, 0, {-8, 0, 0}, 0, true},
        {"longitudinal within the rate", TargetTest::kAlignLongitudinal, -5, 30, {-3, 0, 0}, 0, {-5, 0, 0}, 0, true},
        {"longitudinal beyond the rate", TargetTest::kAlignLongitudinal, -5, 10, {-3, 0, 0}, 0, {-4, 0, 0}, 0, false},
        {"lateral within the rate", TargetTest::kAlignLateral, 0, 30, {-5, 2, 0}, 0, {-5, 0, 0}, 0, true},
        {"lateral beyond the rate", TargetTest::kAlignLateral, 0, 5, {-5, 2, 0}, 0, {-5, 1.5f, 0}, 0, false},
        {"turn toward the target, clamped", TargetTest::kAlignTurn | TargetTest::kViewerCone, 0, 10, {0, -10, 0}, 0,
         {0, -10, 0}, 1, false},
        {"turn toward the target, signed", TargetTest::kAlignTurn | TargetTest::kViewerCone, 0, 10, {0, 10, 0}, 0,
         {0, 10, 0}, -1, false},
        {"turn reached within the rate still turned", TargetTest::kAlignTurn | TargetTest::kViewerCone, 0, 30,
         {0, -10, 0}, 0, {0, -10, 0}, kQuarter, false},
        {"already facing the target", TargetTest::kAlignTurn | TargetTest::kViewerCone, 0, 30, {-10, 0, 0}, 0,
         {-10, 0, 0}, 0, true},
        {"turn to the target's reverse facing", TargetTest::kAlignTurn, 0, 30, {-10, 0, 0}, kQuarter, {-10, 0, 0},
         kQuarter + 1.5707964f, false},
        {"facing exactly away is not done", TargetTest::kAlignTurn, 0, 100, {-10, 0, 0}, 0, {-10, 0, 0}, kHalf, false},
    };
    // Going from 10 away to 8 takes 2, within 30 * 0.1 = 3, so the viewer lands on -8. Going to 2
    // would take 8, so it moves 3 and stops at -7. A rate of 10 allows 1, from -3 to -4 on the way
    // to -5, and a rate of 5 allows 0.5, from 2 to 1.5.
    for (const Case& c : cases) {
        TargetTest test;
        test.flags = c.flags;
        test.preferredDistance = test.longitudinalOffset = test.lateralOffset = c.offset;
        test.distanceRate = test.longitudinalRate = test.lateralRate = test.turnRate = c.rate;
        Vec3 position = c.position;
        Vec3 angles{0, 0, c.yaw};
        EXPECT_EQ(test.AlignToMatrix(&position, &angles, Placed({0, 0, 0}), kDt), c.done) << c.name;
        ExpectNear(position, c.reached, 1e-4f, c.name);
        // A rate of 10 allows 1 radian of the quarter turn, about 1.57, so yaw stops at 1, or at
        // -1 when the target lies to the other side.
        EXPECT_NEAR(angles.z, c.reachedYaw, 1e-4f) << c.name;
    }
    TargetTest test;
    Vec3 position;
    Vec3 angles;
    // A null instance gives no target, so neither the alignment nor the test can succeed.
    EXPECT_FALSE(test.AlignToEntity(&position, &angles, nullptr, kDt));
    EXPECT_FALSE(test.TestTarget(position, angles, nullptr, nullptr, nullptr));
}

// An animation instance of joints found by id, with matrices and pivots by key; it notes the keys asked for.
class Joints final : public NeutralAnimationInst<vyk::AnimationInst> {
public:
    // 0xFFFFFFFF is the answer for a joint the instance lacks; the end of the bone test depends on
    // it.
    vyk::BoneKey FindBone(int32_t id) override
    {
        auto found = keys.find(id);
        return found == keys.end() ? 0xFFFFFFFFu : found->second;
    }
    void GetBoneMatrix(vyk::BoneKey key, Matrix* out) override
    {
        // Matrix requests alone are noted, not pivots, so the front of the list is the first
        // matrix asked for.
        asked.push_back(key);
        auto found = matrices.find(key);
        *out = found == matrices.end() ? Matrix() : found->second;
    }
    void GetBonePivot(vyk::BoneKey key, Vec3* out) override
    {
        auto found = pivots.find(key);
        *out = found == pivots.end() ? Vec3() : found->second;
    }
    vyk::Animation* GetAnimation() override { return nullptr; }
    int32_t Link(vyk::AnimationInst*, int32_t, int32_t, const Vec3*, const Vec3*) override { return 0; }
    vyk::AnimationInst* Unlink() override { return nullptr; }
    int32_t TransformBones(const Matrix&) override { return 0; }
    void GetLinkBones(int32_t*, int32_t*) override {}
    vyk::ExternalAnim* GetStateHandle(const char*) override { return nullptr; }
    void UpdateLod(const vyk::RenderDevice*) override {}

    // Lookup takes two steps: from id to key here, then from key to matrix or pivot in the maps
    // below. A key without an entry there gets a default value.
    std::map<int32_t, vyk::BoneKey> keys;
    std::map<vyk::BoneKey, Matrix> matrices;
    std::map<vyk::BoneKey, Vec3> pivots;
    std::vector<vyk::BoneKey> asked;
};

TEST(TargetTestTest, BoneVariantsTakeTheJointsMatrixOrItsPivotWithTheRootsTurn)
{
    const vyk::BoneKey hand = vyk::MakeBoneKey(3, 12);
    const vyk::BoneKey root = vyk::MakeBoneKey(0, 0);
    Joints joints;
    joints.keys = {{12, hand}, {0, root}};
    joints.matrices[hand] = Placed({7, 0, 0}, kQuarter);
    // The pivot form may use only the root's turn. Its position, (100, 100, 0), would throw the
    // result far off.
    joints.matrices[root] = Placed({100, 100, 0}, kHalf);
    joints.pivots[hand] = {1, 2, 0};

    TargetTest test;
    test.bone = 12;
    // With kBoneMatrix the hand's matrix itself is the target. It lies 7 along x, so a maximum of
    // 7 passes and 6.99 fails.
    test.flags = TargetTest::kBoneMatrix | TargetTest::kDistance;
    test.maxDistance = 7;
    EXPECT_TRUE(test.TestTarget({0, 0, 0}, {}, &joints, nullptr, nullptr));
    test.maxDistance = 6.99f;
    EXPECT_FALSE(test.TestTarget({0, 0, 0}, {}, &joints, nullptr, nullptr));

    // The pivot form: the pivot (1, 2, 0) placed by the hand's matrix, turned a quarter, is (5, 1, 0); the
    // root's matrix gives the facing: +x turned a half, -x.
    Vec3 position{-5, 1, 0};
    Vec3 angles;
    test.flags = TargetTest::kAlignLongitudinal;
    // 100 * 0.1 allows 10 units, just the way from x = -5 to the pivot at x = 5.
    test.longitudinalRate = 100;
    EXPECT_TRUE(test.AlignToEntity(&position, &angles, &joints, 0.1f));
    ExpectNear(position, {5, 1, 0}, 1e-4f, "at the pivot, the offset along the facing being 0");

    // A joint the instance lacks: the pivot form of the alignment takes index 0 with the id found; the test
    // asks for the key as found.
    test.bone = 40;
    joints.asked.clear();
    // No matrix is stored for the missing joint, so the result means nothing here; what counts is
    // the key asked for.
    test.AlignToEntity(&position, &angles, &joints, 0.1f);
    ASSERT_FALSE(joints.asked.empty());
    // The not-found key 0xFFFFFFFF keeps its lower half 0xFFFF as the id, while the index in the
    // upper half becomes 0.
    EXPECT_EQ(joints.asked.front(), vyk::MakeBoneKey(0, 0xFFFF));
    joints.asked.clear();
    test.TestTarget(position, angles, &joints, nullptr, nullptr);
    ASSERT_FALSE(joints.asked.empty());
    EXPECT_EQ(joints.asked.front(), 0xFFFFFFFFu);
}

TEST(TargetTestTest, ShowAnimAlignsQueuesTheCriteriaAndCorrectionsAsDebugLines)
{
    // The store and the device are locals set as global state, so both have to be taken out again
    // at the end.
    vyk::MemoryOptionStore options;
    Args::SetStore(&options);
    DebugFlags::Register(kDebugEngine, DebugFlags::CoreGroup(kDebugEngine));
    vyk::RecordingRenderDevice device;
    vyk::RenderDevice::SetInstance(&device);
    const vyk::DebugLineQueue& lines = device.DebugLines();

    TargetTest test;
    test.flags = TargetTest::kDistance | TargetTest::kHeightBand;
    test.maxDistance = 20;
    test.heightBand = 1;
    test.Test({0, 0, 0}, {}, Placed({10, 0, 5}), nullptr, nullptr);
    EXPECT_TRUE(lines.Lines().IsEmpty()) << "nothing while the flag is off";

    DebugFlags::Set(kDebugEngine, DebugEngineFlag::ShowAnimAligns);
    // The distance, sqrt(100 + 25) or about 11.2, is under 20 and passes; the height difference of
    // 5 is over 1 and fails. Each criterion queues a line of its own, in that order, green or red.
    EXPECT_FALSE(test.Test({0, 0, 0}, {}, Placed({10, 0, 5}), nullptr, nullptr));
    ASSERT_EQ(lines.Lines().Count(), 2);
    const vyk::DebugSegment& passed = lines.Lines()[0];
    // The line is drawn 20 above the points compared, so the target's z of 5 shows as 25.
    EXPECT_EQ(passed.pointA, (Vec3{0, 0, 20}));
    EXPECT_EQ(passed.pointB, (Vec3{10, 0, 25}));
    EXPECT_EQ(passed.colorA, (vyk::Vec4{0, 1, 0, 1}));
    EXPECT_EQ(lines.Lines()[1].colorA, (vyk::Vec4{1, 0, 0, 1})) << "the height band failed";

    // The counts and indices below are for the alignment's lines alone.
    device.DebugLines().Clear();
    test.flags = TargetTest::kAlignDistance;
    test.preferredDistance = 8;
    // 100 * 0.1 allows 10 units, so the 2 needed from -10 to -8 are made in one call.
    test.distanceRate = 100;
    Vec3 position{-10, 0, 0};
    Vec3 angles;
    test.AlignToMatrix(&position, &angles, Placed({0, 0, 0}), 0.1f);
    ASSERT_EQ(lines.Lines().Count(), 3) << "the move and the cross's two bars";
    EXPECT_EQ(lines.Lines()[0].pointA, (Vec3{-10, 0, 0}));
    EXPECT_EQ(lines.Lines()[0].pointB, (Vec3{-8, 0, 0}));
    // The cross is centred on the target at the origin and not on the viewer; this bar reaches 30
    // to each side.
    EXPECT_EQ(lines.Lines()[1].pointA, (Vec3{-30, 0, 0}));
    EXPECT_EQ(lines.Lines()[1].pointB, (Vec3{30, 0, 0}));

    // Later tests in the same program would otherwise run with the flag on and with pointers to
    // destroyed locals.
    DebugFlags::Clear(kDebugEngine, DebugEngineFlag::ShowAnimAligns);
    vyk::RenderDevice::SetInstance(nullptr);
    Args::SetStore(nullptr);
}

} // namespace
