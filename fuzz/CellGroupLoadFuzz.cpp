// Feeds arbitrary bytes to the load of a cooked cell group: a chunk "vykfile" holding the symbol list and
// a "cellgrup" chunk with the cooked payload, as the import writes it. The load is stepped to its end,
// which it must reach in a bounded number of steps without reading outside the bytes; the group it yields
// is released again, after which no group, cell or static collision tree may be left and no symbol taken.
//
// The seed corpus (corpus/CellGroupLoadFuzz) is written by this target: run it with the environment
// variable VYK_CELLGROUP_LOAD_SEEDS naming a folder, and it writes the seeds there and exits. They are the
// test region of the game's data, a large generated group, a long row of cells joined by portals and a group
// lit by as many directed lights as it has cells, all imported to their cooked form.

#include "fuzz/FuzzSupport.h"
#include "tests/support/GeneratedCellGroup.h"
#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/resource/StreamLoader.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ModelCollision.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellGroupData.h"
#include "vykScene/world/CellGroupLoaderContext.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/Spline.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace CellGroupLoadFuzz {

namespace {

// Far more steps than any input of the size limit needs: more is a load that does not end.
constexpr int32_t kMaxSteps = 1 << 20;

MemoryFileSystem* g_files = nullptr;

std::string BytesOf(const vyk::MemChunkOutput& output)
{
    const vyk::DataBuffer written = output.Written();
    return std::string(reinterpret_cast<const char*>(written.Data()), written.Size());
}

std::string SourceOf(const vyk::CellGroupData& data)
{
    vyk::MemChunkOutput source(vyk::ChunkOutput::kBinary, 1024, vyk::AllocKind::Cell);
    data.WriteFile(source);
    return BytesOf(source);
}

// The source file imported by the cell manager, wrapped with the names of its cooked payload.
std::string CookedFile(const std::string& source)
{
    vyk::ResourceManager* resources = vyk::ResourceManager::Instance();
    const std::string path =
        resources->ResolvePath(vyk::kResourceCellGroup, vyk::String::FromText("seed")).CText();
    g_files->files[path] = source;
    vyk::SymbolTable symbols;
    vyk::MemChunkOutput payload(vyk::ChunkOutput::kBinary, 1024, vyk::AllocKind::Cell);
    vyk::ResourceOutput output(&payload, &symbols);
    output.BeginChunk(vyk::CellGroupData::kChunkId, 0);
    if (!vyk::CellManager::Instance()->ConvertSource(output, vyk::Symbol::FromText("seed"), 0, 0)) {
        std::fprintf(stderr, "a seed does not import\n");
        std::exit(1);
    }
    output.EndChunk();
    g_files->files.erase(path);
    vyk::MemChunkOutput file(vyk::ChunkOutput::kBinary, 1024, vyk::AllocKind::Cell);
    file.BeginChunk(vyk::StreamLoader::kChunkFileId, vyk::StreamLoader::kPlainFileVersion);
    symbols.Write(file);
    const std::string cooked = BytesOf(payload);
    file.WriteBytes(cooked.data(), int32_t(cooked.size()));
    file.EndChunk();
    return BytesOf(file);
}

void WriteSeeds(const char* folder)
{
    std::ifstream in(VYK_GAME_DATA "/resources/levels/testcrypt/testcrypt.chn", std::ios::binary);
    const std::string region((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (region.empty()) {
        std::fprintf(stderr, "the test region cannot be read\n");
        std::exit(1);
    }
    fuzz::WriteSeed(folder, "testcrypt", CookedFile(region));
    vyk::CellGroupData large;
    GenerateCellGroup(large, 400, 60, 100);
    fuzz::WriteSeed(folder, "large", CookedFile(SourceOf(large)));
    vyk::CellGroupData row;
    GenerateCellGroup(row, 0, 2000, 0);
    fuzz::WriteSeed(folder, "row-of-2000-cells", CookedFile(SourceOf(row)));
    vyk::CellGroupData lit;
    GenerateCellGroup(lit, 0, 400, 0);
    AddDirectedLights(lit, 400);
    fuzz::WriteSeed(folder, "400-directed-lights-in-400-cells", CookedFile(SourceOf(lit)));
}

// Steps the load of the payload to its end and releases the group.
void Load(vyk::ResourceInput& input)
{
    vyk::CellManager* manager = vyk::CellManager::Instance();
    std::unique_ptr<vyk::CellGroupLoaderContext> context(manager->LoadCellGroupChunk(input, vyk::Symbol::FromText("fuzz")));
    if (!context)
        return;
    int32_t steps = 0;
    while (context->Step() != vyk::ResourceLoaderContext::kDone) {
        if (++steps > kMaxSteps)
            abort();
    }
    vyk::RefCountPtr<vyk::RefCount> group(context->GetResult());
    if (!group || context->GetResult())
        abort();
    context.reset();
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    g_files = fuzz::UseMemoryFiles();
    vyk::ModelCollision::Create();
    vyk::CollisionManager::Create();
    vyk::CreateCellManager();
    fuzz::WriteSeedsWhenAsked("VYK_CELLGROUP_LOAD_SEEDS", WriteSeeds);
    // The first paths of a group's name leave the resource manager's name table holding them for the run.
    delete new vyk::CellGroup(vyk::Symbol::FromText("fuzz"));
    fuzz::RecordSymbolCounts();
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    {
        vyk::MemResourceInput input(data, int32_t(size));
        if (input.EnterNextChunk()) {
            fuzz::ReadSymbolList(input);
            vyk::ChunkHeader header;
            if (input.ReadHeader(header) && header.IdEquals(vyk::CellGroupData::kChunkId) &&
                input.EnterChunkHeader(header))
                Load(input);
        }
    }
    vyk::CellManager* manager = vyk::CellManager::Instance();
    vyk::CollisionManager* collision = vyk::CollisionManager::Instance();
    if (!manager->GetGroupRegistry().IsEmpty() || !manager->GetCellRegistry().IsEmpty() ||
        collision->StaticGroupCount() != 0 || collision->IsStaticBatchOpen())
        abort();
    vyk::SplineRegistry::Splines()->Clear();
    fuzz::CheckSymbolsReleased();
    return 0;
}

} // namespace CellGroupLoadFuzz
