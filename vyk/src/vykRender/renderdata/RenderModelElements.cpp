/*
 * Looks up colour indexes by kind and manages the buffer of a platform state block. Assign fills a
 * new block, while moves and assignments exchange contents through Swap, so each buffer keeps one
 * owner, whose destructor frees it.
 */
#include "vykRender/renderdata/RenderModelElements.h"

#include <cstring>
#include <utility>

namespace vyk {

// Kind 8 gives index 2; kind 3 gives -1.
int32_t MatLyrColor::IndexOfKind(int32_t kind)
{
    static constexpr int32_t kKinds[kColorCount] = {2, 1, 8};
    for (int32_t i = 0; i < kColorCount; ++i) {
        if (kKinds[i] == kind)
            return i;
    }
    return -1;
}

PlatformDataBlock::PlatformDataBlock(const char* tag, uint32_t size, const void* data)
{
    Assign(tag, size, data);
}

PlatformDataBlock::PlatformDataBlock(const PlatformDataBlock& other) : RefCount(other)
{
    Assign(other.m_tag, other.m_size, other.m_buffer);
}

// The members start out empty, so the swap leaves the other block empty.
PlatformDataBlock::PlatformDataBlock(PlatformDataBlock&& other) noexcept
{
    Swap(other);
}

PlatformDataBlock& PlatformDataBlock::operator=(const PlatformDataBlock& other)
{
    if (this != &other) {
        PlatformDataBlock copy(other);
        Swap(copy);
    }
    return *this;
}

PlatformDataBlock& PlatformDataBlock::operator=(PlatformDataBlock&& other) noexcept
{
    if (this != &other) {
        PlatformDataBlock taken(std::move(other));
        // The old contents leave with taken, not into other.
        Swap(taken);
    }
    return *this;
}

PlatformDataBlock::~PlatformDataBlock()
{
    Free(m_buffer);
}

// Only for a newly constructed block: an earlier buffer would not be freed, and the NUL padding
// relies on m_tag being zeroed.
void PlatformDataBlock::Assign(const char* tag, uint32_t size, const void* data)
{
    memcpy(m_tag, tag, strnlen(tag, kTagSize));
    m_size = size;
    if (size == 0)
        return;
    m_buffer = static_cast<uint8_t*>(Alloc(size, AllocKind::DdRender));
    if (data)
        memcpy(m_buffer, data, size);
    else
        memset(m_buffer, 0, size);
}

void PlatformDataBlock::Swap(PlatformDataBlock& other) noexcept
{
    char tag[kTagSize];
    memcpy(tag, m_tag, kTagSize);
    memcpy(m_tag, other.m_tag, kTagSize);
    memcpy(other.m_tag, tag, kTagSize);
    std::swap(m_size, other.m_size);
    std::swap(m_buffer, other.m_buffer);
}

} // namespace vyk
