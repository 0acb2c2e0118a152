#pragma once

#include "vykRender/device/DeviceLight.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Box.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/Symbol.h"

#include <cmath>
#include <cstdint>

namespace vyk {

class Terrain;

// How lights sample occlusion and weigh the angle of incidence: part of the lighting manager's settings,
// which it installs while it exists. Without it occlusion is off and the incidence decay on.
struct LightSampling {
    // 1: one test from the point; 2: four samples, lit when one is; 3: the share of four samples that is
    // lit. Any other value switches every occlusion test off.
    int32_t lightSampleMode = 0;
    bool useIncidenceDecay = true;

    // The installed settings, else the defaults.
    static LightSampling& Current();
    // Not owned; null uninstalls.
    static void Install(LightSampling* settings);
};

// A light of the world: how strongly it lights a point, a surface point, a patch or a triangle, which
// places and terrains it reaches, and, through the collision probes, what blocks it. Occlusion is tested
// only for a light that casts shadows, and only under sample modes 1 to 3. The terrain list, sorted by
// pointer, names the terrains to take (includes) or to leave out; it may limit what the light reaches,
// what blocks it, or both. Counted: cell and group light sets hold lights; intensities are never below 0.
class Light : public DeviceLight {
public:
    // Test points leave the lit surface by this many units, so that the surface does not block itself.
    static constexpr float kSurfaceOffset = 12.0f;
    // Occlusion tests probe for solid geometry.
    static constexpr uint32_t kOcclusionProbeFlags = kProbeSolid;

    using TerrainList = Array<Terrain*>;

    Light();
    ~Light() override;

    // A new light of the same class with every field copied, the terrain list included.
    virtual Light* Clone() const = 0;
    // Appends the terrains the light reaches and its terrain list lets through, each once.
    virtual void CollectTerrains(TerrainList& out) const { (void)out; }
    // The light's debug shape, at most once per view stamp.
    virtual void DrawDebug(int32_t viewStamp) { (void)viewStamp; }
    // The unit direction the light travels in to reach the point.
    virtual void DirectionToPoint(Vec3* out, const Vec3& point) const = 0;
    // A square patch at point spanned by the two edges, sampled for occlusion by ShadowFactor.
    virtual float IntensityAtPatch(const Vec3& point, const Vec3& edgeA, const Vec3& edgeB, const Vec3& normal,
                                   uint32_t mask) const = 0;
    virtual float IntensityAtSurface(const Vec3& point, const Vec3& normal, uint32_t mask) const = 0;
    virtual float IntensityAtPoint(const Vec3& point, uint32_t mask) const = 0;
    virtual bool FacesSurface(const Vec3& point, const Vec3& normal) const = 0;
    // The surface intensity at the triangle's point nearest to the light; 0 for lights without a position.
    virtual float IntensityAtTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& normal,
                                      uint32_t mask) const;
    // Whether the light may reach the sphere or the box; terrain, when given, may be filtered by the list.
    virtual bool AffectsSphere(const Vec3& centre, float radius, const Terrain* terrain) const;
    virtual bool AffectsBox(const Box& box, const Terrain* terrain) const;
    bool AffectsPoint(const Vec3& point) const { return AffectsSphere(point, 0.0f, nullptr); }
    // Narrows the box to the light's reach; false, the box unchanged, when the light does not reach it.
    virtual bool ClipBox(Box& box) const;
    bool ClipCorners(Vec3& min, Vec3& max) const;
    // 1 when the patch around the point is lit, 0 when blocked, or the lit share of its samples.
    virtual float ShadowFactor(const Vec3& point, const Vec3& edgeA, const Vec3& edgeB, uint32_t mask) const;
    // Whether something that the terrain list lets block lies between source and point.
    virtual bool IsOccluded(const Vec3& point, const Vec3& source, uint32_t mask) const;
    // Whether the way from the light to the point is blocked.
    virtual bool IsBlockedFrom(const Vec3& point, uint32_t mask) const = 0;
    // IsBlockedFrom, for a light that casts shadows under an occlusion sample mode; else false.
    virtual bool IsShadowed(const Vec3& point, uint32_t mask) const;

    void GetColor(Vec4* out) const override { *out = m_color; }
    void GetAmbient(Vec4* out) const override { *out = m_ambient; }

