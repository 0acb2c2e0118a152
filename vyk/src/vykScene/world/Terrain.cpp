/*
 * Turns a model, its render data and the lighting filed under the terrain's name into a render
 * instance, a draw item and a collideable. Construction keeps a fixed order: the lighting is
 * looked up, the instance is made with it, the table entry is dropped, and only then are the
 * fallback matrix and the collideable decided. Afterwards m_renderInstance steers the later calls:
 * with one they are forwarded to it, without one they do nothing or give a neutral answer. The sky
 * sphere and override states share m_flags.
 */
#include "vykScene/world/Terrain.h"

#include "vykFile/chunk/ResourceInput.h"
#include "vykRender/device/RenderObject.h"
#include "vykRender/model/Model.h"
#include "vykRender/placement/StaticLightingData.h"
#include "vykRender/placement/StaticModelInst.h"
#include "vykRender/vmo/TerrainVMOManager.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/StaticLightingTable.h"
#include "vykScene/world/TerrainGroup.h"
#include "vykSys/math/Box.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/time/DeferredDeleter.h"

namespace vyk {

namespace {

// The override manager's kind that stands for all three.
constexpr int32_t kAllVMOKinds = 3;

} // namespace

TerrainDrawItem::TerrainDrawItem(StaticModelInst& instance) : m_instance(instance)
{
    // Copied once, which is enough because a terrain's matrix never changes. The instance itself
    // is held by reference and must outlive this item.
    centre = instance.Centre();
    radius = instance.Radius();
}

void TerrainDrawItem::Draw()
{
    m_instance.Draw();
}

TerrainCollideable::~TerrainCollideable()
{
    RemoveCollideable(this);
}

void TerrainCollideable::GetTransform(Matrix* out, int16_t)
{
    *out = m_terrain->GetTransform();
}

void TerrainCollideable::GetVelocities(uint32_t, Vec3* velocity, Vec3* angularVelocity, const Matrix&, float)
{
    velocity->Zero();
    angularVelocity->Zero();
}

Terrain::Terrain(const Symbol& name, const Matrix& world, const Matrix& renderTransform, RenderModelData* data,
                 Model* model, const float* ambientSource, int32_t geometryIndex)
    : m_name(name), m_model(model), m_geometryIndex(geometryIndex)
{
    // The table is keyed by lower-case names, so one lowered symbol serves both the lookup and the
    // removal below.
    const Symbol lowerCaseName = name.Lowered();
    RefCountPtr<RenderModelData> lit = TakeLighting(data, lowerCaseName);
    CreateRenderInstance(lit.Get(), renderTransform, ambientSource);
    // The render instance holds its own copy of what it was given: the entry has served its terrain.
    if (StaticLightingTable* lighting = StaticLightingTable::Instance())
        lighting->RemoveLighting(lowerCaseName);
    lit.Release();
    if (!m_renderInstance)
        m_matrix.reset(new Matrix(world));
    // CreateRenderInstance sets this flag, so the test has to come after it.
    if (m_flags & kSkySphere)
        return;
    m_collideable.reset(new (AllocKind::CollMisc) TerrainCollideable(this));
    if (auto* collision = m_model ? static_cast<CollisionModel*>(m_model->GetCollisionModel()) : nullptr)
        AddCollideableFromData(m_collideable.get(), collision, false, m_model->GetName().CText(), 0);
}

Terrain::~Terrain()
{
    // The override manager reaches the terrain's render data through the render instance, so it is
    // told first, while that instance still exists.
    if (m_flags & kVMOActive) {
        if (TerrainVMOManager* overrides = TerrainVMOManager::Instance())
            overrides->Deactivate(this, kAllVMOKinds);
    }
    // The draw item refers to the render instance, so it goes before it.
    m_drawItem.reset();
    m_renderInstance.reset();
    m_collideable.reset();
    m_matrix.reset();
    m_model.Release();
}

RefCountPtr<RenderModelData> Terrain::TakeLighting(RenderModelData* data, const Symbol& lowerCaseName)
{
    StaticLightingTable* lighting = StaticLightingTable::Instance();
    RefCountPtr<RenderModelData> found = lighting ? lighting->FindLighting(lowerCaseName) : nullptr;
    if (!found)
        return data;
    if (!data)
        return found;
    // Merges in place: the caller's render data itself gains the lighting, and no third object is
    // made.
    data->MergeFrom(*found);
    return data;
}

void Terrain::CreateRenderInstance(RenderModelData* data, const Matrix& renderTransform, const float* ambientSource)
{
    RigidModel* rigid = m_model ? m_model->AsRigidModel() : nullptr;
    RigidRenderModel* renderObject = rigid ? rigid->GetRenderObject() : nullptr;
    if (!renderObject)
        return;
    // Set before the instance is made, so the constructor skips the collideable even when
    // CreateInstance answers null.
    if (rigid->IsSkySphere())
        m_flags |= kSkySphere;
    // The name goes on the model's render object, not on the instance, so the next terrain with
    // the same model sets it again.
    renderObject->SetName(m_name.CText());
    StaticModelInstRecord record;
    record.model = m_model.Get();
    record.terrain = this;
    record.transform = renderTransform;
    record.ambientSource = ambientSource;
    record.sky = rigid->IsSkySphere() ? 1 : 0;
    record.lightingMode = rigid->GetLightingMode();
    record.placementFlag = rigid->HasSmoothLighting();
    record.renderData = data;
    m_renderInstance.reset(renderObject->CreateInstance(record));
    if (m_renderInstance)
        m_drawItem.reset(new (AllocKind::Terrain) TerrainDrawItem(*m_renderInstance));
}

void Terrain::Destroy()
{
    DeferredDeleter::Delete(this);
}

const Matrix& Terrain::GetTransform() const
{
    // The constructor allocates the matrix exactly when no render instance was made, so one of the
    // two is there to answer with.
    return m_renderInstance ? m_renderInstance->GetTransform() : *m_matrix;
}

bool Terrain::GetBox(Box* out) const
{
    return m_renderInstance && m_renderInstance->GetWorldBox(out);
}

void Terrain::SetCell(Cell* cell)
{
    if (m_renderInstance)
        m_renderInstance->SetCell(cell);
}

void Terrain::SetTerrainGroup(TerrainGroup* group)
{
    // A plain pointer: the group already counts its terrains, and counting back would keep both
    // alive for good. A null group also takes the counters away from the instance.
    m_terrainGroup = group;
    if (m_renderInstance)
        m_renderInstance->SetDrawStats(group ? &group->GetStats() : nullptr);
}

int32_t Terrain::ReadVertexLighting(ResourceInput& input)
{
    if (m_renderInstance)
        return m_renderInstance->ReadVertexLighting(input);
    // Nothing to light; the record is read all the same, so that the next terrain's record is next in the
    // input.
    if (input.BytesLeft() > 0) {
        StaticLightingData discarded;
        Symbol name;
        StaticLightingData::ReadVersion1(input, discarded, name);
    }
    return 0;
}

int32_t Terrain::ReadLightmaps(ResourceInput& input)
{
    // A result of 3 becomes 2, and a result of 0 becomes -1, the same answer as without an
    // instance.
    if (m_renderInstance)
        return m_renderInstance->ReadLighting(input) - 1;
    // The record is read all the same, so that the next terrain's record is next in the input.
    StaticLightingData discarded;
    Symbol name;
    StaticLightingData::ReadVersion2(input, discarded, name);
    return -1;
}

bool Terrain::RebuildGeometry()
{
    return !m_renderInstance || m_renderInstance->BuildLightmapGeometry(m_geometryIndex);
}

int32_t Terrain::GetTextureFrame(int32_t key, int32_t layer) const
{
    RenderModelData* data = m_renderInstance ? m_renderInstance->GetRenderData() : nullptr;
    return data ? data->GetTextureFrame(key, layer) : -1;
}

bool Terrain::SetTextureFrame(int32_t key, int32_t frame, int32_t layer)
{
    RenderModelData* data = m_renderInstance ? m_renderInstance->GetRenderData() : nullptr;
    return data && data->SetTextureFrame(key, frame, layer);
}

bool Terrain::SetTextureTransform(int32_t key, const Matrix& matrix, int32_t layer)
{
    RenderModelData* data = m_renderInstance ? m_renderInstance->GetRenderData() : nullptr;
    return data && data->SetTextureTransform(key, matrix, layer);
}

RefCountPtr<RenderModelData> Terrain::GetRenderData() const
{
    return m_renderInstance ? m_renderInstance->GetRenderData() : nullptr;
}

void Terrain::SetRenderData(RenderModelData* data)
{
    if (m_renderInstance)
        m_renderInstance->SetRenderData(data);
}

void Terrain::SetRenderState(int32_t value)
{
    if (m_renderInstance)
        m_renderInstance->ReleaseSourceElements(value);
}

void Terrain::SetVMOActive(bool on)
{
    // With the sky bit 0x1 set, on gives 0x3 and off gives 0x1 again. The destructor reads this
    // bit to decide whether to call the override manager.
    m_flags = on ? m_flags | kVMOActive : m_flags & ~kVMOActive;
}

Terrain* Terrain::FromCollideable(Collideable* collideable)
{
    // The static_cast below checks nothing at run time, so the kind has to be tested first.
    if (!collideable || collideable->GetKind() != kCollideableTerrain)
        return nullptr;
    return static_cast<TerrainCollideable*>(collideable)->GetTerrain();
}

} // namespace vyk
