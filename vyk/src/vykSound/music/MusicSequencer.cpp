#include "vykSound/music/MusicSequencer.h"

#include "vykSound/backend/Snd.h"

namespace {

struct MusicState {
    float volume = 1.0f;
    bool paused = false;
    float time = 0.0f;
    int32_t ticks = 0;
};

MusicState g_music;

// The back end's lock for the scope: the mixer thread ticks while the main thread changes the state.
class Locked {
public:
    Locked() { SND_Lock(); }
    ~Locked() { SND_Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

} // namespace

void MUSIC_Init()
{
    g_music = MusicState();
}

void MUSIC_Tick(float seconds)
{
    Locked lock;
    g_music.time += seconds;
    ++g_music.ticks;
}

void MUSIC_SetVolume(float volume)
{
    Locked lock;
    g_music.volume = volume;
}

float MUSIC_GetVolume()
{
    Locked lock;
    return g_music.volume;
}

void MUSIC_PauseAll()
{
    Locked lock;
    g_music.paused = true;
}

void MUSIC_ResumeAll()
{
    Locked lock;
    g_music.paused = false;
}

bool MUSIC_IsPaused()
{
    return g_music.paused;
}

float MUSIC_GetTime()
{
    Locked lock;
    return g_music.time;
}

int32_t MUSIC_GetTickCount()
{
    Locked lock;
    return g_music.ticks;
}

int32_t MUSSCRIPT_CountTracks()
{
    return 0;
}
