// The cell group's static lighting and lightmap geometry cache: the group's part of applying lighting,
// which the lighting manager drives.

#include "vykScene/world/CellGroup.h"

#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/fs/File.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/SourceControl.h"
#include "vykFile/resource/StreamedFileLoader.h"
#include "vykRender/model/LightMapGeomManager.h"
#include "vykRender/model/Model.h"
#include "vykRender/placement/StaticModelInst.h"
#include "vykScene/lighting/LightingManager.h"
#include "vykScene/lighting/RMDManager.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/Terrain.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/log/DebugLog.h"

#include <memory>

namespace vyk {

namespace {

// A cache of this size or less holds no record: a rebuild that was cut short leaves one so.
constexpr int32_t kEmptyCacheSize = 16;
// Terrain flag: the terrain has no lightmap geometry.
constexpr uint32_t kNoLightmapGeometry = 0x1;

int32_t CountLitTerrains(const CellGroup& group)
{
    int32_t lit = 0;
    for (int32_t i = 0; i < group.GetTerrainCount(); ++i) {
        StaticModelInst* instance = group.GetTerrain(i)->GetRenderInst();
        lit += instance && instance->LightingMode() != 0 ? 1 : 0;
    }
    return lit;
}

// The whole file at the path, for a file that opens and is not empty.
bool ReadWholeFile(const String& path, Array<uint8_t>& bytes)
{
    FileSystem* files = FileSystem::Default();
    return files && !path.IsEmpty() && files->FileSize(path) > 0 && files->ReadFile(path, bytes) && !bytes.IsEmpty();
}

// The version and the terrain count of a lighting file; false, with the version message, for another
// version.
bool ReadLightingFileHeader(ResourceInput& input, int32_t* count)
{
    const uint32_t version = input.ReadUInt32();
    if (version != RMDManager::kVersion) {
        DebugPrint("Unknown lighting file version %d.  Skipping lighting.\n", int32_t(version));
        return false;
    }
    *count = input.ReadInt32();
    return true;
}

bool ReadsFromFile()
{
    LightingManager* settings = LightingManager::Instance();
    return settings && settings->lightingSource == LightingSource::ReadFromFile;
}

// Reads one of the group's lighting files: a header, then one record a terrain in the group's order, each
// handed to the terrain's reader. The records' total; 0 when no terrain is lit; -1 when the file cannot be
// read (with a warning naming the kind of file), for another version or terrain count, or at the first
// record that fails: the records are back to back, so the rest would be read out of step. A traced read
// reports a terrain count that differs and, with the read lighting display on, its progress.
int32_t ReadTerrainRecords(CellGroup& group, const String& path, const char* kind,
                           int32_t (Terrain::*readRecord)(ResourceInput&), bool traced)
{
    if (CountLitTerrains(group) == 0)
        return 0;
    // Through the streamed file loader, which records the file into the bigfile being recorded and finds it
    // in the bigfile read with the level, the disk being closed to it then. The buffer goes once read.
    StreamedFileLoader* streamed = StreamedFileLoader::Instance();
    const RefCountPtr<FileBuffer> buffer(streamed && !path.IsEmpty() ? streamed->GetFile(path) : nullptr);
    Array<uint8_t> bytes(AllocKind::Cell);
    if (!buffer) {
        FileSystem* files = FileSystem::Default();
        if (!files || files->FileSize(path) <= 0) {
            DebugPrintString(String::FromText("Warning: can't read from ") + kind + " file " + path);
            return -1;
        }
        if (!ReadWholeFile(path, bytes))
            return -1;
    }
    MemResourceInput input(buffer ? buffer->Data() : bytes.begin(), buffer ? buffer->Size() : bytes.Count());
    int32_t count = 0;
    if (!ReadLightingFileHeader(input, &count))
        return -1;
    const bool showProgress = traced && CellManager::showReadLighting;
    if (count != group.GetTerrainCount()) {
        if (traced) {
            DebugTrace("Terrain mismatch: %d terrains, %d terrains in lighting file.  Aborting lighting.\n",
                       group.GetTerrainCount(), count);
        }
        return -1;
    }
    if (showProgress)
        DebugTrace("Reading %s for %d terrains\n", kind, count);
    int32_t total = 0;
    for (int32_t i = 0; i < group.GetTerrainCount(); ++i) {
        if (showProgress)
            DebugTrace("terrain %d: ", i);
        const int32_t read = (group.GetTerrain(i)->*readRecord)(input);
        if (read < 0)
            return -1;
        total += read;
    }
    return total;
}

} // namespace

int32_t CellGroup::ReadVertexLighting()
{
    vertexLightingRequested = true;
    return ReadTerrainRecords(*this, vertexLightingPath, "vertex lighting", &Terrain::ReadVertexLighting, true);
}

int32_t CellGroup::ReadLightmaps()
{
    return ReadTerrainRecords(*this, lightmapPath, "lightmap", &Terrain::ReadLightmaps, false);
}

void CellGroup::PrepareGeometryFile(bool rebuild)
{
    geometryCacheValid = false;
    FileSystem* files = FileSystem::Default();
    if (!files)
        return;
    if (!rebuild)
        geometryCacheValid = files->FileExists(geometryPath) && files->FileSize(geometryPath) > kEmptyCacheSize;
    if (!geometryCacheValid)
        delete files->Open(geometryPath, File::kWrite);
}

int32_t CellGroup::RebuildGeometry()
{
    if (geometryDone)
        return 0;
    geometryDone = true;
    if (ReadsFromFile()) {
        PrepareGeometryFile(false);
        if (geometryCacheValid) {
            Array<uint8_t> bytes(AllocKind::Cell);
            if (ReadWholeFile(geometryPath, bytes)) {
                MemResourceInput input(bytes.begin(), bytes.Count());
                const int32_t checked = CheckGeometryFile(input);
                if (checked >= 0)
                    return checked;
            } else {
                DebugPrintString(String::FromText("Warning: can't read from geometry file ") + geometryPath);
            }
            geometryCacheValid = false;
        }
    }
    if (geometryCacheValid)
        return 0;
    CheckoutFile(geometryPath);
    PrepareGeometryFile(true);
    bool built = true;
    for (int32_t i = 0; i < GetTerrainCount(); ++i) {
        Terrain* terrain = GetTerrain(i);
        if (!(terrain->Flags() & kNoLightmapGeometry))
            built = terrain->RebuildGeometry() && built;
    }
    WriteGeometryFile();
    if (!built)
        DebugPrint("Errors rebuilding geometry for CellGroup \"%s.\"\n  See the log file for details\n", m_name.CText());
    return 0;
}

int32_t CellGroup::CheckGeometryFile(ResourceInput& input)
{
    LightMapGeomManager* geometry = LightMapGeomManager::Instance();
    if (!geometry)
        return -1;
    int32_t total = geometry->ReadDatabase(input, false);
    if (total < 0) {
        DebugPrint("Old GEO format or bad data\n");
        return total;
    }
    for (int32_t i = 0; i < GetTerrainCount(); ++i) {
        Terrain* terrain = GetTerrain(i);
        if ((terrain->Flags() & kNoLightmapGeometry) || terrain->GeometryIndex() < 0)
            continue;
        const int32_t applied = geometry->ApplyNextCellGroupRecord(input, terrain->GetModel(), terrain->GeometryIndex());
        if (applied < 0) {
            DebugPrint("Terrain '%s' changed, rebuilding all geom\n", terrain->GetName().CText());
            return applied;
        }
        total += applied;
    }
    return total;
}

int32_t CellGroup::ReadGeometryFile()
{
    Array<uint8_t> bytes(AllocKind::Cell);
    FileSystem* files = FileSystem::Default();
    if (!files || !files->ReadFile(geometryPath, bytes)) {
        DebugPrintString(String::FromText("Warning: can't read from geometry file ") + geometryPath);
        return -1;
    }
    MemResourceInput input(bytes.begin(), bytes.Count());
    return CheckGeometryFile(input);
}

void CellGroup::WriteGeometryFile()
{
    FileSystem* files = FileSystem::Default();
    std::unique_ptr<File> file(files ? files->Open(geometryPath, File::kWrite) : nullptr);
    if (!file) {
        DebugPrintString(String::FromText("Warning: can't write to geometry file ") + geometryPath);
        return;
    }
    file->Seek(File::kFromStart, 0);
    if (LightMapGeomManager* geometry = LightMapGeomManager::Instance())
        geometry->WriteDatabase(*file);
}

} // namespace vyk
