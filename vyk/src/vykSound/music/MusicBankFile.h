#pragma once

// A music bank in a music slot: the ".mus" image (sequences, instruments, layers and the sample
// directory) parsed into the slot's tables, and the ".sam" image (16-bit mono PCM) uploaded to the
// back end. Both come from files and are checked whole before the slot is used: every count, offset,
// index and length must lie inside its image, or the bank is refused with a message naming it.

#include <cstdint>

struct MusicSlot;

// The ".mus" layout: a 48-byte header, then the sequence directory (8 bytes an entry), the layer and
// instrument offset tables (4 bytes an entry) and the sample directory (52 bytes a record).
constexpr int32_t kMusVersion = 270;
constexpr int32_t kMusPreviousVersion = 269;
constexpr uint32_t kMusHeaderBytes = 48;
constexpr uint32_t kMusSequenceEntryBytes = 8;
constexpr uint32_t kMusSampleBytes = 52;
constexpr uint32_t kMusLayerHeadBytes = 24;
constexpr uint32_t kMusRegionBytes = 104;
constexpr uint32_t kMusInstrumentHeadBytes = 32;
constexpr uint32_t kMusZoneBytes = 12;
// A sequence: "QSMa", tempo, division, track count, then a table of track offsets.
constexpr uint32_t kQsmHeaderBytes = 16;

// Fills the slot of that index (-1: none was free) from the image, which the caller keeps alive until
// MUSIC_Free. Null with a message when no slot is free, the slot is in use or the image is damaged.
// The slot is only reserved here: the mixer thread sees it once MUSIC_LoadSamples has marked it taken.
MusicSlot* MUSIC_LoadMUS(int32_t slotIndex, const uint8_t* image, uint32_t size, const char* name);
// Uploads the samples of the slot's bank from the ".sam" image; a sample that does not lie inside it
// or cannot be uploaded is reported and keeps no handle (its notes stay silent). Then marks the slot
// taken, last and under the back end's lock, so that the mixer thread never sees a half-made bank.
void MUSIC_LoadSamples(MusicSlot* slot, const uint8_t* sam, uint32_t size);
// Unloads the slot: not taken, stopped, its players deactivated, its voices stopped, its samples and
// tables freed.
void MUSIC_Free(MusicSlot* slot);
// The first slot that is neither taken nor reserved, -1 when both are.
int32_t MUSIC_FreeSlot();
// A slot by index (null outside 0..1) and the index of a slot.
MusicSlot* MUSIC_Slot(int32_t index);
int32_t MUSIC_SlotIndex(const MusicSlot* slot);
