/*
 * Computes how strongly directed, omni and spot lights reach a patch, surface, point or triangle,
 * and which boxes, spheres and terrains they can affect. An intensity is a product of incidence,
 * level, fades and cone, and the occlusion probes come last because they are needed only for a
 * product above 0. Omni and spot lights share the same templates and differ in the cone function
 * they pass. Setters keep derived values such as reciprocals and cosines current and invalidate
 * the cached bounds, which are rebuilt when next asked for. The sampling mode is shared by all
 * lights through LightSampling.
 */
#include "vykScene/world/Light.h"

#include "vykRender/device/RenderDevice.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/Terrain.h"
#include "vykSys/debug/DebugFlags.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

namespace vyk {

namespace {

// The slack of the nearest-point tests, so that points on an edge or a corner count as inside.
constexpr float kTriangleSlack = 0.0001f;

// The edges of a patch are sampled halfway out on both sides.
constexpr int32_t kPatchSamples = 4;

// The comparison is false for NaN, so that becomes 0 as well.
float Positive(float value)
{
    return value > 0.0f ? value : 0.0f;
}

// The patch's test points leave it by its size, at least the surface offset.
float PatchDistance(const Vec3& edgeA, const Vec3& edgeB)
{
    const float size = edgeA.Length() + edgeB.Length();
    return size < Light::kSurfaceOffset ? Light::kSurfaceOffset : size;
}

// The nearest point of the segment from a to b: inside it when p projects within, else the nearer end.
Vec3 NearestPointOfEdge(const Vec3& p, const Vec3& a, const Vec3& b)
{
    const Vec3 edge = b - a;
    const float length = edge.Length();
    const Vec3 unit = edge.Normalized();
    const float along = (p - a).Dot(unit);
    // For an edge of length 0 both limits are 0 and nothing lies strictly between them, so the end
    // a is returned whatever the unit vector holds.
    if (-kTriangleSlack * length < along && along < (1.0f + kTriangleSlack) * length)
        return a + unit * along;
    return (p - a).LengthSquared() <= (p - b).LengthSquared() ? a : b;
}

// A fade's linear rise over its width, given as the width's reciprocal: nothing while the rest is not
// above 0, full light from the width on. A width of 0 or less has an infinite reciprocal, which gives
// full light as soon as the rest is above 0.
float Ramp(float rest, float reciprocalWidth)
{
    // The test on the rest must come first: 0 times an infinite reciprocal would be NaN. With a
    // width of 10, a rest of 4 gives 0.4.
    return rest > 0.0f ? std::min(rest * reciprocalWidth, 1.0f) : 0.0f;
}

float ReciprocalWidth(float width)
{
    return width > 0.0f ? 1.0f / width : INFINITY;
}

float Coordinate(const Vec3& v, int32_t axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

Box UnboundedBox()
{
    // Clipping a box against these limits leaves it as it was.
    return Box{{-FLT_MAX, -FLT_MAX, -FLT_MAX}, {FLT_MAX, FLT_MAX, FLT_MAX}};
}

} // namespace

namespace {

// Not owned: installed settings must outlive their use here, and installing null brings the
// defaults back.
LightSampling* g_installedSampling = nullptr;

} // namespace

LightSampling& LightSampling::Current()
{
    static LightSampling defaults;
    return g_installedSampling ? *g_installedSampling : defaults;
}

void LightSampling::Install(LightSampling* settings)
{
    g_installedSampling = settings;
}

Light::Light() = default;

Light::~Light() = default;

// A kind of light without its own version adds nothing to triangles.
float Light::IntensityAtTriangle(const Vec3&, const Vec3&, const Vec3&, const Vec3&, uint32_t) const
{
    return 0.0f;
}

// The base class knows no reach, so this and the box tests below rule nothing out.
bool Light::AffectsSphere(const Vec3&, float, const Terrain*) const
{
    return true;
}

bool Light::AffectsBox(const Box&, const Terrain*) const
{
    return true;
}

bool Light::ClipBox(Box&) const
{
    return true;
}

bool Light::ClipCorners(Vec3& min, Vec3& max) const
{
    // Works on a copy and writes the corners back whatever the answer. If ClipBox refuses without
    // touching the box, as PointLight does, the corners keep their values.
    Box box{min, max};
    const bool overlaps = ClipBox(box);
    min = box.min;
    max = box.max;
    return overlaps;
}

bool Light::SamplesOcclusion() const
{
    // The same three modes for which ShadowFactor probes; in any other mode nothing is shadowed.
    const int32_t mode = LightSampling::Current().lightSampleMode;
    return m_castShadow && mode >= 1 && mode <= 3;
}

// With the decay on, a surface turned away gives a negative cosine, which the callers cut to 0.
// With it off, the answer is 1 even for such a surface, so only FacesSurface can tell the sides
// apart.
float Light::Incidence(float cosine)
{
    const bool decay = LightSampling::Current().useIncidenceDecay &&
                       !DebugFlags::IsSet(kDebugEngineLighting, DebugEngineLightingFlag::DontUseAngleOfIncidenceDecay);
    return decay ? cosine : 1.0f;
}

float Light::ShadowFactor(const Vec3& point, const Vec3& edgeA, const Vec3& edgeB, uint32_t mask) const
{
    if (!m_castShadow)
        return 1.0f;
    const int32_t mode = LightSampling::Current().lightSampleMode;
    // Mode 1 probes the one point and ignores the edges.
    if (mode == 1)
        return IsBlockedFrom(point, mask) ? 0.0f : 1.0f;
    if (mode != 2 && mode != 3)
        return 1.0f;
    const Vec3 halfA = edgeA * 0.5f;
    const Vec3 halfB = edgeB * 0.5f;
    const Vec3 samples[kPatchSamples] = {point + halfA, point + halfB, point - halfA, point - halfB};
    int32_t blocked = 0;
    for (const Vec3& sample : samples) {
        if (!IsBlockedFrom(sample, mask)) {
            // Mode 2 needs one lit sample only.
            if (mode == 2)
                return 1.0f;
            continue;
        }
        ++blocked;
    }
    // Mode 3 gives the lit share: one blocked sample of four leaves 0.75. Mode 2 gets here only
    // with all four blocked, which gives 0.
    return 1.0f - float(blocked) / float(kPatchSamples);
}

// Probes run from the source toward the point. Without a shadow-limiting list any hit decides;
// with one, the hits are walked nearest first until one blocks or the point is reached.
bool Light::IsOccluded(const Vec3& point, const Vec3& source, uint32_t mask) const
{
    if (!m_terrainListLimitsShadows || m_terrainList.IsEmpty())
        return ProbeLineAny(source, point, mask, kOcclusionProbeFlags);
    const Vec3 step = (point - source).Normalized();
    Vec3 from = source;
    for (;;) {
        // Goes in as the end of the probe and comes back as the place of the hit, from which the
        // walk continues.
        Vec3 end = point;
        ProbeResult result;
        if (!ProbeLine(from, &end, nullptr, &result, mask, kOcclusionProbeFlags))
            return false;
        // A hit that names no collideable cannot be checked against the list and counts as
        // blocking.
        if (!result.collideable)
            return true;
        // A collideable that belongs to no terrain does not block here; the walk goes on behind
        // it.
        const Terrain* terrain = Terrain::FromCollideable(result.collideable);
        if (terrain && PassesTerrainFilter(terrain))
            return true;
        // Past what does not block, one unit on. A start that reaches the point leaves nothing between,
        // and a probe from beyond it would meet the same surface from behind, again and again.
        from = end + step;
        // The step has unit length, so this is the distance left. With the point 10 from the
        // source and a hit at 9.5, the walk resumes at 10.5, the rest is -0.5 and the point is
        // lit.
        if ((point - from).Dot(step) <= 0.0f)
            return false;
    }
}

bool Light::IsShadowed(const Vec3& point, uint32_t mask) const
{
    // One probe in each of the modes 1 to 3; partial shadow exists only for patches, through
    // ShadowFactor.
    return SamplesOcclusion() && IsBlockedFrom(point, mask);
}

void Light::SetTerrainList(TerrainList& list, bool limitsLighting, bool limitsShadows, bool includes)
{
    // The caller's list receives the old entries in exchange.
    m_terrainList.Swap(list);
    m_terrainListLimitsLighting = limitsLighting;
    m_terrainListLimitsShadows = limitsShadows;
    m_terrainListIncludes = includes;
    // PassesTerrainFilter searches by halving, so the list must stay sorted by this same
    // comparison. std::less gives a total order even for pointers to unrelated objects, which the
    // plain operator does not promise.
    std::sort(m_terrainList.begin(), m_terrainList.end(), std::less<Terrain*>());
}

bool Light::PassesTerrainFilter(const Terrain* terrain) const
{
    const bool listed = std::binary_search(m_terrainList.begin(), m_terrainList.end(), const_cast<Terrain*>(terrain),
                                           std::less<Terrain*>());
    // An including list passes what is listed, an excluding one what is not. An empty list
    // therefore passes nothing when it includes and everything when it excludes.
    return listed == m_terrainListIncludes;
}

Light* DirectedLight::Clone() const
{
    return new DirectedLight(*this);
}

void DirectedLight::DirectionToPoint(Vec3* out, const Vec3&) const
{
    *out = m_direction;
}

float DirectedLight::IntensityAtPatch(const Vec3& point, const Vec3& edgeA, const Vec3& edgeB, const Vec3& normal,
                                      uint32_t mask) const
{
    // The direction runs from the light into the scene, so it is negated to get the cosine against
    // the normal.
    const float lit = Incidence(-m_direction.Dot(normal)) * GetLevel();
    // Written as a negation so that NaN leaves here too, before any probe is spent.
    if (!(lit > 0.0f))
        return 0.0f;
    // Moves the test point toward the light by the summed edge lengths, so edges of 2 and 3 move
    // it by 5. The samples spread around it then start off the patch itself.
    const Vec3 test = point - m_direction * PatchDistance(edgeA, edgeB) + normal * kSurfaceOffset;
    return Positive(lit * ShadowFactor(test, edgeA, edgeB, mask));
}

float DirectedLight::IntensityAtSurface(const Vec3& point, const Vec3& normal, uint32_t mask) const
{
    const float lit = Incidence(-m_direction.Dot(normal)) * GetLevel();
    // Asking SamplesOcclusion first spares the offset point when no probe would follow; IsShadowed
    // repeats the test for its other callers.
    if (SamplesOcclusion() && lit > 0.0f &&
        IsShadowed(point - m_direction * kSurfaceOffset + normal * kSurfaceOffset, mask))
        return 0.0f;
    return Positive(lit);
}

float DirectedLight::IntensityAtPoint(const Vec3& point, uint32_t mask) const
{
    // A bare point has no normal, so incidence plays no part and the offset goes toward the light
    // alone.
    const float level = GetLevel();
    if (!(level > 0.0f) || IsShadowed(point - m_direction * kSurfaceOffset, mask))
        return 0.0f;
    return level;
}

bool DirectedLight::FacesSurface(const Vec3&, const Vec3& normal) const
{
    return m_direction.Dot(normal) < 0.0f;
}

bool DirectedLight::IsBlockedFrom(const Vec3& point, uint32_t mask) const
{
    const CellManager* cells = CellManager::Instance();
    // This light has no position, so the probe starts one world extent back against the direction.
    // Without a cell manager the extent is 0 and the probe has no length.
    const float extent = cells ? cells->WorldExtent() : 0.0f;
    return IsOccluded(point, point - m_direction * extent, mask);
}

// Nothing at the far end itself, as the linear fall gives there; a fade whose start equals its end is
// spared the division of 0 by 0 it would make there.
float PointLight::FarFade(float distance) const
{
    // With a start of 80 and an end of 100 the scale is 0.05, so a distance of 90 gives 0.5.
    return m_farFadeEnabled ? Ramp(m_farFadeEnd - distance, m_farFadeScale) : 1.0f;
}

float PointLight::NearFade(float distance) const
{
    // Mirrors the far fade: dark up to the start, full from the end on. From 5 to 15, a distance
    // of 10 gives 0.5.
    return m_nearFadeEnabled ? Ramp(distance - m_nearFadeStart, m_nearFadeScale) : 1.0f;
}

// One early end only, beyond the far fade, where most of the points a light is asked about lie and
// where it spares the root and the rest; inside, the fades are computed straight through.
inline float PointLight::Fades(const Vec3& point, Vec3* toLight) const
{
    const Vec3 way = m_position - point;
    // Compares squares to avoid the root. The separate sign test is needed because a negative end
    // would square to a positive reach.
    if (m_farFadeEnabled && !(way.LengthSquared() < m_farFadeEnd * m_farFadeEnd && m_farFadeEnd > 0.0f)) {
        // The callers still feed this vector to the incidence and cone, so it must hold a defined
        // value even though the fade of 0 cancels the product.
        toLight->Zero();
        return 0.0f;
    }
    // At the light's own position the distance is 0, and the factor of 0 below gives a zero
    // direction instead of a division by zero.
    const float distance = way.Length();
    *toLight = way * (distance > 0.0f ? 1.0f / distance : 0.0f);
    return FarFade(distance) * NearFade(distance);
}

// The cone arrives as a callable that turns the unit vector toward the light into a factor: a
// constant 1 for omni lights, ConeFactor for spots.
template <class Cone>
float PointLight::PatchIntensity(const Vec3& point, const Vec3& edgeA, const Vec3& edgeB, const Vec3& normal,
                                 uint32_t mask, Cone cone) const
{
    Vec3 toLight;
    const float fades = Fades(point, &toLight);
    const float lit = Incidence(toLight.Dot(normal)) * GetLevel() * cone(toLight) * fades;
    if (!(lit > 0.0f))
        return 0.0f;
    const Vec3 test = point + toLight * PatchDistance(edgeA, edgeB) + normal * kSurfaceOffset;
    return Positive(lit * ShadowFactor(test, edgeA, edgeB, mask));
}

template <class Cone>
float PointLight::SurfaceIntensity(const Vec3& point, const Vec3& normal, uint32_t mask, Cone cone) const
{
    Vec3 toLight;
    const float fades = Fades(point, &toLight);
    const float lit = Incidence(toLight.Dot(normal)) * GetLevel() * cone(toLight) * fades;
    // The point is lifted off the surface along the normal and toward the light, so that the probe
    // does not end on the surface being lit.
    if (SamplesOcclusion() && lit > 0.0f &&
        IsShadowed(point + normal * kSurfaceOffset + toLight * kSurfaceOffset, mask))
        return 0.0f;
    return Positive(lit);
}

template <class Cone>
float PointLight::PointIntensity(const Vec3& point, uint32_t mask, Cone cone) const
{
    Vec3 toLight;
    const float fades = Fades(point, &toLight);
    const float lit = GetLevel() * cone(toLight) * fades;
    if (SamplesOcclusion() && lit > 0.0f && IsShadowed(point + toLight * kSurfaceOffset, mask))
        return 0.0f;
    return Positive(lit);
}

// The box starts inside out, with its minimum above its maximum, until UpdateBounds fills it.
PointLight::PointLight() : m_bounds{{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}} {}

void PointLight::DirectionToPoint(Vec3* out, const Vec3& point) const
{
    *out = (point - m_position).Normalized();
}

bool PointLight::FacesSurface(const Vec3& point, const Vec3& normal) const
{
    // Only the sign matters, so the vector to the light is not normalized.
    return (m_position - point).Dot(normal) > 0.0f;
}

// Rebuilds the cached box on demand, though const. A reference kept across a setter may see its
// box change at the next call.
const Box& PointLight::GetBounds() const
{
    if (!m_boundsValid) {
        UpdateBounds();
        m_boundsValid = true;
    }
    return m_bounds;
}

bool PointLight::AffectsBox(const Box& box, const Terrain* terrain) const
{
    if (!box.Overlaps(GetBounds()))
        return false;
    // The terrain list is consulted only when it limits lighting and a terrain is given; otherwise
    // overlapping boxes are enough.
    if (GetTerrainListLimitsLighting() && terrain)
        return PassesTerrainFilter(terrain);
    return true;
}

bool PointLight::ClipBox(Box& box) const
{
    const Box& bounds = GetBounds();
    // Leaves the caller's box untouched when there is no overlap.
    if (!box.Overlaps(bounds))
        return false;
    box.min.Set(std::max(box.min.x, bounds.min.x), std::max(box.min.y, bounds.min.y),
                std::max(box.min.z, bounds.min.z));
    box.max.Set(std::min(box.max.x, bounds.max.x), std::min(box.max.y, bounds.max.y),
                std::min(box.max.z, bounds.max.z));
    return true;
}

void PointLight::CollectTerrains(TerrainList& out) const
{
    const CellManager* cells = CellManager::Instance();
    if (!cells)
        return;
    const Box& bounds = GetBounds();
    // Entries the caller already had are kept and not compared, so a terrain among them can be
    // added once more.
    const int32_t before = out.Count();
    TerrainList found(AllocKind::VykRender);
    for (const auto& [name, cell] : cells->GetCellRegistry()) {
        found.Clear();
        cell->CollectTerrainsInVolume(bounds, found, GetTerrainList(), GetTerrainListIncludes());
        // A terrain that stands in several cells is listed once.
        for (Terrain* terrain : found) {
            if (std::find(out.begin() + before, out.end(), terrain) == out.end())
                out.Add(terrain);
        }
    }
}

bool PointLight::IsBlockedFrom(const Vec3& point, uint32_t mask) const
{
    return IsOccluded(point, m_position, mask);
}

void PointLight::SetPosition(const Vec3& position)
{
    m_position = position;
    InvalidateBounds();
}

void PointLight::SetFarFadeEnabled(bool enabled)
{
    m_farFadeEnabled = enabled;
    InvalidateBounds();
}

void PointLight::SetFarFadeStart(float distance)
{
    m_farFadeStart = distance;
    // Both far fade setters redo the reciprocal, so they may be called in either order; while the
    // width is not above 0, the fade is a hard edge.
    m_farFadeScale = ReciprocalWidth(m_farFadeEnd - m_farFadeStart);
    InvalidateBounds();
}

void PointLight::SetFarFadeEnd(float distance)
{
    m_farFadeEnd = distance;
    m_farFadeScale = ReciprocalWidth(m_farFadeEnd - m_farFadeStart);
    InvalidateBounds();
}

void PointLight::SetNearFadeEnabled(bool enabled)
{
    // The near fade only darkens points close to the light. The bounds rest on the far end alone
    // and stay valid.
    m_nearFadeEnabled = enabled;
}

void PointLight::SetNearFadeStart(float distance)
{
    m_nearFadeStart = distance;
    m_nearFadeScale = ReciprocalWidth(m_nearFadeEnd - m_nearFadeStart);
}

void PointLight::SetNearFadeEnd(float distance)
{
    m_nearFadeEnd = distance;
    m_nearFadeScale = ReciprocalWidth(m_nearFadeEnd - m_nearFadeStart);
}

Box PointLight::FarFadeCube() const
{
    if (!m_farFadeEnabled)
        return UnboundedBox();
    // A light at x = 10 with an end of 5 spans 5 to 15 on that axis.
    const Vec3 reach{m_farFadeEnd, m_farFadeEnd, m_farFadeEnd};
    return Box{m_position - reach, m_position + reach};
}

Light* OmniLight::Clone() const
{
    return new OmniLight(*this);
}

void OmniLight::UpdateBounds() const
{
    m_bounds = FarFadeCube();
}

void OmniLight::DrawDebug(int32_t viewStamp)
{
    RenderDevice* device = RenderDevice::Instance();
    // The stamp limits the drawing to once per view, however often it is asked for. It is stored
    // only after a real draw, so a call without a device does not use up the view.
    if (viewStamp == m_debugStamp || !device)
        return;
    device->DrawSphere(m_position, kDebugRadius, GetColor(), false);
    m_debugStamp = viewStamp;
}

float OmniLight::IntensityAtPatch(const Vec3& point, const Vec3& edgeA, const Vec3& edgeB, const Vec3& normal,
                                  uint32_t mask) const
{
    return PatchIntensity(point, edgeA, edgeB, normal, mask, [](const Vec3&) { return 1.0f; });
}

float OmniLight::IntensityAtSurface(const Vec3& point, const Vec3& normal, uint32_t mask) const
{
    return SurfaceIntensity(point, normal, mask, [](const Vec3&) { return 1.0f; });
}

float OmniLight::IntensityAtPoint(const Vec3& point, uint32_t mask) const
{
    return PointIntensity(point, mask, [](const Vec3&) { return 1.0f; });
}

float OmniLight::IntensityAtTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& normal,
                                     uint32_t mask) const
{
    // The triangle is judged by its point nearest to the light, using the shadow and incidence
    // there.
    return IntensityAtSurface(NearestPointOfTriangle(m_position, a, b, c, normal), normal, mask);
}

bool OmniLight::AffectsSphere(const Vec3& centre, float radius, const Terrain*) const
{
    // Spheres that merely touch the reach do not count, and without a far fade every sphere is
    // affected.
    return !m_farFadeEnabled || (m_position - centre).Length() < radius + m_farFadeEnd;
}

Light* SpotLight::Clone() const
{
    return new SpotLight(*this);
}

void SpotLight::UpdateBounds() const
{
    if (!m_farFadeEnabled) {
        m_bounds = UnboundedBox();
        return;
    }
    float low[3], high[3];
    for (int32_t axis = 0; axis < 3; ++axis) {
        const float d = Coordinate(m_spotDirection, axis);
        // On each axis the direction's component is the sine of its angle to the plane across that
        // axis. The clamp keeps a rounding excess over 1 from turning the arc sine into NaN.
        const float a = std::asin(std::clamp(d, -1.0f, 1.0f));
        const float edgeLow = m_farFadeEnd * std::sin(a - m_outerAngle);
        const float edgeHigh = m_farFadeEnd * std::sin(a + m_outerAngle);
        const float centre = m_farFadeEnd * d;
        const float origin = Coordinate(m_position, axis);
        // The 0 stands for the light itself, the centre for the tip of the axis. With an end of 10
        // and an outer angle of 30 degrees, a component of 0 spans -5 to 5 and a component of 1
        // spans 0 to 10.
        low[axis] = origin + std::min({edgeLow, centre, 0.0f});
        high[axis] = origin + std::max({edgeHigh, centre, 0.0f});
    }
    m_bounds = Box{{low[0], low[1], low[2]}, {high[0], high[1], high[2]}};
}

void SpotLight::DrawDebug(int32_t viewStamp)
{
    RenderDevice* device = RenderDevice::Instance();
    if (viewStamp == m_debugStamp || !device)
        return;
    // The inner cone is drawn with a slant of kDebugLength: the cosine gives its height, the sine
    // its radius. Positive keeps a rounding error from reaching the root as a negative number.
    const float radius = kDebugLength * std::sqrt(Positive(1.0f - m_cosInner * m_cosInner));
    device->DrawCone(m_transform, radius, kDebugLength * m_cosInner, GetColor(), false);
    m_debugStamp = viewStamp;
}

float SpotLight::ConeFactor(const Vec3& toLight) const
{
    // The vector points to the light and the spot direction away from it, so the sign is turned.
    const float cosine = -toLight.Dot(m_spotDirection);
    if (cosine < m_cosOuter)
        return 0.0f;
    // Linear in the cosine, not the angle: with an outer cosine of 0.5 and an inner of 0.9, a
    // cosine of 0.7 gives 0.5. When both are equal no cosine reaches the product, so an infinite
    // scale does no harm.
    return cosine < m_cosInner ? (cosine - m_cosOuter) * m_coneScale : 1.0f;
}

float SpotLight::IntensityAtPatch(const Vec3& point, const Vec3& edgeA, const Vec3& edgeB, const Vec3& normal,
                                  uint32_t mask) const
{
    return PatchIntensity(point, edgeA, edgeB, normal, mask, [this](const Vec3& u) { return ConeFactor(u); });
}

float SpotLight::IntensityAtSurface(const Vec3& point, const Vec3& normal, uint32_t mask) const
{
    return SurfaceIntensity(point, normal, mask, [this](const Vec3& u) { return ConeFactor(u); });
}

float SpotLight::IntensityAtPoint(const Vec3& point, uint32_t mask) const
{
    return PointIntensity(point, mask, [this](const Vec3& u) { return ConeFactor(u); });
}

bool SpotLight::AffectsSphere(const Vec3& centre, float radius, const Terrain*) const
{
    const Vec3 way = centre - m_position;
    const float distance = way.Length();
    // A centre at the light itself lies in the cone; the angle below could not be measured.
    if (radius > distance || distance == 0.0f || !m_farFadeEnabled)
        return true;
    // Distance is checked before the angle, which costs two inverse functions.
    if (!(distance < radius + m_farFadeEnd))
        return false;
    const float angle = std::acos(std::clamp(way.Dot(m_spotDirection) / distance, -1.0f, 1.0f));
    // The arc sine is the angle the sphere covers as seen from the light. At distance 10 a radius
    // of 5 adds 30 degrees, so with an outer angle of 20 the centre may lie up to 50 degrees off
    // the axis.
    return angle < std::asin(std::clamp(radius / distance, -1.0f, 1.0f)) + m_outerAngle;
}

void SpotLight::SetOrientation(const Vec3& angles)
{
    m_orientation = angles;
    m_transform.SetEuler(angles);
    // Only a matrix not marked as identity has its third row read; an unturned light shines along
    // (0, 0, -1).
    const bool turned = m_transform.kind != Matrix::kIdentity;
    const Vec3 axis = turned ? Vec3{m_transform.m[2][0], m_transform.m[2][1], m_transform.m[2][2]} : Vec3{0, 0, 1};
    m_spotDirection = axis * -1.0f;
    // Must follow the reading of the axis and uses the position held at this call.
    m_transform.PostTranslateVec3(m_position);
    InvalidateBounds();
}

void SpotLight::SetInnerAngle(float degrees)
{
    m_innerAngle = degrees * kRadiansPerDegree;
    m_cosInner = std::cos(m_innerAngle);
    // The scale depends on both cosines, so each angle setter recomputes it.
    m_coneScale = 1.0f / (m_cosInner - m_cosOuter);
    InvalidateBounds();
}

void SpotLight::SetOuterAngle(float degrees)
{
    m_outerAngle = degrees * kRadiansPerDegree;
    m_cosOuter = std::cos(m_outerAngle);
    m_coneScale = 1.0f / (m_cosInner - m_cosOuter);
    InvalidateBounds();
}

Vec3 NearestPointOfTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& normal)
{
    // Drops p onto the triangle's plane, which is correct only for a normal of unit length.
    const Vec3 q = p - normal * (p - a).Dot(normal);
    // The plane of the 2-D test drops the axis of the largest signed component of the normal.
    int32_t u = 0, v = 1;
    if (normal.x > normal.y && normal.x > normal.z) {
        u = 1;
        v = 2;
    } else if (normal.y > normal.z) {
        v = 2;
    }
    const float e1u = Coordinate(b, u) - Coordinate(a, u), e1v = Coordinate(b, v) - Coordinate(a, v);
    const float e2u = Coordinate(c, u) - Coordinate(a, u), e2v = Coordinate(c, v) - Coordinate(a, v);
    const float qu = Coordinate(q, u) - Coordinate(a, u), qv = Coordinate(q, v) - Coordinate(a, v);
    // A determinant of 0 means the triangle collapses to a line in the chosen plane, and the edges
    // decide.
    const float determinant = e1u * e2v - e2u * e1v;
    if (determinant != 0.0f) {
        // Solves q - a = s(b - a) + t(c - a). For a (0,0), b (4,0), c (0,4) and q (1,2) the
        // determinant is 16, s is 0.25 and t is 0.5; their sum stays below 1, so q is inside.
        const float s = (qu * e2v - e2u * qv) / determinant;
        const float t = (e1u * qv - qu * e1v) / determinant;
        if (s > -kTriangleSlack && s < 1.0f + kTriangleSlack && t > -kTriangleSlack && s + t < 1.0f + kTriangleSlack)
            return q;
    }
    const Vec3 candidates[3] = {NearestPointOfEdge(p, a, b), NearestPointOfEdge(p, a, c), NearestPointOfEdge(p, b, c)};
    const Vec3* nearest = &candidates[0];
    for (const Vec3& candidate : candidates) {
        // Strictly nearer only, so on a tie the earlier edge wins.
        if ((candidate - p).LengthSquared() < (*nearest - p).LengthSquared())
            nearest = &candidate;
    }
    return *nearest;
}

} // namespace vyk
