#pragma once

#include "vykRender/renderdata/RenderModelElements.h"
#include "vykSys/math/Matrix.h"

#include <cstdint>

// The haze band of a placed static model: a second, translucent copy of its triangles in one colour whose
// alpha rises with each vertex's elevation seen from the placement's origin, from 0 at the band's lower
// bound to 1 at its upper bound. The device says whether a band is in force (its sky fog); the triangles
// are cut along both bounds so that the alpha varies linearly inside every piece.

namespace vyk {

class RenderDevice;
class RenderModelData;

// Where a position lies in the band: t = (sine of its elevation - lower) / (upper - lower), the elevation
// taken after the rotation of the placement's transform (its translation does not count).
struct HazeBandRange {
    Matrix transform;
    float lower = 0.0f;
    float invRange = 1.0f;

    // A position at the origin has no elevation; it counts as elevation 0.
    float ParameterOf(const Vec3& position) const;
};

// Gives data its own copies of the elements the band changes, so that its parent's stay as they were: the
// positions, the vertex colours (the extended colours when there are any, else the diffuse ones, stored as
// extended colours) and, where present, the normals, texture indices, texture coordinate sets 0 and 1,
// primitive groups, material entries and layer 0's colours, controls and textures. 0, with data unchanged,
// without positions or vertex colours; 1 otherwise.
int32_t MakePrivateElements(RenderModelData& data);

// Writes to out's triangle list (its strips emptied) the triangles of in's list cut along t = 0 and t = 1:
// triangles wholly below the band are dropped, triangles wholly inside or wholly above are copied, the
// others are split into three or five pieces with their winding kept. Each new vertex is interpolated on a
// triangle edge by t, its position appended to positions and its normal to normals (when not null and as
// long as positions). A triangle with a corner past the positions is dropped; one whose pieces would need
// vertex numbers past 16 bits is copied whole; the list stops at the most triangles a group holds.
void BuildClipped(PrimGroup& out, const PrimGroup& in, Array<Vec3>& positions, Array<Vec3>* normals,
                  const HazeBandRange& range);

// Builds the band into data when the device has one in force: private elements, a band material (a
// material entry, and a translucent layer-0 control with its colour in force, black layer colours and an
// empty texture), one cut copy of every primitive group drawn with it, and as vertex colours the band's
// colour with alpha t limited to 0..1. Nothing changes without a band, with lower and upper bounds equal,
// or when data lacks positions, vertex colours, material entries or layer 0's colours, controls or textures.
void BuildHazeBand(RenderModelData& data, const Matrix& transform, const RenderDevice& device);

// Builds the band once: nothing when data (may be null) already has positions of its own, or without a
// device.
void UpdateHazeBand(RenderModelData* data, const Matrix& transform, const RenderDevice* device);

} // namespace vyk
