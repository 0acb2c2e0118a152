/*
 * Walks a foot point over triangles of the static ground by probing the collision system. A start
 * call puts the walker on a face, and Step does nothing until it has one. Step then asks
 * MoveOnFace to go from face to face, and on a block it tries to cross a ledge, else slides along
 * what blocked it. In each round MoveOnFace weighs three candidate moves: to the edge of the face,
 * along a line just above it, and with the body sphere. Position, face and masks live in the
 * walker, while the remaining distance is passed by reference and used up as the walk goes on.
 */
#include "game/planning/walker/Polywalker.h"

#include "vykRender/device/RenderDevice.h"
#include "vykScene/collision/Collideable.h"
#include "vykScene/collision/CollisionGeometry.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Vec4.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

using vyk::Vec3;

// Step tries at most this many segments; a segment ends when the walk is done, a ledge is crossed
// or the heading is turned.
constexpr int32_t kMaxSegments = 31;
// Bounds the faces crossed in one segment. A round may move by nothing, as when the foot already
// stands on the edge it leaves by, so the distance alone would not end the loop.
constexpr int32_t kMaxRounds = 31;
// cos 35 degrees: steeper faces are not walked on.
constexpr float kWalkableMinZ = 0.81915204f;
// The ground may lie this far above or below the position given to a start.
constexpr float kStartReach = 12.0f;
// Taken off the body radius at the start only, so a walker that stopped against a wall can start
// again there.
constexpr float kClearanceMargin = 0.1f;
// Cosine between direction and face normal; beyond it, within about 8 degrees of the normal, too
// little of the direction lies in the face to walk by.
constexpr float kPerpendicularLimit = 0.99f;
// In barycentric units, not in length, so the band that counts as on the edge grows with the
// triangle.
constexpr float kEdgeEpsilon = 0.0001f;
constexpr float kNeighbourRadius = 0.9f;
constexpr float kSlideMinLength = 0.001f;
constexpr uint32_t kProbeOption = vyk::kProbeSolid;

RoutePoint MakePoint(const Vec3& position, uint8_t kind)
{
    RoutePoint point;
    point.position = position;
    point.kind = kind;
    return point;
}

// Gives the 32 bits that CFace compares as an id; it is not meant to be turned back into a
// pointer.
uint32_t LowWord(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

Vec3 EdgeVector(const CFace& face, int32_t edge) { return face.Corner((edge + 1) % 3) - face.Corner(edge); }

// Points out of the face across the edge, in the face's plane.
Vec3 OutwardNormal(const CFace& face, int32_t edge) { return EdgeVector(face, edge).Cross(face.normal).Normalized(); }

// Answers -1 for no bits, which Corner would not reject, so callers make sure that a bit is set
// first.
int32_t LowestEdge(uint32_t edgeBits)
{
    for (int32_t edge = 0; edge < 3; ++edge)
        if (edgeBits & (1u << edge))
            return edge;
    return -1;
}


// Moves the point into the face and answers the bits of the edges it lies on.
uint32_t ClampIntoFace(const CFace& face, Vec3& point)
{
    // Drop the point onto the face's plane first; the solve below ignores one axis and would not
    // see a height error.
    point -= face.normal * (point - face.c0).Dot(face.normal);
    // Solve in the plane of the two axes other than the normal's largest.
    const float ax = std::fabs(face.normal.x), ay = std::fabs(face.normal.y), az = std::fabs(face.normal.z);
    // Leaving out the normal's largest axis keeps the projected triangle from collapsing to a
    // line: a wall facing x is solved in y and z.
    auto axes = [&](const Vec3& v, float* a, float* b) {
        if (az >= ax && az >= ay) {
            *a = v.x;
            *b = v.y;
        } else if (ay >= ax) {
            *a = v.z;
            *b = v.x;
        } else {
            *a = v.y;
            *b = v.z;
        }
    };
    float e1a, e1b, e2a, e2b, wa, wb;
    axes(face.c1 - face.c0, &e1a, &e1b);
    axes(face.c2 - face.c0, &e2a, &e2b);
    axes(point - face.c0, &wa, &wb);
    // Twice the signed area of the projected triangle. A degenerate face has no usable
    // coordinates, so the point stays on the plane and counts as lying on no edge.
    const float det = e1a * e2b - e1b * e2a;
    if (det == 0.0f || !std::isfinite(det))
        return 0;
    // u is the weight of c1 and v that of c2. For corners (0,0), (10,0), (0,10) and the point
    // (4,-1), u is 0.4 and v is -0.1: the point is past edge 0, gets bit 1 and is moved to (4,0).
    const float u = (wa * e2b - wb * e2a) / det;
    const float v = (e1a * wb - e1b * wa) / det;
    uint32_t flags = 0;
    if (u < kEdgeEpsilon)
        flags |= 4;
    if (v < kEdgeEpsilon)
        flags |= 1;
    if (u + v > 1.0f - kEdgeEpsilon)
        flags |= 2;
    // Two bits mean the corner that both edges share, for example edges 0 and 1 meet in c1. All
    // three cannot be set, since u and v near zero cannot also add up to nearly one.
    switch (flags) {
    case 1 | 2: point = face.c1; break;
    case 2 | 4: point = face.c2; break;
    case 1 | 4: point = face.c0; break;
    case 1: point = vyk::ClosestPointOnSegment(face.c0, face.c1, point); break;
    case 2: point = vyk::ClosestPointOnSegment(face.c1, face.c2, point); break;
    case 4: point = vyk::ClosestPointOnSegment(face.c2, face.c0, point); break;
    default: break;
    }
    return flags;
}

// Turns the copied face back into the form the adjacency query takes, with the source pointers it
// was reported with.
vyk::CollisionTriangle ToTriangle(const CFace& face)
{
    vyk::CollisionTriangle triangle;
    triangle.p0 = face.c0;
    triangle.p1 = face.c1;
    triangle.p2 = face.c2;
    triangle.normal = face.normal;
    triangle.primWord = face.primWord;
    triangle.owner = face.owner;
    return triangle;
}

} // namespace

