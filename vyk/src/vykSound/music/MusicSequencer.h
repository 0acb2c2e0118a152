#pragma once

// The music sequencer's entry points that the rest of the sound system drives: its start, the tick that
// the sound manager's music unit runs once per mixed block on the mixer thread, the master music volume
// and the pause of all music. Its state lives under the back end's lock. Until music banks can be
// loaded no sequence plays and no track is taken: the tick only keeps the music clock.

#include <cstdint>

// Clears the music state: volume 1, not paused, clock and tick count 0. Takes no lock; called once by
// the sound manager before the music unit runs.
void MUSIC_Init();
// One mixed block of seconds (mixer thread).
void MUSIC_Tick(float seconds);
// The master music volume, 0..1, that the music group hands down.
void MUSIC_SetVolume(float volume);
float MUSIC_GetVolume();
void MUSIC_PauseAll();
void MUSIC_ResumeAll();
bool MUSIC_IsPaused();
// The time the ticks have added up, and their count.
float MUSIC_GetTime();
int32_t MUSIC_GetTickCount();
// Tracks of the sequencer's pool of 256 in use.
int32_t MUSSCRIPT_CountTracks();
