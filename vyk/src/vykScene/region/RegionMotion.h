#pragma once

#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

class RegionDBase;

namespace vyk {
class ActorData;
} // namespace vyk

// Where a marker's transform puts it: the translation (zero for a kind without one) and its Euler angles.
struct Placement {
    explicit Placement(const vyk::Matrix& transform);
    Placement(const vyk::Vec3& position, const vyk::Vec3& rotation) : position(position), rotation(rotation) {}

    // Whether this placement lies further than 0.01 from the other or, at that distance or less, turned
    // by more than 0.01 in the sum of the three angle differences.
    bool MovedFrom(const Placement& other) const;

    vyk::Vec3 position;
    vyk::Vec3 rotation;
};

// The motion of a part of a region that follows one of its markers: the turn by the differences of the
// Euler angles, then the shift, about the marker's old place. A point x moves to
// pivot + matrix.Transform(x - pivot). The angle differences are the turn only for turns about one axis.
class RegionMotion {
public:
    RegionMotion(const Placement& from, const Placement& to);

    vyk::Vec3 Move(const vyk::Vec3& point) const;
    // Moves the actor's position and waypoints and adds the turn to its rotation.
    void MoveActor(RegionDBase& region, const vyk::String& name, vyk::ActorData& data) const;

    const vyk::Vec3& Pivot() const { return m_pivot; }
    const vyk::Matrix& Matrix() const { return m_matrix; }

private:
    vyk::Vec3 m_pivot;
    vyk::Vec3 m_turn;
    vyk::Matrix m_matrix;
};