bool CFace::IsWalkable(const CFace& face)
{
    const float length = face.normal.Length();
    if (length == 0.0f || length < 0.9f || length > 1.1f || !std::isfinite(length))
        DebugPrint("Bug - Collision system returned bad CFace data to polywalker\n");
    return face.normal.z > kWalkableMinZ;
}

CFace CFace::FromTriangle(const vyk::CollisionTriangle& triangle)
{
    CFace face;
    face.c0 = triangle.p0;
    face.c1 = triangle.p1;
    face.c2 = triangle.p2;
    face.normal = triangle.normal;
    // The id words serve SameAs; the full pointers below are kept as well because the adjacency
    // query needs them.
    face.id[0] = LowWord(triangle.primWord);
    face.id[1] = LowWord(triangle.owner);
    face.primWord = triangle.primWord;
    face.owner = triangle.owner;
    return face;
}

Polywalker::Polywalker() = default;

bool Polywalker::IsStaticHit(const vyk::ProbeResult& hit)
{
    // Checked first, as only a triangle hit can be turned into a face.
    if (hit.featureKind != vyk::ProbeResult::kTriangle)
        return false;
    return !hit.collideable || hit.collideable->GetKind() == vyk::kCollideableTerrain;
}

bool Polywalker::Start(vyk::Collideable* mover, const Vec3& position, uint32_t clearanceMask)
{
    return StartWithFlags(mover, position, clearanceMask, kDefaultGroundMask);
}

bool Polywalker::StartWithFlags(vyk::Collideable* mover, const Vec3& position, uint32_t clearanceMask,
                                uint32_t groundMask)
{
    // Cleared before anything can fail: after a failed start the walker is not walking, stands at
    // the position asked for and still holds its former face.
    m_onFace = 0;
    m_position = position;
    m_mover = mover;
    m_clearanceMask = clearanceMask;
    if (groundMask & kDynamicCollideables) {
        DebugPrint("Polywalker can not walk on dynamic collideables\n");
        groundMask &= ~kDynamicCollideables;
    }
    m_groundMask = groundMask;

    const Vec3 above = position + Vec3{0.0f, 0.0f, kStartReach};
    // The probe moves this end to the point it hit, which becomes the foot position below.
    Vec3 end = position - Vec3{0.0f, 0.0f, kStartReach};
    vyk::ProbeResult hit;
    if (!vyk::ProbeLine(above, &end, m_mover, &hit, m_groundMask, kProbeOption) || !IsStaticHit(hit))
        return false;
    const CFace face = CFace::FromTriangle(hit.triangle);
    if (!CFace::IsWalkable(face))
        return false;
    // The sphere's lowest point is about 10 above the foot, so low steps do not count as touching
    // the body.
    if (vyk::ProbeSphere(end + Vec3{0.0f, 0.0f, kBodyHeight}, kBodyRadius - kClearanceMargin, m_mover,
                         m_clearanceMask))
        return false;
    m_face = face;
    m_position = end;
    m_onFace = 1;
    return true;
}

