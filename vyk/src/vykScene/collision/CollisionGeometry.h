#pragma once

#include "vykSys/math/Vec3.h"

#include <cfloat>
#include <cstdint>

namespace vyk {

class CollideableData;
struct CollisionSphere;

// The geometric tests run against the triangles and spheres of collision models: first contacts of a
// moving sphere, static overlaps, closest points and the clamp of a point into a set of contact planes.
// All are pure functions of 32-bit floats apart from the record they fill.
//
// Moves are a start, a displacement D and a scale s: the tests move by s x D and report the time as a
// fraction of D, so the centre at contact is start + D x time. A contact that starts inside a surface by
// less than kOverlapWindow is reported at time 0; a deeper one is ignored.

inline constexpr float kOverlapWindow = 0.1f;

// The edge class of a packed triangle, which the swept triangle test takes as its mode.
enum EdgeClass : int32_t {
    kEdgeClassRidge = 0,
    kEdgeClassOpen = 1,  // tested on its back side too: edges and vertices whichever way the sphere moves
    kEdgeClassInner = 2, // tested on its face only
};

enum SweepContactKind : int32_t {
    kContactPointFace = 0, // a moving point (radius 0) on the face of a triangle
    kContactFace = 1,
    kContactEdge = 2,
    kContactVertex = 3,
    kContactSphere = 4,
    kContactStuck = 5, // stored by the resolution, never by these tests
};

enum SweepFeatureKind : int32_t {
    kFeatureTriangle = 0,
    kFeatureSphere = 1,
    kFeatureNone = 2,
};

// What a record of a contact touched: a packed triangle (its first prim word) or a sphere of a model.
struct SweepFeature {
    int32_t kind = kFeatureNone;
    union {
        const uint32_t* primWord = nullptr;
        const CollisionSphere* sphere;
    };
};

// The result of a swept test. The tests fill hit, time, normal and contact kind; the collision manager
// fills the records, the features and the plane offsets.
struct SweepHit {
    uint8_t hit = 0;
    float time = FLT_MAX; // a fraction of the displacement D
    CollideableData* first = nullptr;
    CollideableData* second = nullptr;
    Vec3 normal;          // unit, from the touched feature toward the centre at contact
    int32_t contactKind = kContactPointFace;
    SweepFeature firstFeature;
    SweepFeature secondFeature;
    float firstPlaneOffset = 0.0f;
    float secondPlaneOffset = 0.0f;

    // Forgets the contact; the normal, the kind and the plane offsets stay as they are.
    void Clear();
};

// {normal, d}: a point x is inside (or on) the plane when dot(normal, x) + d is not below 0.
struct Plane {
    Vec3 normal;
    float d = 0.0f;
};

// A point on a line and the line's unit direction.
struct Line {
    Vec3 point;
    Vec3 direction;
};

// Planes beyond this count are not used by the clamps; a constraint list holds no more.
inline constexpr int32_t kMaxClampPlanes = 10;

// The contact planes a dynamic record gathers, at most one per normal.
struct ConstraintPlaneList {
    int32_t count = 0;
    Plane planes[kMaxClampPlanes];
};

// The first contact of a sphere of the radius with a point.
bool SweptSphereVsPoint(const Vec3& start, const Vec3& displacement, const Vec3& point, float radius, SweepHit* hit,
                        float scale);
// The first contact with the segment AB. When no contact is found on the segment, *endFlag tells where
// along the edge's line the contact would have fallen: 1 beyond A, 2 beyond B, else 0.
bool SweptSphereVsEdge(const Vec3& start, const Vec3& displacement, const Vec3& a, const Vec3& b, float radius,
                       int32_t* endFlag, SweepHit* hit, float scale);
// SweptSphereVsEdge of the move from start to end.
bool SweptSphereVsEdgePoints(const Vec3& start, const Vec3& end, const Vec3& a, const Vec3& b, float radius);
// The first contact of a point moving by move (already scaled) with the triangle's front face;
// approach = dot(move, normal). *noReach becomes 1 when the move ends before the face's plane.
bool SweptSphereVsFace(const Vec3& start, const Vec3& move, const Vec3& v0, const Vec3& v1, const Vec3& v2,
                       const Vec3& normal, float d, int32_t* noReach, SweepHit* hit, float scale, float approach);
// The first contact with a triangle of the plane {normal, d}, tested as its edge class (mode) asks.
bool SweptSphereVsTriangle(const Vec3& start, const Vec3& displacement, float radius, const Vec3& v0, const Vec3& v1,
                           const Vec3& v2, const Vec3& normal, float d, SweepHit* hit, float scale, int32_t mode);
// The first contact with a sphere; the contact kind becomes kContactSphere whatever the result.
bool SweptSphereVsSphere(const Vec3& start, const Vec3& displacement, float radius, const Vec3& sphereCentre,
                         float sphereRadius, SweepHit* hit, float scale);
// Where a sphere moving from start to end first touches centre; end when it does not.
void SweepToSphereContact(const Vec3& start, const Vec3& end, const Vec3& centre, float radius, Vec3* point);

bool SphereTouchesTriangle(const Vec3& centre, float radius, const Vec3& v0, const Vec3& v1, const Vec3& v2,
                           const Vec3& normal, float d);
bool SphereTouchesSegment(const Vec3& centre, float radius, const Vec3& a, const Vec3& b);
// Touching spheres do not overlap.
bool SpheresOverlap(const Vec3& centreA, float radiusA, const Vec3& centreB, float radiusB);

// For a point of the triangle's plane, with a tolerance of 0.00001 in the barycentric weights.
bool PointInTriangle(const Vec3& p, const Vec3& v0, const Vec3& v1, const Vec3& v2, const Vec3& normal);
Vec3 ClosestPointOnSegment(const Vec3& a, const Vec3& b, const Vec3& p);
// Normalises *v in place and gives its former length; a zero vector stays zero.
void NormalizeWithLength(Vec3* v, float* length);
// False for parallel planes.
bool PlanePlaneIntersection(const Plane& a, const Plane& b, Line* line);
// The direction need not be unit.
Vec3 ClosestPointOnLine(const Line& line, const Vec3& p);
Vec3 ProjectPointOnPlane(const Plane& plane, const Vec3& p);

// The point nearest p inside the first kMaxClampPlanes planes, chosen among the projections of p onto each
// plane and its nearest points on the lines where two planes meet, in that order (pairs k < i with k
// outer); on equal distances the later candidate wins. With no candidate inside the others the result
// is the zero vector, which for a velocity means: stop.
Vec3 ClampPointToPlanes(const Vec3& p, int32_t count, const Plane* planes);
// Appends the plane, or keeps the smaller distance of an entry with exactly this normal. False when full.
bool AddConstraintPlane(ConstraintPlaneList* list, const Vec3& normal, float distance);
// ClampPointToPlanes with every plane first moved inward by a margin that grows with its distance and
// with p's distance from the line along its normal.
Vec3 ClampToConstraintPlanes(const Vec3& p, int32_t count, const Plane* planes);

} // namespace vyk
