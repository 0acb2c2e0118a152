/*
 * Keeps the lighting record, bounds and flags of one placed model, while the transform, render
 * data and drawing come through virtual calls that a subclass answers. The vertex and texture
 * scans fetch the render data through GetRenderData and do nothing when it is null. Lighting
 * either arrives from a resource through the two read methods or is sized for a build by
 * PrepareLighting, and failures change the lighting mode that later steps consult. NeedsLightmaps
 * depends on the world box, so ComputeBounds has to run before it.
 */
#include "vykRender/placement/StaticModelInst.h"

#include "vykRender/device/RenderObject.h"
#include "vykRender/model/Model.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/model/LightMapGeomBuilder.h"
#include "vykRender/placement/PlacementWorld.h"
#include "vykRender/placement/StaticLightingData.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Box.h"
#include "vykSys/math/Geometry.h"
#include "vykSys/memory/Allocator.h"

#include <algorithm>
#include <cfloat>

namespace vyk {

namespace {

using Slot = RenderModelElementIndex;

// Relies on texture coordinate set 1 taking the slot directly after set 0.
constexpr int32_t kLightmapUVSet = Slot::uvs0 + 1;

Symbol NameOfModel(const Model* model)
{
    return model ? model->GetName() : Symbol();
}

// A rigid model's render object that carries a user value asks for the cube around the sphere.
bool HasRenderObjectUserValue(Model* model)
{
    RigidModel* rigid = model ? model->AsRigidModel() : nullptr;
    RigidRenderModel* object = rigid ? rigid->GetRenderObject() : nullptr;
    return object && object->GetUserValue() != 0;
}

} // namespace

// Subclasses inherit this pair, so their instances come from the same allocation kind and have to
// go back through Free.
void* StaticModelInst::operator new(size_t size)
{
    return Alloc(size, AllocKind::RenderInst);
}

void StaticModelInst::operator delete(void* block)
{
    Free(block);
}

StaticModelInst::StaticModelInst(Model* model, PlacementTerrain* terrain, const Matrix&, const float* ambientSource,
                                 bool skySphere, int32_t lightingMode, bool placementFlag)
    : m_terrain(terrain), m_model(model), m_ambientSource(ambientSource), m_lightingMode(lightingMode),
      m_flags((placementFlag ? kPlacementFlag : 0) | (skySphere ? kSkySphere : 0)),
      m_lighting(new StaticLightingData)
{
    for (int32_t i = 0; i < 4; ++i)
        m_ambient[i] = ambientSource ? ambientSource[i] : -1.0f;
}

// Defined here because the header only forward-declares StaticLightingData, and the unique_ptr
// needs the complete type to delete it.
StaticModelInst::~StaticModelInst() = default;

void StaticModelInst::SetCell(PlacementCell* cell)
{
    // A null cell detaches the placement but leaves the last ambient colour in place.
    m_cell = cell;
    if (cell)
        cell->GetAmbient(m_ambient);
}

bool StaticModelInst::BuildLightmapGeometry(int32_t geometryIndex)
{
    const Symbol modelName = NameOfModel(m_model);
    // Without a terrain, the model's own name stands in for the terrain's.
    LightMapGeomBuilder builder(geometryIndex, m_terrain ? m_terrain->GetName() : modelName, modelName.Lowered(),
                                m_lightingMode, GetRenderData(), true);
    // The builder lives on this stack frame, so the record may point at it only until the pointer
    // is cleared below. OnLightmapGeometryBuilt runs in between and can still reach it through the
    // record.
    m_lighting->builder = &builder;
    const int32_t result = builder.Build(true);
    OnLightmapGeometryBuilt();
    // The result has three outcomes: 0 sets the flag and returns true, a positive value clears the
    // flag but still returns true, and a negative one clears it and returns false.
    SetFlags(kLightmapGeometryBuilt, result == 0);
    if (result < 0 && m_lightingMode == kLightmaps)
        m_lightingMode = kVertexLighting;
    m_lighting->builder = nullptr;
    return result >= 0;
}

void StaticModelInst::OnLightmapGeometryBuilt()
{
}

Model* StaticModelInst::GetModel() const
{
    return m_model;
}

PlacementTerrain* StaticModelInst::GetTerrain() const
{
    return m_terrain;
}

RenderModelData* StaticModelInst::GetRenderData() const
{
    return nullptr;
}

void StaticModelInst::SetRenderData(RenderModelData*)
{
}

int32_t StaticModelInst::ReadVertexLighting(ResourceInput& input)
{
    Symbol name;
    const int32_t result = StaticLightingData::ReadVersion1(input, *m_lighting, name);
    // Runs whether or not the read succeeded; unlike ReadLighting, a failure here leaves the
    // lighting mode as it was.
    ReleaseSourceElements(0);
    return result;
}

void StaticModelInst::ApplyLighting()
{
    ReleaseSourceElements(0);
}

int32_t StaticModelInst::ReadLighting(ResourceInput& input)
{
    Symbol name;
    const int32_t result = StaticLightingData::ReadVersion2(input, *m_lighting, name);
    if (result < 0)
        m_lightingMode = kUnlit;
    ReleaseSourceElements(0);
    return result;
}

bool StaticModelInst::GetFlag0() const
{
    return (m_flags & kFlag0) != 0;
}

bool StaticModelInst::DrawQuery()
{
    return false;
}

void StaticModelInst::ReleaseSourceElements(int32_t)
{
}

void StaticModelInst::SetUserValue(uint32_t value)
{
    m_userValue = value;
}

bool StaticModelInst::GetWorldBox(Box* out) const
{
    if (!m_hasWorldBox)
        return false;
    out->min = m_worldBoxMin;
    out->max = m_worldBoxMax;
    return true;
}

void StaticModelInst::ReleaseLightmapPixmaps()
{
    if (!(m_flags & kMayReleaseLightmaps))
        return;
    // Only the references are dropped: the array keeps its length, so indices stay valid but
    // entries are null. A pixmap also held elsewhere, as by the render data's lightmap element,
    // stays alive.
    for (RefCountPtr<Pixmap>& pixmap : m_lighting->lightmapPixmaps)
        pixmap = nullptr;
}

int32_t StaticModelInst::PixmapQuery()
{
    return 0;
}

void StaticModelInst::AccumulateVertexRadii()
{
    const RenderModelData* data = GetRenderData();
    const RME_Vectors* positions = data ? data->GetEffectiveElementAs<RME_Vectors>(Slot::position) : nullptr;
    ModelManager* models = ModelManager::Instance();
    if (!positions || !models)
        return;
    // Lengths are taken in model space, before the placement's transform: a position (3, 4, 0)
    // counts as 5 wherever the model stands.
    for (const Vec3& p : positions->records)
        models->CountVertexRadius(p.Length());
}

void StaticModelInst::VertexRadiusRange(float* smallest, float* largest)
{
    const ModelManager* models = ModelManager::Instance();
    *smallest = models ? models->SmallestVertexRadius() : FLT_MAX;
    *largest = models ? models->LargestVertexRadius() : 0.0f;
}

void StaticModelInst::DetectTranslucentTextures()
{
    const RenderModelData* data = GetRenderData();
    const RME_pixmaps* textures = data ? data->GetEffectiveElementAs<RME_pixmaps>(Slot::texture0) : nullptr;
    if (!textures)
        return;
    for (const PixmapEntry& entry : textures->records) {
        for (const RefCountPtr<Pixmap>& frame : entry.frames) {
            // Frames may be null and are skipped. One translucent frame settles the answer, so the
            // search stops there; the flag is never cleared here.
            if (frame && frame->IsTranslucent()) {
                m_flags |= kTranslucentTexture;
                return;
            }
        }
    }
}

bool StaticModelInst::IsSmall() const
{
    // Uses the world box, so the transform's scale counts and ComputeBounds must have run. An
    // extent of 99 by 99 by 100 is not small, because one axis reaches the limit.
    const Vec3 extent = m_worldBoxMax - m_worldBoxMin;
    return extent.x < kSmallExtent && extent.y < kSmallExtent && extent.z < kSmallExtent;
}

bool StaticModelInst::NeedsLightmaps() const
{
    return m_lightingMode == kLightmaps && !IsSmall();
}

bool StaticModelInst::PrepareLighting(int32_t uvCount, int32_t vertexCount, int32_t groupCount)
{
    StaticLightingData& lighting = *m_lighting;
    ResizeArray(lighting.lightmapUVs, uvCount);
    if (m_lightingMode == kLightmaps) {
        const RenderModelData* data = GetRenderData();
        const RME_texcoords* uv1 = data ? data->GetEffectiveElementAs<RME_texcoords>(kLightmapUVSet) : nullptr;
        if (!uv1) {
            DebugTrace("  no uv1's\n");
            return false;
        }
        // The copy replaces the array sized above, so under lightmaps its length follows the
        // model's set 1 and not uvCount.
        lighting.lightmapUVs = uv1->records;
    }
    ResizeArray(lighting.lightmapColoursDrawn, vertexCount);
    ResizeArray(lighting.lightmapColours, vertexCount);
    // Every vertex starts as opaque black.
    for (Vec4& colour : lighting.lightmapColours)
        colour = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    ResizeArray(lighting.lightmapPixmaps, groupCount);
    // Called last, so that an override finds every array at its final size.
    OnLightingPrepared(groupCount);
    return true;
}

void StaticModelInst::OnLightingPrepared(int32_t)
{
}

int32_t StaticModelInst::LightingQuery()
{
    return 0;
}

int32_t StaticModelInst::LightingQuery2()
{
    return 0;
}

void StaticModelInst::ComputeBounds(const Vec3* modelBoxMin, const Vec3* modelBoxMax)
{
    const RenderModelData* data = GetRenderData();
    const RME_Vectors* positions = data ? data->GetEffectiveElementAs<RME_Vectors>(Slot::position) : nullptr;
    const bool hasPositions = positions && positions->Count() > 0;
    // Both box corners are needed to stand in for positions. Returning here leaves any earlier box
    // and sphere untouched.
    if (!hasPositions && !(modelBoxMin && modelBoxMax))
        return;
    const Matrix& transform = GetTransform();
    Vec3 centre;
    float radius = 0.0f;
    Vec3 corners[8];
    const Vec3* points = corners;
    int32_t count = 8;
    if (hasPositions) {
        points = positions->records.begin();
        count = positions->Count();
    } else {
        // All eight corners are needed, not just the two extremes: a rotation can make any of them
        // the new minimum or maximum on an axis.
        BoxCorners(*modelBoxMin, *modelBoxMax, corners);
    }
    // The sphere is found from the untransformed points; its centre is carried into the world at
    // the end.
    ComputeBoundingSphere(count, points, sizeof(Vec3), &centre, &radius);
    m_hasWorldBox = true;
    // Seeding both ends with the first point avoids sentinel values and is valid because count is
    // at least 1 here. With points (0, 0, 0) and (2, 1, 0) moved by (10, 0, 0), the box starts as
    // (10, 0, 0) at both ends and grows to a maximum of (12, 1, 0).
    transform.Transform(&m_worldBoxMin, points[0]);
    m_worldBoxMax = m_worldBoxMin;
    for (int32_t i = 1; i < count; ++i) {
        Vec3 world;
        transform.Transform(&world, points[i]);
        m_worldBoxMin.Set(std::min(m_worldBoxMin.x, world.x), std::min(m_worldBoxMin.y, world.y),
                          std::min(m_worldBoxMin.z, world.z));
        m_worldBoxMax.Set(std::max(m_worldBoxMax.x, world.x), std::max(m_worldBoxMax.y, world.y),
                          std::max(m_worldBoxMax.z, world.z));
    }
    // Replaces the box just computed, so this has to follow the loop. A radius of 5 gives a cube
    // 10 units on a side.
    if (HasRenderObjectUserValue(m_model)) {
        Vec3 translation;
        transform.GetTranslation(&translation);
        const Vec3 middle = translation + centre;
        const Vec3 half{radius, radius, radius};
        m_worldBoxMin = middle - half;
        m_worldBoxMax = middle + half;
    }
    Vec3 worldCentre;
    transform.Transform(&worldCentre, centre);
    SetBoundingSphere(worldCentre, radius);
}

} // namespace vyk
