// Feeds arbitrary bytes to the cell group import as the source file "fuzz.chn": the cell manager converts
// them into the cooked form in memory, and every record reader of the group's payload reads them as well.
// Neither may read outside the bytes nor size an array by a count the chunk cannot hold. A conversion that
// succeeds must give a cooked form whose models all read back and whose reel array holds as many reels as
// it says, each buildable; and every symbol taken must be released again.
//
// The seed corpus (corpus/CellGroupSourceFuzz) is written by this target: run it with the environment
// variable VYK_CELLGROUP_SEEDS naming a folder, and it writes the seeds there and exits. They are the test
// region of the game's data, one small file of each record kind (an old cell with old portals among them)
// and one large generated group.

#include "fuzz/FuzzSupport.h"
#include "tests/support/GeneratedCellGroup.h"
#include "vykAnim/reelfile/AnimReelChunk.h"
#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykRender/model/CookedModel.h"
#include "vykScene/collision/ModelCollision.h"
#include "vykScene/world/CellBSP.h"
#include "vykScene/world/CellGroupData.h"
#include "vykScene/world/CellManager.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace CellGroupSourceFuzz {

namespace {

MemoryFileSystem* g_files = nullptr;
// Where the resource manager finds the cell group "fuzz".
std::string g_path;

std::string FileOf(const vyk::CellGroupData& data)
{
    vyk::MemChunkOutput file(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::Cell);
    data.WriteFile(file);
    const vyk::DataBuffer written = file.Written();
    return std::string(reinterpret_cast<const char*>(written.Data()), written.Size());
}

// One small file for each kind of record, in the writers' latest versions.
void WriteRecordSeeds(const char* folder)
{
    const auto name = [](const char* text) { return vyk::Symbol::FromText(text); };
    vyk::CellGroupData terrains;
    vyk::EditTerrain terrain;
    terrain.name = name("floor");
    terrain.externalModel = name("crate");
    terrains.terrains.Add(terrain);
    terrains.cameras.Add(vyk::OutCamera());
    fuzz::WriteSeed(folder, "terrain-camera", FileOf(terrains));

    vyk::CellGroupData lights;
    for (uint8_t kind = 0; kind < 3; ++kind) {
        vyk::OutLight light;
        light.kind = kind;
        light.terrainIndices.Add(0);
        lights.lights.Add(light);
    }
    fuzz::WriteSeed(folder, "lights", FileOf(lights));

    vyk::CellGroupData markers;
    vyk::EditMarker marker;
    marker.name = name("Altar");
    marker.reelIndex = 0;
    markers.markers.Add(marker);
    vyk::EditOriginMarker origin;
    origin.name = name("origin");
    markers.originMarkers.Add(origin);
    vyk::OutSpline spline;
    for (int i = 0; i < 3; ++i) {
        spline.pointValues.Add(0);
        spline.points.Add({float(i), 0, 0});
        spline.inHandles.Add({float(i), 0, 0});
        spline.outHandles.Add({float(i), 0, 0});
    }
    markers.splines.Add(spline);
    fuzz::WriteSeed(folder, "markers-spline", FileOf(markers));

    vyk::CellGroupData cells;
    GenerateCellGroup(cells, 2, 2, 0);
    cells.attributes.SetFloat(name("ambient"), 1);
    cells.bsp = new vyk::CellBSP(
        new vyk::CellBSPNonLeaf({1, 0, 0}, 10, new vyk::CellBSPLeaf(1), new vyk::CellBSPLeaf(0)));
    fuzz::WriteSeed(folder, "cells-bsp", FileOf(cells));
}

// Records of the older versions the readers accept: a light of version 0, a marker of version 1 and a cell
// of version 1 with an old portal chunk.
std::string OldRecordsFile()
{
    vyk::SymbolTable symbols;
    vyk::MemChunkOutput body(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::Cell);
    vyk::ResourceOutput out(&body, &symbols);
    out.BeginChunk(vyk::CellGroupData::kChunkId, 0);
    out.WriteInt16(0);
    out.WriteInt16(vyk::CellGroupData::kFormatVersion);
    out.WriteInt32(vyk::CellGroupData::kContentVersion);
    out.BeginChunk(vyk::CellGroupData::kLightsId, 0);
    out.WriteInt32(1);
    out.WriteInt32(0);
    out.WriteVec3({1, 2, 3});
    out.WriteVec4({1, 1, 1, 1});
    for (float value : {1.0f, 2.0f, 8.0f})
        out.WriteFloat(value);
    out.WriteBool(true);
    out.WriteBool(false);
    out.WriteInt16(0);
    out.EndChunk();
    out.BeginChunk(vyk::CellGroupData::kMarkersId, 0);
    out.WriteInt32(1);
    out.WriteInt32(1);
    out.WriteInt32(-1);
    out.WriteInt32(symbols.IndexOf(vyk::Symbol::FromText("Gate")));
    out.WriteInt32(symbols.IndexOf(vyk::Symbol::FromText("boxcreature")));
    out.WriteVec3({0, 0, 0});
    out.WriteVec3({0, 1, 0});
    out.EndChunk();
    out.BeginChunk(vyk::CellGroupData::kCellsId, 0);
    out.WriteInt32(1);
    out.WriteInt32(1);
    out.WriteInt32(symbols.IndexOf(vyk::Symbol::FromText("Old\\Hall")));
    out.WriteInt32(0);
    out.WriteBox(vyk::Box{{0, 0, 0}, {4, 4, 4}});
    out.BeginDefaultChunk(0);
    out.BeginChunk("cellattr", 0);
    vyk::KeywordTable().Save(out);
    out.EndChunk();
    out.BeginChunk("cellport", 0);
    out.WriteInt32(0);
    out.EndChunk();
    out.EndChunk();
    out.EndChunk();
    out.EndChunk();
    vyk::MemChunkOutput file(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::Cell);
    file.BeginChunk(vyk::StreamLoader::kChunkFileId, vyk::StreamLoader::kPlainFileVersion);
    symbols.Write(file);
    body.WriteTo(file);
    file.EndChunk();
    const vyk::DataBuffer written = file.Written();
    return std::string(reinterpret_cast<const char*>(written.Data()), written.Size());
}

void WriteSeeds(const char* folder)
{
    std::ifstream in(VYK_GAME_DATA "/resources/levels/testcrypt/testcrypt.chn", std::ios::binary);
    const std::string region((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (region.empty()) {
        std::fprintf(stderr, "the test region cannot be read\n");
        std::exit(1);
    }
    fuzz::WriteSeed(folder, "testcrypt", region);
    WriteRecordSeeds(folder);
    fuzz::WriteSeed(folder, "old-records", OldRecordsFile());
    vyk::CellGroupData large;
    GenerateCellGroup(large, 2000, 300, 500);
    fuzz::WriteSeed(folder, "large", FileOf(large));
}

// Reads the cooked payload back: every model, and every reel of the count written.
void CheckCooked(const vyk::DataBuffer& cooked, vyk::SymbolTable& symbols)
{
    vyk::MemResourceInput input(cooked);
    input.SetSymbolTableShared(&symbols);
    input.Skip(8);
    vyk::ChunkHeader header;
    while (input.ReadHeader(header) && input.EnterChunkHeader(header)) {
        if (header.IdEquals(vyk::CellGroupData::kModelsId)) {
            const int32_t count = input.ReadInt32();
            for (int32_t i = 0; i < count; ++i) {
                std::unique_ptr<vyk::CookedModel> model(vyk::CookedModel::Load(input, "fuzz"));
                if (!model)
                    abort();
            }
        } else if (header.IdEquals(vyk::CellGroupData::kReelsId)) {
            const int32_t count = input.ReadInt32();
            for (int32_t i = 0; i < count; ++i) {
                if (!input.EnterNextChunk())
                    abort();
                vyk::RefCountPtr<vyk::AnimReelChunk> reel = vyk::AnimReelChunk::Read(input, -1);
                if (!reel || !reel->CheckBuildable("fuzz"))
                    abort();
                input.LeaveChunk();
            }
        }
        input.LeaveChunk();
    }
}

// The record readers over the payload of the image's "cellgrup" chunk, when it has one where a file has it.
void ReadRecords(const uint8_t* data, size_t size)
{
    vyk::MemResourceInput input(data, int32_t(size));
    if (!input.EnterNextChunk())
        return;
    fuzz::ReadSymbolList(input);
    vyk::ChunkHeader header;
    if (!input.ReadHeader(header) || !header.IdEquals(vyk::CellGroupData::kChunkId) || !input.EnterChunkHeader(header))
        return;
    input.Skip(4);
    vyk::CellGroupData records;
    records.Read(input, "fuzz.chn");
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    g_files = fuzz::UseMemoryFiles();
    fuzz::WriteSeedsWhenAsked("VYK_CELLGROUP_SEEDS", WriteSeeds);
    vyk::ModelCollision::Create();
    vyk::CreateCellManager();
    g_path = vyk::ResourceManager::Instance()
                 ->ResolvePath(vyk::kResourceCellGroup, vyk::String::FromText("fuzz"))
                 .CText();
    // The first path of a name leaves the resource manager's name table holding it for the run.
    vyk::MemChunkOutput nothing(vyk::ChunkOutput::kBinary, 16, vyk::AllocKind::Cell);
    vyk::CellManager::Instance()->ConvertSource(nothing, vyk::Symbol::FromText("fuzz"), 0, 0);
    fuzz::RecordSymbolCounts();
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    g_files->files[g_path].assign(reinterpret_cast<const char*>(data), size);
    {
        vyk::SymbolTable symbols;
        vyk::MemChunkOutput memory(vyk::ChunkOutput::kBinary, 1024, vyk::AllocKind::Cell);
        vyk::ResourceOutput output(&memory, &symbols);
        vyk::CellManager* manager = vyk::CellManager::Instance();
        if (manager->ConvertSource(output, vyk::Symbol::FromText("fuzz"), 0, 0))
            CheckCooked(memory.Written(), symbols);
        manager->ClearMissingResources();
        ReadRecords(data, size);
    }
    g_files->files.erase(g_path);
    fuzz::CheckSymbolsReleased();
    return 0;
}

} // namespace CellGroupSourceFuzz