    void SetName(const Symbol& name) { m_name = name; }
    const Symbol& GetName() const { return m_name; }
    void SetLevel(float level) { m_level = level; }
    float GetLevel() const { return m_level; }
    void SetAmbient(const Vec4& ambient) { m_ambient = ambient; }
    const Vec4& GetAmbient() const { return m_ambient; }
    void SetColor(const Vec4& color) { m_color = color; }
    const Vec4& GetColor() const { return m_color; }
    void SetCastShadow(bool castShadow) { m_castShadow = castShadow; }
    bool GetCastShadow() const { return m_castShadow; }
    // Takes the list over, handing the former one back in its place, and sorts it by pointer.
    void SetTerrainList(TerrainList& list, bool limitsLighting, bool limitsShadows, bool includes);
    const TerrainList& GetTerrainList() const { return m_terrainList; }
    bool GetTerrainListIncludes() const { return m_terrainListIncludes; }
    bool GetTerrainListLimitsLighting() const { return m_terrainListLimitsLighting; }
    bool GetTerrainListLimitsShadows() const { return m_terrainListLimitsShadows; }
    // Whether the terrain list lets the terrain through: listed when it includes, unlisted otherwise.
    bool PassesTerrainFilter(const Terrain* terrain) const;

protected:
    Light(const Light& other) = default;
    Light& operator=(const Light&) = delete;

    // The angle-of-incidence weight of a cosine: the cosine itself while the decay is on, else 1.
    static float Incidence(float cosine);
    // Whether occlusion is tested at all for this light.
    bool SamplesOcclusion() const;

    int32_t m_debugStamp = -1;

private:
    Symbol m_name;
    float m_level = 0.0f;
    Vec4 m_ambient{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 m_color{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_castShadow = false;
    bool m_terrainListIncludes = false;
    bool m_terrainListLimitsLighting = false;
    bool m_terrainListLimitsShadows = false;
    TerrainList m_terrainList{AllocKind::VykRender};
};

// Light from one direction, without a position or fades: it reaches everything. Occlusion is tested
// from the far end of the world along the direction.
class DirectedLight : public Light {
public:
    DirectedLight() = default;

    Light* Clone() const override;
    int32_t GetType() const override { return kDirected; }
    void GetDirection(Vec3* out) const override { *out = m_direction; }
    void DirectionToPoint(Vec3* out, const Vec3& point) const override;
    float IntensityAtPatch(const Vec3& point, const Vec3& edgeA, const Vec3& edgeB, const Vec3& normal,
                           uint32_t mask) const override;
    float IntensityAtSurface(const Vec3& point, const Vec3& normal, uint32_t mask) const override;
    float IntensityAtPoint(const Vec3& point, uint32_t mask) const override;
    bool FacesSurface(const Vec3& point, const Vec3& normal) const override;
    bool IsBlockedFrom(const Vec3& point, uint32_t mask) const override;

    // Stored normalised.
    void SetDirection(const Vec3& direction) { m_direction = direction.Normalized(); }
    const Vec3& GetDirection() const { return m_direction; }

private:
    DirectedLight(const DirectedLight& other) = default;

    Vec3 m_direction;
};

// A light at a position, with a far fade (full light up to its start, none beyond its end) and a near
// fade (none below its start, full light from its end). Its bounds, the box it can reach, are computed
// when first needed and again after any setting they depend on changes.
class PointLight : public Light {
public:
    void DirectionToPoint(Vec3* out, const Vec3& point) const override;
    bool FacesSurface(const Vec3& point, const Vec3& normal) const override;
    bool AffectsBox(const Box& box, const Terrain* terrain) const override;
    bool ClipBox(Box& box) const override;
    void CollectTerrains(TerrainList& out) const override;
    bool IsBlockedFrom(const Vec3& point, uint32_t mask) const override;

    void SetPosition(const Vec3& position);
    void SetPosition(float x, float y, float z) { SetPosition(Vec3{x, y, z}); }
    const Vec3& GetPosition() const { return m_position; }
    void SetFarFadeEnabled(bool enabled);
    void SetFarFadeStart(float distance);
    void SetFarFadeEnd(float distance);
    void SetNearFadeEnabled(bool enabled);
    void SetNearFadeStart(float distance);
    void SetNearFadeEnd(float distance);
    bool GetFarFadeEnabled() const { return m_farFadeEnabled; }
    float GetFarFadeEnd() const { return m_farFadeEnd; }

    // The box the light can reach: unbounded without a far fade.
    const Box& GetBounds() const;
    // The fades at a distance, 0 to 1.
    float FarFade(float distance) const;
    float NearFade(float distance) const;

protected:
    PointLight();
    PointLight(const PointLight& other) = default;

    virtual void UpdateBounds() const = 0;
    void InvalidateBounds() { m_boundsValid = false; }
    // The product of the two fades at the point, and the unit vector from the point to the light (zero
    // at the light).
    float Fades(const Vec3& point, Vec3* toLight) const;
    // The intensities omni and spot lights share: cone weighs the unit vector from the point to the
    // light (1 throughout for an omni light).
    template <class Cone>
    float PatchIntensity(const Vec3& point, const Vec3& edgeA, const Vec3& edgeB, const Vec3& normal, uint32_t mask,
                         Cone cone) const;
    template <class Cone>
    float SurfaceIntensity(const Vec3& point, const Vec3& normal, uint32_t mask, Cone cone) const;
    template <class Cone>
    float PointIntensity(const Vec3& point, uint32_t mask, Cone cone) const;
    // The box of the far fade around the position, or the unbounded box.
    Box FarFadeCube() const;

    Vec3 m_position;
    mutable Box m_bounds;
    mutable bool m_boundsValid = false;
    bool m_farFadeEnabled = false;
    float m_farFadeStart = 0.0f;
    float m_farFadeEnd = 0.0f;
    bool m_nearFadeEnabled = false;
    float m_nearFadeStart = 0.0f;
    float m_nearFadeEnd = 0.0f;
    // The reciprocals of the fades' widths, infinite for widths of 0 or less.
    float m_farFadeScale = INFINITY;
    float m_nearFadeScale = INFINITY;
};

// A point light that shines every way.
class OmniLight : public PointLight {
public:
    OmniLight() = default;

    Light* Clone() const override;
    int32_t GetType() const override { return kOmni; }
    void DrawDebug(int32_t viewStamp) override;
    float IntensityAtPatch(const Vec3& point, const Vec3& edgeA, const Vec3& edgeB, const Vec3& normal,
                           uint32_t mask) const override;
    float IntensityAtSurface(const Vec3& point, const Vec3& normal, uint32_t mask) const override;
    float IntensityAtPoint(const Vec3& point, uint32_t mask) const override;
    float IntensityAtTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& normal,
                              uint32_t mask) const override;
    bool AffectsSphere(const Vec3& centre, float radius, const Terrain* terrain) const override;

    // The debug sphere's radius.
    static constexpr float kDebugRadius = 10.0f;

private:
    OmniLight(const OmniLight& other) = default;

    void UpdateBounds() const override;
};

// A point light in a cone around its axis: full light within the inner angle, falling linearly (in the
// cosine) to nothing at the outer angle. The orientation places the cone at the position, so the
// position is set first.
class SpotLight : public PointLight {
public:
    SpotLight() = default;

