#pragma once

#include <cstdint>

namespace vyk {

// The priority of each bone's channels while a clip or a function state plays: a default and a run of
// per-bone bytes indexed by joint id. The filter managers give every joint to the source of the highest
// priority. Compiled tables point into their animation's bytes; tables that game code grows with SetBones
// own their run, which FreeValues gives back.
struct AnimPriority {
    // The priority of a bone key (joint id in its low half): 0 without a table, else the run's byte of
    // the id when the run has it, else the default.
    static int32_t Lookup(const AnimPriority* table, uint32_t key)
    {
        if (!table)
            return 0;
        const uint32_t id = key & 0xFFFF;
        if (id < table->count && table->bytes)
            return table->bytes[id];
        return table->defaultValue;
    }

    // Stores the value at every id of the list that is 0 or more, growing the run first to the largest
    // such id + 1 with default entries. Nothing when no id is 0 or more.
    void SetBones(int8_t value, const int32_t* ids, int32_t idCount);
    // Gives back a run SetBones made; compiled runs are left alone.
    void FreeValues();

    // Non-zero: the managers claim only the bones that have channels in the clip's reel.
    uint8_t useAnimReel;
    int8_t defaultValue;
    // Bytes in the run; the run is only resolved into a pointer when there are any.
    uint16_t count;
    // The run's first byte among the per-bone bytes (an index until resolved).
    const int8_t* bytes;
    // The run was made by SetBones.
    bool ownsBytes = false;
};

} // namespace vyk
