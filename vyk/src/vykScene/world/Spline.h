#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

struct OutSpline;

// A spline sampled into a polyline S(0) .. S(m-1), with what distance and nearest-point queries need of
// each sample segment D(i) = S(i+1) - S(i) precomputed. A polyline of zero length has every parameter 0.
struct SplineSamples {
    Array<Vec3> points{AllocKind::VykScene};
    // |D(i)|, m - 1 of them.
    Array<float> segmentLengths{AllocKind::VykScene};
    // The length of the polyline up to S(i) over the total: 0 for S(0), 1 for S(m-1).
    Array<float> parameters{AllocKind::VykScene};
    float totalLength = 0.0f;
    Array<Vec3> segmentVectors{AllocKind::VykScene};
    // D(i) . S(i).
    Array<float> startProducts{AllocKind::VykScene};
    // |D(i)|^2.
    Array<float> squaredLengths{AllocKind::VykScene};

    // Empties every array.
    void Clear();
    // Everything but the points, from the points.
    void ComputeMetrics();
    void ClearMetrics();

    // The point at a distance along the polyline: the sample segment e whose stretch holds the distance
    // (clamped to 0 .. 0.9999 of the total), then the point that far from S(e) along D(e) with the
    // distance unclamped, so that distances outside the polyline extrapolate along its first or last
    // segment. direction is D(e), not normalised; fraction is the share of D(e) covered. At the last
    // sample: S(e), the segment before it and fraction 1. Answers e; -1 without samples.
    int32_t PointAtDistance(float distance, Vec3* position, Vec3* direction, float* fraction) const;
    // The nearest point of the polyline to the point: of the first nearest sample segment, at t (0 ..
    // 0.9999) of it; parameter is its share of the whole length (0 .. 0.9999). Answers the squared
    // distance, or FLT_MAX without segments (segment -1, the rest zero).
    float ClosestPoint(const Vec3& point, Vec3* closest, float* t, int32_t* segment, float* parameter) const;
};

// A curve through control points P(0) .. P(n-1), each with a handle before and after it: segment i is the
// cubic Bezier of P(i), the out handle of P(i), the in handle of P(i+1) and P(i+1), held in power form,
// and sampled k times per segment (sample k i is P(i)). Counted in form only: the spline registry holds
// splines by value.
class Spline : public RefCount {
public:
    static constexpr int32_t kDefaultSamplesPerSegment = 3;
    // Parameters of queries stop short of the end, so that they name a segment that exists.
    static constexpr float kLastParameter = 0.9999f;

    Spline() = default;
    // The spline of a record: its points, handles and name; the per-point values are not used.
    explicit Spline(const OutSpline& record);
    Spline(const Spline& other) = default;
    Spline& operator=(const Spline& other) = default;

    // Copies the record's points and handles, computes the segments' coefficients and samples them with
    // the default number of samples per segment.
    void BuildSegments(const OutSpline& record);
    // k of at least 1.
    void SetSamplesPerSegment(int32_t k);

    // The position and the derivative of a segment at s (0 .. 1; outside it the cubic extrapolates).
    Vec3 EvaluatePosition(int32_t segment, float s) const;
    Vec3 EvaluateTangent(int32_t segment, float s) const;
    // The point at a distance along the spline: the polyline's answer, moved onto the curve (with the unit
    // tangent there) when the distance is above 0 and short of the last sample. Answers the sample
    // segment; -1 without samples.
    int32_t PointAtDistance(float distance, Vec3* position, Vec3* tangent) const;
    // The nearest point of the polyline, as a curve segment and a parameter in it (0 .. 0.9999), and the
    // point itself when asked for. Answers the squared distance (FLT_MAX without sample segments).
    float ClosestPoint(const Vec3& point, int32_t* segment, float* parameter, Vec3* closest = nullptr) const;
    int32_t GetSampleCount() const { return m_samples.points.Count(); }
    // Sample i and the way to the next one; the last sample is the last control point, with the way from
    // the sample before it. False for an index outside the samples.
    bool GetSample(int32_t index, Vec3* position, Vec3* direction) const;

    float GetTotalLength() const { return m_samples.totalLength; }
    // False without control points.
    bool GetFirstPoint(Vec3* point) const;
    bool GetLastPoint(Vec3* point) const;
    // The first and the last sample segment; false with fewer than two samples.
    bool GetStartVector(Vec3* vector) const;
    bool GetEndVector(Vec3* vector) const;
    const SplineSamples& GetSamples() const { return m_samples; }
    int32_t GetSegmentCount() const { return m_segments.Count(); }
    int32_t GetSamplesPerSegment() const { return m_samplesPerSegment; }
    const String& GetName() const { return m_name; }
    void SetName(const String& name) { m_name = name; }

    // The first spline of that name, compared as text; null when none has it.
    static const Spline* FindByName(const Array<Spline>& splines, const String& name);

private:
    // c0, c1, c2, c3 of x, then of y, then of z.
    struct Coefficients {
        float c[3][4];
    };

    // The coefficients of one axis of segment i.
    void SegmentCoefficients(int32_t segment, int32_t axis);
    void Resample(int32_t k);

    Array<Vec3> m_points{AllocKind::VykScene};
    Array<Vec3> m_inHandles{AllocKind::VykScene};
    Array<Vec3> m_outHandles{AllocKind::VykScene};
    Array<Coefficients> m_segments{AllocKind::VykScene};
    SplineSamples m_samples;
    String m_name;
    int32_t m_samplesPerSegment = kDefaultSamplesPerSegment;
};

// The splines of every loaded cell group, reached by index. It exists while the cell manager does.
class SplineRegistry {
public:
    static void Create();
    // Destroys every spline and the array.
    static void Destroy();
    // Null while the registry does not exist.
    static Array<Spline>* Splines();
    // Null for an index outside the registry, or without one.
    static Spline* At(int32_t index);
    // Appends a copy; nothing without a registry.
    static void Add(const Spline& spline);
};

// While the debug flag "Spline Draw" is on, every registered spline as debug lines from sample to sample,
// shading from (1, 0, 1, 0.5) at its start to (0, 1, 1, 0.5) at its end.
void DrawSplines();

} // namespace vyk
