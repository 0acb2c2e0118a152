/*
 * Turns keys of a sound definition into the values that sounds store.
 */
#include "vykSound/core/SoundKeys.h"

#include "vykFile/tables/KeywordTable.h"
#include "vykSys/text/String.h"

namespace vyk {

Symbol ReadWaveKey(const KeywordTable& definition)
{
    String wave;
    definition.GetString(Symbol::FromText("wave"), wave);
    wave.ToLower();
    // Normalised before the symbol is made, so "Fx\Door.WAV" and "fx/door.wav" give the same one.
    wave.ReplaceChar('\\', '/');
    return Symbol::FromString(wave);
}

void ReadFlagKeys(const KeywordTable& definition, const SoundFlagKey* keys, size_t count, uint32_t& flags)
{
    // Bits that no key in the table names keep their value.
    for (size_t i = 0; i < count; ++i) {
        if (definition.GetBool(Symbol::FromText(keys[i].key)))
            flags |= keys[i].bit;
        else
            flags &= ~keys[i].bit;
    }
}

void ReadFloatKey(const KeywordTable& definition, const char* key, float& out)
{
    definition.GetFloat(Symbol::FromText(key), out);
}

} // namespace vyk
