#pragma once

#include "vykSound/core/Sound.h"
#include "vykSys/text/Symbol.h"

#include <cstddef>
#include <cstdint>

namespace vyk {

// The values that set how a sound is heard: its volume (0..1), pitch (semitones), pan (-1 left .. 1
// right), maximum distance and reverb. A sound definition holds them as its instances' starting values,
// a source of the volume tree as its offsets from its parent; each owner keeps its own defaults and its
// own rule for changing them.
class SoundPlayValues {
public:
    float Volume() const { return m_volume; }
    float Pitch() const { return m_pitch; }
    float Pan() const { return m_pan; }
    float MaxDistance() const { return m_maxDistance; }
    float Reverb() const { return m_reverb; }

protected:
    SoundPlayValues(float maxDistance, float reverb) : m_maxDistance(maxDistance), m_reverb(reverb) {}

    float m_volume = 1.0f;
    float m_pitch = 0.0f;
    float m_pan = 0.0f;
    float m_maxDistance;
    float m_reverb;
};

// A boolean key of a sound definition and the flag bit it sets.
struct SoundFlagKey {
    const char* key;
    uint32_t bit;
};

// A sound that plays a wave, in 2D or at a place in the world: the definition shared by effects and
// streams. It reads the keys they share: "wave" (kept in lower case with forward slashes, so that every
// spelling of a path finds the same file), "priority", the subclass's flag keys, "volume" (reported and
// clamped outside 0..1), "pitch", "pan", "maxdist" and "reverb", then the keys of every sound.
class PositionalSound : public Sound, public SoundPlayValues {
public:
    static constexpr float kDefaultMaxDistance = 2800.0f;

    void ReadDefinition(const KeywordTable& definition) override;

    const Symbol& Wave() const { return m_wave; }
    int8_t Priority() const { return m_priority; }
    uint32_t Flags() const { return m_flags; }

protected:
    // flagKeys: the subclass's boolean keys, which stay in place for the sound's life.
    template <size_t N>
    PositionalSound(const Symbol& name, const SoundFlagKey (&flagKeys)[N])
        : Sound(name), SoundPlayValues(kDefaultMaxDistance, 0.0f), m_flagKeys(flagKeys), m_flagKeyCount(N)
    {
    }

private:
    Symbol m_wave;
    int8_t m_priority = 0;
    uint32_t m_flags = 0;
    const SoundFlagKey* m_flagKeys;
    size_t m_flagKeyCount;
};

} // namespace vyk
