/*
 * Defines the attribute-name symbols that readers share and lists their addresses in kAll, so that
 * code can go through them without naming each one. The include is needed for more than the types:
 * a const object at namespace scope is private to its source file unless an extern declaration
 * comes first. A new keyword needs a declaration and a higher kCount in the header, and a
 * definition and a kAll entry here, both at its place in the order.
 */
#include "vykRender/renderdata/ModelKeywords.h"

namespace vyk::ModelKeyword {

// Made in this order during static initialisation; the symbol manager resolves them when it starts.
const StaticSymbol ambient("ambient");
// The order ignores case, so "ambient" comes before the longer names that begin with the same
// letters. A plain byte comparison would put it after "ZFacade", since lower-case letters have
// higher codes than capitals.
const StaticSymbol AmbientColor("AmbientColor");
const StaticSymbol AmbientEnable("AmbientEnable");
const StaticSymbol BackgroundColor("BackgroundColor");
const StaticSymbol BackgroundEnable("BackgroundEnable");
const StaticSymbol BoundingVolume("BoundingVolume");
const StaticSymbol CameraCollideOnly("CameraCollideOnly");
const StaticSymbol ClipEnable("ClipEnable");
const StaticSymbol ClipFar("ClipFar");
const StaticSymbol ClipNear("ClipNear");
const StaticSymbol DFacade("DFacade");
const StaticSymbol EnemyBarrier("EnemyBarrier");
const StaticSymbol FallToDeath("FallToDeath");
const StaticSymbol FogColor("FogColor");
const StaticSymbol FogEnable("FogEnable");
const StaticSymbol FogFar("FogFar");
const StaticSymbol FogNear("FogNear");
const StaticSymbol Lightmaps("Lightmaps");
const StaticSymbol NoCameraCollide("NoCameraCollide");
const StaticSymbol NoCollide("NoCollide");
const StaticSymbol NoCollisionModel("NoCollisionModel");
const StaticSymbol NoDraw("NoDraw");
const StaticSymbol NoFog("NoFog");
const StaticSymbol NoLighting("NoLighting");
const StaticSymbol ObjectType("ObjectType");
const StaticSymbol ParticleBarrier("ParticleBarrier");
const StaticSymbol PlanningBarrier("PlanningBarrier");
const StaticSymbol ReferenceModel("ReferenceModel");
const StaticSymbol RenderPriority("RenderPriority");
const StaticSymbol RenderType("RenderType");
const StaticSymbol Sand("Sand");
// With case ignored, c sorts before v, so this name precedes "ShadowVolume"; a byte comparison
// would swap the two.
const StaticSymbol ShadowcastOnly("ShadowcastOnly");
const StaticSymbol ShadowVolume("ShadowVolume");
const StaticSymbol SignalObject("SignalObject");
const StaticSymbol SkySphere("SkySphere");
const StaticSymbol SmoothLighting("SmoothLighting");
const StaticSymbol Snow("Snow");
const StaticSymbol SoftTerrain("SoftTerrain");
const StaticSymbol SortBias("SortBias");
const StaticSymbol SpriteFacade("SpriteFacade");
const StaticSymbol StealthShadow("StealthShadow");
const StaticSymbol SuperjumpUntargetable("SuperjumpUntargetable");
const StaticSymbol Tar("Tar");
const StaticSymbol Terrain("Terrain");
const StaticSymbol TransparentToLight("TransparentToLight");
const StaticSymbol TransparentToLineOfSight("TransparentToLineOfSight");
const StaticSymbol VertexAlpha("VertexAlpha");
const StaticSymbol VertexLighting("VertexLighting");
const StaticSymbol VertexNormals("VertexNormals");
const StaticSymbol Water("Water");
const StaticSymbol ZFacade("ZFacade");

// The entries follow the definitions above one for one. Too many entries for kCount do not
// compile, but too few do, and leave null pointers at the end. The array holds only addresses of
// static objects, so it is filled before any constructor runs, although the symbols it points to
// are not yet made at that time.
const StaticSymbol* const kAll[kCount] = {
    &ambient,
    &AmbientColor,
    &AmbientEnable,
    &BackgroundColor,
    &BackgroundEnable,
    &BoundingVolume,
    &CameraCollideOnly,
    &ClipEnable,
    &ClipFar,
    &ClipNear,
    &DFacade,
    &EnemyBarrier,
    &FallToDeath,
    &FogColor,
    &FogEnable,
    &FogFar,
    &FogNear,
    &Lightmaps,
    &NoCameraCollide,
    &NoCollide,
    &NoCollisionModel,
    &NoDraw,
    &NoFog,
    &NoLighting,
    &ObjectType,
    &ParticleBarrier,
    &PlanningBarrier,
    &ReferenceModel,
    &RenderPriority,
    &RenderType,
    &Sand,
    &ShadowcastOnly,
    &ShadowVolume,
    &SignalObject,
    &SkySphere,
    &SmoothLighting,
    &Snow,
    &SoftTerrain,
    &SortBias,
    &SpriteFacade,
    &StealthShadow,
    &SuperjumpUntargetable,
    &Tar,
    &Terrain,
    &TransparentToLight,
    &TransparentToLineOfSight,
    &VertexAlpha,
    &VertexLighting,
    &VertexNormals,
    &Water,
    &ZFacade,
};

} // namespace vyk::ModelKeyword
