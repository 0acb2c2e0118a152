#pragma once

// The static tables of the music system: the two music slots with their banks' parsed data and eight
// players each, the players' channels, the track pool, the byte variables and the synthesizer voices.
// The bank loader fills a slot, the sequencer plays it and the synthesizer sounds its notes; all of
// them run under the back end's lock once a slot is taken. Nothing here is allocated while music
// plays: a bank's tables are made when it loads and freed when it unloads.

#include "vykSys/memory/Service.h"

#include <cstdint>

struct SndSample;

constexpr int32_t kMusicSlots = 2;
constexpr int32_t kMusicPlayers = 8;
constexpr int32_t kMusicChannels = 16;
constexpr int32_t kMusicPoolTracks = 256;
constexpr int32_t kMusicPlayerTracks = 64;
constexpr int32_t kMusicLoopDepth = 16;
constexpr int32_t kMusicVariables = 256;
constexpr int32_t kMusicLabels = 256;
constexpr int32_t kMusicBankNameSize = 256;
constexpr int32_t kMusicVoices = 48;

// A region of a layer as the ".mus" file stores it (104 bytes; times in seconds, levels on the 0..100
// scale of decibels plus 100, pitches in 1/256 semitone).
struct MusRegion {
    int32_t fineTune;
    int32_t reverb;
    float pan;
    int32_t keyToHold;
    int32_t keyToDecay;
    float delay;
    float attack;
    float hold;
    float decay;
    float sustain;
    float release;
    float attenuation;
    float vibratoDelay;
    float vibratoFrequency;
    float vibratoDepth;
    int32_t unityKey;
    int8_t keyLow;
    int8_t keyHigh;
    int8_t velocityLow;
    int8_t velocityHigh;
    int32_t sampleIndex;
    float priority;
    float modDelay;
    float modAttack;
    float modHold;
    float modDecay;
    float modSustain;
    float modRelease;
    float modToPitch;
};
static_assert(sizeof(MusRegion) == 104, "a region keeps the file's layout");

// A sample of the bank's directory; handle is the uploaded sample (null when none).
struct MusicSample {
    char name[20];
    int32_t offset;
    int32_t loopStart;
    int32_t length;
    int32_t loopEnd;
    int32_t rate;
    int32_t root;
    SndSample* handle;
};

struct MusicLayer {
    int32_t firstRegion;
    int32_t regionCount;
};

struct MusicZone {
    int8_t keyLow;
    int8_t keyHigh;
    int8_t velocityLow;
    int8_t velocityHigh;
    int32_t layer;
};

struct MusicInstrument {
    int32_t bank;
    int32_t program;
    int32_t firstZone;
    int32_t zoneCount;
};

struct MusicSequenceEntry {
    int32_t id;
    // From the start of the image; the sequence's header and track table lie inside it.
    int32_t offset;
};

struct MusicChannel {
    static constexpr uint32_t kMuted = 1;
    static constexpr uint32_t kTransposeOff = 2;
    static constexpr uint32_t kVolumeRamp = 4;
    static constexpr uint32_t kPanRamp = 8;

    uint8_t controllers[128];
    uint8_t program;
    uint8_t bank;
    uint8_t pressure;
    uint32_t flags;
    int32_t transpose;
    int32_t bend;
    int32_t bendRange;
    float panRate;
    float panTimeLeft;
    float panValue;
    float volumeRate;
    float volumeTimeLeft;
    float volumeValue;
    int32_t volumeType;
    // The first of the channel's sounding voices, -1 for none.
    int32_t firstVoice;
};

struct MusicLoop {
    uint32_t position;
    // -1 repeats until the track stops.
    int32_t count;
};

struct MusicTrack {
    static constexpr uint32_t kActive = 1;
    static constexpr uint32_t kJumped = 4;
    // Argument n of the next command names a variable: bit kIndirect << n.
    static constexpr uint32_t kIndirect = 1u << 12;

    uint32_t lastTime;
    // Bytes from the track's start; the stream ends at length, the end of the bank's image.
    uint32_t position;
    uint32_t flags;
    uint8_t runningStatus;
    const uint8_t* start;
    uint32_t length;
    bool inUse;
    int32_t loopTop;
    MusicLoop loops[kMusicLoopDepth];
};

