/*
 * Checks the geometry that finds where weapons meet: the closest approach of two segments, the
 * same between two pairs of bones, and a tracker that follows a point along a weapon. Creatures
 * here take their bone positions from a table, so the expected points can be worked out by hand.
 * The tracker is started from an attack message or on an object, then each Update moves its point
 * and sets the flags of the orientation handle. Pausing, releasing and stopping change the
 * tracker's state, and the handle is checked after the next Update.
 */
#include "game/ai/combat/CombatGeometry.h"

#include "game/ai/tests/ActorFixture.h"
#include "tests/support/LogCapture.h"
#include "vykScene/bone/BoneOrientHandle.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace aitest {

namespace {

using vyk::Vec3;

// A creature whose bones answer from a table of model-space positions, placed in the world by its
// transform.
class BonedCreature final : public Creature {
public:
    explicit BonedCreature(const CreatureCreateInfo& info) : Creature(info) {}
    Vec3 GetBonePosition(int16_t joint, bool local) override
    {
        // A bone missing from the table answers the model's origin, which in world space is the
        // creature's own position. A test that forgets a bone gets a plausible point and no error.
        const auto found = bones.find(joint);
        const Vec3 model = found == bones.end() ? Vec3() : found->second;
        if (local)
            return model;
        Vec3 world;
        GetTransform()->Transform(&world, model);
        return world;
    }
    std::map<int16_t, Vec3> bones;
};

// Owns the creatures and the handle, so tests work with plain pointers. The handle is declared
// last and so is destroyed before the creatures.
class CombatGeometryTest : public ActorFixture {
protected:
    BonedCreature* Boned(const Vec3& at)
    {
        CreatureCreateInfo info;
        info.position = &at;
        const Vec3 rotation;
        info.rotation = &rotation;
        m_boned.push_back(std::unique_ptr<BonedCreature>(::new (vyk::AllocKind::Creature) BonedCreature(info)));
        return m_boned.back().get();
    }
    // Keeps one handle at a time: a second call destroys the first, and a reference to it would
    // dangle. The log is captured only while the handle is built without a creature.
    BoneOrientHandle& Handle()
    {
        LogCapture quiet;
        m_handle = std::make_unique<BoneOrientHandle>(nullptr, 0, 0, nullptr, nullptr);
        return *m_handle;
    }

private:
    std::vector<std::unique_ptr<BonedCreature>> m_boned;
    std::unique_ptr<BoneOrientHandle> m_handle;
};

TEST(DistanceSegmentSegmentTest, ClosestApproachOverTheCases)
{
    // A segment is a start point and a full-length direction, so s and t run from 0 to 1 along it.
    // The distance is squared: the skew pair lies 2 apart and expects 4.
    struct Case {
        const char* name;
        Vec3 p0, d0, q0, d1;
        float distance, s, t;
    };
    // In "beyond both ends" the nearest points are (1,0,0) and (2,1,0), giving 1 + 1 = 2. In "the
    // minimum past t's end" the lines would meet at t = -1; t is held at 0 and s stays 0.25.
    // Parallel overlapping segments have many equally near pairs, and the row fixes which one is
    // returned. Zero directions must not lead to a division by zero.
    const Case cases[] = {
        {"crossing", {-1, 0, 0}, {2, 0, 0}, {0, -1, 0}, {0, 2, 0}, 0.0f, 0.5f, 0.5f},
        {"skew, one above the other", {-1, 0, 0}, {2, 0, 0}, {0, -1, 2}, {0, 2, 0}, 4.0f, 0.5f, 0.5f},
        {"beyond both ends: corner to corner", {0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {0, 1, 0}, 2.0f, 1.0f, 0.0f},
        {"the minimum past t's end", {0, 0, 0}, {4, 0, 0}, {1, 1, 0}, {0, 1, 0}, 1.0f, 0.25f, 0.0f},
        {"parallel, overlapping, one apart", {0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {2, 0, 0}, 1.0f, 1.0f, 0.5f},
        {"parallel, end to end", {0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {1, 0, 0}, 4.0f, 1.0f, 0.0f},
        {"a point against a segment", {1, 1, 0}, {0, 0, 0}, {0, 0, 0}, {2, 0, 0}, 1.0f, 0.0f, 0.5f},
        {"two points", {1, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 2.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at -1, which no case expects, so an out parameter that is never written fails the
        // check.
        float s = -1.0f;
        float t = -1.0f;
        EXPECT_NEAR(DistanceSegmentSegment(c.p0, c.d0, c.q0, c.d1, &s, &t), c.distance, 1e-5f);
        EXPECT_NEAR(s, c.s, 1e-5f);
        EXPECT_NEAR(t, c.t, 1e-5f);
        EXPECT_NEAR(DistanceSegmentSegment(c.p0, c.d0, c.q0, c.d1), c.distance, 1e-5f) << "outs not given";
    }
}

TEST_F(CombatGeometryTest, TwoCrossingBonesMeetAtTheCrossing)
{
    BonedCreature* sword = Boned({10, 0, 0});
    // In the world this bone pair runs along x from 5 to 15 at y 0, height 50. The arm's runs
    // along y from -10 to 0 at x 10, so its end touches the sword's middle at (10, 0, 50).
    sword->bones = {{1, {-5, 0, 50}}, {2, {5, 0, 50}}};
    BonedCreature* arm = Boned({0, 10, 0});
    arm->bones = {{3, {10, -20, 50}}, {4, {10, -10, 50}}};
    const Vec3 meet = ClosestPointBetweenSegments(sword, 1, 2, arm, 3, 4);
    EXPECT_NEAR(meet.x, 10.0f, 1e-4f);
    EXPECT_NEAR(meet.y, 0.0f, 1e-4f);
    EXPECT_NEAR(meet.z, 50.0f, 1e-4f);
    // A missing creature gives the zero vector, which a caller can't tell from a true meeting at
    // the origin.
    const Vec3 none = ClosestPointBetweenSegments(nullptr, 1, 2, arm, 3, 4);
    EXPECT_EQ(none.x + none.y + none.z, 0.0f);
}

TEST_F(CombatGeometryTest, ATrackerWithoutAHandleMovesNothing)
{
    BoneOrientTracker tracker;
    BonedCreature* attacker = Boned({});
    AttackStartingMsg msg;
    msg.attacker = attacker;
    // Start gets a valid attacker and bones, so only the missing handle can keep the tracker from
    // running.
    tracker.Start(msg, 1, 2, -1);
    tracker.StartOnObject(attacker, 1, 2);
    tracker.Pause();
    tracker.Update(0.1f);
    EXPECT_EQ(tracker.Stop(), nullptr);
    EXPECT_FALSE(tracker.running);
    EXPECT_FALSE(tracker.paused);
    EXPECT_EQ(tracker.transform.kind, vyk::Matrix::kIdentity);
}

TEST_F(CombatGeometryTest, TheTrackerFollowsThePointAlongTheWeapon)
{
    BoneOrientHandle& handle = Handle();
    BoneOrientTracker tracker(&handle);
    BonedCreature* attacker = Boned({100, 0, 0});
    BonedCreature* weapon = Boned({0, 0, 0});
    weapon->bones = {{2, {0, 0, 10}}, {3, {0, 0, 30}}};
    AttackStartingMsg msg;
    msg.attacker = attacker;
    msg.weapon = weapon;
    msg.param4 = -1;
    // The answer is the share of the way from the first bone to the second: 10 + 0.5 * (30 - 10) =
    // 20.
    msg.answer = 0.5f;
    // Set beforehand so that changes are visible: Start has to clear the suspended flag, and the
    // first Update has to replace creature tracking by position tracking.
    handle.flags = BoneOrientHandle::kSuspended | BoneOrientHandle::kTrackCreature;
    // With a weapon in the message the bones 7, 8 and 9 passed here are not used: boneA comes out
    // as 2, and the pivot is the message's -1, meaning none.
    tracker.Start(msg, 7, 8, 9);
    EXPECT_EQ(tracker.sourceA, weapon);
    EXPECT_EQ(tracker.sourceB, attacker);
    EXPECT_EQ(tracker.boneA, 2);
    EXPECT_EQ(tracker.pivot, -1);
    EXPECT_EQ(tracker.point.z, 20.0f) << "the middle of the weapon's bones";
    EXPECT_EQ(handle.flags & BoneOrientHandle::kSuspended, 0u);

    weapon->SetPosRot({0, 0, 10}, {});
    // No time passes, yet the point moves: it is taken anew from the bones at each running Update,
    // not advanced by the frame time.
    tracker.Update(0.0f);
    EXPECT_EQ(tracker.point.z, 30.0f) << "followed";
    EXPECT_EQ(handle.flags, uint32_t(BoneOrientHandle::kTrackPosition | BoneOrientHandle::kActive));

    tracker.Pause();
    EXPECT_NE(handle.flags & BoneOrientHandle::kSuspended, 0u);
    tracker.Update(0.0f);
    EXPECT_EQ(handle.flags & BoneOrientHandle::kActive, 0u) << "stopped while paused";
    tracker.Resume();
    tracker.release = true;
    tracker.Update(0.0f);
    EXPECT_EQ(handle.flags & BoneOrientHandle::kActive, 0u) << "released: kept stopped although running";
    EXPECT_TRUE(tracker.running);
    tracker.release = false;
    tracker.Update(0.0f);
    EXPECT_NE(handle.flags & BoneOrientHandle::kActive, 0u);
    EXPECT_EQ(tracker.Stop(), &handle);
    // After Stop one more Update must leave the handle inactive, so the tracker may still be
    // updated once its attack is over.
    tracker.Update(0.0f);
    EXPECT_EQ(handle.flags & BoneOrientHandle::kActive, 0u);
}

TEST_F(CombatGeometryTest, WithoutAnAnswerThePointIsRandomWithinItsShare)
{
    BoneOrientHandle& handle = Handle();
    BonedCreature* attacker = Boned({});
    attacker->bones = {{1, {0, 0, 0}}, {2, {0, 0, 100}}};
    AttackStartingMsg msg;
    msg.attacker = attacker;
    // The share is drawn anew in each round, so only its limits can be checked: from 0.2 up to but
    // not including 0.8 for an attack, and from 0.7 to 1.0 on an object. Fifty rounds make a wrong
    // limit likely to show.
    for (int32_t i = 0; i < 50; ++i) {
        BoneOrientTracker tracker(&handle);
        tracker.Start(msg, 1, 2, -1);
        EXPECT_EQ(tracker.sourceA, attacker) << "no weapon: the attacker's own bones";
        EXPECT_GE(tracker.fraction, 0.2f);
        EXPECT_LT(tracker.fraction, 0.8f);
        EXPECT_FLOAT_EQ(tracker.point.z, 100.0f * tracker.fraction);
        tracker.StartOnObject(attacker, 1, 2);
        EXPECT_EQ(tracker.sourceB, nullptr);
        EXPECT_GE(tracker.fraction, 0.7f);
        EXPECT_LT(tracker.fraction, 1.0f);
    }
}

TEST_F(CombatGeometryTest, WithAPivotThePointIsPlacedByTheAttackerAfterTheBoneTransform)
{
    BoneOrientHandle& handle = Handle();
    BoneOrientTracker tracker(&handle);
    BonedCreature* attacker = Boned({100, 0, 0});
    // Placed far away on purpose: with a pivot the weapon's own place in the world must not count,
    // and any use of it would add 555 to the result.
    BonedCreature* weapon = Boned({555, 555, 555});
    weapon->bones = {{2, {1, 0, 0}}, {3, {3, 0, 0}}, {5, {1, 0, 0}}};
    AttackStartingMsg msg;
    msg.attacker = attacker;
    msg.weapon = weapon;
    msg.boneA = 2;
    msg.boneB = 3;
    msg.param4 = 5;
    // The full share puts the point on the second bone, so no interpolation enters the expected
    // numbers.
    msg.answer = 1.0f;
    msg.transform.SetIdentity();
    msg.transform.SetTranslation({0, 0, 40});
    tracker.Start(msg, 0, 0, 0);
    // Bone 3 is 2 from the pivot; the transform lifts it 40, the attacker's matrix carries it 100 along x.
    EXPECT_FLOAT_EQ(tracker.point.x, 102.0f);
    EXPECT_FLOAT_EQ(tracker.point.y, 0.0f);
    EXPECT_FLOAT_EQ(tracker.point.z, 40.0f);
}

} // namespace

} // namespace aitest
