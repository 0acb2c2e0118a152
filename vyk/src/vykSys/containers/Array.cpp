/*
 * Provides raw array storage from the default allocator.
 */
#include "vykSys/containers/Array.h"

#include "vykSys/log/DebugLog.h"

#include <cstdint>

namespace vyk {

void* ArrayStorage::Alloc(int64_t capacity, size_t elementSize, AllocTag tag)
{
    // The 64-bit capacity lets a doubled count arrive unwrapped: 2^30 elements doubled give 2^31,
    // which ends here.
    if (capacity <= 0 || capacity > INT32_MAX || static_cast<uint64_t>(capacity) * elementSize > PTRDIFF_MAX)
        FatalError("Array: cannot hold %lld elements of %zu bytes\n", static_cast<long long>(capacity), elementSize);
    return Allocator::Default()->Alloc(static_cast<size_t>(capacity) * elementSize, tag);
}

void ArrayStorage::Free(void* storage)
{
    Allocator::Default()->Free(storage);
}

} // namespace vyk
