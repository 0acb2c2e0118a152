// Feeds arbitrary bytes to the source package readers: the text up to the first NUL is read as a
// package manifest, the bytes after it as a "spackage" payload whose imports name symbols of a small
// fixed list. Whatever the payload holds is parsed and compiled as a package. Every input must end
// without a read outside the bytes, a crash or a leak.
//
// The seed corpus (corpus/ScriptSourcePackageFuzz) is written by the manifest writer and the package
// writer: run the target with VYK_SPACKAGE_SEEDS naming a folder.

#include "fuzz/FuzzSupport.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/package/PackageSourceLoader.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/parser/SourceTextOut.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/source/PackageSource.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace ScriptSourcePackageFuzz {

namespace {

const char* const kManifestPath = "/fuzz/scripts/fuzz/fuzz.pkg";
const char* const kImports[] = {"base", "native"};

// The symbols a payload's imports index, the same for every input.
void FillSymbols(vyk::SymbolTable& symbols)
{
    for (const char* name : kImports)
        symbols.IndexOf(vyk::Symbol::FromText(name));
}

std::string Seed(const char* manifest, const char* script, int32_t flags)
{
    fuzz::ScriptManagerScope manager;
    vyk::SymbolTable symbols;
    FillSymbols(symbols);
    vyk::MemChunkOutput memory(vyk::ChunkOutput::kBinary, 1024, vyk::AllocKind::VykFile);
    {
        const int32_t name = manager->Names().Intern("fuzz", 4);
        vyk::RefCountPtr<vyk::Package> package(new vyk::Package(name));
        vyk::RefCountPtr<vyk::PackageSource> source(new vyk::PackageSource(name));
        source->SetFlags(flags);
        source->SetManifestFile(manager->RegisterFile(vyk::String::FromText(kManifestPath)));
        source->AddReference(manager->Names().Intern("base", 4));
        vyk::TextIn reader(script, manager->RegisterFile(vyk::String::FromText("/fuzz/scripts/fuzz/a.vys")), 1);
        reader.ParseScripts(source.Get());
        package->SetSource(source.Get());
        vyk::ResourceOutput output(&memory, &symbols);
        vyk::RefCountPtr<vyk::PackageSourceLoader> loader(new vyk::PackageSourceLoader);
        loader->Write(package.Get(), output);
    }
    memory.CloseAll();
    const vyk::DataBuffer bytes = memory.Written();
    std::string seed = std::string(manifest) + '\0';
    // The payload starts 4-aligned, as it would in a chunk.
    while (seed.size() % 4 != 0)
        seed += ' ';
    seed.back() = '\0';
    seed.append(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
    fuzz::SilentLog silent;
    vyk::ScriptManager::Instance()->Messages().Flush(&silent);
    return seed;
}

void WriteSeeds(const char* folder)
{
    fuzz::WriteSeed(folder, "animal.bin",
                    Seed("flags noedit sourcecontrol\npackage base // the base\nscript a.vys\n",
                         "script Animal { data int legs = 4; event Poke() { set legs = legs + 1; } }\n", 3));
    fuzz::WriteSeed(folder, "errors.bin",
                    Seed("flags loud\npackage\nbase\nscript /* x */ ../up/b.vys script\n", "script Broken { data }\n", 0));
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    fuzz::WriteSeedsWhenAsked("VYK_SPACKAGE_SEEDS", WriteSeeds);
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    const std::unique_ptr<char[]> text = fuzz::TextOf(data, size);
    const size_t textLength = std::strlen(text.get());
    fuzz::ScriptManagerScope manager;
    {
        const int32_t manifest = manager->RegisterFile(vyk::String::FromText(kManifestPath));
        vyk::TextIn reader(text.get(), manifest, 1);
        reader.SetPathIndex(manifest);
        vyk::PackageManifest parsed;
        reader.ParseManifest(parsed);
    }
    if (textLength < size) {
        // The payload begins at the next multiple of 4 after the text's NUL.
        const size_t start = (textLength + 4) & ~size_t(3);
        if (start <= size) {
            vyk::MemResourceInput input(data + start, int32_t(size - start));
            auto* symbols = new vyk::SymbolTable;
            FillSymbols(*symbols);
            input.SetSymbolTable(symbols, true);
            vyk::RefCountPtr<vyk::PackageSourceLoader> loader(new vyk::PackageSourceLoader);
            vyk::RefCountPtr<vyk::Package> package(loader->Load(input, vyk::Symbol::FromText("fuzz")));
        }
    }
    fuzz::SilentLog silent;
    vyk::ScriptManager::Instance()->Messages().Flush(&silent);
    return 0;
}

} // namespace ScriptSourcePackageFuzz
