// Loads arbitrary bytes as a binary script package: the input's first chunk is the file's symbol list,
// the next one the "bpackage" payload. The payload is read by the package loader's context, stepped with
// a clock that uses up each step's time budget at once, so that every record boundary is a step
// boundary; then the package is taken, linked as far as it links, and released. Every input must end
// without a read outside the bytes, a crash, a leak or a context that keeps asking for more work.
//
// The seed corpus (corpus/ScriptBinaryPackageFuzz) is written by the package writer: run the target
// with VYK_BPACKAGE_SEEDS naming a folder.

#include "fuzz/FuzzSupport.h"
#include "game/script/natives/EffectType.h"
#include "tests/support/CountingNativeType.h"
#include "tests/support/SteppingClocks.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/compiler/Compiler.h"
#include "vykScript/package/PackageBinaryLoader.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/source/PackageSource.h"
#include "vykSys/time/Timer.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace ScriptBinaryPackageFuzz {

namespace {

// Far more steps than any payload of a fuzz input has records: a context that gets there spins.
constexpr int32_t kMaxSteps = 1 << 20;

const char* const kSeedScripts[] = {
    "type Counter { native function int Get(); }\n"
    "script Animal\n{\n    enum Size { small, large = 10 }\n    data int score;\n    data Size bulk = large;\n"
    "    data string word = \"Wo\";\n    data Counter tally = \"$7\";\n    data map<int> counts;\n    data int seen[3];\n"
    "    function int Speed() { return 1 + tally.Get(); }\n    event Poke(int by = 5) { set score = score + by; }\n"
    "    sequence start() { set seen[0] = Speed(); set counts[word] = 2; branch Roam; }\n"
    "Roam:\n    function int Speed() { return 2; }\n}\n"
    "script Dog : Animal\n{\n    data Animal buddy;\n    data Dog pal;\n"
    "    function int Speed() { return super.Speed() * 10; }\n"
    "    sequence start() { set pal = buddy; buddy.Poke(3); Poke(); parallel { serial { Poke(1); } serial { sleep; } }\n"
    "        while (score < 20) { set score = score + 1; sleep; } }\n}\n",
    "script Empty {}\n",
    // Arrays of every element kind, read at an index above 0 and copied whole.
    "script Item { data int id; }\n"
    "script Holder\n{\n    data int ints[3];\n    data string texts[3];\n    data map<int> tables[3];\n"
    "    data Item items[3];\n    data string grid[2][3];\n    data int got;\n"
    "    sequence start()\n        data string copies[3];\n    {\n        set texts[2] = \"12\";\n"
    "        set tables[1][\"k\"] = 11;\n        set grid[2][1] = texts[2];\n        set copies = texts;\n"
    "        set got = ints[2] + texts[2] + tables[1][\"k\"] + items[2].id + grid[2][1] + copies[2];\n    }\n}\n",
};

std::string BytesOf(const vyk::MemChunkOutput& output)
{
    const vyk::DataBuffer bytes = output.Written();
    return std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
}

// The symbol list and the "bpackage" chunk of a package compiled from the text.
std::string Seed(const char* text)
{
    fuzz::ScriptManagerScope manager;
    manager->RegisterNativeType(new CountingNativeType("Counter"));
    vyk::SymbolTable symbols;
    vyk::MemChunkOutput payload(vyk::ChunkOutput::kBinary, 4096, vyk::AllocKind::VykFile);
    {
        const int32_t name = manager->Names().Intern("fuzz", 4);
        vyk::RefCountPtr<vyk::Package> package(new vyk::Package(name));
        vyk::RefCountPtr<vyk::PackageSource> source(new vyk::PackageSource(name));
        vyk::TextIn reader(text, -1, 1);
        reader.ParseScripts(source.Get());
        package->SetSource(source.Get());
        vyk::Compiler().Run();
        vyk::RefCountPtr<vyk::PackageBinaryLoader> loader(new vyk::PackageBinaryLoader);
        vyk::ResourceOutput output(&payload, &symbols);
        loader->Write(package.Get(), output);
    }
    payload.CloseAll();
    vyk::MemChunkOutput file(vyk::ChunkOutput::kBinary, 4096, vyk::AllocKind::VykFile);
    symbols.Write(file);
    file.BeginChunk("bpackage", 0);
    const std::string bytes = BytesOf(payload);
    file.WriteBytes(bytes.data(), int32_t(bytes.size()));
    file.EndChunk();
    file.CloseAll();
    fuzz::SilentLog silent;
    vyk::ScriptManager::Instance()->Messages().Flush(&silent);
    return BytesOf(file);
}

void WriteSeeds(const char* folder)
{
    fuzz::WriteSeed(folder, "animals.bin", Seed(kSeedScripts[0]));
    fuzz::WriteSeed(folder, "empty.bin", Seed(kSeedScripts[1]));
    fuzz::WriteSeed(folder, "arrays.bin", Seed(kSeedScripts[2]));
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    fuzz::WriteSeedsWhenAsked("VYK_BPACKAGE_SEEDS", WriteSeeds);
    static vyktest::RushingClock clock;
    vyk::SetClock(&clock);
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ScriptManagerScope manager;
    manager->RegisterNativeType(new CountingNativeType("Counter"));
    manager->RegisterNativeType(new NTeffect);
    {
        vyk::MemResourceInput input(data, int32_t(size));
        fuzz::ReadSymbolList(input);
        if (input.EnterNextChunk()) {
            vyk::RefCountPtr<vyk::PackageBinaryLoader> loader(new vyk::PackageBinaryLoader);
            std::unique_ptr<vyk::ResourceLoaderContext> context(
                loader->CreateContext(input, vyk::Symbol::FromText("fuzz")));
            int32_t steps = 0;
            int32_t result = 0;
            while (context && (result = context->Step()) != vyk::ResourceLoaderContext::kDone) {
                if (++steps > kMaxSteps)
                    std::abort();
                if (result == vyk::ResourceLoaderContext::kWaiting &&
                    uint32_t(input.GetAvailable()) >= input.BytesLeft())
                    break;
            }
            vyk::RefCountPtr<vyk::Package> package;
            if (context && result == vyk::ResourceLoaderContext::kDone)
                package = static_cast<vyk::Package*>(context->GetResult());
            context.reset();
        }
    }
    fuzz::SilentLog silent;
    vyk::ScriptManager::Instance()->Messages().Flush(&silent);
    return 0;
}

} // namespace ScriptBinaryPackageFuzz