    Light* Clone() const override;
    int32_t GetType() const override { return kSpot; }
    void DrawDebug(int32_t viewStamp) override;
    float IntensityAtPatch(const Vec3& point, const Vec3& edgeA, const Vec3& edgeB, const Vec3& normal,
                           uint32_t mask) const override;
    float IntensityAtSurface(const Vec3& point, const Vec3& normal, uint32_t mask) const override;
    float IntensityAtPoint(const Vec3& point, uint32_t mask) const override;
    bool AffectsSphere(const Vec3& centre, float radius, const Terrain* terrain) const override;

    // Euler angles in radians; the axis is the negated third row of their rotation, (0, 0, -1) for none.
    void SetOrientation(const Vec3& angles);
    // Degrees, measured from the axis.
    void SetInnerAngle(float degrees);
    void SetOuterAngle(float degrees);
    const Vec3& GetSpotDirection() const { return m_spotDirection; }
    const Matrix& GetTransform() const { return m_transform; }
    // The cone's weight of the unit vector from the point to the light: 0 outside the outer angle.
    float ConeFactor(const Vec3& toLight) const;

    // The debug cone's height along the axis, before the inner angle's cosine.
    static constexpr float kDebugLength = 20.0f;
    static constexpr float kRadiansPerDegree = 0.017453292f;

private:
    SpotLight(const SpotLight& other) = default;

    void UpdateBounds() const override;

    Vec3 m_orientation;
    Matrix m_transform;
    Vec3 m_spotDirection{0.0f, 0.0f, -1.0f};
    float m_innerAngle = 0.0f;
    float m_outerAngle = 0.0f;
    float m_cosInner = 1.0f;
    float m_cosOuter = 1.0f;
    // 1 / (cosInner - cosOuter), read only between the two cosines, where it is finite.
    float m_coneScale = INFINITY;
};

// The point of the triangle nearest to p, with the triangle's unit normal: p moved onto the plane when
// it falls inside, else the nearest point of the nearest edge.
Vec3 NearestPointOfTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& normal);

} // namespace vyk
