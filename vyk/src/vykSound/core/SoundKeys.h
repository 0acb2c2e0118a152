#pragma once

#include "vykSys/text/Symbol.h"

#include <cstddef>
#include <cstdint>

namespace vyk {

class KeywordTable;

// A boolean key of a sound definition and the flag bit it sets.
struct SoundFlagKey {
    const char* key;
    uint32_t bit;
};

// The wave a definition's "wave" key names, in lower case with forward slashes, so that every spelling
// of a path finds the same file.
Symbol ReadWaveKey(const KeywordTable& definition);

// Sets each key's bit in flags when the definition's key is true and clears it otherwise.
void ReadFlagKeys(const KeywordTable& definition, const SoundFlagKey* keys, size_t count, uint32_t& flags);

template <size_t N>
void ReadFlagKeys(const KeywordTable& definition, const SoundFlagKey (&keys)[N], uint32_t& flags)
{
    ReadFlagKeys(definition, keys, N, flags);
}

// The definition's float key into out; out keeps its value when the key is absent.
void ReadFloatKey(const KeywordTable& definition, const char* key, float& out);

} // namespace vyk