void Polywalker::SetClearanceMask(uint32_t mask) { m_clearanceMask = mask; }

Vec3 Polywalker::Walk(const Vec3& direction, float distance)
{
    // The points are needed by Step but dropped here.
    RoutePoints points{vyk::AllocKind::Planner};
    return Step(direction, distance, points);
}

Vec3 Polywalker::Step(const Vec3& direction, float distance, RoutePoints& points)
{
    // The list is left as it was, not cleared, when the walker stands on no face.
    if (!m_onFace)
        return m_position;
    points.Clear();
    points.Add(MakePoint(m_position, RoutePoint::kPlain));
    // A direction of no length has nowhere to go; normalising it would walk on NaN.
    const float length = direction.Length();
    if (!(length > 0.0f) || !std::isfinite(length)) {
        points.Last().kind = RoutePoint::kGoal;
        return m_position;
    }
    Vec3 heading = direction * (1.0f / length);
    // Kept for the whole call and not per segment, so that a second wall is weighed together with
    // the first and a corner is recognised.
    vyk::Array<Vec3> blockingNormals{vyk::AllocKind::Planner};

    for (int32_t segment = 0; segment < kMaxSegments && distance > 0.0f; ++segment) {
        Vec3 blockingNormal;
        // Position, distance and face are updated in place, so they are current even when the move
        // was blocked part of the way.
        const int32_t result = MoveOnFace(m_position, heading, distance, m_face, blockingNormal, points);
        if (result == kCannotGo) {
            points.Add(MakePoint(m_position, RoutePoint::kGoal));
            break;
        }
        // The distance is used up in this case, so the loop condition ends the walk.
        if (result == kMoved)
            continue;
        // Only a missing neighbour or a low obstacle can be a ledge; a blocked body goes straight
        // on to sliding.
        if ((result == kEdge || result == kStepHigh) &&
            CrossLedge(m_position, m_face, result, blockingNormal, distance)) {
            // The last point is where the ledge was met. It becomes the step point, and the place
            // across the ledge follows as a plain one.
            points.Last().kind = RoutePoint::kStep;
            points.Add(MakePoint(m_position, RoutePoint::kPlain));
            continue;
        }
        blockingNormals.Add(blockingNormal);
        const Vec3 old = heading;
        if (!Slide(heading, m_face, blockingNormals))
            break;
        // Only the part of the way that still goes along the old heading is kept. Straight into a
        // wall, Slide turns (1,0,0) into (-1,0,0), the product is negative and the loop ends.
        distance *= heading.Dot(old);
    }
    // Every way out of the loop comes through here, so the list ends in a goal point.
    if (!points.IsEmpty())
        points.Last().kind = RoutePoint::kGoal;
    return m_position;
}

int32_t Polywalker::MoveOnFace(Vec3& position, const Vec3& direction, float& distance, CFace& face,
                               Vec3& blockingNormal, RoutePoints& points) const
{
    for (int32_t round = 0; distance > 0.0f; ++round) {
        if (round >= kMaxRounds)
            return kCannotGo;
        // The direction stays as given and is projected anew onto each face, which lets the walk
        // follow changes of slope.
        const float length = direction.Length();
        const float along = direction.Dot(face.normal);
        if (!(length > 0.0f) || std::fabs(along) / length > kPerpendicularLimit)
            return kCannotGo;
        const Vec3 q = (direction - face.normal * along).Normalized();

        const Vec3 start = position;
        // Each probe goes only as far as the one before it got: the line above the face up to the
        // edge found, the body up to where the line ended.
        const Candidate a = MoveWithinFace(start, q, distance, face);
        const Candidate b = ProbeAboveFace(start, q, (a.end - start).Length(), face);
        const Candidate c = ProbeClearance(start, q, (b.end - start).Length());

        int32_t result = kMoved;
        bool done = false;
        // The order matters: the body was probed last and over the shortest way, so its block
        // comes first, then the block above the face, then the edge. New faces count only when
        // nothing blocks.
        if (c.result == kCandidateBlocked) {
            position = c.end;
            blockingNormal = c.blockingNormal;
            result = kBodyBlocked;
        } else if (b.result == kCandidateBlocked) {
            position = b.end;
            blockingNormal = b.blockingNormal;
            result = kStepHigh;
        } else if (a.result == kCandidateBlocked) {
            position = a.end;
            blockingNormal = a.blockingNormal;
            result = kEdge;
        } else if (b.result == kCandidateNewFace) {
            position = b.end;
            face = b.face;
        } else if (a.result == kCandidateNewFace) {
            position = a.end;
            face = a.face;
        } else {
            position = a.end;
            done = true;
        }
        points.Add(MakePoint(position, RoutePoint::kPlain));
        // With 100 to go and an edge 30 away, the first round uses 30 and the next goes on with 70
        // on the neighbour.
        const float moved = (position - start).Length();
        distance = done || moved >= distance ? 0.0f : distance - moved;
        if (result != kMoved)
            return result;
    }
    return kMoved;
}

