#include "vykAnim/lookup/AnimPriority.h"

#include "vykSys/memory/Allocator.h"

#include <cstring>

namespace vyk {

void AnimPriority::SetBones(int8_t value, const int32_t* ids, int32_t idCount)
{
    int32_t largest = -1;
    for (int32_t i = 0; i < idCount; ++i)
        largest = ids[i] > largest ? ids[i] : largest;
    if (largest < 0)
        return;
    // A run holds at most 65535 bytes: ids beyond it take the default. A compiled run is copied before
    // it is written, since its animation's other tables share it.
    const int32_t wanted = largest + 1 > 0xFFFF ? 0xFFFF : largest + 1;
    if (wanted > count || !ownsBytes) {
        const int32_t size = wanted > count ? wanted : count;
        int8_t* run = new (AllocKind::Animation) int8_t[size];
        if (bytes && count)
            std::memcpy(run, bytes, count);
        for (int32_t i = bytes ? count : 0; i < size; ++i)
            run[i] = defaultValue;
        if (ownsBytes)
            delete[] bytes;
        bytes = run;
        count = uint16_t(size);
        ownsBytes = true;
    }
    int8_t* run = const_cast<int8_t*>(bytes);
    for (int32_t i = 0; i < idCount; ++i) {
        if (ids[i] >= 0 && ids[i] < count)
            run[ids[i]] = value;
    }
}

void AnimPriority::FreeValues()
{
    if (!ownsBytes)
        return;
    delete[] bytes;
    bytes = nullptr;
    count = 0;
    ownsBytes = false;
}

} // namespace vyk
