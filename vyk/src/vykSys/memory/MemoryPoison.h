#pragma once

// Under AddressSanitizer the pools and stacks mark the memory they hold but have not handed out, so
// that a use after free of a pooled block, or a read past a stack allocation, is reported. Elsewhere
// these do nothing.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VYK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VYK_ASAN 1
#endif
#endif

#ifdef VYK_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace vyk {

inline void PoisonMemory([[maybe_unused]] const void* address, [[maybe_unused]] size_t size)
{
#ifdef VYK_ASAN
    ASAN_POISON_MEMORY_REGION(address, size);
#endif
}

inline void UnpoisonMemory([[maybe_unused]] const void* address, [[maybe_unused]] size_t size)
{
#ifdef VYK_ASAN
    ASAN_UNPOISON_MEMORY_REGION(address, size);
#endif
}

} // namespace vyk