Polywalker::Candidate Polywalker::MoveWithinFace(const Vec3& point, const Vec3& q, float d, const CFace& face) const
{
    Candidate out;
    out.face = face;
    Vec3 start = point;
    const uint32_t onEdges = ClampIntoFace(face, start);
    const Vec3 move = q * d;

    uint32_t hitEdges = 0;
    bool leavesThroughOwnEdge = false;
    // Standing on an edge and heading out over it, there is no way left in this face, so the edge
    // is crossed without moving.
    for (int32_t edge = 0; edge < 3; ++edge)
        if ((onEdges & (1u << edge)) && OutwardNormal(face, edge).Dot(move) > 0.0f)
            leavesThroughOwnEdge = true;
    if (leavesThroughOwnEdge) {
        out.end = start;
        hitEdges = onEdges;
    } else {
        // Larger than any accepted t, which is at most 1.
        float bestT = 2.0f;
        int32_t bestEdge = -1;
        for (int32_t edge = 0; edge < 3; ++edge) {
            // The edges stood on are known not to be left by, and rounding could otherwise report
            // a crossing at the start.
            if (onEdges & (1u << edge))
                continue;
            const Vec3 outward = OutwardNormal(face, edge);
            const float before = (start - face.Corner(edge)).Dot(outward);
            const float after = (start + move - face.Corner(edge)).Dot(outward);
            if (after <= 0.0f || before >= after)
                continue;
            // The distances are negative inside the face: from -30 before to 70 after, the edge is
            // met at t = 0.3 of the move.
            const float t = -before / (after - before);
            if (t > 0.0f && t <= 1.0f && t < bestT) {
                bestT = t;
                bestEdge = edge;
            }
        }
        if (bestEdge >= 0) {
            out.end = start + move * bestT;
            hitEdges = 1u << bestEdge;
        } else {
            out.end = start + move;
        }
    }

    // At a corner two edges are hit, but only those the heading really goes over may be crossed;
    // the lowest of them is taken.
    uint32_t crossed = 0;
    for (int32_t edge = 0; edge < 3; ++edge)
        if ((hitEdges & (1u << edge)) && EdgeVector(face, edge).Cross(face.normal).Dot(q) >= 0.0f)
            crossed |= 1u << edge;
    if (!crossed)
        return out;
    const int32_t edge = LowestEdge(crossed);
    Vec3 reached;
    CFace neighbour;
    if (FindNeighbour(out.end, q, face, edge, &reached, &neighbour)) {
        out.end = reached;
        out.face = neighbour;
        out.result = kCandidateNewFace;
    } else {
        // Points back into the face, as a wall's normal would, so that Slide and CrossLedge can
        // treat a drop like a wall.
        out.blockingNormal = -OutwardNormal(face, edge);
        out.result = kCandidateBlocked;
    }
    return out;
}

