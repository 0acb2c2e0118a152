#pragma once

#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

namespace vyk {
class CellGroup;
class CellMarker;
} // namespace vyk

class Component;
class RigidModelComponent;

// How full a bar is (0 to 1 for a value within its capacity) and how tall it stands against the largest
// capacity. A capacity of 0 or less shows an empty bar of full size: never a NaN transform.
struct BarLevel {
    float fill = 0.0f;
    float size = 1.0f;
};
BarLevel BarLevelOf(float value, float capacity, float finalCapacity);

// The translation of a placed transform; (0, 0, 0) for a transform that has none.
vyk::Vec3 PlacedTranslation(const vyk::Matrix& placed);
// A placed transform for a bar of size s anchored at the anchor: scaled vertically by s when scaled, and
// moved to s x its own translation + (1 - s) x the anchor when moved. Always built from the placed
// transform, so repeated layouts do not accumulate.
vyk::Matrix AnchoredTransform(const vyk::Matrix& placed, const vyk::Vec3& anchor, float s, bool scaled, bool moved);

// Lays out a bar, its glass and its third part (the vial or the bottom) for a size s: the glass is scaled
// in place and anchors the others; the bar is scaled and moved, the third part only moved. Missing parts
// are skipped; without a glass the bar's own placement is the anchor.
void LayOutBar(Component& bar, Component* glass, Component* third, float s);

// The HUD's cell group "ui/hud", whose markers place the models the HUD draws besides its components.
inline constexpr const char* kHUDCellGroup = "ui/hud";
// A rigid model at the group's marker of the name; null, with nothing built, when there is no group or
// no such marker.
RigidModelComponent* MakeMarkerComponent(const vyk::CellGroup* group, const char* markerName);
