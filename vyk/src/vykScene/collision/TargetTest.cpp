/*
 * Decides whether a target qualifies for a viewer and steps the viewer toward a stance relative to
 * it. Both halves work on the ground plane with the target's flattened facing and the direction at
 * right angles to it, and measure from the viewer to the target. Test runs its enabled criteria in
 * a fixed order, leaves at the first failure and keeps the line probe for last. Align turns first
 * and then moves, each step capped by its rate times dt. The variants that take an animation
 * instance first reduce a joint to a matrix and then go the same way.
 */
#include "vykScene/collision/TargetTest.h"

#include "vykRender/device/RenderDevice.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/math/Matrix.h"

#include <cmath>

namespace vyk {

namespace {

// The turn counts as done, and needs none, when the viewer's heading is this close to the wanted one.
constexpr float kFacingCos = 0.999f;
constexpr float kHalfTurn = 3.14159265f;
constexpr float kDegreesToRadians = 0.017453292f;
// Debug lines stand this far above the viewer and the target; the viewer cone's lines are this long and
// the cross at the target this wide.
constexpr float kDebugRaise = 20.0f;
constexpr float kDebugConeLength = 100.0f;
constexpr float kDebugCross = 60.0f;
const Vec4 kPassColor{0.0f, 1.0f, 0.0f, 1.0f};
const Vec4 kFailColor{1.0f, 0.0f, 0.0f, 1.0f};

// A unit vector on the ground: heading 0 looks along +x, a quarter turn along +y.
Vec3 Heading(const Vec3& angles)
{
    return {std::cos(angles.z), std::sin(angles.z), 0.0f};
}

Vec3 Flat(const Vec3& v)
{
    return {v.x, v.y, 0.0f};
}

Vec3 Raised(const Vec3& v, float height)
{
    return {v.x, v.y, v.z + height};
}

// Limits the value to [-limit, limit], for a limit that is not negative. The flag is only ever
// raised, so the caller must start it at false; a value exactly at the limit does not raise it.
float Clamped(float value, float limit, bool* clamped)
{
    if (value > limit) {
        *clamped = true;
        return limit;
    }
    if (value < -limit) {
        *clamped = true;
        return -limit;
    }
    return value;
}

// The device's debug line queue while the alignments are shown, else null.
DebugLineQueue* AlignLines()
{
    RenderDevice* device = RenderDevice::Instance();
    if (!device || !DebugFlags::IsSet(kDebugEngine, DebugEngineFlag::ShowAnimAligns))
        return nullptr;
    return &device->DebugLines();
}

// A null queue is the ordinary case while the alignments are not shown, so callers need not check.
void AddLine(DebugLineQueue* lines, const Vec3& from, const Vec3& to, const Vec4& color)
{
    if (lines)
        lines->Add({color, from, color, to});
}

// A criterion drawn between the raised viewer and the raised target, in the colour of its outcome.
bool Drawn(DebugLineQueue* lines, const Vec3& viewer, const Vec3& target, bool passes)
{
    // The outcome is handed back unchanged, so the call can stand inside the condition it draws.
    AddLine(lines, Raised(viewer, kDebugRaise), Raised(target, kDebugRaise), passes ? kPassColor : kFailColor);
    return passes;
}

} // namespace

void TargetTest::Reset()
{
    const uint32_t callerBits = flags & ~uint32_t(kOwnBits);
    *this = TargetTest();
    flags = callerBits;
}

// Fields the block does not carry, such as the axis, the rates, the offsets and the bone, keep
// their values.
void TargetTest::SetFromTune(const TargetTestTuneBlock& block)
{
    uint32_t bits = 0;
    // Any nonzero entry sets its bit: entries 0 and 9 give 0x201, which is kDistance with
    // kLineOfSight.
    for (uint32_t i = 0; i < 16; ++i)
        if (block.flags[i])
            bits |= 1u << i;
    flags = (flags & ~uint32_t(kOwnBits)) | bits;
    // Between 0 and 180 degrees the cosine falls as the angle grows, so "within the angle" becomes
    // "dot product at least the cosine": 60 degrees gives 0.5.
    facingMinCos = std::cos(block.facingAngle * kDegreesToRadians);
    facingViewerMinCos = std::cos(block.facingViewerAngle * kDegreesToRadians);
    viewerConeMinCos = std::cos(block.viewerConeAngle * kDegreesToRadians);
    maxDistance = block.maxDistance;
    horizontalTolerance = block.horizontalTolerance;
    longitudinalTolerance = block.longitudinalTolerance;
    lateralTolerance = block.lateralTolerance;
    heightBand = block.heightBand;
    eyeHeight = block.eyeHeight;
}

// The fields are copied one by one because the flags have to be merged, so a field added to the
// struct must be added here too. The copy constructor differs: it takes all 32 flag bits.
TargetTest& TargetTest::operator=(const TargetTest& other)
{
    const uint32_t callerBits = flags & ~uint32_t(kOwnBits);
    axis = other.axis;
    maxDistance = other.maxDistance;
    horizontalTolerance = other.horizontalTolerance;
    facingMinCos = other.facingMinCos;
    facingViewerMinCos = other.facingViewerMinCos;
    viewerConeMinCos = other.viewerConeMinCos;
    longitudinalTolerance = other.longitudinalTolerance;
    lateralTolerance = other.lateralTolerance;
    heightBand = other.heightBand;
    eyeHeight = other.eyeHeight;
    longitudinalRate = other.longitudinalRate;
    lateralRate = other.lateralRate;
    spare0 = other.spare0;
    turnRate = other.turnRate;
    distanceRate = other.distanceRate;
    longitudinalOffset = other.longitudinalOffset;
    lateralOffset = other.lateralOffset;
    spare1 = other.spare1;
    facingYawOffset = other.facingYawOffset;
    preferredDistance = other.preferredDistance;
    bone = other.bone;
    flags = callerBits | (other.flags & kOwnBits);
    return *this;
}

// Flattening shortens a facing that leans up or down, so the length is restored last; the dot
// products taken with it are then cosines or plain distances.
Vec3 TargetTest::GroundFacing(const Vec3& worldFacing) const
{
    Vec3 facing = worldFacing;
    facing.RotateZ(facingYawOffset);
    return Flat(facing).Normalized();
}

bool TargetTest::Test(const Vec3& position, const Vec3& angles, const Matrix& target, const Collideable* ignore,
                      const Collideable* expected) const
{
    DebugLineQueue* lines = AlignLines();
    Vec3 p;
    target.GetTranslation(&p);
    const Vec3 s = p - position;
    const Vec3 h = Heading(angles);
    Vec3 worldFacing;
    target.RotateVector(axis, &worldFacing);
    const Vec3 a = GroundFacing(worldFacing);
    const Vec3 flat = Flat(s);
    // Normalised only for the two tests that read it as a direction; the others use the flat
    // vector with its length.
    const Vec3 u = (flags & (kFacesViewer | kViewerCone)) ? flat.Normalized() : flat;
    // The facing turned a quarter turn counterclockwise: (1, 0) gives (0, 1).
    const Vec3 b{-a.y, a.x, 0.0f};

    if ((flags & kDistance) && !Drawn(lines, position, p, s.Length() <= maxDistance))
        return false;
    // Only an upper limit: with a preferred distance of 100 and a tolerance of 20, a viewer at 110
    // or at 0 passes and one at 121 fails.
    if ((flags & kHorizontalDistance) &&
        !Drawn(lines, position, p, flat.Length() <= horizontalTolerance + preferredDistance))
        return false;
    if ((flags & kHeightBand) && !Drawn(lines, position, p, -heightBand <= s.z && s.z <= heightBand))
        return false;
    if (flags & kFacing) {
        // By default the target must face against the viewer's heading, so two that look in
        // opposite directions score 1.
        const float d = (flags & kSameFacing) ? a.Dot(h) : -a.Dot(h);
        if (!Drawn(lines, position, p, d >= facingMinCos))
            return false;
    }
    // u runs from viewer to target, so its reverse is the way the target must look to see the
    // viewer.
    if ((flags & kFacesViewer) && !Drawn(lines, position, p, -u.Dot(a) >= facingViewerMinCos))
        return false;
    if (flags & kViewerCone) {
        // Measured on the ground, so a target high above the viewer can still lie in the cone.
        const bool inCone = u.Dot(h) >= viewerConeMinCos;
        if (lines) {
            // The cone's two edges from the raised viewer.
            const float half = std::acos(std::fmax(-1.0f, std::fmin(1.0f, viewerConeMinCos)));
            for (float side : {half, -half}) {
                Vec3 edge = h;
                edge.RotateZ(side);
                AddLine(lines, Raised(position, kDebugRaise), Raised(position + edge * kDebugConeLength, kDebugRaise),
                        inCone ? kPassColor : kFailColor);
            }
        }
        if (!inCone)
            return false;
    }
    // The sum is zero when the viewer stands the offset ahead of the target: target at x 100
    // facing +x, viewer at 150 and offset 50 give 50 - 50.
    if ((flags & kLongitudinal) &&
        !Drawn(lines, position, p, std::fabs(longitudinalOffset + a.Dot(flat)) <= longitudinalTolerance))
        return false;
    if ((flags & kLateral) && !Drawn(lines, position, p, std::fabs(lateralOffset + b.Dot(flat)) <= lateralTolerance))
        return false;
    if (flags & kLineOfSight) {
        const Vec3 eye = Raised(position, eyeHeight);
        // The probe runs parallel to the line between the two positions, so it ends eyeHeight
        // above the target's position, not at it.
        Vec3 end = eye + s;
        ProbeResult result;
        result.collideable = nullptr;
        result.Clear();
        const bool blocked = ProbeLine(eye, &end, ignore, &result, kSightMask, kProbeSolid) &&
                             result.collideable != expected;
        if (!Drawn(lines, position, p, !blocked))
            return false;
    }
    // Also reached when no test is enabled, so an empty set of flags accepts the target.
    return true;
}

void TargetTest::BoneTarget(AnimationInst& instance, bool findsOwnIndex, Matrix* out) const
{
    BoneKey key = instance.FindBone(bone);
    if (flags & kBoneMatrix) {
        instance.GetBoneMatrix(key, out);
        return;
    }
    if (findsOwnIndex && BoneKeyId(key) != uint16_t(bone))
        key = MakeBoneKey(0, BoneKeyId(key));
    // The pivot form mixes two sources: the place is the joint's pivot carried through the joint's
    // matrix, while the orientation comes from the matrix of bone 0. The target's facing thus
    // ignores the joint's own turning.
    Vec3 pivot;
    instance.GetBonePivot(key, &pivot);
    Matrix joint;
    instance.GetBoneMatrix(key, &joint);
    Vec3 position;
    joint.Transform(&position, pivot);
    instance.GetBoneMatrix(instance.FindBone(0), out);
    out->SetTranslation(position);
}

bool TargetTest::TestTarget(const Vec3& position, const Vec3& angles, AnimationInst* target,
                            const Collideable* ignore, const Collideable* expected) const
{
    if (!target)
        return false;
    Matrix matrix;
    BoneTarget(*target, false, &matrix);
    return Test(position, angles, matrix, ignore, expected);
}

bool TargetTest::Align(Vec3* position, Vec3* angles, const Vec3& targetPosition, const Vec3& targetFacing,
                       float dt) const
{
    DebugLineQueue* lines = AlignLines();
    const Vec3 a = GroundFacing(targetFacing);
    // Taken once, before anything moves. The adjustments below all measure their error from the
    // starting position, so their corrections add up and none sees what an earlier one did.
    const Vec3 s = Flat(targetPosition - *position);
    const Vec3 b{-a.y, a.x, 0.0f};
    bool done = true;

    if (flags & kAlignTurn) {
        // The cone flag wins over kSameFacing; with neither, the viewer turns to look against the
        // target's facing.
        const Vec3 wanted = (flags & kViewerCone) ? s.Normalized() : (flags & kSameFacing) ? a : -a;
        const Vec3 h = Heading(*angles);
        const float c = h.Dot(wanted);
        float angle = 0.0f;
        // 0.999 is about 2.6 degrees. Past the opposite limit a half turn is used outright, which
        // keeps acos within its domain when rounding takes the dot product below -1.
        if (!(c > kFacingCos)) {
            // Facing away counts as turning too: the viewer is as far from done as it can be.
            angle = c < -kFacingCos ? kHalfTurn : std::acos(c);
            done = false;
        }
        bool clamped = false; // a turn is done only when none was needed
        // With a turn rate of 2 and dt of 0.05 a call turns at most 0.1. A still target 0.25 away
        // takes three calls, and the fourth reports the turn done.
        angle = Clamped(angle, turnRate * dt, &clamped);
        // acos gives only the size of the turn; the sign of the cross product gives its side.
        // Heading (1, 0) and wanted (0, -1) give -1, so the angle is negated. Exact opposites give
        // 0 and turn the positive way.
        if (wanted.y * h.x - h.y * wanted.x < 0.0f)
            angle = -angle;
        angles->z += angle;
    }

    auto move = [&](const Vec3& by) {
        AddLine(lines, *position, *position + by, kPassColor);
        *position += by;
    };
    if (flags & kAlignDistance) {
        bool clamped = false;
        // Negative when too far: preferred 100, distance 130 and a step limit of 10 give -30, cut
        // to -10, so the viewer moves 10 toward the target and is not done.
        const float e = Clamped(preferredDistance - s.Length(), distanceRate * dt, &clamped);
        move(s.Normalized() * -e);
        done = done && !clamped;
    }
    if (flags & kAlignLongitudinal) {
        bool clamped = false;
        // Moving by e along the facing lowers s.Dot(a) by e, so an uncut step brings the sum to
        // zero.
        const float e = Clamped(longitudinalOffset + s.Dot(a), longitudinalRate * dt, &clamped);
        move(a * e);
        done = done && !clamped;
    }
    if (flags & kAlignLateral) {
        bool clamped = false;
        const float e = Clamped(lateralOffset + s.Dot(b), lateralRate * dt, &clamped);
        move(b * e);
        done = done && !clamped;
    }
    if (lines && (flags & (kAlignTurn | kAlignDistance | kAlignLongitudinal | kAlignLateral))) {
        const float half = kDebugCross * 0.5f;
        AddLine(lines, targetPosition - Vec3{half, 0, 0}, targetPosition + Vec3{half, 0, 0}, kPassColor);
        AddLine(lines, targetPosition - Vec3{0, half, 0}, targetPosition + Vec3{0, half, 0}, kPassColor);
    }
    // True as well when no adjustment is enabled.
    return done;
}

bool TargetTest::AlignToMatrix(Vec3* position, Vec3* angles, const Matrix& target, float dt) const
{
    Vec3 targetPosition;
    target.GetTranslation(&targetPosition);
    Vec3 facing;
    // Handed on without the yaw offset, because Align applies it through GroundFacing.
    target.RotateVector(axis, &facing);
    return Align(position, angles, targetPosition, facing, dt);
}

bool TargetTest::AlignToEntity(Vec3* position, Vec3* angles, AnimationInst* target, float dt) const
{
    if (!target)
        return false;
    Matrix matrix;
    // Unlike TestTarget, this lets a joint whose id does not match fall back to index 0.
    BoneTarget(*target, true, &matrix);
    return AlignToMatrix(position, angles, matrix, dt);
}

} // namespace vyk
