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

// Triangles are culled by their planes and boxes with this much to spare beyond the radius, more than the
// depth of the overlap window, so that no contact the tests would find is culled.
constexpr float kCullMargin = 0.2f;
// The levels of a box tree whose order settles equal times: the path bits above a leaf's triangle index.
constexpr int32_t kPathLevels = 48;
// Box-tree nodes are culled with this much to spare, for the rounding of the segment's slab test.
constexpr float kBoxMargin = 0.01f;
// Below this a sweep is too short to be turned into the model's space through the turned transform.
constexpr float kMinTurnTime = 1.0f / FLT_MAX;
// A tenth of a degree: smaller turns displace a point by w x p.
constexpr float kSmallTurn = 0.0017453294f;

// Whether the stretch from a to b, grown by reach, misses the span of the three values on one axis.
bool Apart(float a, float b, float v0, float v1, float v2, float reach)
{
    const float low = v0 < v1 ? (v0 < v2 ? v0 : v2) : (v1 < v2 ? v1 : v2);
    const float high = v0 > v1 ? (v0 > v2 ? v0 : v2) : (v1 > v2 ? v1 : v2);
    return (a > b ? a : b) + reach < low || (a < b ? a : b) - reach > high;
}

// The box of a stretch of a sweep grown by a reach, in whole units, for the triangles of quantised
// stores: their corners are compared as stored, and only the triangles it holds are converted to floats.
struct QuantisedBox {
    int32_t low[3];
    int32_t high[3];

    QuantisedBox(const Vec3& a, const Vec3& b, float reach)
    {
        const float lows[3] = {std::fmin(a.x, b.x) - reach, std::fmin(a.y, b.y) - reach, std::fmin(a.z, b.z) - reach};
        const float highs[3] = {std::fmax(a.x, b.x) + reach, std::fmax(a.y, b.y) + reach,
                                std::fmax(a.z, b.z) + reach};
        for (int32_t axis = 0; axis < 3; ++axis) {
            low[axis] = WholeUnit(std::floor(lows[axis]));
            high[axis] = WholeUnit(std::ceil(highs[axis]));
        }
    }

    // Whether the triangle of the three corners lies wholly outside the box on some axis.
    bool Misses(const CollisionVertexStore& store, const uint16_t corners[3]) const
    {
        int16_t v[3][3];
        for (int32_t i = 0; i < 3; ++i)
            store.QuantisedVertex(corners[i], v[i]);
        for (int32_t axis = 0; axis < 3; ++axis) {
            const int32_t a = v[0][axis];
            const int32_t b = v[1][axis];
            const int32_t c = v[2][axis];
            if ((a > b ? (a > c ? a : c) : (b > c ? b : c)) < low[axis] ||
                (a < b ? (a < c ? a : c) : (b < c ? b : c)) > high[axis])
                return true;
        }
        return false;
    }

private:
    // Clamped into the range where the comparisons with 16-bit values hold (NaN keeps every triangle).
    static int32_t WholeUnit(float value)
    {
        if (!(value > -100000.0f))
            return -100000;
        if (!(value < 100000.0f))
            return 100000;
        return int32_t(value);
    }
};

