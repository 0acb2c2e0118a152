/*
 * Builds an effect's chunk file in memory from a keyword table. The body is written to its own
 * buffer first, so that its symbols are collected by the time the symbol list goes into the file
 * frame ahead of it.
 */
#include "vykRender/effect/EffectFile.h"

#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/resource/StreamLoader.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykRender/effect/ParticleManager.h"

namespace vyk {

namespace {

// Readers do not check it.
constexpr uint32_t kEffectChunkVersion = 0;

} // namespace

DataBuffer WriteEffectFile(const Symbol& kind, const KeywordTable& table)
{
    SymbolTable symbols;
    MemChunkOutput body(ChunkOutput::kBinary, 1024, AllocKind::EffectType);
    ResourceOutput out(&body, &symbols);
    out.BeginChunk("effect", kEffectChunkVersion);
    out.WriteSymbol(kind);
    // EffectManager::Load reads a 16-bit value between the kind and the table, so leaving it out
    // would shift what follows.
    out.WriteInt16(0);
    table.Save(out);
    out.EndChunk();
    out.CloseAll();
    MemChunkOutput file(ChunkOutput::kBinary, 1024, AllocKind::EffectType);
    file.BeginChunk(StreamLoader::kChunkFileId, StreamLoader::kPlainFileVersion);
    symbols.Write(file);
    body.WriteTo(file);
    file.EndChunk();
    return file.Written();
}

DataBuffer WriteParticleEffectFile(const String& text, const char* sourceName)
{
    KeywordTable table;
    table.ParseText(text, sourceName);
    return WriteEffectFile(ParticleManager::Kind(), table);
}

} // namespace vyk
