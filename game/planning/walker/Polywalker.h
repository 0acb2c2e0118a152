#pragma once

#include "game/planning/path/RoutePoint.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {
class Collideable;
struct CollisionTriangle;
struct ProbeResult;
} // namespace vyk

// One triangle of the static collision geometry, copied out of what a probe or the adjacency query
// reported. Edge 0 runs c0 to c1, edge 1 c1 to c2, edge 2 c2 to c0; edges are addressed by the bits 1, 2
// and 4. Two faces are the same when both id words are equal.
struct CFace {
    vyk::Vec3 c0, c1, c2;
    vyk::Vec3 normal;
    uint32_t id[2] = {};
    // Where the triangle came from, for the adjacency query; null for a face made by hand.
    const uint32_t* primWord = nullptr;
    vyk::Collideable* owner = nullptr;

    // Slope under 35 degrees. A normal that is not about unit length is reported as the collision
    // system's fault and tested all the same.
    static bool IsWalkable(const CFace& face);
    // The triangle's corners and normal; its id is the address of its first word and of its owner.
    static CFace FromTriangle(const vyk::CollisionTriangle& triangle);

    bool SameAs(const CFace& other) const { return id[0] == other.id[0] && id[1] == other.id[1]; }
    const vyk::Vec3& Corner(int32_t index) const { return index == 0 ? c0 : index == 1 ? c1 : c2; }
};

// Keeps a foot point on the static ground and moves it over the triangles as a foot would walk: along
// the face it stands on, onto the neighbour at an edge, up slopes and small steps, down small ledges,
// stopped by walls and sliding along them. Its body is a sphere of radius 15 whose centre lies 25 above
// the foot; it must touch nothing of the clearance mask.
class Polywalker {
public:
    static constexpr uint32_t kDefaultGroundMask = 0x200000;
    static constexpr uint32_t kDynamicCollideables = 0x2;
    static constexpr float kBodyRadius = 15.0f;
    static constexpr float kBodyHeight = 25.0f;

    Polywalker();

    bool Start(vyk::Collideable* mover, const vyk::Vec3& position, uint32_t clearanceMask);
    // Stands on the static ground within 12 units above or below the position; false when there is none,
    // when it is too steep or when the body would touch an obstacle there.
    bool StartWithFlags(vyk::Collideable* mover, const vyk::Vec3& position, uint32_t clearanceMask,
                        uint32_t groundMask);
    void SetClearanceMask(uint32_t mask);
    // Walks the distance along the direction and returns where the walk ended.
    vyk::Vec3 Walk(const vyk::Vec3& direction, float distance);
    // The walk, listing the points passed: plain ones, step points where a ledge was crossed, and the
    // end as the goal.
    vyk::Vec3 Step(const vyk::Vec3& direction, float distance, RoutePoints& points);
    vyk::Vec3 GetFaceNormal() const;
    // The face's edges in red, green and blue and white lines from the foot to its corners.
    void DebugDraw() const;
    // The player's: stand at the position on the face (on it when the face is walkable); IsWalking answers onFace.
    void SetPosition(const vyk::Vec3& position, const CFace* face);
    bool IsWalking() const;
    const vyk::Vec3& Position() const;
    const CFace& Face() const;

    // Whether the hit is static ground: a triangle of nothing, or of a terrain; a creature is never ground.
    static bool IsStaticHit(const vyk::ProbeResult& hit);

private:
    enum MoveResult : int32_t { kMoved = 0, kEdge = 1, kStepHigh = 2, kBodyBlocked = 3, kCannotGo = 4 };
    // What one of the three candidate moves of a round came to.
    enum CandidateResult : int32_t { kCandidateMoved, kCandidateNewFace, kCandidateBlocked };
    struct Candidate {
        vyk::Vec3 end;
        CFace face;
        vyk::Vec3 blockingNormal;
        CandidateResult result = kCandidateMoved;
    };

    int32_t MoveOnFace(vyk::Vec3& position, const vyk::Vec3& direction, float& distance, CFace& face,
                       vyk::Vec3& blockingNormal, RoutePoints& points) const;
    Candidate MoveWithinFace(const vyk::Vec3& point, const vyk::Vec3& q, float d, const CFace& face) const;
    Candidate ProbeAboveFace(const vyk::Vec3& start, const vyk::Vec3& q, float d, const CFace& face) const;
    Candidate ProbeClearance(const vyk::Vec3& start, const vyk::Vec3& q, float d) const;
    bool FindNeighbour(const vyk::Vec3& point, const vyk::Vec3& q, const CFace& face, int32_t edge,
                       vyk::Vec3* reached, CFace* neighbour) const;
    bool CrossLedge(vyk::Vec3& position, CFace& face, int32_t result, const vyk::Vec3& blockingNormal,
                    float& distance) const;
    bool ProbeLedge(const vyk::Vec3& start, const vyk::Vec3& delta, const CFace& face, vyk::Vec3* reached,
                    CFace* hitFace) const;
    static bool Slide(vyk::Vec3& direction, const CFace& face, const vyk::Array<vyk::Vec3>& blockingNormals);

    uint8_t m_onFace = 0;
    CFace m_face;
    vyk::Vec3 m_position;
    vyk::Collideable* m_mover = nullptr;
    uint32_t m_clearanceMask = 0;
    uint32_t m_groundMask = kDefaultGroundMask;
};
