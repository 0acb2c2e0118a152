/*
 * Reads a cell group's static lighting file into a table of render data keyed by lower-case object
 * name. BeginRead passes the file's bytes through a resource build; CreateContext checks the
 * version, and the context's Step then hands the records one by one to ReadObject, which files
 * them. The table is meant to be filled and used between BeginCellGroupRead and EndCellGroupRead,
 * which empties it. The lighting manager's mode and source decide which file is read, so they must
 * be settled first.
 */
#include "vykScene/lighting/RMDManager.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceBuild.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykRender/model/LightMapGeomManager.h"
#include "vykRender/placement/StaticLightingData.h"
#include "vykScene/lighting/LightingManager.h"
#include "vykSys/log/DebugLog.h"

#include <algorithm>

namespace vyk {

namespace {

// A step waits until the input holds this much of what is left, the most one record may need at once.
constexpr uint32_t kStepBytes = 65536;

// Reported once in a run.
bool g_reportedNameless = false;

// The whole lighting file of the group for the current settings; false when there is none to read.
bool ReadStaticLightingFile(const Symbol& cellGroupName, Array<uint8_t>& bytes)
{
    LightingManager* settings = LightingManager::Instance();
    if (!settings || settings->lightingSource != LightingSource::ReadFromFile ||
        settings->lightingMode == LightingMode::None)
        return false;
    // Mode None was turned away above, so what is not vertex lighting here takes the lightmap
    // file.
    const ResourceType type =
        settings->lightingMode == LightingMode::VertexLighting ? kResourceVertexLighting : kResourceStaticLighting;
    ResourceManager* resources = ResourceManager::Instance();
    FileSystem* files = FileSystem::Default();
    const String path = resources ? resources->ResolvePath(type, String::FromSymbol(cellGroupName)) : String();
    return files && !path.IsEmpty() && files->ReadFile(path, bytes) && !bytes.IsEmpty();
}

} // namespace

RMDManager::RMDManager() : ResourceLoader(kTypeId)
{
    StaticLightingTable::SetInstance(this);
}

RMDManager::~RMDManager()
{
    // Leaves the table alone if another one has taken this place since.
    if (StaticLightingTable::Instance() == this)
        StaticLightingTable::SetInstance(nullptr);
    Clear();
}

ResourceLoaderContext* RMDManager::CreateContext(ResourceInput& input, const Symbol&)
{
    // This read consumes the version, so the context's first step starts at the record count.
    const uint32_t version = input.ReadUInt32();
    if (version != kVersion) {
        DebugPrint("Unknown lighting file version %d.  Skipping lighting.\n", int32_t(version));
        return nullptr;
    }
    // The context keeps a pointer to the input and to this manager, so both must outlive it.
    return new (AllocKind::VykScene) RMDLoadContext(input, *this);
}

void RMDManager::BeginRead(const Symbol& cellGroupName)
{
    ResourceBuild build(Symbol::FromString(String::FromSymbol(cellGroupName) + kResourceExtension), this);
    Array<uint8_t> bytes(AllocKind::VykScene);
    if (!ReadStaticLightingFile(cellGroupName, bytes))
        return;
    build.GetOutput()->WriteBytes(bytes.begin(), bytes.Count());
    build.LoadBuilt();
}

bool RMDManager::BeginCellGroupRead(const Symbol& groupName, bool* geometryRead)
{
    LightingManager* settings = LightingManager::Instance();
    // On this return geometryRead is not written, so the caller must not rely on it after false.
    if (!settings || settings->lightingSource != LightingSource::ReadFromFile)
        return false;
    BeginRead(groupName);
    LightMapGeomManager* geometry = LightMapGeomManager::Instance();
    *geometryRead = geometry && geometry->ReadGeoFile(groupName);
    // True says that lighting comes from files, not that a lighting file was found; geometryRead
    // reports on the geometry alone.
    return true;
}

void RMDManager::EndCellGroupRead()
{
    // Drops the table's references only: render data that someone still holds through a counted
    // pointer lives on.
    EndRead();
    if (LightMapGeomManager* geometry = LightMapGeomManager::Instance())
        geometry->Clear();
}

RefCountPtr<RenderModelData> RMDManager::FindLighting(const Symbol& lowerCaseName)
{
    // The name is not lowered here, so a mixed-case name finds nothing.
    return m_objects.FindValue(lowerCaseName);
}

void RMDManager::RemoveLighting(const Symbol& lowerCaseName)
{
    m_objects.Erase(lowerCaseName);
}

bool RMDManager::ReadObject(ResourceInput& input)
{
    LightingManager* settings = LightingManager::Instance();
    const int32_t mode = settings ? settings->lightingMode : LightingMode::None;
    RefCountPtr<RenderModelData> data = new RenderModelData;
    Symbol name;
    StaticLightingData::ReadObject(input, *data, name, mode);
    if (name.IsEmpty()) {
        if (!g_reportedNameless)
            DebugPrint("Read lighting for an object with no name.  File is probably bad.\n");
        g_reportedNameless = true;
        return false;
    }
    const Symbol key = name.Lowered();
    auto found = m_objects.Find(key);
    if (found == m_objects.end()) {
        m_objects.Insert(key, data);
    } else if (found->second) {
        DebugPrint("ERROR: there are multiple objects named '%s'\n", name.CText());
        // The duplicate gets fresh empty data, which is itself non-null, so a third record of the
        // same name lands here again and the entry stays empty.
        found->second = new RenderModelData;
    } else {
        found->second = data;
    }
    return true;
}

int32_t RMDLoadContext::Step()
{
    // Near the end less is asked for: with 200000 bytes left a step waits for 65536, with 100 left
    // for just those 100. A negative available count is raised to 0 first, since as unsigned it
    // would pass for a huge amount.
    if (uint32_t(std::max(m_input->GetAvailable(), 0)) < std::min(m_input->BytesLeft(), kStepBytes))
        return kWaiting;
    switch (m_state) {
    case kReadCount:
        m_count = m_input->ReadInt32();
        m_state = kReadObjects;
        return kMoreWork;
    case kReadObjects:
        // A count of zero or less ends the read at once. A nameless record ends it early, and the
        // records already filed stay in the table.
        if (m_read < m_count && m_manager->ReadObject(*m_input)) {
            ++m_read;
            return kMoreWork;
        }
        m_state = kDone;
        return kDone;
    case kDone:
        break;
    }
    return kDone;
}

RMDManager* CreateRMDManager()
{
    return RMDManager::Create();
}

void DestroyRMDManager()
{
    if (RMDManager* manager = RMDManager::Instance())
        manager->Clear();
    RMDManager::Destroy();
}

} // namespace vyk
