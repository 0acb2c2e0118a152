/*
 * Turns points and handles into cubic segments, samples these into a polyline, and answers
 * distance and nearest-point queries from it. BuildSegments computes the coefficients first, since
 * Resample evaluates them, and ComputeMetrics then measures the finished samples. Queries find a
 * sample segment and divide its index by the samples per segment to get back to the curve, so the
 * sample layout and that count must change together. A registry behind one global pointer holds
 * the splines that DrawSplines shows.
 */
#include "vykScene/world/Spline.h"

#include "vykRender/device/RenderDevice.h"
#include "vykScene/world/CellGroupRecords.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/math/Vec4.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace vyk {

namespace {

Array<Spline>* g_splineRegistry = nullptr;

float Component(const Vec3& v, int32_t axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// The share of a segment of that length that length covers; 0 for a segment of no length.
float Share(float length, float segmentLength)
{
    return segmentLength > 0.0f ? length / segmentLength : 0.0f;
}

} // namespace

void SplineSamples::Clear()
{
    points.Clear();
    ClearMetrics();
}

void SplineSamples::ClearMetrics()
{
    segmentLengths.Clear();
    parameters.Clear();
    totalLength = 0.0f;
    segmentVectors.Clear();
    startProducts.Clear();
    squaredLengths.Clear();
}

// For n points this gives n parameters but n - 1 lengths, vectors and products, entry i belonging
// to the stretch from point i to i + 1. Points at x 0, 3 and 4 give lengths 3 and 1, total 4 and
// parameters 0, 0.75 and 1.
void SplineSamples::ComputeMetrics()
{
    ClearMetrics();
    if (points.IsEmpty())
        return;
    parameters.Add(0.0f);
    for (int32_t i = 1; i < points.Count(); ++i) {
        const Vec3 d = points[i] - points[i - 1];
        const float squared = d.LengthSquared();
        squaredLengths.Add(squared);
        segmentVectors.Add(d);
        const float length = squared == 0.0f ? 0.0f : d.Length();
        segmentLengths.Add(length);
        totalLength += length;
        parameters.Add(totalLength);
        // Stored so that ClosestPoint can project a point onto the segment with one dot product
        // and a subtraction.
        startProducts.Add(d.Dot(points[i - 1]));
    }
    // Samples that all coincide make no length to share out: every parameter stays 0.
    if (totalLength > 0.0f) {
        for (float& parameter : parameters)
            parameter /= totalLength;
    }
}

// Returns the index of the sample at or before the distance, or -1 without samples. With
// parameters 0, 0.75 and 1 over a length of 4, and a distance of 3.5 that the clamp leaves alone,
// u is 0.875, the index 1, and the point lies 0.5 along that segment.
int32_t SplineSamples::PointAtDistance(float distance, Vec3* position, Vec3* direction, float* fraction) const
{
    *position = Vec3();
    *direction = Vec3();
    *fraction = 0.0f;
    const int32_t count = points.Count();
    if (count == 0)
        return -1;
    const float u =
        totalLength > 0.0f ? std::clamp(distance, 0.0f, Spline::kLastParameter * totalLength) / totalLength : 0.0f;
    // The last parameter not above u.
    const int32_t e = int32_t(std::upper_bound(parameters.begin(), parameters.end(), u) - parameters.begin()) - 1;
    // Also taken by a single sample and by samples that all coincide: their parameters are all 0,
    // so the search ends on the last. Where only some coincide, it picks the last of the equal
    // parameters and so steps over segments of no length.
    if (e >= count - 1) {
        *position = points[count - 1];
        if (count > 1)
            *direction = points[count - 1] - points[count - 2];
        *fraction = 1.0f;
        return count - 1;
    }
    const float along = distance - parameters[e] * totalLength;
    *direction = segmentVectors[e];
    *position = points[e] + segmentVectors[e].Normalized() * along;
    *fraction = Share(along, segmentLengths[e]);
    return e;
}

// Returns the squared distance; with fewer than two samples there is no segment, and the result is
// FLT_MAX with segment -1.
float SplineSamples::ClosestPoint(const Vec3& point, Vec3* closest, float* t, int32_t* segment, float* parameter) const
{
    *closest = Vec3();
    *t = 0.0f;
    *segment = -1;
    *parameter = 0.0f;
    float best = FLT_MAX;
    for (int32_t i = 0; i < segmentVectors.Count(); ++i) {
        const Vec3& d = segmentVectors[i];
        // Projects the point onto the segment's line as a share of its length. From x 1 to x 3
        // with the point at x 2, this is (4 - 2) / 4 = 0.5. A segment of no length counts as its
        // start point.
        const float along = squaredLengths[i] > 0.0f
                                ? (d.Dot(point) - startProducts[i]) / squaredLengths[i]
                                : 0.0f;
        const float clamped = std::clamp(along, 0.0f, Spline::kLastParameter);
        const Vec3 candidate = points[i] + d * clamped;
        const float squared = (candidate - point).LengthSquared();
        // The strict comparison keeps the earlier segment when two are equally near.
        if (squared < best) {
            best = squared;
            *closest = candidate;
            *t = clamped;
            *segment = i;
        }
    }
    if (*segment >= 0 && totalLength > 0.0f) {
        const float cumulative = parameters[*segment] + *t * segmentLengths[*segment] / totalLength;
        *parameter = std::clamp(cumulative, 0.0f, Spline::kLastParameter);
    }
    return best;
}

Spline::Spline(const OutSpline& record)
{
    BuildSegments(record);
    m_name = String::FromSymbol(record.name);
}

void Spline::BuildSegments(const OutSpline& record)
{
    m_points = record.points;
    m_inHandles = record.inHandles;
    m_outHandles = record.outHandles;
    m_segments.Clear();
    for (int32_t i = 0; i + 1 < m_points.Count(); ++i) {
        // The entry has to exist first, because SegmentCoefficients writes into it by index.
        m_segments.Add(Coefficients{});
        for (int32_t axis = 0; axis < 3; ++axis)
            SegmentCoefficients(i, axis);
    }
    SetSamplesPerSegment(kDefaultSamplesPerSegment);
}

// Writes one axis of the cubic Bezier curve with control values a, h0, h1 and d as powers of s.
// Values 0, 1, 2 and 3 give b = 3 and c = 0, hence coefficients 0, 3, 0, 0: a straight 3s.
void Spline::SegmentCoefficients(int32_t segment, int32_t axis)
{
    const float a = Component(m_points[segment], axis);
    const float d = Component(m_points[segment + 1], axis);
    // A missing handle falls on its own point, which makes the slope at that end 0.
    const float h0 = segment < m_outHandles.Count() ? Component(m_outHandles[segment], axis) : a;
    const float h1 = segment + 1 < m_inHandles.Count() ? Component(m_inHandles[segment + 1], axis) : d;
    const float b = a + 3.0f * (h0 - a);
    const float c = d + 3.0f * (h1 - d);
    float* out = m_segments[segment].c[axis];
    out[0] = a;
    out[1] = b - a;
    out[2] = 2.0f * d + c - 2.0f * b - a;
    out[3] = a + b - c - d;
}

void Spline::SetSamplesPerSegment(int32_t k)
{
    // At least 1, since the count is a divisor both here and when a sample index is turned back
    // into a segment.
    m_samplesPerSegment = std::max(k, 1);
    Resample(m_samplesPerSegment);
}

// Each segment adds its start point and k - 1 points inside it, and the last point closes the
// list: two segments with k = 4 make 9 samples. Joints are copied from the points rather than
// evaluated, so rounding in s does not shift them.
void Spline::Resample(int32_t k)
{
    m_samples.Clear();
    if (m_points.IsEmpty())
        return;
    const float step = 1.0f / float(k);
    for (int32_t i = 0; i < m_segments.Count(); ++i) {
        m_samples.points.Add(m_points[i]);
        float s = 0.0f;
        for (int32_t j = 1; j < k; ++j) {
            s += step;
            m_samples.points.Add(EvaluatePosition(i, s));
        }
    }
    m_samples.points.Add(m_points.Last());
    m_samples.ComputeMetrics();
}

Vec3 Spline::EvaluatePosition(int32_t segment, float s) const
{
    const float s2 = s * s;
    const float s3 = s2 * s;
    const Coefficients& k = m_segments[segment];
    float out[3];
    for (int32_t axis = 0; axis < 3; ++axis) {
        const float* c = k.c[axis];
        out[axis] = c[0] + c[1] * s + c[2] * s2 + c[3] * s3;
    }
    return Vec3{out[0], out[1], out[2]};
}

// The derivative by s, so its length depends on the segment's shape; callers wanting a direction
// normalize it.
Vec3 Spline::EvaluateTangent(int32_t segment, float s) const
{
    const Coefficients& k = m_segments[segment];
    float out[3];
    for (int32_t axis = 0; axis < 3; ++axis) {
        const float* c = k.c[axis];
        out[axis] = c[1] + 2.0f * c[2] * s + 3.0f * c[3] * s * s;
    }
    return Vec3{out[0], out[1], out[2]};
}

int32_t Spline::PointAtDistance(float distance, Vec3* position, Vec3* tangent) const
{
    float fraction = 0.0f;
    const int32_t e = m_samples.PointAtDistance(distance, position, tangent, &fraction);
    // Moves the result from the polyline onto the curve. With 4 samples per segment, sample 6 and
    // fraction 0.5 mean segment 1 at s = (2 + 0.5) / 4 = 0.625. The last sample is left out
    // because its index would give a segment past the end. Only this branch makes the tangent a
    // unit vector.
    if (distance > 0.0f && e >= 0 && e < GetSampleCount() - 1) {
        const int32_t segment = e / m_samplesPerSegment;
        const float s = (float(e % m_samplesPerSegment) + fraction) / float(m_samplesPerSegment);
        *tangent = EvaluateTangent(segment, s).Normalized();
        *position = EvaluatePosition(segment, s);
    }
    return e;
}

// The nearest point and the squared distance belong to the sampled polyline, not the exact curve,
// so more samples bring them closer to it. Only closest may be null.
float Spline::ClosestPoint(const Vec3& point, int32_t* segment, float* parameter, Vec3* closest) const
{
    Vec3 nearest;
    float t = 0.0f;
    int32_t sampleSegment = -1;
    float cumulative = 0.0f;
    const float squared = m_samples.ClosestPoint(point, &nearest, &t, &sampleSegment, &cumulative);
    if (closest)
        *closest = nearest;
    if (sampleSegment < 0) {
        *segment = -1;
        *parameter = 0.0f;
        return squared;
    }
    *segment = sampleSegment / m_samplesPerSegment;
    const float within = (float(sampleSegment % m_samplesPerSegment) + t) / float(m_samplesPerSegment);
    *parameter = std::clamp(within, 0.0f, kLastParameter);
    return squared;
}

bool Spline::GetSample(int32_t index, Vec3* position, Vec3* direction) const
{
    const Array<Vec3>& samples = m_samples.points;
    const int32_t count = samples.Count();
    if (index < 0 || index >= count)
        return false;
    if (index < count - 1) {
        *position = samples[index];
        *direction = samples[index + 1] - samples[index];
        return true;
    }
    // The last sample has no successor, so its direction comes from the one before; with a single
    // sample the direction is left as the caller had it.
    if (!m_points.IsEmpty())
        *position = m_points.Last();
    if (count > 1)
        *direction = samples[count - 1] - samples[count - 2];
    return true;
}

bool Spline::GetFirstPoint(Vec3* point) const
{
    if (m_points.IsEmpty())
        return false;
    *point = m_points[0];
    return true;
}

bool Spline::GetLastPoint(Vec3* point) const
{
    if (m_points.IsEmpty())
        return false;
    *point = m_points.Last();
    return true;
}

bool Spline::GetStartVector(Vec3* vector) const
{
    // The vector runs from the first sample to the second and is not normalized; fewer than two
    // samples give false.
    if (m_samples.segmentVectors.IsEmpty())
        return false;
    *vector = m_samples.segmentVectors[0];
    return true;
}

bool Spline::GetEndVector(Vec3* vector) const
{
    if (m_samples.segmentVectors.IsEmpty())
        return false;
    *vector = m_samples.segmentVectors.Last();
    return true;
}

const Spline* Spline::FindByName(const Array<Spline>& splines, const String& name)
{
    for (const Spline& spline : splines) {
        if (std::strcmp(spline.m_name.CText(), name.CText()) == 0)
            return &spline;
    }
    return nullptr;
}

void SplineRegistry::Create()
{
    // Drops any earlier registry with its splines, so pointers obtained from At before this call
    // are no longer valid.
    Destroy();
    g_splineRegistry = new (AllocKind::VykScene) Array<Spline>(AllocKind::VykScene);
}

void SplineRegistry::Destroy()
{
    delete g_splineRegistry;
    g_splineRegistry = nullptr;
}

Array<Spline>* SplineRegistry::Splines()
{
    return g_splineRegistry;
}

Spline* SplineRegistry::At(int32_t index)
{
    if (!g_splineRegistry || index < 0 || index >= g_splineRegistry->Count())
        return nullptr;
    return &(*g_splineRegistry)[index];
}

void SplineRegistry::Add(const Spline& spline)
{
    // Without a registry the spline is silently dropped.
    if (g_splineRegistry)
        g_splineRegistry->Add(spline);
}

void DrawSplines()
{
    RenderDevice* device = RenderDevice::Instance();
    if (!device || !g_splineRegistry || !DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::SplineDraw))
        return;
    for (const Spline& spline : *g_splineRegistry) {
        const int32_t count = spline.GetSampleCount();
        Vec3 previous;
        Vec3 direction;
        if (!spline.GetSample(0, &previous, &direction))
            continue;
        Vec3 next;
        // Ends when GetSample refuses the index equal to the count; a spline of one sample draws
        // no line.
        for (int32_t i = 1; spline.GetSample(i, &next, &direction); ++i) {
            // Fades red into green along the spline; with 9 samples x runs from 1/9 to 8/9.
            const float x = float(i) / float(count);
            device->DrawLine(previous, next, Vec4{1.0f - x, x, 1.0f, 0.5f});
            previous = next;
        }
    }
}

} // namespace vyk
