/*
 * Forwards each call unchanged to the memory output it wraps, so bytes, open entries, position and
 * name are the target's own and this class keeps no second count of them.
 */
#include "vykFile/chunk/ResourceOutput.h"

#include "vykFile/chunk/MemChunkOutput.h"

namespace vyk {

// The mode is read from the target while the base is built, so the target must already exist and
// cannot be null.
ResourceOutput::ResourceOutput(MemChunkOutput* target, SymbolTable* symbols)
    : ChunkOutput(static_cast<Mode>(target->GetMode())), m_target(target), m_symbols(symbols)
{
}

bool ResourceOutput::EndChunk()
{
    return m_target->EndChunk();
}

void ResourceOutput::WriteBuffer(const DataBuffer& buffer)
{
    m_target->WriteBuffer(buffer);
}

int32_t ResourceOutput::WriteBytes(const void* bytes, int32_t count)
{
    return m_target->WriteBytes(bytes, count);
}

void ResourceOutput::CopyFrom(ResourceInput& input)
{
    m_target->CopyFrom(input);
}

int32_t ResourceOutput::Tell() const
{
    return m_target->Tell();
}

void ResourceOutput::PushBlock()
{
    m_target->PushBlock();
}

void ResourceOutput::PushChunk()
{
    m_target->PushChunk();
}

int32_t ResourceOutput::Depth() const
{
    return m_target->Depth();
}

const char* ResourceOutput::Name() const
{
    return m_target->Name();
}

} // namespace vyk
