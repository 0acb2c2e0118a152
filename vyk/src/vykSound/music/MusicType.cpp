/*
 * Creates music sounds and passes a pause of the music group, or of a group that holds it, on to
 * the sequencer.
 */
#include "vykSound/music/MusicType.h"

#include "vykSound/core/SoundManager.h"
#include "vykSound/core/SoundSource.h"
#include "vykSound/music/Music.h"
#include "vykSound/music/MusicSequencer.h"

namespace vyk {

Sound* MusicType::CreateSound(const Symbol& name, const KeywordTable& definition)
{
    return MakeSound<Music>(name, definition);
}

void MusicType::SetGroupPaused(bool paused, SoundGroup* group)
{
    SoundManager* manager = SoundManager::Instance();
    // A group that does not hold the music group leaves both the flag and the sequencer as they
    // were.
    if (!manager || !group || !group->Contains(manager->GetGroup(Symbol::FromText(SoundManager::kMusicGroup))))
        return;
    m_paused = paused;
    if (paused)
        MUSIC_PauseAll();
    else
        MUSIC_ResumeAll();
}

} // namespace vyk
