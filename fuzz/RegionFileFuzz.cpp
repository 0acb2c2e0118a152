// Feeds arbitrary bytes to the region file's reader, stepped as the load job and the bigfile loader step
// it, with the game's package loaders in place so that source and binary package bodies and entity
// payloads are read too. The read must end in a bounded number of steps without reading outside the
// bytes; the file a region read writes must read
// back to the same region (name, cell groups, actors and their places), unless the region's counts do not
// fit a region file, which the writer refuses. Every symbol taken must be released again.
//
// The seed corpus (corpus/RegionFileFuzz) is written by this target: run it with the environment variable
// VYK_REGION_FILE_SEEDS naming a folder, and it writes the seeds there and exits.

#include "fuzz/FuzzSupport.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/region/OriginTable.h"
#include "vykScene/region/RegionDemoData.h"
#include "vykScene/template/ActorData.h"
#include "vykScene/world/CellGroup.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/package/PackageBinaryLoader.h"
#include "vykScript/package/PackageSourceLoader.h"
#include "vykScript/runtime/Package.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace RegionFileFuzz {

namespace {

// Far more steps than any input of the size limit needs: more is a read that does not end.
constexpr int32_t kMaxSteps = 1 << 20;

// The region's file; empty when the writer refuses the region.
std::string FileOf(RegionDBase& region, bool binary)
{
    vyk::MemChunkOutput memory(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::Region);
    {
        vyk::ResourceOutput output(&memory, &region.Symbols());
        if (!region.Write(output, binary))
            return std::string();
    }
    const vyk::DataBuffer written = memory.Written();
    return std::string(reinterpret_cast<const char*>(written.Data()), written.Size());
}

// Reads the bytes into the region; false when the read did not end.
bool Read(RegionDBase& region, const uint8_t* data, size_t size)
{
    vyk::MemResourceInput input(data, int32_t(size));
    input.SetSymbolTableShared(&region.Symbols());
    for (int32_t step = 0; step < kMaxSteps; ++step) {
        if (!region.ReadStep(input))
            return true;
    }
    return false;
}

// What a region read from the bytes holds: its name, cell groups, and its actors' types, names and
// positions. Its file, written with source bodies, goes to written (empty when refused).
std::string Generation(const uint8_t* data, size_t size, std::string& written)
{
    RegionDBase region;
    if (!Read(region, data, size))
        abort();
    std::string summary = std::string(region.Name().CText()) + "\n";
    for (const RegionDBase::CellGroupEntry& entry : region.cellGroups)
        summary += std::string(entry.name.CText()) + "\n";
    for (const auto& group : region.Types()) {
        for (const auto& actor : *group.second) {
            char position[96];
            std::snprintf(position, sizeof position, " %a %a %a\n", double(actor.second->position.x),
                          double(actor.second->position.y), double(actor.second->position.z));
            summary += std::string(group.first.CText()) + " " + actor.first.CText() + position;
        }
    }
    region.Symbols().Clear();
    written = FileOf(region, false);
    return summary;
}

void AddLoaders(fuzz::ScriptManagerScope& scripts)
{
    scripts->AddSourcePackageLoader(new vyk::PackageSourceLoader(vyk::String::FromText("fuzz/")));
    scripts->AddBinaryPackageLoader(new vyk::PackageBinaryLoader(vyk::String::FromText("fuzz/")));
}

void WriteSeeds(const char* folder)
{
    fuzz::UseSymbols();
    fuzz::ScriptManagerScope scripts;
    AddLoaders(scripts);
    for (bool binary : {false, true}) {
        RegionDBase region;
        region.InitNew(vyk::String::FromText("crypt"));
        region.cellGroups.Add({vyk::String::FromText("hall"), nullptr});
        for (const char* name : {"a", "guard01"}) {
            vyk::ActorRecord record{std::make_unique<vyk::ActorData>(), vyk::String::FromText("rock"),
                                    vyk::String::FromText(name)};
            record.data->position = {1, 2, 3};
            region.AddActor(std::move(record));
        }
        region.DemoData().flag = true;
        region.FindOrAddOrigin(vyk::String::FromText("anchor"));
        fuzz::WriteSeed(folder, binary ? "binary.rgn" : "source.rgn", FileOf(region, binary));
    }
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::WriteSeedsWhenAsked("VYK_REGION_FILE_SEEDS", WriteSeeds);
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    {
        fuzz::ScriptManagerScope scripts;
        AddLoaders(scripts);
        // A block of exactly the bytes, so that a read past them is caught.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
        std::memcpy(exact.get(), data, size);
        // What the program writes reads back to the region it was written from.
        std::string written, again;
        const std::string read = Generation(exact.get(), size, written);
        if (!written.empty() &&
            Generation(reinterpret_cast<const uint8_t*>(written.data()), written.size(), again) != read)
            abort();
    }
    fuzz::CheckSymbolsReleased();
    return 0;
}

} // namespace RegionFileFuzz
