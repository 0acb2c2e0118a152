#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"

#include <cfloat>
#include <cstdint>

class Creature;

namespace vyk {

class Cell;
class DeviceLight;
class Light;
class PlacementCell;
class RenderDevice;
template <typename T>
class List;

// A creature's own lights: the strongest lights of the cells it stands in, gathered again only once it
// has moved more than kRegatherDistance, drawn as directed lights with an ambient share of the cells'
// ambient colour in place of the world's default lights.
class CreatureLighting {
public:
    static constexpr int32_t kDefaultMaxLights = 2;
    // The device takes at most this many lights.
    static constexpr int32_t kDeviceLights = 4;
    static constexpr float kRegatherDistance = 12.0f;
    // The lights are sampled this high above the creature's position.
    static constexpr float kSampleHeight = 1.0f;

    CreatureLighting();

    // Releases every gathered light; the next draw gathers again.
    void Reset();

    // Below 1: kDeviceLights.
    int32_t maxLights = kDefaultMaxLights;
    float ambientScale = 1.0f;
    float lightScale = 1.0f;
    int32_t lightCount = 0;
    // Strongest first, with their intensities at the sample point.
    Array<RefCountPtr<Light>> lights;
    Array<float> intensities;
    Vec3 lastGatherPosition{FLT_MAX, FLT_MAX, FLT_MAX};
    Vec4 ambient;

    // The world's default directed lights, which the main layer owns and the device gets back after a
    // creature drew with its own; null entries are skipped.
    static void SetDefaultLights(DeviceLight* const* lights, int32_t count);
};

using CellList = List<PlacementCell*>;

// The average ambient colour of the cells (alpha 0); outside every cell grey under the option
// "NoOutOfCellWarningLighting", otherwise magenta so that the creature stands out.
Vec4 GatherCellAmbient(const CellList& cells);
// The strongest lights of the cells at the point, at most maxLights (below 1: kDeviceLights) and never
// more than the device takes; a light two cells share is weighed once; of equal ones the first met leads.
void GatherCreatureLights(Array<RefCountPtr<Light>>* lights, Array<float>* intensities, int32_t* count,
                          const CellList& cells, const Vec3& point, int32_t maxLights);
// Draws the creature with its own lights, gathering them first when it moved far enough; the draw's result.
bool DrawCreatureWithLighting(Creature* creature, RenderDevice* device, int32_t maxLights);
// The position of the light nearest the point among the lights of the creature's cells that stand above it
// by more than slope times their horizontal distance; false when none does.
bool FindShadowLightPosition(Creature* creature, Vec3* out, const Vec3& point, float slope);

// Tints the creature's animated model through the colours of material-layer kinds 2, 1 and 8 on every
// material and layer, drawing it blended when any of the three is translucent (alpha below 1), opaque
// otherwise. Nothing without a model instance's render context.
void SetCreatureModelColors(Creature* creature, const Vec4& color2, const Vec4& color1, const Vec4& color8);
// The same from the instance's own copies of the colours, reset first.
void ReplaceCreatureModelColors(Creature* creature, const Vec4& color2, const Vec4& color1, const Vec4& color8);
// SetCreatureModelColors on the instance's own copies of the colours, taken (as ReplaceCreatureModelColors
// takes them) when it has none yet: a creature's fade tints its own model instance alone, never the model's
// shared colours, which every instance of the model (the guards' swords and the one malrek carries) draws.
void FadeCreatureModelColors(Creature* creature, const Vec4& color2, const Vec4& color1, const Vec4& color8);
// The instance's own copies back at their neutral colours; the blended or opaque drawing stays.
void ResetCreatureModelColors(Creature* creature);
// Fades the model: alpha clamped to 0..1, blended exactly below 1.
void SetCreatureModelAlpha(Creature* creature, float alpha);

} // namespace vyk