// The target of the script commands and the channel masks of the mute requests.
struct MusicSelection {
    int32_t player;
    int32_t channel;
    int32_t sequence;
    uint32_t holdMask;
    uint32_t pendingMute;
    uint32_t pendingUnmute;
};

struct MusicPlayer {
    uint32_t tempoMicroseconds;
    uint16_t division;
    uint16_t trackCount;
    MusicTrack* tracks[kMusicPlayerTracks];
    MusicChannel channels[kMusicChannels];
    // Milliseconds per quarter note.
    int32_t tempo;
    uint32_t tick;
    int32_t beats;
    float fraction;
    float volume;
    float pan;
    bool active;
    bool running;
    int32_t index;
    int32_t sequence;
    int32_t slot;
    MusicSelection selection;
};

struct MusicSlot {
    // The ".mus" image, owned by the bank, and the tables parsed from it (owned by the slot).
    const uint8_t* image;
    uint32_t imageSize;
    MusicSample* samples;
    int32_t sampleCount;
    MusicLayer* layers;
    int32_t layerCount;
    MusRegion* regions;
    int32_t regionCount;
    MusicInstrument* instruments;
    int32_t instrumentCount;
    MusicZone* zones;
    int32_t zoneCount;
    MusicSequenceEntry* sequences;
    int32_t sequenceCount;
    // Jump targets (track positions); labels past labelCount were not in the file.
    int32_t labels[kMusicLabels];
    int32_t labelCount;
    int32_t parameterA;
    int32_t parameterB;
    // Reserved by a load that is not finished; taken once its samples are uploaded.
    bool reserved;
    bool taken;
    bool playing;
    float volume;
    int32_t volumeType;
    char name[kMusicBankNameSize];
    MusicPlayer players[kMusicPlayers];
};

struct MusicVoice {
    static constexpr uint32_t kActive = 1;
    static constexpr uint32_t kKeyHeld = 2;
    static constexpr uint32_t kVolumeUpdate = 1u << 8;
    static constexpr uint32_t kPitchUpdate = 1u << 10;

    const MusRegion* region;
    MusicSample* sample;
    int32_t index;
    int32_t pitch;
    uint32_t flags;
    float frequency;
    float attenuation;
    float peakLevel;
    float sustainLevel;
    float time;
    float releaseTime;
    float level;
    float lastLevel;
    float scaledAttack;
    float releaseLevel;
    float releaseDuration;
    float modValue;
    float modReleaseValue;
    float lastModValue;
    float modReleaseDuration;
    float holdTime;
    float decayTime;
    float left;
    float right;
    float releaseFactor;
    uint8_t key;
    uint8_t velocity;
    uint8_t keyPressure;
    uint8_t program;
    uint8_t bank;
    int32_t channel;
    MusicPlayer* player;
    int32_t slot;
    int32_t next;
};

// The music state shared by both slots.
struct MusicGlobals {
    float masterVolume;
    float volumeType1;
    float volumeType0;
    bool paused;
    int32_t ticks;
    float time;
};

// The tables above, for both slots, with the sequencer's working state. One object, made zeroed before
// the sound manager and destroyed after it (the engine's services list has it); the bank loader, the
// sequencer and the synthesizer reach it through Music() and must not run without it.
class MusicTables : public vyk::Service<MusicTables, vyk::AllocKind::VykSound, "MusicTables"> {
public:
    MusicSlot slots[kMusicSlots];
    MusicTrack tracks[kMusicPoolTracks];
    uint8_t variables[kMusicVariables];
    MusicVoice voices[kMusicVoices];
    MusicGlobals globals;
    // The current command's arguments (its length byte keeps it within 256 bytes).
    uint8_t arguments[256];
    // Counts each player's starts and resets, so that a player started again or reset by a command of
    // its own stops its work for the tick.
    uint32_t playerGeneration[kMusicSlots][kMusicPlayers];
};

inline MusicTables& Music()
{
    return *MusicTables::Instance();
}

// Marks every voice of a channel for a volume or pitch update (MusicVoice::kVolumeUpdate or kPitchUpdate).
void MUSBANK_MarkChannel(MusicChannel& channel, uint32_t update);
void MUSBANK_MarkPlayer(MusicPlayer& player, uint32_t update);
