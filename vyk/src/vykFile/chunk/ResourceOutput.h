#pragma once

#include "vykFile/chunk/ChunkOutput.h"

namespace vyk {

class MemChunkOutput;

// The output a resource is cooked into: every byte and every open entry goes to a memory output, and
// every symbol is written as its position in the file's symbol table. Neither is owned. When the
// resource is finished, the caller writes the table as the file's "symlist" chunk, then the target's
// bytes.
class ResourceOutput : public ChunkOutput {
public:
    ResourceOutput(MemChunkOutput* target, SymbolTable* symbols);

    bool EndChunk() override;
    void WriteBuffer(const DataBuffer& buffer) override;
    int32_t WriteBytes(const void* bytes, int32_t count) override;
    void CopyFrom(ResourceInput& input) override;
    int32_t Tell() const override;
    void PushBlock() override;
    void PushChunk() override;
    int32_t Depth() const override;
    const char* Name() const override;

protected:
    SymbolTable* Symbols() override { return m_symbols; }

private:
    MemChunkOutput* m_target;
    SymbolTable* m_symbols;
};

} // namespace vyk
