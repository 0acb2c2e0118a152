/*
 * Computes where bones and bone segments are, for turning a head towards a blow and for finding
 * where two segments meet. A BoneOrientTracker is started with a pair of bones and a fraction
 * between them; each Update then recomputes the point and hands it to the orient handle. The point
 * comes from world bone positions, or from a stored transform when there is a pivot bone. The
 * segment functions are independent of the tracker and share only the bone lookup with it.
 */
#include "game/ai/combat/CombatGeometry.h"

#include "vykScene/bone/BoneOrientHandle.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/math/Random.h"

#include <algorithm>
#include <cmath>

namespace {

// Directions whose cross term leaves less than this are parallel.
constexpr float kParallel = 0.00001f;
// Random's 32 bits as a fraction of one.
constexpr float kUnitPerValue = 1.0f / 4294967296.0f;

vyk::Vec3 BonePosition(Creature* creature, int32_t bone, bool local)
{
    return creature ? creature->GetBonePosition(int16_t(bone), local) : vyk::Vec3();
}

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

void BoneOrientTracker::ClearSuspend()
{
    // Dereferences the handle unchecked, so callers test it first.
    handle->flags &= ~uint32_t(BoneOrientHandle::kSuspended);
}

void BoneOrientTracker::Start(const AttackStartingMsg& msg, int32_t a, int32_t b, int32_t p)
{
    if (!handle)
        return;
    // A negative answer means none was given. The random value is scaled to a fraction of one
    // first: half its range gives 0.2 + 0.3 = 0.5.
    fraction = msg.answer >= 0.0f ? msg.answer : 0.2f + float(vyk::GlobalRandom.Next()) * (0.6f * kUnitPerValue);
    sourceA = msg.weapon;
    sourceB = msg.attacker;
    if (msg.weapon) {
        boneA = msg.boneA;
        boneB = msg.boneB;
        pivot = msg.param4;
    } else {
        boneA = a;
        boneB = b;
        pivot = p;
        // The bones a, b and p belong to the attacker, so both sources become the attacker here.
        sourceA = sourceB;
    }
    ClearSuspend();
    running = true;
    follow = true;
    paused = false;
    // The transform is read only on the pivot path, so without a pivot the old one can stay.
    if (pivot >= 0)
        CopyMatrixByKind(msg.transform, transform);
    // Sets the point at once, so it is current before the first Update.
    ComputePoint();
}

void BoneOrientTracker::StartOnObject(Creature* object, int32_t a, int32_t b)
{
    if (!handle)
        return;
    fraction = 0.7f + float(vyk::GlobalRandom.Next()) * (0.3f * kUnitPerValue);
    sourceA = object;
    sourceB = nullptr;
    boneA = a;
    boneB = b;
    // No pivot forces the world-position path, which needs neither sourceB nor the transform.
    pivot = -1;
    ClearSuspend();
    running = true;
    follow = true;
    paused = false;
    ComputePoint();
}

void BoneOrientTracker::Pause()
{
    if (!handle)
        return;
    // The flag suspends the handle, while paused makes Update stop feeding it; Resume has to undo
    // both.
    handle->flags |= BoneOrientHandle::kSuspended;
    paused = true;
}

void BoneOrientTracker::Resume()
{
    if (!handle)
        return;
    ClearSuspend();
    paused = false;
}

BoneOrientHandle* BoneOrientTracker::Stop()
{
    if (!handle)
        return nullptr;
    // The tracker keeps its handle pointer, so an Update after this still calls the handle's own
    // Stop.
    running = false;
    ClearSuspend();
    paused = false;
    return handle;
}

void BoneOrientTracker::Update(float)
{
    if (!handle)
        return;
    if (running && !paused) {
        if (follow)
            ComputePoint();
        if (!release) {
            handle->TrackPosition(point);
            return;
        }
    }
    // Reached when not running, when paused or when release is set, and repeated on each such
    // update.
    handle->Stop();
}

void BoneOrientTracker::ComputePoint()
{
    if (pivot < 0) {
        const vyk::Vec3 a = BonePosition(sourceA, boneA, false);
        // Fraction 0 is bone A and 1 is bone B. Both are read again on each call, so the point
        // moves with the animation.
        point = a + (BonePosition(sourceA, boneB, false) - a) * fraction;
        return;
    }
    point = PointFromTransform();
}

vyk::Vec3 BoneOrientTracker::PointFromTransform() const
{
    // A blow without a weapon: the attacker's own bones, the same way.
    Creature* bones = sourceA ? sourceA : sourceB;
    Creature* placed = sourceB ? sourceB : sourceA;
    // Without any creature the last point is kept rather than jumping to the origin.
    if (!bones || !placed)
        return point;
    // The local positions are taken relative to the pivot, so the stored transform acts about that
    // bone and its translation decides where the pivot ends up.
    const vyk::Vec3 centre = BonePosition(bones, pivot, true);
    const vyk::Vec3 a = BonePosition(bones, boneA, true) - centre;
    const vyk::Vec3 b = BonePosition(bones, boneB, true) - centre;
    const vyk::Vec3 local = a + (b - a) * fraction;
    vyk::Matrix world;
    world.Multiply(*placed->GetTransform(), transform);
    vyk::Vec3 out;
    world.Transform(&out, local);
    return out;
}

float DistanceSegmentSegment(const vyk::Vec3& p0, const vyk::Vec3& d0, const vyk::Vec3& q0, const vyk::Vec3& d1,
                             float* sOut, float* tOut)
{
    const vyk::Vec3 r = p0 - q0;
    const float a = d0.Dot(d0);
    const float b = d0.Dot(d1);
    const float c = d1.Dot(d1);
    const float d = d0.Dot(r);
    const float e = d1.Dot(r);
    // Equals |d0|² |d1|² times the squared sine of the angle between them. A zero-length segment
    // makes it 0, so the branch that divides by a and c runs only when both are positive.
    const float det = std::fabs(a * c - b * b);
    float s = 0.0f;
    float t = 0.0f;
    if (det >= kParallel) {
        // The unconstrained minimum, then the nearest edge of the unit square when it lies outside:
        // s clamped, t solved for it and clamped, s solved again for the clamped t.
        s = Clamp01((b * e - c * d) / (a * c - b * b));
        t = (b * s + e) / c;
        // With p0 (0,0,0), d0 (1,0,0), q0 (2,1,0) and d1 (0,1,0), s is 2, clamped to 1, and t is
        // -1, clamped to 0. Solving s again gives 2, clamped to 1, and a squared distance of 2.
        if (t < 0.0f || t > 1.0f) {
            t = Clamp01(t);
            s = Clamp01((b * t - d) / a);
        }
    } else {
        // Parallel (or a point): the best of the end points projected on the other segment.
        const auto onQ = [&](const vyk::Vec3& point) { return c > 0.0f ? Clamp01((point - q0).Dot(d1) / c) : 0.0f; };
        const auto onP = [&](const vyk::Vec3& point) { return a > 0.0f ? Clamp01((point - p0).Dot(d0) / a) : 0.0f; };
        struct Candidate {
            float s, t;
        };
        const Candidate candidates[] = {
            {0.0f, onQ(p0)}, {1.0f, onQ(p0 + d0)}, {onP(q0), 0.0f}, {onP(q0 + d1), 1.0f}};
        // Negative means no candidate yet, which no squared length can be. The strict comparison
        // keeps the earlier candidate on a tie.
        float best = -1.0f;
        for (const Candidate& candidate : candidates) {
            const float distance = (p0 + d0 * candidate.s - (q0 + d1 * candidate.t)).LengthSquared();
            if (best < 0.0f || distance < best) {
                best = distance;
                s = candidate.s;
                t = candidate.t;
            }
        }
    }
    if (a <= 0.0f)
        s = 0.0f;
    if (sOut)
        *sOut = s;
    if (tOut)
        *tOut = t;
    return std::fabs((p0 + d0 * s - (q0 + d1 * t)).LengthSquared());
}

vyk::Vec3 ClosestPointBetweenSegments(Creature* a, int32_t a1, int32_t a2, Creature* b, int32_t b1, int32_t b2)
{
    // Needed because BonePosition gives the origin for a null creature, which would otherwise be
    // measured as a real segment.
    if (!a || !b)
        return vyk::Vec3();
    const vyk::Vec3 p0 = BonePosition(a, a1, false);
    const vyk::Vec3 d0 = BonePosition(a, a2, false) - p0;
    const vyk::Vec3 q0 = BonePosition(b, b1, false);
    const vyk::Vec3 d1 = BonePosition(b, b2, false) - q0;
    float s = 0.0f;
    float t = 0.0f;
    DistanceSegmentSegment(p0, d0, q0, d1, &s, &t);
    return (p0 + d0 * s + q0 + d1 * t) * 0.5f;
}
