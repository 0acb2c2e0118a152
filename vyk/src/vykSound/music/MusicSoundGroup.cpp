/*
 * Recomputes the music master volume on volume changes, zero while muted, before the base group
 * handles the change.
 */
#include "vykSound/music/MusicSoundGroup.h"

#include "vykSound/music/MusicSequencer.h"

namespace vyk {

void MusicSoundGroup::OnChange(SoundChange kind, const SoundParams& parent)
{
    if (kind == SoundChange::All || kind == SoundChange::Volume)
        MUSIC_SetVolume(IsMuted() ? 0.0f : parent.volume * Volume());
    SoundGroup::OnChange(kind, parent);
}

} // namespace vyk
