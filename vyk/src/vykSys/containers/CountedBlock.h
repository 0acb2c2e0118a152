#pragma once

#include "vykSys/memory/Allocator.h"

#include <cstdint>

namespace vyk {

// A plain block of bytes shared by counting its holders, such as a loaded file image that several
// readers look at: a size and a count, then the bytes. The maker holds it once; the release that takes
// the last holder away frees it through the default allocator. One thread at a time.
class CountedBlock {
public:
    // A block of size bytes labelled with kind, held once. The bytes are not cleared.
    static CountedBlock* Make(uint32_t size, AllocKind kind);

    CountedBlock(const CountedBlock&) = delete;
    CountedBlock& operator=(const CountedBlock&) = delete;

    void AddRef() { ++m_count; }
    // Drops one holder; true when that was the last and the block is freed.
    bool Release();

    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    uint32_t Size() const { return m_size; }
    int32_t Count() const { return m_count; }

private:
    explicit CountedBlock(uint32_t size) : m_size(size) {}

    uint32_t m_size;
    int32_t m_count = 1;
};

} // namespace vyk
