#include "vykScene/collision/RecordSweep.h"

#include "vykScene/collision/CollideableData.h"
#include "vykScene/collision/CollisionGeometry.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykScene/collision/CollisionTiming.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykSys/math/Box.h"
#include "vykSys/math/Matrix.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace vyk {

namespace {

// Below this a sweep is too short to be turned into the model's space through the turned transform.
constexpr float kMinTurnTime = 1.0f / FLT_MAX;
// A tenth of a degree: smaller turns displace a point by w x p.
constexpr float kSmallTurn = 0.0017453294f;

float Axis(const Vec3& v, int32_t axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// Whether the segment from start to start + fraction x delta meets the box, borders included.
bool SegmentMeetsBox(const Vec3& start, const Vec3& delta, float fraction, const Box& box)
{
    float from = 0.0f;
    float to = fraction;
    for (int32_t axis = 0; axis < 3; ++axis) {
        const float s = Axis(start, axis);
        const float d = Axis(delta, axis);
        const float low = Axis(box.min, axis);
        const float high = Axis(box.max, axis);
        if (d == 0.0f) {
            if (s < low || s > high)
                return false;
            continue;
        }
        const float inverse = 1.0f / d;
        float near = (low - s) * inverse;
        float far = (high - s) * inverse;
        if (near > far)
            std::swap(near, far);
        from = near > from ? near : from;
        to = far < to ? far : to;
        if (from > to)
            return false;
    }
    return true;
}

// The turn of a record's rows about the axis of w by angle.
Matrix Turned(const Matrix& transform, const Vec3& w, float angle)
{
    Matrix rotation;
    rotation.SetAxisAngle(w * (1.0f / w.Length()), angle);
    Matrix turned = transform;
    turned.MultiplyRotation(rotation);
    return turned;
}

bool IsZero(const Vec3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

Matrix Inverse(const Matrix& transform)
{
    Matrix inverse;
    transform.Inverted(&inverse);
    return inverse;
}

// The sweep of one model in its own space.
class ModelSweep {
public:
    ModelSweep(const CollisionModel& model, const Vec3& start, const Vec3& delta, float radius, int32_t probeKind,
               SweepHit* hit, float maxFraction, const ProbeOptions& options)
        : m_model(model), m_start(start), m_delta(delta), m_radius(radius), m_probeKind(probeKind), m_hit(hit),
          m_maxFraction(maxFraction), m_options(options)
    {
    }

    bool Triangles()
    {
        if (const CollisionBoxNode* root = m_model.Root())
            return BoxTree(*root);
        return Prims(m_model.TriangleWords(), m_model.TriangleCount());
    }

    bool Spheres()
    {
        const Array<CollisionSphere>& spheres = m_model.Spheres();
        CollisionTiming::Global().Add(CollisionCounter::Prims, uint32_t(spheres.Count()));
        bool accepted = false;
        for (const CollisionSphere& sphere : spheres) {
            if (!Meets(sphere.kind))
                continue;
            SweepHit candidate;
            if (!SweptSphereVsSphere(m_start, m_delta, m_radius, sphere.centre, sphere.radius, &candidate,
                                     m_maxFraction))
                continue;
            if (candidate.time > m_hit->time)
                continue;
            Accept(candidate, kFeatureSphere);
            m_hit->secondFeature.sphere = &sphere;
            accepted = true;
        }
        return accepted;
    }

private:
    // Whether the options let the sweeping side meet a primitive of this kind.
    bool Meets(int32_t kind) const
    {
        const uint32_t flags = m_options.flags;
        if ((flags & kProbeSolid) && (kind & kCollisionSolid))
            return true;
        if ((flags & kProbeDetector) && (((m_probeKind & kCollisionDetector) && (kind & kCollisionSignal)) ||
                                         ((m_probeKind & kCollisionSignal) && (kind & kCollisionDetector))))
            return true;
        return (flags & kProbeFourthKind) && (kind & kCollisionFourthKind);
    }

    bool StopsAtFirstHit() const { return m_options.mode == ProbeOptions::kFirstHit; }

    // Nodes beyond the best hit so far cannot hold an earlier one: the segment that culls them ends there.
    float CullFraction() const
    {
        return !StopsAtFirstHit() && m_hit->time < m_maxFraction ? m_hit->time : m_maxFraction;
    }

    bool BoxTree(const CollisionBoxNode& node)
    {
        const CollisionVertexStore& store = *m_model.VertexStore();
        Box box{store.Vertex(node.MinIndex()), store.Vertex(node.MaxIndex())};
        if (m_radius != 0.0f) {
            const Vec3 grow{m_radius, m_radius, m_radius};
            box.min -= grow;
            box.max += grow;
        }
        if (!SegmentMeetsBox(m_start, m_delta, CullFraction(), box))
            return false;
        if (node.leaf)
            return Prims(node.words, node.triangleCount);
        const bool first = node.left && BoxTree(*node.left);
        if (first && StopsAtFirstHit())
            return true;
        const bool second = node.right && BoxTree(*node.right);
        return first || second;
    }

    bool Prims(const uint32_t* words, int32_t count)
    {
        if (!words || !Meets(m_model.ModelKind()))
            return false;
        CollisionTiming::Global().Add(CollisionCounter::Prims, uint32_t(count));
        const CollisionVertexStore& store = *m_model.VertexStore();
        bool accepted = false;
        const uint32_t* word = words;
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t* triangleWord = word;
            CollisionPrimWord packed;
            word = packed.Unpack(word);
            const Vec3 p0 = store.Vertex(packed.vertex[0]);
            const Vec3 p1 = store.Vertex(packed.vertex[1]);
            const Vec3 p2 = store.Vertex(packed.vertex[2]);
            const Vec3 normal = (p1 - p0).Cross(p2 - p0).Normalized();
            SweepHit candidate;
            if (!SweptSphereVsTriangle(m_start, m_delta, m_radius, p0, p1, p2, normal, -p0.Dot(normal), &candidate,
                                       m_maxFraction, packed.edgeClass))
                continue;
            if (!StopsAtFirstHit() && candidate.time > m_hit->time)
                continue;
            Accept(candidate, kFeatureTriangle);
            m_hit->secondFeature.primWord = triangleWord;
            accepted = true;
            if (StopsAtFirstHit())
                break;
        }
        return accepted;
    }

    // The candidate replaces the hit; the records and the sweeping side's feature stay as they were.
    void Accept(const SweepHit& candidate, int32_t featureKind)
    {
        m_hit->hit = candidate.hit;
        m_hit->time = candidate.time;
        m_hit->normal = candidate.normal;
        m_hit->contactKind = candidate.contactKind;
        m_hit->secondFeature.kind = featureKind;
    }

    const CollisionModel& m_model;
    Vec3 m_start;
    Vec3 m_delta;
    float m_radius;
    int32_t m_probeKind;
    SweepHit* m_hit;
    float m_maxFraction;
    const ProbeOptions& m_options;
};

} // namespace

Vec3 RotationalDisplacement(const Vec3& w, const Vec3& p, const Vec3& d, float T)
{
    const float speed = w.Length();
    if (speed * T < kSmallTurn)
        return w.Cross(p);
    Matrix rotation;
    rotation.SetAxisAngle(w * (1.0f / speed), speed * T);
    Vec3 turned;
    rotation.Transform(&turned, p + d * T);
    return (turned - p) * (1.0f / T);
}

bool TurnsOrScales(const Matrix& transform)
{
    if (transform.kind < Matrix::kLinear)
        return false;
    return !(transform.m[0][0] == 1.0f && transform.m[1][1] == 1.0f && transform.m[2][2] == 1.0f);
}

Matrix AdvancedTransform(const Matrix& transform, const Vec3& velocity, const Vec3& angularVelocity, float time)
{
    Matrix advanced = IsZero(angularVelocity) ? transform
                                              : Turned(transform, angularVelocity, angularVelocity.Length() * time);
    Vec3 translation;
    transform.GetTranslation(&translation);
    advanced.SetTranslation(translation + velocity * time);
    return advanced;
}

bool SweepRecord(const Vec3& start, const Vec3& delta, float radius, int32_t probeKind, const CollideableData& record,
                 SweepHit* hit, float maxFraction, const ProbeOptions& options, bool timePrims)
{
    const Matrix& transform = record.transform;
    const Vec3 velocity = options.isStatic ? Vec3{} : record.GetVelocity();
    const Vec3 angular = options.isStatic ? Vec3{} : record.GetAngularVelocity();
    const bool turning = !IsZero(angular);
    const bool turnsOrScales = TurnsOrScales(transform);

    Vec3 localStart;
    Vec3 localDelta;
    if (!turning && !turnsOrScales) {
        Vec3 translation;
        transform.GetTranslation(&translation);
        localStart = start - translation;
        localDelta = delta - velocity;
    } else {
        const Matrix inverse = Inverse(transform);
        inverse.Transform(&localStart, start);
        if (turning && maxFraction > kMinTurnTime) {
            const Matrix inverseAtEnd = Inverse(AdvancedTransform(transform, velocity, angular, maxFraction));
            Vec3 localEnd;
            inverseAtEnd.Transform(&localEnd, start + delta * maxFraction);
            localDelta = (localEnd - localStart) * (1.0f / maxFraction);
        } else {
            inverse.RotateVector(delta - velocity, &localDelta);
            if (turning)
                localDelta += RotationalDisplacement(-angular, localStart, localDelta, maxFraction);
        }
    }

    const CollisionModel& model = *record.model;
    ModelSweep sweep(model, localStart, localDelta, radius, probeKind, hit, maxFraction, options);
    bool accepted;
    if (timePrims) {
        CollisionTimer timer(CollisionCounter::CollidePrims);
        accepted = sweep.Triangles();
    } else {
        accepted = sweep.Triangles();
    }
    if ((!accepted || options.mode == ProbeOptions::kNearestHit) && !(options.flags & kProbeSkipSpheres))
        accepted = sweep.Spheres() || accepted;
    if (!accepted)
        return false;

    if (turnsOrScales)
        transform.RotateVectorInPlace(&hit->normal);
    hit->secondPlaneOffset = 0.0f;
    if (turning && maxFraction - hit->time > 0.0f) {
        // The velocity along the normal of the record's point at the contact, from its turn alone.
        const Vec3 local = localStart + localDelta * hit->time;
        const float speed = angular.Length();
        Vec3 atContact;
        Vec3 atEnd;
        Turned(transform, angular, -speed * hit->time).Transform(&atContact, local);
        Turned(transform, angular, -speed * maxFraction).Transform(&atEnd, local);
        hit->secondPlaneOffset = ((atEnd - atContact) * (1.0f / (maxFraction - hit->time))).Dot(hit->normal);
    }
    return true;
}

} // namespace vyk
