#pragma once

#include <cmath>

namespace vyk {

// A value that starts at P0 with velocity V0 and reaches P1 with velocity V1 after the duration T: the
// cubic x(t) = ((a t + b) t + c) t + d. A duration within 0.01 of 0 is a step from P0 to P1 at t = 0, and
// the coefficients then keep whatever they held. FitDuration finds the shortest duration whose
// accelerations at both ends stay within a limit, which is how the cameras ease a value toward a target.
template <typename Real>
class CubicHermiteSegment {
public:
    // The shortest duration that gets coefficients; Value and Velocity step at or below it.
    static constexpr Real kMinDuration = Real(0.01);

    CubicHermiteSegment(Real p0, Real v0, Real p1, Real v1)
        : startValue(p0), endValue(p1), startVelocity(v0), endVelocity(v1)
    {
    }
    CubicHermiteSegment(Real t, Real p0, Real v0, Real p1, Real v1)
        : duration(t), startValue(p0), endValue(p1), startVelocity(v0), endVelocity(v1)
    {
        ComputeCoefficients();
    }
    virtual ~CubicHermiteSegment() = default;

    void ComputeCoefficients()
    {
        if (!(std::fabs(duration) >= kMinDuration))
            return;
        const Real gradient = (endValue - startValue) / duration;
        d = startValue;
        c = startVelocity;
        a = (startVelocity + endVelocity - Real(2) * gradient) / (duration * duration);
        b = (Real(3) * gradient - (Real(2) * startVelocity + endVelocity)) / duration;
    }

    virtual Real Value(Real t) const
    {
        if (std::fabs(duration) <= kMinDuration)
            return t <= Real(0) ? startValue : endValue;
        return ((a * t + b) * t + c) * t + d;
    }
    virtual Real Velocity(Real t) const
    {
        if (std::fabs(duration) <= kMinDuration)
            return t <= Real(0) ? startVelocity : endVelocity;
        return Real(3) * a * t * t + Real(2) * b * t + c;
    }
    virtual Real Acceleration(Real t) const
    {
        if (std::fabs(duration) <= kMinDuration)
            return Real(0);
        return Real(6) * a * t + Real(2) * b;
    }

    // The durations at which the acceleration at t = 0 equals limit: the roots of
    // L T^2 + 2 (2 V0 + V1) T - 6 (P1 - P0) = 0. False when there is no real root or both are negative;
    // otherwise *t is the smallest root that is not negative. A limit of 0 answers 0: no limit.
    bool StartRoot(Real limit, Real* t) const
    {
        const Real e = Real(2) * startVelocity + endVelocity;
        return SmallestRoot(-e, e * e + Real(6) * (endValue - startValue) * limit, limit, t);
    }
    // The same at t = T: the roots of L T^2 - 2 (2 V1 + V0) T + 6 (P1 - P0) = 0.
    bool EndRoot(Real limit, Real* t) const
    {
        const Real l = Real(2) * endVelocity + startVelocity;
        return SmallestRoot(l, l * l - Real(6) * (endValue - startValue) * limit, limit, t);
    }

    // Sets the duration to the shortest one whose accelerations at both ends lie within +-limit, then the
    // coefficients. A limit that is not above 0 gives the duration 0: no limit, the value jumps.
    void FitDuration(Real limit)
    {
        duration = Real(0);
        if (limit > Real(0)) {
            Real root = Real(0);
            if (StartRoot(limit, &root) && root > duration)
                duration = root;
            if (StartRoot(-limit, &root) && root > duration)
                duration = root;
            if (EndRoot(limit, &root) && root > duration)
                duration = root;
            if (EndRoot(-limit, &root) && root > duration)
                duration = root;
        }
        ComputeCoefficients();
    }

    Real duration = Real(0);
    Real startValue;
    Real endValue;
    Real startVelocity;
    Real endVelocity;
    Real a = Real(0);
    Real b = Real(0);
    Real c = Real(0);
    Real d = Real(0);

private:
    // The roots (centre +- sqrt(discriminant)) / limit.
    static bool SmallestRoot(Real centre, Real discriminant, Real limit, Real* t)
    {
        if (limit == Real(0)) {
            *t = Real(0);
            return true;
        }
        if (!(discriminant >= Real(0)))
            return false;
        const Real root = std::sqrt(discriminant);
        Real low = (centre - root) / limit;
        Real high = (centre + root) / limit;
        if (low > high) {
            const Real swap = low;
            low = high;
            high = swap;
        }
        if (low >= Real(0)) {
            *t = low;
            return true;
        }
        if (high >= Real(0)) {
            *t = high;
            return true;
        }
        return false;
    }
};

} // namespace vyk
