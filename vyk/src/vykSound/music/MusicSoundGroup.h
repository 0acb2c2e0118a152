#pragma once

#include "vykSound/core/SoundSource.h"

namespace vyk {

// The group "music/midi/local", whose volume also drives the music synthesizer's master volume.
class MusicSoundGroup : public SoundGroup {
public:
    explicit MusicSoundGroup(const Symbol& name) : SoundGroup(name) {}
    void OnChange(SoundChange kind, const SoundParams& parent) override;
};

} // namespace vyk
