#pragma once

// The memory of the benchmarks' peers: a memory resource over the C library's malloc and free. Every
// program here links the engine's global operator new, so a peer built on std::allocator would allocate
// through the engine's own heap and measure it rather than itself; a peer's containers take this resource
// instead (std::pmr), as a program of its own would use the C library's allocator.

#include <cstddef>
#include <cstdlib>
#include <memory_resource>
#include <new>

namespace bench {

class MallocResource final : public std::pmr::memory_resource {
private:
    void* do_allocate(size_t bytes, size_t alignment) override
    {
        void* block = nullptr;
        if (alignment <= alignof(std::max_align_t))
            block = std::malloc(bytes ? bytes : 1);
        else
            block = std::aligned_alloc(alignment, (bytes + alignment) / alignment * alignment);
        if (!block)
            throw std::bad_alloc();
        return block;
    }

    void do_deallocate(void* block, size_t, size_t) override { std::free(block); }

    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

inline std::pmr::memory_resource* PeerMemory()
{
    static MallocResource resource;
    return &resource;
}

} // namespace bench
