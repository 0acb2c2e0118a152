/*
 * Turns the records of a group's file into a live cell group. Records refer to each other by
 * position, so models, reels and terrains go into slot arrays, and one that can't be made leaves
 * an empty slot to keep later positions right. This sets the order of calls: models before
 * terrains, models and reels before markers, terrains before the lights and cells that list them.
 * Finish comes last, since it needs all cells: it gives lights to the cells they may reach,
 * gathers terrains listed by the same cells into terrain groups, registers everything and hands
 * the group over.
 */
#include "vykScene/world/CellGroupBuilder.h"

#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/reelfile/AnimReelChunk.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykRender/camera/Camera.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/device/RenderModelBuilder.h"
#include "vykRender/device/RenderObject.h"
#include "vykRender/model/CookedModel.h"
#include "vykRender/model/Model.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/renderdata/ModelKeywords.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/renderdata/RenderModelElements.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/CellBSP.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellGroupRecords.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/CellMarker.h"
#include "vykScene/world/CellPortal.h"
#include "vykScene/world/Light.h"
#include "vykScene/world/Spline.h"
#include "vykScene/world/Terrain.h"
#include "vykScene/world/TerrainGroup.h"
#include "vykSys/debug/Options.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"

#include <memory>

namespace vyk {

namespace {

// Cameras of the file are made for a four-by-three view and never let their near plane come closer than this.
constexpr float kCameraAspect = 4.0f / 3.0f;
constexpr float kCameraMinNear = 1.0f;

// A reel carries this name until a marker that uses it renames it in AddMarker.
const StaticSymbol kDefaultReelName("default");

Matrix EulerTranslation(const Vec3& angles, const Vec3& position)
{
    Matrix matrix;
    matrix.SetEulerTranslation(angles, position);
    return matrix;
}

// The cells that list one set of terrains, in ascending order, and the terrain group made for them.
struct CellSet {
    Array<int32_t> cells{AllocKind::Cell};
    // A plain pointer: the cell group holds the reference.
    TerrainGroup* group = nullptr;
};

// What every light of the file takes: its name, level, colour, shadow switch.
void ApplyBaseSettings(Light& light, const OutLight& record)
{
    light.SetName(Symbol::FromString(record.name));
    light.SetLevel(record.level);
    light.SetColor(record.color);
    light.SetCastShadow(record.staticLighting);
}

// What the point lights take besides: position and fades.
void ApplyPointSettings(PointLight& light, const OutLight& record)
{
    ApplyBaseSettings(light, record);
    light.SetPosition(record.position);
    light.SetFarFadeEnabled(record.farFadeEnabled);
    light.SetFarFadeStart(record.farFadeStart);
    light.SetFarFadeEnd(record.farFadeEnd);
    light.SetNearFadeEnabled(record.nearFadeEnabled);
    light.SetNearFadeStart(record.nearFadeStart);
    light.SetNearFadeEnd(record.nearFadeEnd);
}

// Null for a kind it doesn't know, which AddLight skips.
RefCountPtr<Light> MakeLight(const OutLight& record)
{
    switch (record.kind) {
    case OutLight::kOmni: {
        RefCountPtr<OmniLight> light(new OmniLight);
        ApplyPointSettings(*light, record);
        return light;
    }
    case OutLight::kSpot: {
        RefCountPtr<SpotLight> light(new SpotLight);
        ApplyPointSettings(*light, record);
        light->SetOrientation(record.rotation);
        light->SetInnerAngle(record.innerAngle);
        light->SetOuterAngle(record.outerAngle);
        return light;
    }
    case OutLight::kDirected: {
        RefCountPtr<DirectedLight> light(new DirectedLight);
        ApplyBaseSettings(*light, record);
        Matrix rotation;
        rotation.SetEuler(record.rotation);
        // The light points against the third row of its rotation. The rows are not read when the
        // matrix is marked as identity; the axis is then (0, 0, 1), so an unrotated light points
        // along (0, 0, -1).
        const Vec3 axis = rotation.kind != Matrix::kIdentity
                              ? Vec3{rotation.m[2][0], rotation.m[2][1], rotation.m[2][2]}
                              : Vec3{0.0f, 0.0f, 1.0f};
        light->SetDirection(axis * -1.0f);
        return light;
    }
    default:
        return nullptr;
    }
}

// Comparing position by position is enough because BuildTerrainGroups fills both lists in
// ascending cell order, so equal sets can't differ in order.
bool SameCells(const Array<int32_t>& a, const Array<int32_t>& b)
{
    if (a.Count() != b.Count())
        return false;
    for (int32_t i = 0; i < a.Count(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

bool CellListsTerrain(const Cell& cell, const Terrain* terrain)
{
    for (int32_t i = 0; i < cell.GetTerrainCount(); ++i) {
        if (cell.GetTerrain(i) == terrain)
            return true;
    }
    return false;
}

void ReadEnvironment(Cell& cell, const KeywordTable& attributes, const KeywordTable& groupAttributes)
{
    using namespace ModelKeyword;
    const bool fog = attributes.GetBool(FogEnable);
    cell.SetHasFog(fog);
    if (fog) {
        // Starting from the cell's current record keeps any field of the settings that is not
        // written here.
        FogSettings settings = cell.GetFogRecord();
        settings.enabled = true;
        attributes.GetColor(FogColor, settings.color);
        attributes.GetFloat(FogNear, settings.start);
        attributes.GetFloat(FogFar, settings.end);
        cell.SetFogRecord(settings);
    }
    const bool background = attributes.GetBool(BackgroundEnable);
    cell.SetBackgroundEnable(background);
    if (background) {
        Vec4 color{0.0f, 0.0f, 0.0f, 1.0f};
        attributes.GetColor(BackgroundColor, color);
        cell.SetBackgroundColor(color);
    }
    const bool clip = attributes.GetBool(ClipEnable);
    cell.SetClipEnable(clip);
    if (clip) {
        float distance = Cell::kDefaultClipFar;
        attributes.GetFloat(ClipFar, distance);
        cell.SetClipFar(distance);
    }
    Vec4 ambient;
    const bool own = attributes.GetBool(AmbientEnable);
    // The group's colour is used only when the cell does not enable its own. A cell that enables
    // it but has no colour gets no ambient set here, rather than the group's.
    if (own ? attributes.GetColor(AmbientColor, ambient) : groupAttributes.GetColor(ModelKeyword::ambient, ambient))
        cell.GetLightSet().SetAmbient(ambient);
}

} // namespace

// Each path through here adds exactly one terrain slot, a null one on failure. The lists of lights
// and cells hold positions of terrain records, so a path without a slot would shift each later
// terrain by one. Call it once per record, in file order.
void EditTerrain::ResolveModels(CellGroupBuilder& builder) const
{
    const Matrix world = EulerTranslation(rotation, position);
    Matrix scaled;
    scaled.SetEuler(rotation);
    scaled.PostScale(scale.x, scale.y, scale.z);
    scaled.PostTranslateVec3(position);
    if (!externalModel.IsEmpty()) {
        ModelManager* models = ModelManager::Instance();
        RefCountPtr<Model> model = models ? models->GetModel(externalModel) : nullptr;
        if (!model) {
            DebugPrint("EditTerrain %s has unresolved external reference %s\n", name.CText(), externalModel.CText());
            builder.AddTerrainSlot(nullptr);
            return;
        }
        // An external model has no position in the group's model list, so -1 stands in for its
        // index; a repeated name then becomes "name|-1".
        CreateTerrains(builder, -1, world, scaled, model.Get());
        return;
    }
    // The range is checked before the slot is read. The last test catches a slot AddCookedModel
    // left empty for a missing model.
    if (modelIndex < 0 || modelIndex >= builder.GetModelCount() || !builder.GetModel(modelIndex)) {
        DebugPrint("EditTerrain %s has out-of-range model index %d\n", name.CText(), modelIndex);
        builder.AddTerrainSlot(nullptr);
        return;
    }
    Model* model = builder.GetModel(modelIndex);
    // When several terrains share a model, the first to get here names it; a model that already
    // has a name or an owner is left as it is.
    if (model->GetName().IsEmpty() && !model->GetOwner())
        model->SetName(name);
    CreateTerrains(builder, modelIndex, world, scaled, model);
}

void EditTerrain::CreateTerrains(CellGroupBuilder& builder, int32_t index, const Matrix& world,
                                 const Matrix& scaled, Model* model) const
{
    CellGroup* group = builder.GetGroup();
    Symbol terrainName = name;
    // A list exists once a terrain was filed under this name, so the filing at the end must come
    // after this test. The first "wall" keeps its name and a second one with model 7 becomes
    // "wall|7"; a third with model 7 would be "wall|7" too. They are all filed under "wall".
    if (group->FindNamedList(name)) {
        String repeated;
        repeated.Format(1024, "%s|%d", name.CText(), index);
        terrainName = Symbol::FromString(repeated);
    }
    // The render instance keeps reading the group's ambient colour until its cell gives it the cell's.
    const float* ambient = &group->GetLightSet().GetAmbient().x;
    RefCountPtr<Terrain> terrain(new Terrain(terrainName, world, scaled, renderData.Get(), model, ambient, index));
    if (ModelManager* models = ModelManager::Instance())
        models->SetWarningModel(index, terrainName);
    group->AddTerrain(terrain.Get());
    builder.AddTerrainSlot(terrain.Get());
    group->AddNamedTerrain(name, terrain.Get());
}

CellGroupBuilder::CellGroupBuilder(const Symbol& name, CellManager* manager)
    : m_manager(manager), m_group(new CellGroup(name))
{
}

// The builder holds no counted reference to its group. A group that was never finished and that
// nobody else holds still has a count of 0 and is deleted here; after Finish the pointer is null
// and the group is left to its new owner.
CellGroupBuilder::~CellGroupBuilder()
{
    m_terrainSlots.FreeStorage();
    m_reels.FreeStorage();
    m_models.FreeStorage();
    if (m_group && m_group->GetRefCount() == 0)
        delete m_group;
}

void CellGroupBuilder::AddCookedModel(CookedModel* cooked)
{
    if (!cooked) {
        // The empty slot keeps the indices of the models after it; terrains and markers treat it
        // as no model.
        m_models.Add(RefCountPtr<Model>());
        return;
    }
    if (cooked->renderData) {
        using ModelKeyword::ObjectType;
        auto* attributes = cooked->renderData->GetEffectiveElementAs<RME_InputModelAttributes>(
            RenderModelElementIndex::mdlattr);
        Symbol type;
        // A model with no object type counts as terrain, while one with another type keeps its
        // render type. The keyword is set before the model is created from this data.
        if (attributes && (!attributes->table.GetSymbol(ObjectType, type) || type == ModelKeyword::Terrain))
            attributes->table.SetSymbol(ModelKeyword::RenderType, ModelKeyword::Terrain);
    }
    m_models.Add(RefCountPtr<Model>(Model::CreateFromCooked(*cooked, Symbol(), nullptr)));
}

void CellGroupBuilder::AddAnimReel(AnimReelChunk* chunk)
{
    // A reel that can't be built still takes its slot, so a marker naming it gets no reel and
    // later indices hold.
    if (!chunk || !chunk->CheckBuildable(m_group->GetName().CText())) {
        m_reels.Add(RefCountPtr<AnimReel>());
        return;
    }
    m_reels.Add(RefCountPtr<AnimReel>(new AnimReel(*chunk, kDefaultReelName, nullptr)));
}

void CellGroupBuilder::AddTerrainSlot(Terrain* terrain)
{
    m_terrainSlots.Add(terrain);
}

void CellGroupBuilder::AddCamera(const OutCamera& record)
{
    // A near distance of 0.25 becomes 1 and one of 5 stays 5; the far distance is passed on as it
    // is.
    const float nearDistance = record.nearDistance < kCameraMinNear ? kCameraMinNear : record.nearDistance;
    RefCountPtr<Camera> camera(new Camera(record.fieldOfView, kCameraAspect, nearDistance, record.farDistance));
    camera->SetTransform(EulerTranslation(record.rotation, record.position));
    m_group->AddCamera(camera.Get());
}

void CellGroupBuilder::AddLight(const OutLight& record)
{
    RefCountPtr<Light> light = MakeLight(record);
    if (!light)
        return;
    // The terrains must have their slots by now. Indices out of range or of empty slots are
    // dropped, and if none is left the light still receives an empty list with its three flags. A
    // record without indices sets neither list nor flags.
    if (!record.terrainIndices.IsEmpty()) {
        // Positions of terrain records, as the cells' lists hold them.
        Light::TerrainList terrains(AllocKind::VykRender);
        for (int32_t index : record.terrainIndices) {
            if (index >= 0 && index < m_terrainSlots.Count() && m_terrainSlots[index])
                terrains.Add(m_terrainSlots[index]);
        }
        light->SetTerrainList(terrains, record.terrainFlag1, record.terrainFlag2, record.terrainFlag3);
    }
    // A light made for its record is new to the group's set.
    m_group->GetLightSet().AddNew(light.Get());
}

void CellGroupBuilder::AddMarker(const EditMarker& record)
{
    // An index out of range, such as -1, gives a null model or reel, and the marker is made
    // without it.
    Model* model = record.modelIndex >= 0 && record.modelIndex < m_models.Count() ? GetModel(record.modelIndex)
                                                                                    : nullptr;
    AnimReel* reel = record.reelIndex >= 0 && record.reelIndex < m_reels.Count() ? GetReel(record.reelIndex)
                                                                                 : nullptr;
    // Markers sharing a reel each rename it, so the last one added decides its name.
    if (reel)
        reel->SetNames(record.name, m_group->GetName());
    RefCountPtr<CellMarker> marker(new CellMarker(EulerTranslation(record.rotation, record.position), model, reel,
                                                  String::FromSymbol(record.name),
                                                  String::FromSymbol(record.label), record.flag ? 1 : 0,
                                                  record.intValue, record.floatValue));
    m_group->AddMarker(marker.Get());
}

void CellGroupBuilder::AddOriginMarker(const EditOriginMarker& record)
{
    RefCountPtr<CellOriginMarker> marker(new CellOriginMarker(EulerTranslation(record.rotation, record.position),
                                                              String::FromSymbol(record.name), record.vector));
    m_group->AddOriginMarker(marker.Get());
}

void CellGroupBuilder::AddSpline(const OutSpline& record)
{
    // Splines go to the registry rather than into the group, so they are not released with it.
    // Without a registry the record is dropped.
    if (SplineRegistry::Splines())
        SplineRegistry::Add(Spline(record));
}

void CellGroupBuilder::SetAmbient(const Vec4& color)
{
    m_group->GetLightSet().SetAmbient(color);
}

void CellGroupBuilder::SetBSP(CellBSP* bsp)
{
    m_group->SetBSP(bsp);
}

// Every record yields a cell, even one without bounds or terrains, because a cell's position in
// the group is the index the tree's leaves use. Build the cells in file order.
void CellGroupBuilder::BuildCell(const EditCell& record, const KeywordTable& groupAttributes)
{
    RefCountPtr<Cell> cell(new Cell(record.name));
    if (!record.boundsEmpty)
        cell->SetBounds(record.bounds);
    ReadEnvironment(*cell, record.attributes, groupAttributes);
    for (const EditPortal2& source : record.portals) {
        RefCountPtr<CellPortal> portal(new CellPortal);
        portal->SetName(source.name);
        portal->SetAdjacentName(source.adjacentCell);
        portal->SetPolygon(source.polygon.begin(), source.polygon.Count(), source.normal);
        cell->AddPortal(portal.Get());
        portal->SetPassMask(source.passMask);
    }
    RenderDevice* device = RenderDevice::Instance();
    RenderModelBuilder* models = device ? device->GetRenderModelBuilder() : nullptr;
    if (record.debugModel && models && Args::GetInt("DebugDontBuildCellModel", 0) == 0)
        cell->SetDebugModel(std::unique_ptr<RigidRenderModel>(models->CreateRigidRenderModel(record.debugModel.Get())));
    Array<RenderItem*> drawables(AllocKind::Cell);
    drawables.Reserve(record.terrainIndices.Count());
    for (int32_t index : record.terrainIndices) {
        // Indices that are out of range or name an empty slot are passed over, so one failed
        // terrain doesn't cost the cell its others.
        Terrain* terrain = index >= 0 && index < m_terrainSlots.Count() ? m_terrainSlots[index] : nullptr;
        if (!terrain)
            continue;
        cell->AddTerrain(terrain);
        if (RenderItem* item = terrain->GetDrawItem()) {
            drawables.Add(item);
            // A terrain listed by several cells is handed each of them in turn: listed by cells 2
            // and 5, it is given cell 5 last.
            terrain->SetCell(cell.Get());
        }
    }
    cell->SetTerrainDrawables(drawables.begin(), drawables.Count());
    // Adding comes after SetBounds because the group widens its own bounds from the cell's at this
    // moment.
    m_group->AddCell(cell.Get());
}

// Call it once, after everything has been added: the other methods use m_group, which is null
// afterwards.
CellGroup* CellGroupBuilder::Finish()
{
    AssignLightsToCells();
    BuildTerrainGroups();
    for (int32_t i = 0; i < m_group->GetCellCount(); ++i)
        m_group->GetCell(i)->Register(m_manager);
    if (ModelManager* models = ModelManager::Instance())
        models->ReportWarnings();
    m_group->Register(m_manager);
    CellGroup* group = m_group;
    // Clearing the pointer keeps the destructor from deleting the group, which is returned without
    // a reference of the builder's own.
    m_group = nullptr;
    return group;
}

void CellGroupBuilder::AssignLightsToCells()
{
    const OptionalBox& bounds = m_group->GetBounds();
    // Empty bounds mean no cell has bounds, so there is no box to query with and the cells get no
    // lights.
    if (bounds.empty)
        return;
    // Each light of the group's set comes once, each cell once per query, and the cells are new: no cell
    // can hold the light already, so none is searched for it (directed lights reach every cell).
    Array<Cell*> cells(AllocKind::Cell);
    for (const RefCountPtr<Light>& light : m_group->GetLightSet().GetLights()) {
        // ClipCorners gets copies, so each light starts from the group's full bounds and not from
        // what the previous light left.
        Vec3 min = bounds.min;
        Vec3 max = bounds.max;
        if (!light->ClipCorners(min, max))
            continue;
        // The query appends. Without this, a light would also go to the cells found for earlier
        // lights, and AddNew does not search for duplicates.
        cells.Clear();
        m_group->CollectCellsInBox(Box{min, max}, cells);
        for (Cell* cell : cells)
            cell->GetLightSet().AddNew(light.Get());
    }
}

// Terrains listed by exactly the same cells share one terrain group. If A and B are listed by
// cells 0 and 2 and C by cell 2 alone, A and B share a group and C gets its own. Terrains that no
// cell lists have an empty key and share one group without cells.
void CellGroupBuilder::BuildTerrainGroups()
{
    Array<CellSet> sets(AllocKind::Cell);
    for (int32_t t = 0; t < m_group->GetTerrainCount(); ++t) {
        Terrain* terrain = m_group->GetTerrain(t);
        CellSet key;
        for (int32_t c = 0; c < m_group->GetCellCount(); ++c) {
            if (CellListsTerrain(*m_group->GetCell(c), terrain))
                key.cells.Add(c);
        }
        CellSet* found = nullptr;
        for (CellSet& set : sets) {
            // At most one set can match, since a set is added only when none matched, so running
            // on to the end changes nothing.
            if (SameCells(set.cells, key.cells))
                found = &set;
        }
        if (!found) {
            key.group = new TerrainGroup;
            // The cell group takes its reference here, before the plain pointer is given to cells
            // and terrains.
            m_group->AddTerrainGroup(key.group);
            for (int32_t c : key.cells) {
                Cell* cell = m_group->GetCell(c);
                cell->AddTerrainGroup(key.group);
                key.group->AddCell(cell);
            }
            sets.Add(std::move(key));
            // The address is taken after the add, as the set now lives in the array and key has
            // been moved from.
            found = &sets.Last();
        }
        found->group->AddTerrain(terrain);
        terrain->SetTerrainGroup(found->group);
    }
}

} // namespace vyk
