// Feeds arbitrary bytes to the static lighting files' readers. The first byte picks the file: a light
// settings file (".lit"), read as the lighting manager's cooked settings; or a whole vertex-lighting or
// lightmap file, read through the static lighting data manager's load context in that mode. No reader may
// read outside the bytes, the table may hold no more objects than the file has records, and every symbol
// taken must be released once the table is emptied.
//
// The seed corpus (corpus/StaticLightingFileFuzz) is written by this target: run it with the environment
// variable VYK_LIGHTING_SEEDS naming a folder, and it writes the seeds there and exits. The test region's
// settings, vertex lighting and lightmaps are seeds too.

#include "fuzz/FuzzSupport.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykRender/tests/placement/StaticLightingFixtures.h"
#include "vykScene/lighting/LightingManager.h"
#include "vykScene/lighting/RMDManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace StaticLightingFileFuzz {

namespace {

enum Kind : uint8_t { kSettings, kVertexLighting, kLightmaps, kKinds };

std::string Seed(Kind kind, const std::string& bytes)
{
    return std::string(1, char(kind)) + bytes;
}

void WriteSeeds(const char* folder)
{
    lighttest::Block settings;
    settings.U32(2).U32(1).U32(2).U32(0);
    fuzz::WriteSeed(folder, "settings", Seed(kSettings, settings.bytes));
    lighttest::Block vertex;
    vertex.U32(1).U32(3).Header("floor", 1, 0, 0, {}).Colours(4).Header("wall", 1, 0, 0, {1}).Colours(2);
    vertex.Header("floor", 0, 0, 0, {});
    fuzz::WriteSeed(folder, "vertex", Seed(kVertexLighting, vertex.bytes));
    lighttest::Block lightmaps;
    lightmaps.U32(1).U32(2).Header("floor", 1, 1, 0, {1, 0}).Image("lm0", 8, 4, 4, 4).Colours(3);
    lightmaps.Header("wall", 1, 1, 1, {1}).Image("lm1", 32, 2, 2);
    fuzz::WriteSeed(folder, "lightmaps", Seed(kLightmaps, lightmaps.bytes));

    const struct {
        const char* extension;
        Kind kind;
    } region[] = {{".lit", kSettings}, {".vtl", kVertexLighting}, {".slm", kLightmaps}};
    for (const auto& file : region) {
        const std::string path = std::string(VYK_GAME_DATA "/resources/levels/testcrypt/testcrypt") + file.extension;
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty()) {
            std::fprintf(stderr, "'%s' cannot be read\n", path.c_str());
            std::exit(1);
        }
        fuzz::WriteSeed(folder, (std::string("testcrypt") + file.extension).c_str(), Seed(file.kind, bytes));
    }
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    fuzz::UseMemoryFiles();
    fuzz::WriteSeedsWhenAsked("VYK_LIGHTING_SEEDS", WriteSeeds);
    vyk::CreateLightingManager();
    vyk::CreateRMDManager();
    fuzz::RecordSymbolCounts();
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 20 || data[0] >= kKinds)
        return 0;
    vyk::LightingManager& settings = *vyk::LightingManager::Instance();
    vyk::RMDManager& table = *vyk::RMDManager::Instance();
    vyk::MemResourceInput input(data + 1, int32_t(size - 1));
    if (data[0] == kSettings) {
        settings.acceptSettings = true;
        settings.Load(input, vyk::Symbol());
    } else {
        settings.lightingMode = data[0] == kVertexLighting ? vyk::LightingMode::VertexLighting
                                                          : vyk::LightingMode::Lightmaps;
        table.Load(input, vyk::Symbol());
        // Every record holds at least its name length and its three flag bytes and group count.
        if (uint64_t(table.Count()) * 11 > size)
            abort();
        table.Clear();
    }
    fuzz::CheckSymbolsReleased();
    return 0;
}

} // namespace StaticLightingFileFuzz
