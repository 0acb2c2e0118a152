#pragma once

#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

// The names of model, cell and collision attributes, as they stand in attribute tables. Readers name an
// attribute through these symbols, never through its text. The names are case-sensitive: "ambient" is
// lower case, "ShadowcastOnly" has a lower-case c.
namespace ModelKeyword {

inline constexpr int32_t kCount = 51;

extern const StaticSymbol ambient;
extern const StaticSymbol AmbientColor;
extern const StaticSymbol AmbientEnable;
extern const StaticSymbol BackgroundColor;
extern const StaticSymbol BackgroundEnable;
extern const StaticSymbol BoundingVolume;
extern const StaticSymbol CameraCollideOnly;
extern const StaticSymbol ClipEnable;
extern const StaticSymbol ClipFar;
extern const StaticSymbol ClipNear;
extern const StaticSymbol DFacade;
extern const StaticSymbol EnemyBarrier;
extern const StaticSymbol FallToDeath;
extern const StaticSymbol FogColor;
extern const StaticSymbol FogEnable;
extern const StaticSymbol FogFar;
extern const StaticSymbol FogNear;
extern const StaticSymbol Lightmaps;
extern const StaticSymbol NoCameraCollide;
extern const StaticSymbol NoCollide;
extern const StaticSymbol NoCollisionModel;
extern const StaticSymbol NoDraw;
extern const StaticSymbol NoFog;
extern const StaticSymbol NoLighting;
extern const StaticSymbol ObjectType;
extern const StaticSymbol ParticleBarrier;
extern const StaticSymbol PlanningBarrier;
extern const StaticSymbol ReferenceModel;
extern const StaticSymbol RenderPriority;
extern const StaticSymbol RenderType;
extern const StaticSymbol Sand;
extern const StaticSymbol ShadowcastOnly;
extern const StaticSymbol ShadowVolume;
extern const StaticSymbol SignalObject;
extern const StaticSymbol SkySphere;
extern const StaticSymbol SmoothLighting;
extern const StaticSymbol Snow;
extern const StaticSymbol SoftTerrain;
extern const StaticSymbol SortBias;
extern const StaticSymbol SpriteFacade;
extern const StaticSymbol StealthShadow;
extern const StaticSymbol SuperjumpUntargetable;
extern const StaticSymbol Tar;
extern const StaticSymbol Terrain;
extern const StaticSymbol TransparentToLight;
extern const StaticSymbol TransparentToLineOfSight;
extern const StaticSymbol VertexAlpha;
extern const StaticSymbol VertexLighting;
extern const StaticSymbol VertexNormals;
extern const StaticSymbol Water;
extern const StaticSymbol ZFacade;

// Every keyword, in the order they are made (their names' case-insensitive alphabetical order).
extern const StaticSymbol* const kAll[kCount];

} // namespace ModelKeyword

} // namespace vyk
