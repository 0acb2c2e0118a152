// The program's global operator new and delete: every allocation of the process goes to the default
// allocator through vyk::Alloc, with kind "Misc" unless a kind is named.

#include "vykSys/memory/Allocator.h"

#include <cstdint>
#include <new>

namespace {

void* Allocate(size_t size, vyk::AllocKind kind)
{
    return vyk::Alloc(size, kind);
}

void Release(void* block)
{
    vyk::Free(block);
}

// Over-aligned blocks: the default allocator's own alignment is raised by over-allocating and
// keeping the block's real address in the word just before the aligned address.
void* AllocateAligned(size_t size, std::align_val_t alignment)
{
    size_t align = static_cast<size_t>(alignment);
    if (align < sizeof(void*))
        align = sizeof(void*);
    // A size the extra bytes would wrap around is asked for as it is, and fails as any request too
    // large does, instead of giving a small block.
    if (size > SIZE_MAX - align - sizeof(void*))
        return Allocate(size, vyk::AllocKind::Misc);
    void* raw = Allocate(size + align + sizeof(void*), vyk::AllocKind::Misc);
    if (!raw)
        return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(raw) + sizeof(void*);
    uintptr_t aligned = (start + align - 1) & ~(uintptr_t(align) - 1);
    reinterpret_cast<void**>(aligned)[-1] = raw;
    return reinterpret_cast<void*>(aligned);
}

void ReleaseAligned(void* block)
{
    if (block)
        Release(static_cast<void**>(block)[-1]);
}

} // namespace

void* operator new(size_t size) { return Allocate(size, vyk::AllocKind::Misc); }
void* operator new[](size_t size) { return Allocate(size, vyk::AllocKind::Misc); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size, vyk::AllocKind::Misc); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size, vyk::AllocKind::Misc); }
void* operator new(size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, alignment);
}
void* operator new(size_t size, vyk::AllocKind kind) { return Allocate(size, kind); }
void* operator new[](size_t size, vyk::AllocKind kind) { return Allocate(size, kind); }

void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
void operator delete[](void* block, size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete(void* block, std::align_val_t) noexcept { ReleaseAligned(block); }
void operator delete[](void* block, std::align_val_t) noexcept { ReleaseAligned(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { ReleaseAligned(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { ReleaseAligned(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { ReleaseAligned(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { ReleaseAligned(block); }
void operator delete(void* block, vyk::AllocKind) noexcept { Release(block); }
void operator delete[](void* block, vyk::AllocKind) noexcept { Release(block); }
