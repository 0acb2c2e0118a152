// Feeds arbitrary bytes to the lightmap geometry database as a cell group's ".geo" cache: once as the
// import reads it (every record kept), once as a cell group's check reads it (model records first, then
// the cell group records applied terrain by terrain to a model). Neither may read outside the bytes, and a
// database read whole must write a file that reads back whole. Every symbol taken must be released.
//
// The seed corpus (corpus/GeoFileFuzz) is written by this target: run it with the environment variable
// VYK_GEO_SEEDS naming a folder, and it writes the seeds there and exits. Beside them, "testcrypt.geo" is
// the test region's cache as its first lightmapped load writes it (the region lighting test over the
// game's data).

#include "fuzz/FuzzSupport.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykRender/model/LightMapGeomBuilder.h"
#include "vykRender/model/LightMapGeomManager.h"
#include "vykRender/model/Model.h"
#include "vykRender/tests/model/LightMapFixtures.h"
#include "vykRender/tests/model/RenderObjectFakes.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace GeoFileFuzz {

namespace {

MemoryFileSystem* g_files = nullptr;
// Where the resource manager finds the cell group "fuzz"'s cache.
std::string g_path;
// The terrains a check walks: geometry indices 0 to kTerrains - 1.
constexpr int32_t kTerrains = 8;

std::string Written(vyk::LightMapGeomManager& geometry)
{
    std::string bytes;
    MemoryFile file(&bytes);
    geometry.WriteDatabase(file);
    return bytes;
}

void WriteSeeds(const char* folder)
{
    vyk::LightMapGeomManager& geometry = *vyk::LightMapGeomManager::Create();
    const char* names[] = {"rock", "tree", "arch"};
    for (int32_t i = 0; i < 3; ++i) {
        vyk::RefCountPtr<vyk::RenderModelData> data = lightmaptest::MakeLightMapData(
            {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 0}}, {0, 1, 2, 1, 3, 2, 4, 2, 1});
        vyk::LightMapGeomBuilder builder(i == 1 ? -1 : i, vyk::Symbol::FromText(names[i]),
                                         vyk::Symbol::FromText(names[i]), 2, data.Get(), false);
        builder.Build(false);
    }
    fuzz::WriteSeed(folder, "records", Written(geometry));
    fuzz::WriteSeed(folder, "empty", Written(geometry));
    vyk::LightMapGeomManager::Destroy();
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    g_files = fuzz::UseMemoryFiles();
    fuzz::WriteSeedsWhenAsked("VYK_GEO_SEEDS", WriteSeeds);
    vyk::LightMapGeomManager::Create();
    g_path = vyk::ResourceManager::Instance()
                 ->ResolvePath(vyk::kResourceLightmapGeometry, vyk::String::FromText("fuzz"))
                 .CText();
    vyk::LightMapGeomManager::Instance()->ReadGeoFile(vyk::Symbol::FromText("fuzz"));
    fuzz::RecordSymbolCounts();
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    vyk::LightMapGeomManager& geometry = *vyk::LightMapGeomManager::Instance();
    g_files->files[g_path].assign(reinterpret_cast<const char*>(data), size);
    if (geometry.ReadGeoFile(vyk::Symbol::FromText("fuzz"))) {
        const std::string written = Written(geometry);
        g_files->files[g_path] = written;
        if (!geometry.ReadGeoFile(vyk::Symbol::FromText("fuzz")))
            abort();
    }
    geometry.Clear();
    g_files->files.erase(g_path);
    {
        rendertest::RenderObjectRecord record;
        vyk::RefCountPtr<vyk::RenderModelData> target = lightmaptest::MakeLightMapData(
            {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {0, 1, 2, 1, 3, 2});
        vyk::RefCountPtr<vyk::Model> model = new vyk::RigidModel(
            vyk::Symbol::FromText("rock"), nullptr, new rendertest::FakeRigidRenderModel(target.Get(), &record), nullptr,
            vyk::KeywordTable());
        vyk::MemResourceInput input(data, int32_t(size));
        if (geometry.ReadDatabase(input, false) >= 0) {
            for (int32_t i = 0; i < kTerrains; ++i) {
                if (geometry.ApplyNextCellGroupRecord(input, model.Get(), i) < 0)
                    break;
            }
        }
        geometry.Clear();
    }
    fuzz::CheckSymbolsReleased();
    return 0;
}

} // namespace GeoFileFuzz
