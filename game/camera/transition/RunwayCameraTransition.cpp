#include "game/camera/transition/RunwayCameraTransition.h"

#include "vykSys/log/DebugLog.h"
#include "vykSys/math/MathUtil.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Below this a distance takes no time to cover.
constexpr double kNegligibleDistance = 1.1920929e-7;

// The first row of the transform's rotation: the camera's viewing direction.
vyk::Vec3 FirstAxis(const vyk::Matrix& m)
{
    if (m.kind == vyk::Matrix::kIdentity)
        return {1.0f, 0.0f, 0.0f};
    return {m.m[0][0], m.m[0][1], m.m[0][2]};
}

// The angle between the two viewing directions seen from above; 0 when either looks straight up or down,
// having no heading.
float HeadingChange(const vyk::Matrix& from, const vyk::Matrix& to)
{
    vyk::Vec3 a = FirstAxis(from);
    vyk::Vec3 b = FirstAxis(to);
    a.z = 0.0f;
    b.z = 0.0f;
    if (!(a.LengthSquared() > 0.0f) || !(b.LengthSquared() > 0.0f))
        return 0.0f;
    a.Normalize();
    b.Normalize();
    return std::acos(std::clamp(a.Dot(b), -1.0f, 1.0f));
}

// The time, within [0, dt], that a stretch of distance left takes at the speed under the acceleration,
// speeding up or braking. A time that is not a number takes the whole step.
float TimeToCover(double left, double speed, double acceleration, bool braking, float dt)
{
    double t = 0.0;
    if (std::fabs(left) < kNegligibleDistance)
        t = 0.0;
    else if (acceleration == 0.0)
        t = left / speed;
    else if (braking)
        t = (speed - std::sqrt(std::max(0.0, speed * speed - 2.0 * acceleration * left))) / acceleration;
    else
        t = (std::sqrt(speed * speed + 2.0 * acceleration * left) - speed) / acceleration;
    if (!(t >= 0.0))
        return t < 0.0 ? 0.0f : dt;
    return t < dt ? float(t) : dt;
}

} // namespace

void RunwayCameraTransition::Start(const vyk::Matrix& fromTransform, float startValue, const vyk::Matrix& toTransform,
                                   float endValue)
{
    if (acceleration == 0.0f)
        DebugPrint("%s", kConstantSpeedWarning);
    if (runway < 0.0f)
        DebugPrint("%s", kDeducedRunwayWarning);
    if (maxSpeed == 0.0f)
        DebugPrint("%s", kDeducedSpeedWarning);
    if (maxSpeed > 0.0f) {
        DebugPrint("%s", kMaxSpeedWarning);
        if (std::sqrt(2.0f * runway * acceleration) > maxSpeed)
            DebugPrint("%s", kEarlyMaxSpeedWarning);
    }

    from = fromTransform;
    to = toTransform;
    fromValue = startValue;
    toValue = endValue;
    from.GetTranslation(&startPosition);
    startRotation.SetFromMatrix(from);
    to.GetTranslation(&endPosition);
    endRotation.SetFromMatrix(to);
    const vyk::Vec3 line = endPosition - startPosition;
    distance = line.Length();
    m_direction = line.Normalized();
    headingAngle = HeadingChange(from, to);
    SetOrientationEnds(startRotation, headingAngle > flipAngle ? Reversed(endRotation) : endRotation);

    running = true;
    elapsed = 0.0f;
    finishTime = 0.0f;
    speed = acceleration == 0.0f ? maxSpeed : 0.0f;
    position = startPosition;
    state = kIdle;
    if (distance == 0.0f || (runway == 0.0f && (maxDistance == 0.0f || distance > maxDistance)) || !ChooseStretch())
        SetState(kDone);
    else
        SetState(kAccelerating);
    Step(0.0f);
}

