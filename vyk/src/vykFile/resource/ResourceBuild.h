#pragma once

#include "vykFile/resource/StreamLoader.h"
#include "vykSys/text/Symbol.h"

#include <memory>

namespace vyk {

class ChunkOutput;
class MemChunkOutput;
class RefCount;
class ResourceLoader;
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

private:
    Symbol m_name;
    ResourceLoader* m_loader;
    StreamLoader::ResourceRecord* m_record;
    std::unique_ptr<MemChunkOutput> m_memory;
    std::unique_ptr<SymbolTable> m_symbols;
    std::unique_ptr<ResourceOutput> m_output;
};

} // namespace vyk