bool Polywalker::FindNeighbour(const Vec3& point, const Vec3& q, const CFace& face, int32_t edge, Vec3* reached,
                               CFace* neighbour) const
{
    vyk::CollisionTriangle adjacent;
    // Meshes that share edges are answered here without a probe. A neighbour that is too steep
    // falls through to the probe, which may find other ground.
    if (face.primWord && vyk::FindAdjacentPrim(ToTriangle(face), &adjacent, edge)) {
        const CFace candidate = CFace::FromTriangle(adjacent);
        if (CFace::IsWalkable(candidate)) {
            *reached = point;
            *neighbour = candidate;
            return true;
        }
    }
    const Vec3 outward = OutwardNormal(face, edge);
    // One unit past the edge, a sphere of 0.9 misses the face being left but still finds a
    // separate piece of ground across a narrow gap or small height difference.
    const Vec3 from = point + face.normal * 2.0f + outward;
    Vec3 end = point - face.normal * 2.0f + outward;
    vyk::ProbeResult hit;
    if (!vyk::ProbeSweptSphere(from, &end, kNeighbourRadius, m_mover, &hit, m_groundMask, kProbeOption) ||
        !IsStaticHit(hit))
        return false;
    const CFace candidate = CFace::FromTriangle(hit.triangle);
    if (!CFace::IsWalkable(candidate))
        return false;
    // The sphere's centre stops a radius away from the surface; stepping back along the normal
    // gives the contact point.
    Vec3 onCandidate = end - hit.normal * kNeighbourRadius;
    Vec3 clamped = onCandidate;
    // Clamping a copy is done only for its edge bits. A contact on a single edge that the heading
    // leaves by would put the walker on a face it has to quit at once, so it is refused.
    const uint32_t edges = ClampIntoFace(candidate, clamped);
    if (std::popcount(edges) == 1 && OutwardNormal(candidate, LowestEdge(edges)).Dot(q) > 0.0f)
        return false;
    *reached = onCandidate;
    *neighbour = candidate;
    return true;
}

Polywalker::Candidate Polywalker::ProbeAboveFace(const Vec3& start, const Vec3& q, float d, const CFace& face) const
{
    Candidate out;
    out.face = face;
    out.end = start + q * d;
    if (!(d > 0.0f))
        return out;
    // Raised by one unit so that the line does not run in the face itself; it meets rising slopes
    // and the fronts of steps.
    const Vec3 from = start + face.normal;
    Vec3 end = from + q * d;
    vyk::ProbeResult hit;
    if (!vyk::ProbeLine(from, &end, m_mover, &hit, m_groundMask, kProbeOption))
        return out;
    if (IsStaticHit(hit)) {
        // A walkable hit is a slope that rises out of the face before its edge, so the walk goes
        // on there from the point hit.
        const CFace hitFace = CFace::FromTriangle(hit.triangle);
        if (CFace::IsWalkable(hitFace)) {
            out.end = end;
            out.face = hitFace;
            out.result = kCandidateNewFace;
            return out;
        }
    }
    // Take the raise off again, so that the foot stops on its own face.
    out.end = end - face.normal;
    out.blockingNormal = hit.normal;
    out.result = kCandidateBlocked;
    return out;
}

Polywalker::Candidate Polywalker::ProbeClearance(const Vec3& start, const Vec3& q, float d) const
{
    Candidate out;
    out.end = start + q * d;
    if (!(d > 0.0f))
        return out;
    const Vec3 lift{0.0f, 0.0f, kBodyHeight};
    Vec3 end;
    vyk::ProbeResult hit;
    // The sphere has its full radius here and is tested against the clearance mask, not the ground
    // mask.
    if (!vyk::ProbeSweptSphereDelta(start + lift, q * d, &end, kBodyRadius, m_mover, &hit, m_clearanceMask,
                                    kProbeOption))
        return out;
    out.end = end - lift;
    out.blockingNormal = hit.normal;
    out.result = kCandidateBlocked;
    return out;
}

bool Polywalker::CrossLedge(Vec3& position, CFace& face, int32_t result, const Vec3& blockingNormal,
                            float& distance) const
{
    // Only the level part of the normal tells which way lies across; heights are left to the
    // probes.
    Vec3 horizontal{blockingNormal.x, blockingNormal.y, 0.0f};
    // A blocking normal straight up or down gives no way across.
    if (!(horizontal.LengthSquared() > 1e-12f))
        return false;
    horizontal.Normalize();
    // The normal points back at the walker, so this is one unit further on, and that unit is taken
    // off the distance below.
    const Vec3 beyond = position - horizontal;
    Vec3 reached;
    CFace hitFace;
    // A drop is looked for only at an open edge, from 0.5 to 10.5 below the foot. Failing that, or
    // at a step's front, the second probe covers 10 down to 0.5 above. A step of 8 is found by the
    // second.
    const bool crossed =
        (result == kEdge &&
         ProbeLedge(beyond - Vec3{0.0f, 0.0f, 0.5f}, Vec3{0.0f, 0.0f, -10.0f}, face, &reached, &hitFace)) ||
        ProbeLedge(beyond + Vec3{0.0f, 0.0f, 10.0f}, Vec3{0.0f, 0.0f, -9.5f}, face, &reached, &hitFace);
    if (!crossed)
        return false;
    position = reached;
    face = hitFace;
    distance -= 1.0f;
    return true;
}

