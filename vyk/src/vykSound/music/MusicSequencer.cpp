#include "vykSound/music/MusicSequencer.h"

#include "vykSound/backend/Snd.h"

namespace {

struct MusicState {
    float volume = 1.0f;
    bool paused = false;
    float time = 0.0f;
    int32_t ticks = 0;
};

// Under the back end's lock: the mixer thread ticks while the main thread changes the state.
MusicState g_music;

} // namespace

void MUSIC_Init()
{
    g_music = MusicState();
}

void MUSIC_Tick(float seconds)
{
    SndScopedLock lock;
    g_music.time += seconds;
    ++g_music.ticks;
}

void MUSIC_SetVolume(float volume)
{
    SndScopedLock lock;
    g_music.volume = volume;
}

float MUSIC_GetVolume()
{
    SndScopedLock lock;
    return g_music.volume;
}

void MUSIC_PauseAll()
{
    SndScopedLock lock;
    g_music.paused = true;
}

void MUSIC_ResumeAll()
{
    SndScopedLock lock;
    g_music.paused = false;
}

bool MUSIC_IsPaused()
{
    return g_music.paused;
}

float MUSIC_GetTime()
{
    SndScopedLock lock;
    return g_music.time;
}

int32_t MUSIC_GetTickCount()
{
    SndScopedLock lock;
    return g_music.ticks;
}

int32_t MUSSCRIPT_CountTracks()
{
    return 0;
}
