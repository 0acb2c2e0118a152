#include "vykSound/core/PositionalSound.h"

#include "vykFile/tables/KeywordTable.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"

#include <algorithm>
#include <cmath>

namespace vyk {

namespace {

Symbol ReadWaveKey(const KeywordTable& definition)
{
    String wave;
    definition.GetString(Symbol::FromText("wave"), wave);
    wave.ToLower();
    wave.ReplaceChar('\\', '/');
    return Symbol::FromString(wave);
}

// Sets each key's bit in flags when the definition's key is true and clears it otherwise.
void ReadFlagKeys(const KeywordTable& definition, const SoundFlagKey* keys, size_t count, uint32_t& flags)
{
    for (size_t i = 0; i < count; ++i) {
        if (definition.GetBool(Symbol::FromText(keys[i].key)))
            flags |= keys[i].bit;
        else
            flags &= ~keys[i].bit;
    }
}

// out keeps its value when the key is absent.
void ReadFloatKey(const KeywordTable& definition, const char* key, float& out)
{
    definition.GetFloat(Symbol::FromText(key), out);
}

} // namespace

void PositionalSound::ReadDefinition(const KeywordTable& definition)
{
    m_wave = ReadWaveKey(definition);
    definition.GetInt8(Symbol::FromText("priority"), m_priority);
    ReadFlagKeys(definition, m_flagKeys, m_flagKeyCount, m_flags);
    ReadFloatKey(definition, "volume", m_volume);
    // Not a number is outside the range as well; it plays at full volume.
    if (!(m_volume >= 0.0f && m_volume <= 1.0f)) {
        DebugPrint("Invalid volume of %f for \"%s\".\n", double(m_volume), Name().CText());
        m_volume = std::isnan(m_volume) ? 1.0f : std::clamp(m_volume, 0.0f, 1.0f);
    }
    ReadFloatKey(definition, "pitch", m_pitch);
    ReadFloatKey(definition, "pan", m_pan);
    ReadFloatKey(definition, "maxdist", m_maxDistance);
    ReadFloatKey(definition, "reverb", m_reverb);
    Sound::ReadDefinition(definition);
}

} // namespace vyk