bool RunwayCameraTransition::ChooseStretch()
{
    if (!std::isfinite(distance))
        return false;
    if (maxDistance < 0.0f || distance <= maxDistance || runway >= distance / 2.0f)
        accelDistance = distance / 2.0f;
    else
        accelDistance = runway < 0.0f ? maxDistance / 2.0f : runway;
    // Only tunings that are not numbers give a stretch outside the line: they fly the whole of it.
    if (!(accelDistance >= 0.0f && accelDistance <= distance / 2.0f))
        accelDistance = distance / 2.0f;
    // The top speed, which must be a finite float for the motion to be one.
    double top = 0.0;
    if (acceleration == 0.0f)
        top = maxSpeed > 0.0f ? double(maxSpeed) : 0.0;
    else if (acceleration > 0.0f)
        top = std::sqrt(2.0 * double(acceleration) * double(accelDistance));
    return top > 0.0 ? top <= FLT_MAX : accelDistance == 0.0f && acceleration > 0.0f && std::isfinite(acceleration);
}

void RunwayCameraTransition::Step(float dt)
{
    if (!(dt > 0.0f))
        dt = 0.0f;
    switch (state) {
    case kAccelerating:
        StepAccelerating(dt);
        break;
    case kDecelerating:
        StepDecelerating(dt);
        break;
    case kDone:
        elapsed += dt;
        break;
    default:
        break;
    }
}

void RunwayCameraTransition::StepAccelerating(float dt)
{
    const double a = acceleration;
    const double s = dt * (speed + a * dt / 2.0);
    const float along = (position - startPosition).Length();
    // Compared as distances along the line, so that a step too long for a float still ends the stretch.
    if (!(along + s <= accelDistance)) {
        const float t = TimeToCover(double(accelDistance) - along, speed, a, false, dt);
        elapsed += t;
        position += m_direction * float(t * (speed + a * t / 2.0));
        speed = float(speed + a * t);
        SetState(kDecelerating);
        Step(dt - t);
        return;
    }
    elapsed += dt;
    speed = float(speed + a * dt);
    position += m_direction * float(s);
    Place();
}

void RunwayCameraTransition::StepDecelerating(float dt)
{
    const double a = acceleration;
    const double s = dt * (speed - a * dt / 2.0);
    const vyk::Vec3 candidate = position + m_direction * float(s);
    const vyk::Vec3 left = endPosition - position;
    // The flight ends where the speed runs out, where the end is reached, or where a step at constant
    // speed would pass it.
    if (a * dt >= speed || (endPosition - candidate).IsNearZero() || !(s < left.Length())) {
        const double D = left.IsNearZero() ? 0.0 : left.Length();
        const float t = TimeToCover(D, speed, a, true, dt);
        elapsed += t;
        position += m_direction * float(t * (speed - a * t / 2.0));
        speed = float(speed - a * t);
        SetState(kDone);
        Step(dt - t);
        return;
    }
    elapsed += dt;
    speed = float(speed - a * dt);
    position = candidate;
    Place();
}

void RunwayCameraTransition::SetState(int32_t newState)
{
    if (state == kAccelerating) {
        position = startPosition + m_direction * accelDistance;
    } else if (state == kDecelerating) {
        position = endPosition;
        speed = 0.0f;
    }
    state = newState;
    if (newState == kDecelerating) {
        if (acceleration != 0.0f)
            speed = float(std::sqrt(2.0 * double(acceleration) * double(accelDistance)));
        // Less than half the distance flown so far is a jump across the middle.
        position = endPosition - m_direction * accelDistance;
        SetOrientationEnds(headingAngle > flipAngle ? Reversed(startRotation) : startRotation, endRotation);
    } else if (newState == kDone) {
        current = to;
        value = toValue;
        finishTime = elapsed;
    }
}

void RunwayCameraTransition::Place()
{
    const float f = std::clamp((position - startPosition).Length() / distance, 0.0f, 1.0f);
    vyk::Quat rotation;
    rotation.SlerpCached(rotationA, rotationB, f, m_slerpCache);
    current.SetRotation(rotation, &position);
    value = fromValue + (toValue - fromValue) * f;
}

vyk::Quat RunwayCameraTransition::Reversed(const vyk::Quat& rotation)
{
    vyk::Matrix m;
    m.SetRotation(rotation);
    m.RotateZ(vyk::kPi);
    vyk::Quat reversed;
    reversed.SetFromMatrix(m);
    return reversed;
}

void RunwayCameraTransition::SetOrientationEnds(const vyk::Quat& a, const vyk::Quat& b)
{
    rotationA = a;
    rotationB = b;
    vyk::Quat::PrepareSlerp(rotationA, &rotationB, &m_slerpCache);
}
