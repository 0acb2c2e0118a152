#pragma once

#include "vykSound/core/SoundType.h"

namespace vyk {

// The sound type "music": sequenced music played by the music synthesizer. It follows the pause of
// any group above "music" and keeps the synthesizer's pause in step with it.
class MusicType : public SoundType {
public:
    MusicType() : SoundType("music") {}

    Sound* CreateSound(const Symbol& name, const KeywordTable& definition) override;
    // Pauses or resumes all music when the group holds "music".
    void SetGroupPaused(bool paused, SoundGroup* group) override;

    bool IsPaused() const { return m_paused; }

private:
    bool m_paused = false;
};

} // namespace vyk
