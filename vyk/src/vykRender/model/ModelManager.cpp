/*
 * Loads, cooks and keeps track of models by name. GetModel demands a name, and Load answers from
 * the registry or reads the cooked model and lets Model::CreateFromCooked build it, whose
 * constructor registers it here. Build turns a source file into cooked output and starts
 * recording, so that pixmaps handed out during the conversion stay referenced until a later load
 * releases them. The registry holds plain pointers, so models take themselves out when they are
 * destroyed, and the manager cuts the remaining ones loose when it goes first.
 */
#include "vykRender/model/ModelManager.h"

#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykRender/model/AnimModelInst.h"
#include "vykRender/model/CookedModel.h"
#include "vykRender/model/EditModel.h"
#include "vykRender/model/LightMapGeomManager.h"
#include "vykRender/model/Model.h"
#include "vykRender/texture/Pixmap.h"
#include "vykRender/texture/PixmapManager.h"
#include "vykSys/debug/DebugTable.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"

#include <memory>

namespace vyk {

namespace {

// The pixmap manager's hand-out: the installed manager holds what it is handed while it records.
void HoldForModels(Pixmap* pixmap)
{
    if (ModelManager* manager = ModelManager::Instance())
        manager->HoldPixmap(pixmap);
}

// A row of the debug table "Models".
void AddModelRow(const Symbol&, Model& model, Array<Debug::TableCell>& cells)
{
    // The cells must follow the order of the column titles given in the constructor: name, the
    // three counts, then flags 5 and 6.
    cells.Add(Debug::TableCell::FromText(model.GetName().CText()));
    for (int32_t kind = 0; kind <= 2; ++kind)
        cells.Add(Debug::TableCell::FromInt(model.GetRenderStat(kind)));
    cells.Add(Debug::TableCell::FromBool(model.QueryFeature(5)));
    cells.Add(Debug::TableCell::FromBool(model.QueryFeature(6)));
}

} // namespace

ModelManager::ModelManager()
    : ResourceLoader(kTypeId),
      m_heldPixmaps(AllocKind::Model),
      m_warnings(AllocKind::Model),
      m_debugView(new (AllocKind::Debug) Debug::RegistryTable<Model>(
          "Models", 0, m_registry.Records(),
          {"Name", "Num Tris", "Num Verts", "Num Bones", "Tri-Stripped", "Has VMO data (RMD)"}, AddModelRow))
{
    // The hand-out finds whichever manager is installed, so it stays after this one goes.
    SetPixmapHandOut(&HoldForModels);
}

ModelManager::~ModelManager()
{
    // The table was built on the registry's records, so it goes before the registry is closed.
    m_debugView.reset();
    DebugTrace("Destroying ModelManager...\n");
    m_registry.Close([](Model* model) {
        DebugTrace("ModelManager::~ModelManager(): Model %s wasn't removed\n", model->GetName().CText());
        // Without this, the model's destructor would later call Unregister on a manager that no
        // longer exists.
        model->ClearOwner();
    });
    DebugTrace("     Done.\n");
    m_warnings.Clear();
    m_heldPixmaps.Clear();
}

void* ModelManager::operator new(size_t size)
{
    return Alloc(size, AllocKind::Model);
}

void ModelManager::operator delete(void* block)
{
    Free(block);
}

RefCount* ModelManager::Load(ResourceInput& input, const Symbol& name)
{
    // This early return leaves recording and the held pixmaps as they are.
    if (RefCount* registered = Find(name))
        return registered;
    RefCountPtr<CookedModel> cooked = CookedModel::Load(input, name.CText());
    // The hook runs before CreateFromCooked, so changes it makes to the render data are there when
    // the render object is built.
    if (cooked && cooked->renderData && m_renderDataLoadHook)
        m_renderDataLoadHook(*cooked->renderData);
    Model* model = cooked ? Model::CreateFromCooked(*cooked, name, this) : nullptr;
    // Comes after the model is made, so the pixmaps stay alive while it is built; it also runs
    // when reading failed.
    ReleaseHeldPixmaps();
    return model;
}

bool ModelManager::Build(ChunkOutput& output, const Symbol& name, int32_t, int32_t targetPlatform)
{
    ResourceManager* resources = ResourceManager::Instance();
    StreamManager* streams = StreamManager::Instance();
    // A missing manager or an unresolved name gives an empty path, which leaves the input null and
    // ends in the first error below.
    const String path = resources ? resources->ResolvePath(kResourceModel, String::FromSymbol(name)) : String();
    const char* reason = nullptr;
    std::unique_ptr<MemResourceInput> input(streams && !path.IsEmpty() ? streams->OpenFile(path, &reason) : nullptr);

    const char* error = nullptr;
    ChunkHeader header;
    if (!input) {
        error = "Not a resource file.";
    } else if (!input->ReadHeader(header) || !header.IdEquals(kSourceChunkId) || !input->EnterChunkHeader(header)) {
        error = "Not a model resource file.";
    } else {
        // Set before the chunk is read, because pixmaps handed out during the read must already be
        // held. Build does not turn it off again; ReleaseHeldPixmaps does.
        m_recording = true;
        RefCountPtr<EditModel> source = EditModel::ReadModelChunk(*input, header.version, path.CText());
        if (source) {
            // Must come before WriteCooked, so that the stored lightmap geometry is part of the
            // cooked output. The -1 selects the lookup by name.
            AddCellModel(*source, targetPlatform, -1, name);
            source->WriteCooked(output, targetPlatform);
        } else {
            error = "Failed loading resource file";
        }
        input->LeaveChunk();
    }
    if (error) {
        DebugPrint("Error loading model %s from file %s.  %s\n", name.CText(), path.CText(), error);
        return false;
    }
    return true;
}

RefCount* ModelManager::Find(const Symbol& name)
{
    return m_registry.Find(name);
}

RefCountPtr<Model> ModelManager::GetModel(const Symbol& name)
{
    // Canonicalize changes the symbol in place, so it works on a copy and the caller's name stays
    // as it was.
    Symbol key = name;
    ResourceName::Canonicalize(key);
    RefCountPtr<Model> model = static_cast<Model*>(Demand(key));
    PixmapManager* pixmaps = PixmapManager::Instance();
    if (model && !model->GetName().IsEmpty() && pixmaps && !pixmaps->LastMissingResource().IsEmpty())
        pixmaps->SetLastMissingResource(Symbol());
    return model;
}

AnimModelInst* ModelManager::CreateModelInst(const Symbol& name)
{
    // This reference keeps the model alive while the instance is being built.
    RefCountPtr<Model> model = GetModel(name);
    return model ? new (AllocKind::Model) AnimModelInst(Matrix(), model.Get(), nullptr) : nullptr;
}

void ModelManager::Register(Model* model)
{
    m_registry.Add(model->GetName(), model);
}

void ModelManager::Unregister(Model* model)
{
    // The name must be the one the model was registered under, or its entry is not found and stays
    // behind.
    m_registry.Remove(model->GetName(), model);
}

void ModelManager::AddCellModel(EditModel& source, int32_t, int32_t cellIndex, const Symbol& name)
{
    LightMapGeomManager* geometry = LightMapGeomManager::Instance();
    if (!geometry || !source.renderData)
        return;
    // Index 0 is a real cell, hence the test against 0 rather than for a nonzero value. A cell
    // without a record is left unchanged; the name is not tried instead.
    if (cellIndex >= 0) {
        if (const LightMapGeomRecord* record = geometry->FindCellGroupRecord(cellIndex))
            geometry->ApplyRecord(*record, source.renderData.Get(), cellIndex, Symbol());
        return;
    }
    const Symbol lowerCaseName = name.Lowered();
    if (const LightMapGeomRecord* record = geometry->FindModelRecord(lowerCaseName))
        geometry->ApplyRecord(*record, source.renderData.Get(), -1, lowerCaseName);
}

void ModelManager::HoldPixmap(Pixmap* pixmap)
{
    if (m_recording && pixmap)
        m_heldPixmaps.Add(RefCountPtr<Pixmap>(pixmap));
}

void ModelManager::ReleaseHeldPixmaps()
{
    m_heldPixmaps.Clear();
    m_recording = false;
}

void ModelManager::AddWarning(int32_t index, const String& text)
{
    // The model name stays empty until SetWarningModel fills it in.
    m_warnings.Add(Warning{index, Symbol(), text});
}

void ModelManager::SetWarningModel(int32_t index, const Symbol& model)
{
    for (Warning& warning : m_warnings) {
        // Stops at the first match: with two warnings of index 3, a second call renames the first
        // one again and the other stays unnamed. An unknown index changes nothing.
        if (warning.index == index) {
            warning.model = model;
            return;
        }
    }
}

void ModelManager::ReportWarnings()
{
    for (const Warning& warning : m_warnings) {
        DebugPrint("ModelWarning:: model %s idx %d   %s\n", warning.model.CText(), warning.index,
                   warning.text.CText());
    }
    // Emptied so that the next report does not repeat these warnings.
    m_warnings.Clear();
}

void ModelManager::RebuildGeometry()
{
    // No progress object: the engine's factory gives none, so only the models' own calls remain.
    for (const auto& [name, model] : m_registry.Records())
        model->RebuildGeometry();
}

} // namespace vyk
