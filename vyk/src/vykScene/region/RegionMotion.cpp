/*
 * Turns the difference between two placements of a marker into a motion and applies it to points
 * and actors. MovedFrom lets callers ignore differences too small to matter. MoveActor sends an
 * actor's position and waypoints through Move, so both follow the same pivot and matrix.
 */
#include "vykScene/region/RegionMotion.h"

#include "vykScene/creature/RegionDBase.h"
#include "vykScene/template/ActorData.h"

#include <cmath>

namespace {

// Both tests of a moved placement are strict: a marker exactly 0.01 away has not moved.
constexpr float kMovedLimit = 0.01f;

} // namespace

Placement::Placement(const vyk::Matrix& transform)
{
    transform.GetTranslation(&position);
    rotation.SetEulerFromMatrix(transform);
}

bool Placement::MovedFrom(const Placement& other) const
{
    if ((position - other.position).Length() > kMovedLimit)
        return true;
    const vyk::Vec3 turn = rotation - other.rotation;
    // Absolute values keep opposite turns from cancelling: differences of 0.004, -0.004 and 0.004
    // sum to 0.012 and count as moved.
    return std::fabs(turn.x) + std::fabs(turn.y) + std::fabs(turn.z) > kMovedLimit;
}

RegionMotion::RegionMotion(const Placement& from, const Placement& to)
    : m_pivot(from.position), m_turn(to.rotation - from.rotation)
{
    m_matrix.SetEulerTranslation(m_turn, to.position - from.position);
}

vyk::Vec3 RegionMotion::Move(const vyk::Vec3& point) const
{
    vyk::Vec3 moved;
    m_matrix.Transform(&moved, point - m_pivot);
    return m_pivot + moved;
}

void RegionMotion::MoveActor(RegionDBase& region, const vyk::String& name, vyk::ActorData& data) const
{
    data.position = Move(data.position);
    data.SetRotation(data.GetRotation() + m_turn);
    vyk::Array<vyk::Vec3> waypoints(vyk::AllocKind::Region);
    region.GetActorWaypoints(name, waypoints);
    // An actor without waypoints is not given an empty list.
    if (waypoints.IsEmpty())
        return;
    for (vyk::Vec3& point : waypoints)
        point = Move(point);
    region.SetActorWaypoints(name, waypoints.Count(), waypoints.begin());
}