// The turn of a record's rows about the axis of w by angle.
Matrix Turned(const Matrix& transform, const Vec3& w, float angle)
{
    Matrix rotation;
    rotation.SetAxisAngle(w * (1.0f / w.Length()), angle);
    Matrix turned = transform;
    turned.MultiplyRotation(rotation);
    return turned;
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
          m_maxFraction(maxFraction), m_options(options), m_segment(start, delta)
    {
    }

    bool Triangles()
    {
        if (const CollisionBoxNode* root = m_model.Root())
            return BoxTree(*root);
        return Prims(m_model.TriangleWords(), m_model.TriangleCount(), 0.0f, CullFraction());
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

    bool BoxTree(const CollisionBoxNode& root)
    {
        float enter;
        float leave;
        return NodeMeets(root, &enter, &leave) && Node(root, enter, leave, 0, 0);
    }

    // Whether the sweep, up to the fraction that can still matter, meets the node's box grown by the radius;
    // [*enter, *leave] is the stretch of it inside.
    bool NodeMeets(const CollisionBoxNode& node, float* enter, float* leave) const
    {
        const CollisionVertexStore& store = *m_model.VertexStore();
        const float grow = m_radius + kBoxMargin;
        const Vec3 margin{grow, grow, grow};
        const Box box{store.Vertex(node.MinIndex()) - margin, store.Vertex(node.MaxIndex()) + margin};
        return m_segment.Meets(CullFraction(), box, enter, leave);
    }

    // A node whose box the sweep meets between enter and leave. In mode 0 the children go in their order
    // and the first hit ends the walk. In mode 1 the child the sweep enters first goes first, so that its
    // hits shorten the sweep that culls the other; a hit's place in the children's order (path, one bit a
    // level) settles equal times as that order would.
    bool Node(const CollisionBoxNode& node, float enter, float leave, uint64_t path, int32_t depth)
    {
        if (node.leaf)
            return Prims(node.words, node.triangleCount, enter, leave, path);
        const CollisionBoxNode* children[2] = {node.left, node.right};
        const uint64_t secondBit = depth < kPathLevels ? uint64_t(1) << (63 - depth) : 0;
        const uint64_t paths[2] = {path, path | secondBit};
        if (StopsAtFirstHit()) {
            for (int32_t i = 0; i < 2; ++i) {
                float from;
                float to;
                if (children[i] && NodeMeets(*children[i], &from, &to) &&
                    Node(*children[i], from, to, paths[i], depth + 1))
                    return true;
            }
            return false;
        }
        float from[2];
        float to[2];
        bool meets[2];
        for (int32_t i = 0; i < 2; ++i)
            meets[i] = children[i] && NodeMeets(*children[i], &from[i], &to[i]);
        const int32_t near = meets[0] && meets[1] && from[1] < from[0] ? 1 : 0;
        const bool nearHit = meets[near] && Node(*children[near], from[near], to[near], paths[near], depth + 1);
        // A hit in the first child shortened the sweep: the other child is tested again against it.
        const int32_t far = 1 - near;
        if (meets[far] && (!nearHit || NodeMeets(*children[far], &from[far], &to[far])))
            return Node(*children[far], from[far], to[far], paths[far], depth + 1) || nearHit;
        return nearHit;
    }

    // The triangles from words on, which the sweep can touch only between the fractions enter and leave;
    // path is their leaf's place in the box tree's order.
    bool Prims(const uint32_t* words, int32_t count, float enter, float leave, uint64_t path = 0)
    {
        if (!words || !Meets(m_model.ModelKind()))
            return false;
        CollisionTiming::Global().Add(CollisionCounter::Prims, uint32_t(count));
        const CollisionVertexStore& store = *m_model.VertexStore();
        const Vec3 end = m_start + m_delta * CullFraction();
        const float reach = m_radius + kCullMargin;
        const Vec3 first = m_start + m_delta * enter;
        const Vec3 last = m_start + m_delta * leave;
        const QuantisedBox near(first, last, reach);
        bool accepted = false;
        const uint32_t* word = words;
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t* triangleWord = word;
            uint16_t corners[3];
            int32_t edgeClass;
            word = CollisionPrimWord::UnpackCorners(word, corners, &edgeClass);
            if (store.IsQuantised() && near.Misses(store, corners))
                continue;
            const Vec3 p0 = store.Vertex(corners[0]);
            const Vec3 p1 = store.Vertex(corners[1]);
            const Vec3 p2 = store.Vertex(corners[2]);
            if (Apart(first.x, last.x, p0.x, p1.x, p2.x, reach) || Apart(first.y, last.y, p0.y, p1.y, p2.y, reach) ||
                Apart(first.z, last.z, p0.z, p1.z, p2.z, reach))
                continue;
            const Vec3 cross = (p1 - p0).Cross(p2 - p0);
            if (Misses(p0, p1, p2, cross, end, reach))
                continue;
            const Vec3 normal = cross.Normalized();
            SweepHit candidate;
            if (!SweptSphereVsTriangle(m_start, m_delta, m_radius, p0, p1, p2, normal, -p0.Dot(normal), &candidate,
                                       m_maxFraction, edgeClass))
                continue;
            // Of equal times the hit later in the tree's order wins, and any hit over one of another record.
            const uint64_t order = path | uint32_t(i);
            if (!StopsAtFirstHit() && (candidate.time > m_hit->time ||
                                       (candidate.time == m_hit->time && m_ownHit && order < m_order)))
                continue;
            Accept(candidate, kFeatureTriangle);
            m_hit->secondFeature.primWord = triangleWord;
            m_ownHit = true;
            m_order = order;
            accepted = true;
            if (StopsAtFirstHit())
                break;
        }
        return accepted;
    }

    // Whether the sweep up to end stays too far from the triangle to touch it: a contact needs the centre
    // within the radius of the triangle's plane and of its box, so the stretch of the sweep inside that slab
    // must reach the box grown by the radius. cross is the triangle's unnormalised normal.
    bool Misses(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& cross, const Vec3& end,
                float reach) const
    {
        // Distances from the plane, scaled by the length of cross.
        const float from = cross.Dot(m_start - p0);
        const float to = cross.Dot(end - p0);
        const float slab = reach * std::sqrt(cross.LengthSquared());
        float enter = 0.0f;
        float leave = 1.0f;
        if (from != to) {
            const float inverse = 1.0f / (to - from);
            float a = (-slab - from) * inverse;
            float b = (slab - from) * inverse;
            if (a > b)
                std::swap(a, b);
            enter = a > 0.0f ? a : 0.0f;
            leave = b < 1.0f ? b : 1.0f;
            if (enter > leave)
                return true;
        } else if (std::fabs(from) > slab) {
            return true;
        }
        const Vec3 a = m_start + (end - m_start) * enter;
        const Vec3 b = m_start + (end - m_start) * leave;
        return Apart(a.x, b.x, p0.x, p1.x, p2.x, reach) || Apart(a.y, b.y, p0.y, p1.y, p2.y, reach) ||
               Apart(a.z, b.z, p0.z, p1.z, p2.z, reach);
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
    SweepSegment m_segment;
    // Whether the hit is one of this record's triangles, and its place in the tree's order.
    bool m_ownHit = false;
    uint64_t m_order = 0;
};

} // namespace

