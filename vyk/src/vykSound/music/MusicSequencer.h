#pragma once

// The music sequencer: plays the "QSMa" sequences of the banks in the two music slots. Each slot has
// eight players of sixteen channels; a player runs the tracks of one sequence, whose events are MIDI
// channel events (handed to the synthesizer) and script commands (select players and channels, tempo,
// volume and pan ramps, mutes, loops, jumps and byte variables). The sound manager's music unit calls
// MUSIC_Tick on the mixer thread once per mixed block; every other operation runs on the main thread.
// Both sides take the back end's lock. Everything lives in static tables: a tick allocates nothing.
//
// A sequence is hostile data: a track that reads past its bank's image ends, a jump ends its track's
// work for the tick (so no loop can spin inside one tick), and player, channel, label and loop indices
// are checked before they are used.

#include <cstdint>

struct MusicPlayer;
struct MusicSlot;

// Clears the slots, the track pool, the variables and the music state and builds the synthesizer's
// tables. Takes no lock; called once by the sound manager before the music unit runs.
void MUSIC_Init();
// One mixed block of seconds (mixer thread).
void MUSIC_Tick(float seconds);
// Hands the bank's parameters to the back end and, when the slot is taken, starts its first sequence
// on player 0 from the beginning.
void MUSIC_Start(int32_t slot);
void MUSIC_Stop(int32_t slot);
// MUSIC_Stop of a slot the caller holds the lock for.
void MUSIC_StopSlot(MusicSlot& slot);
bool MUSIC_IsSlotPlaying(int32_t slot);
// The master music volume, 0..1, that the music group hands down (volume type 0; slot 1 plays at
// volume type 1, which stays at 1).
void MUSIC_SetVolume(float volume);
float MUSIC_GetVolume();
void MUSIC_PauseAll();
void MUSIC_ResumeAll();
bool MUSIC_IsPaused();
// The time the ticks have added up, and their count.
float MUSIC_GetTime();
int32_t MUSIC_GetTickCount();

// Tracks of the pool of 256 in use.
int32_t MUSSCRIPT_CountTracks();
// Binds the slot's player to the sequence of that id with fresh channels and tracks, not running; null
// when the id is not in the bank, the player index is not 0..7, the data is not a "QSMa" sequence
// (the player stays inactive) or the track pool runs dry (a message; the player stays inactive).
MusicPlayer* MUSSCRIPT_StartSequence(MusicSlot& slot, int32_t sequence, int32_t player);
// Rewinds an active player to tick 0 with fresh channels, not running; its voices stop.
void MUSSCRIPT_ResetPlayer(MusicPlayer& player);
void MUSSCRIPT_RunPlayer(MusicPlayer& player);
// Stops the player's time where it is and releases its sounding notes.
void MUSSCRIPT_PausePlayer(MusicPlayer& player);
// Every track of the player ends and goes back to the pool.
void MUSSCRIPT_StopTracks(MusicPlayer& player);
void MUSSCRIPT_DeactivatePlayer(MusicSlot& slot, MusicPlayer& player);
// A player of a slot (0..1, 0..7).
MusicPlayer& MUSSCRIPT_Player(int32_t slot, int32_t player);
