#pragma once

// The music synthesizer: turns the sequencer's notes into back-end voices. A note finds every region
// of the channel's instrument that covers its key and velocity (several layers may sound at once) and
// takes a voice for each; every music tick then runs each voice's volume envelope, modulation envelope
// and vibrato and sends volume, pan and frequency to the back end. Synthesizer voice n is back-end
// voice n; the back end's release callback frees the synthesizer's record, so neither keeps a voice
// the other has let go. Everything runs under the back end's lock.

#include <cstdint>

struct MusicPlayer;

// Frees every synthesizer voice, numbered in order; once, before any note.
void MUSBANK_InitTables();
void MUSBANK_NoteOn(MusicPlayer& player, int32_t channel, int32_t key, int32_t velocity);
void MUSBANK_NoteOff(MusicPlayer& player, int32_t channel, int32_t key);
void MUSBANK_AddTime(float dt);
void MUSBANK_UpdateVoices();
// Stops every voice of the channel (their records are freed through the release callback).
void MUSBANK_StopChannel(MusicPlayer& player, int32_t channel);
// Stops every voice that plays a note of the slot.
void MUSBANK_StopSlotVoices(int32_t slot);

// The synthesizer's pieces of arithmetic, for the sequencer and for sound effects' pitch.
// The factor of a pitch index (1/256 semitone, 15360 is 1.0), clamped to the table's 0..30719.
float MUSBANK_PitchFactor(int32_t pitch);
// Attenuation in dB of a note velocity 0..127.
float MUSBANK_VelocityAttenuation(int32_t velocity);
// The equal-power pan of a voice: channel pan and region pan placed inside the room the player's pan
// leaves, all 0..1.
float MUSBANK_Pan(float channelPan, float regionPan, float playerPan);
// Level on the 0..100 scale (dB plus 100) of a linear amplitude rise x of 0..100 percent.
float MUSBANK_AttackLevel(float x);
