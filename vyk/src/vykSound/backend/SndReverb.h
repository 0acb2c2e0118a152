#pragma once

#include <cstdint>

namespace vyk {
class AudioMixer;
struct DspUnit;
} // namespace vyk

// One of the nine reverb units: a recirculating echo. Each block, the unit mixes its delay line into the
// block at its volume and pan and then copies the block over the same frames of the line, so each echo
// feeds the next and its volume is the decay.
struct SndReverbUnit {
    vyk::DspUnit* unit = nullptr;
    // Stereo 16-bit frames, length of them.
    int16_t* delayLine = nullptr;
    int32_t delayMilliseconds = 0;
    int32_t volume = 0;
    int32_t pan = 0;
    int32_t writePosition = 0;
    int32_t length = 0;
};

constexpr int32_t kSndReverbUnits = 9;

// Makes the nine units on the mixer, inactive; frees them; switches them on. The back end keeps them.
void SndCreateReverbUnits(vyk::AudioMixer& mixer, SndReverbUnit (&units)[kSndReverbUnits]);
void SndFreeReverbUnits(vyk::AudioMixer& mixer, SndReverbUnit (&units)[kSndReverbUnits]);
void SndEnableReverbUnits(vyk::AudioMixer& mixer, SndReverbUnit (&units)[kSndReverbUnits]);

// The units' work on a block (the mixer thread): record is the unit's SndReverbUnit.
int16_t* SndReverbCallback(int16_t* block, int32_t frames, void* record);
