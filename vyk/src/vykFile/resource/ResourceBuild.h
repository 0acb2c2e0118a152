#pragma once

#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/resource/ResourceLoader.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamLoader.h"
#include "vykSys/containers/Array.h"
#include "vykSys/text/Symbol.h"

#include <memory>

namespace vyk {

class ChunkOutput;
class RefCount;
class ResourceOutput;
class SymbolTable;

// A scope made on the stack by a loader that reads a resource by name itself (not through a demand load),
// so that the resource is recorded while a bigfile is being recorded: the loader writes the cooked payload
// into GetOutput, and when the scope ends those bytes become the resource's recorded default variant,
// linked below whatever was being cooked when the scope began.
class ResourceBuild {
public:
    ResourceBuild(const Symbol& name, ResourceLoader* loader);
    ~ResourceBuild();
    ResourceBuild(const ResourceBuild&) = delete;
    ResourceBuild& operator=(const ResourceBuild&) = delete;

    // A fresh output into memory, whose symbols are numbered in a copy of the given table (or an empty
    // table); an output made before is dropped.
    ChunkOutput* GetOutput(const SymbolTable* symbolsToCopy = nullptr);
    // The loader's Load of what was written to the output; null when no output was made.
    RefCount* LoadBuilt();
    // The resource's record; null when not recording.
    StreamLoader::ResourceRecord* GetRecord() const { return m_record; }

    // The loader's record of the name when it has one; else make(build) over a build of the name, whose
    // answer (normally LoadBuilt after writing the output) is the record.
    template <class Make>
    static RefCount* FindOrMake(ResourceLoader& loader, const Symbol& name, Make make)
    {
        if (RefCount* found = loader.Find(name))
            return found;
        ResourceBuild build(name, &loader);
        return make(build);
    }

    // For a resource whose file is kept for each platform: read(platform, bytes) reads the file of a
    // platform (false when it cannot), cook(output, bytes) writes what the loader loads. The output gets
    // the form of the recorded platform; when that is another platform's (kept for the bigfile), what
    // loads here is this machine's own file, cooked into memory. Null when a file cannot be read or
    // nothing loads.
    template <class Read, class Cook>
    RefCount* LoadCooked(int32_t recordedPlatform, AllocKind kind, Read read, Cook cook)
    {
        Array<uint8_t> file(kind);
        if (!read(recordedPlatform, file))
            return nullptr;
        cook(*GetOutput(), file);
        if (recordedPlatform == kPlatformNone)
            return LoadBuilt();
        Array<uint8_t> own(kind);
        if (!read(int32_t(kPlatformNone), own))
            return nullptr;
        MemChunkOutput memory(ChunkOutput::kBinary, own.Count() + kCookedRoom, kind);
        cook(memory, own);
        MemResourceInput input(memory.Written());
        return m_loader->Load(input, m_name);
    }

private:
    // Room beyond the file for what a cooked form adds to it; the output grows past it when needed.
    static constexpr int32_t kCookedRoom = 64;

    Symbol m_name;
    ResourceLoader* m_loader;
    StreamLoader::ResourceRecord* m_record;
    std::unique_ptr<MemChunkOutput> m_memory;
    std::unique_ptr<SymbolTable> m_symbols;
    std::unique_ptr<ResourceOutput> m_output;
};

} // namespace vyk
