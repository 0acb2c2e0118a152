#include "vykSound/backend/SndReverb.h"

#include "platform/audio/AudioMixer.h"
#include "vykSys/memory/Allocator.h"

#include <cstring>

namespace {

struct ReverbSetting {
    int32_t priority;
    int32_t delayMilliseconds;
    int32_t volume;
    int32_t pan;
};

// In unit order: the units run one after another, after the effect unit and before the dry unit.
const ReverbSetting kReverbSettings[kSndReverbUnits] = {
    {320, 131, 97, 100}, {322, 149, 81, 128}, {324, 173, 78, 128}, {326, 211, 77, 152}, {328, 281, 65, 128},
    {330, 401, 49, 100}, {332, 457, 41, 152}, {334, 479, 36, 160}, {336, 521, 33, 97},
};

// Mixes frames of the delay line from position into the block, then copies the block over them.
void Recirculate(SndReverbUnit& unit, int16_t* block, int32_t position, int32_t frames)
{
    int16_t* line = unit.delayLine + 2 * position;
    vyk::AudioMixer::MixIntoBlock(block, line, frames, unit.volume, unit.pan);
    memcpy(line, block, size_t(frames) * 2 * sizeof(int16_t));
}

} // namespace

void SndCreateReverbUnits(vyk::AudioMixer& mixer, SndReverbUnit (&units)[kSndReverbUnits])
{
    for (int32_t i = 0; i < kSndReverbUnits; ++i) {
        const ReverbSetting& setting = kReverbSettings[i];
        SndReverbUnit& unit = units[i];
        unit = SndReverbUnit();
        unit.delayMilliseconds = setting.delayMilliseconds;
        unit.volume = setting.volume;
        unit.pan = setting.pan;
        unit.length = setting.delayMilliseconds * vyk::AudioMixer::kMixRate / 1000;
        if (unit.length < mixer.DspBlockLength())
            unit.length = mixer.DspBlockLength();
        const size_t bytes = size_t(unit.length) * 2 * sizeof(int16_t);
        unit.delayLine = static_cast<int16_t*>(vyk::Alloc(bytes, vyk::AllocKind::VykSound));
        if (!unit.delayLine) {
            unit = SndReverbUnit();
            continue;
        }
        memset(unit.delayLine, 0, bytes);
        unit.unit = mixer.CreateDspUnit(SndReverbCallback, setting.priority, &unit);
    }
}

void SndFreeReverbUnits(vyk::AudioMixer& mixer, SndReverbUnit (&units)[kSndReverbUnits])
{
    for (SndReverbUnit& unit : units) {
        // Freeing the unit waits for its callback, so the line is no longer in use after it.
        mixer.FreeDspUnit(unit.unit);
        vyk::Free(unit.delayLine);
        unit = SndReverbUnit();
    }
}

void SndEnableReverbUnits(vyk::AudioMixer& mixer, SndReverbUnit (&units)[kSndReverbUnits])
{
    for (SndReverbUnit& unit : units)
        mixer.SetDspUnitActive(unit.unit, true);
}

int16_t* SndReverbCallback(int16_t* block, int32_t frames, void* record)
{
    SndReverbUnit& unit = *static_cast<SndReverbUnit*>(record);
    const int32_t position = unit.writePosition;
    const int32_t length = unit.length;
    if (position + frames <= length) {
        Recirculate(unit, block, position, frames);
    } else {
        // The block wraps around the end of the line: the rest of the line, then its start.
        const int32_t first = length - position;
        Recirculate(unit, block, position, first);
        Recirculate(unit, block + 2 * first, 0, frames - first);
    }
    unit.writePosition = (position + frames) % length;
    return block;
}
