/*
 * Records what a loader cooks during one scope. The constructor pushes the resource's record on
 * the stream loader, GetOutput gives an output into memory with a symbol table of its own, and the
 * destructor stores the bytes as a variant and pops the record. LoadBuilt reads the same bytes
 * back through the loader.
 */
#include "vykFile/resource/ResourceBuild.h"

#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/resource/ResourceLoader.h"
#include "vykFile/resource/StreamManager.h"

namespace vyk {

namespace {

StreamLoader* Recorder()
{
    StreamManager* manager = StreamManager::Instance();
    return manager ? &manager->GetStreamLoader() : nullptr;
}

} // namespace

ResourceBuild::ResourceBuild(const Symbol& name, ResourceLoader* loader)
    : m_name(name), m_loader(loader), m_record(nullptr)
{
    if (StreamLoader* recorder = Recorder()) {
        m_record = recorder->GetRecord(name, loader);
        recorder->PushRecord(m_record);
    }
}

ResourceBuild::~ResourceBuild()
{
    // Records go with the stream loader: with the manager gone there is nothing left to record into.
    StreamLoader* recorder = Recorder();
    if (!m_record || !recorder)
        return;
    // A scope that made no output adds no variant, but its record is still popped to match the
    // push.
    if (m_output) {
        m_memory->CloseAll();
        DataBuffer bytes = m_memory->Written();
        bytes.Compact();
        m_record->AddVariant(*m_symbols, bytes, Symbol());
    }
    recorder->PopRecord();
}

ChunkOutput* ResourceBuild::GetOutput(const SymbolTable* symbolsToCopy)
{
    // The output points at the table and the memory, so it goes first.
    m_output.reset();
    m_symbols.reset();
    m_memory.reset(new (AllocKind::VykFile)
                       MemChunkOutput(ChunkOutput::kBinary, StreamLoader::kCookCapacity, AllocKind::VykFile));
    m_symbols.reset(symbolsToCopy ? new (AllocKind::Symbol) SymbolTable(*symbolsToCopy)
                                  : new (AllocKind::Symbol) SymbolTable);
    m_output.reset(new (AllocKind::VykFile) ResourceOutput(m_memory.get(), m_symbols.get()));
    return m_output.get();
}

RefCount* ResourceBuild::LoadBuilt()
{
    if (!m_output)
        return nullptr;
    m_memory->CloseAll();
    MemResourceInput input(m_memory->Written());
    // The payload's symbols were numbered in this table, so the input must look them up in the
    // same one.
    input.SetSymbolTableShared(m_symbols.get());
    return m_loader->Load(input, m_name);
}

} // namespace vyk