SweepSegment::SweepSegment(const Vec3& from, const Vec3& delta) : m_start(from)
{
    const float d[3] = {delta.x, delta.y, delta.z};
    for (int32_t axis = 0; axis < 3; ++axis) {
        m_moves[axis] = d[axis] != 0.0f;
        m_inverse[axis] = m_moves[axis] ? 1.0f / d[axis] : 0.0f;
    }
}

bool SweepSegment::Meets(float fraction, const Box& box, float* from, float* to) const
{
    *from = 0.0f;
    *to = fraction;
    return Slab(m_start.x, box.min.x, box.max.x, 0, from, to) && Slab(m_start.y, box.min.y, box.max.y, 1, from, to) &&
           Slab(m_start.z, box.min.z, box.max.z, 2, from, to);
}

bool SweepSegment::Reaches(float fraction, float radius, const Box& box) const
{
    const float grow = radius + kBoxMargin;
    const Vec3 margin{grow, grow, grow};
    float enter;
    float leave;
    return Meets(fraction, {box.min - margin, box.max + margin}, &enter, &leave);
}

bool SweepSegment::Slab(float s, float low, float high, int32_t axis, float* from, float* to) const
{
    if (!m_moves[axis])
        return low <= s && s <= high;
    float near = (low - s) * m_inverse[axis];
    float far = (high - s) * m_inverse[axis];
    if (near > far)
        std::swap(near, far);
    if (near > *from)
        *from = near;
    if (far < *to)
        *to = far;
    return *from <= *to;
}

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
    Matrix advanced = angularVelocity == Vec3() ? transform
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
    const bool turning = angular != Vec3();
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