bool Polywalker::ProbeLedge(const Vec3& start, const Vec3& delta, const CFace& face, Vec3* reached,
                            CFace* hitFace) const
{
    Vec3 end;
    vyk::ProbeResult hit;
    if (!vyk::ProbeLineDelta(start, delta, &end, m_mover, &hit, m_groundMask, kProbeOption) || !IsStaticHit(hit))
        return false;
    const CFace candidate = CFace::FromTriangle(hit.triangle);
    // Hitting the same face again would mean that nothing was crossed.
    if (candidate.SameAs(face) || !CFace::IsWalkable(candidate))
        return false;
    *reached = end;
    *hitFace = candidate;
    return true;
}

bool Polywalker::Slide(Vec3& direction, const CFace& face, const vyk::Array<Vec3>& blockingNormals)
{
    vyk::Array<Vec3> projected{vyk::AllocKind::Planner};
    for (int32_t i = 0; i < blockingNormals.Count(); ++i) {
        const Vec3& m = blockingNormals[i];
        // Sliding happens in the face, so only the part of the normal within it counts. A normal
        // along the face's own leaves none, and no slide is possible.
        const Vec3 p = m - face.normal * m.Dot(face.normal);
        if (p.Length() < kSlideMinLength)
            return false;
        projected.Add(p.Normalized());
    }
    // Two blocks at a right angle or sharper leave no way between them, so the walk stops in the
    // corner. The same wall met twice gives a product of 1 and passes.
    for (int32_t i = 0; i < projected.Count(); ++i)
        for (int32_t j = i + 1; j < projected.Count(); ++j)
            if (projected[i].Dot(projected[j]) <= 0.0f)
                return false;
    if (projected.IsEmpty())
        return false;
    // The normal most against the heading is the one to turn away from.
    int32_t most = 0;
    for (int32_t i = 1; i < projected.Count(); ++i)
        if (projected[i].Dot(direction) < projected[most].Dot(direction))
            most = i;
    const Vec3& b = projected[most];
    // Removes the part going into the wall and adds a little away from it, 0.02 for a unit
    // heading, so the next move does not graze the wall again. With heading (1,0,0) and b
    // (-0.8,0.6,0), the result is (0.344,0.492,0) before normalising.
    direction += b * (-direction.Dot(b) + 0.01f * direction.Length() + 0.01f);
    direction.Normalize();
    return true;
}

// Gives the last face held, even when the walker is not walking.
Vec3 Polywalker::GetFaceNormal() const { return m_face.normal; }

void Polywalker::DebugDraw() const
{
    vyk::RenderDevice* device = vyk::RenderDevice::Instance();
    if (!device)
        return;
    const Vec3 raise{0.0f, 0.0f, 1.0f};
    const Vec3 corners[3] = {m_face.c0 + raise, m_face.c1 + raise, m_face.c2 + raise};
    const vyk::Vec4 edgeColours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int32_t edge = 0; edge < 3; ++edge)
        device->DrawLine(corners[edge], corners[(edge + 1) % 3], edgeColours[edge]);
    for (const Vec3& corner : corners)
        device->DrawLine(m_position, corner, vyk::Vec4{1, 1, 1, 1});
}

// No probe is made: the caller vouches that the position lies on the face. Without a face the old
// one stays stored but walking is off; mover and masks are not touched.
void Polywalker::SetPosition(const Vec3& position, const CFace* face)
{
    m_position = position;
    if (face) {
        m_face = *face;
        m_onFace = CFace::IsWalkable(*face) ? 1 : 0;
    } else {
        m_onFace = 0;
    }
}

bool Polywalker::IsWalking() const { return m_onFace != 0; }

const Vec3& Polywalker::Position() const { return m_position; }

const CFace& Polywalker::Face() const { return m_face; }
