/*
 * Turns notes into sounding voices of the back end and keeps their volume, pan and frequency up to
 * date. A note-on searches the slot's instruments, zones and layers and starts one voice per
 * matching region; the voice record shares its index with the back end's voice and is linked into
 * its channel's list. Later MUSBANK_AddTime advances the clocks, and MUSBANK_UpdateVoices runs the
 * envelopes and sends what changed. A note-off only begins the release, and the voice is freed
 * once that has faded. Levels are decibels plus 100, so 100 is full scale. Any step that may stop
 * a voice must be followed by an IsActive check.
 */
#include "vykSound/music/MusicSynth.h"

#include "vykSound/backend/Snd.h"
#include "vykSound/music/MusicState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kSemitones = 120;
constexpr int32_t kFineSteps = 256;
constexpr int32_t kSineSteps = 512;
constexpr int32_t kLevelSteps = 1010;
// Pitches count 1/256 semitone, and this one gives factor 1, so the sample plays at its own rate.
constexpr int32_t kUnityPitch = 60 * 256;
constexpr int32_t kMaxPitch = kSemitones * 256 - 1;
// Below this level (-60 dB) a note is not worth a voice, and a released voice is stopped.
constexpr float kAudibleLevel = 40.0f;
// A released voice stops here, at -50 dB, instead of fading all the way to level 0.
constexpr float kReleaseStopLevel = 50.0f;
constexpr float kLevelEpsilon = 0.1f;
// The voices a note may take when its reverb amount routes it through the reverb.
constexpr int32_t kReverbVoiceBank = 0;
constexpr int32_t kReverbAmount = 50;

// The synthesizer's lookup tables, the same on every run: pitch factors by semitone and by 1/256 of one,
// a quarter sine wave, amplitudes by tenth of a level, and the attenuation of each velocity.
struct SynthTables {
    float semitone[kSemitones];
    float fine[kFineSteps];
    // One full turn takes 512 steps: index 128 is the peak, and the extra last entry closes the
    // circle. Panning uses only the first quarter, vibrato all of it.
    float sine[kSineSteps + 1];
    float levelAmplitude[kLevelSteps];
    float velocity[128];
};

SynthTables MakeSynthTables()
{
    SynthTables tables;
    for (int32_t i = 0; i < kSemitones; ++i)
        tables.semitone[i] = float(std::pow(2.0, double(i - 60) / 12.0));
    for (int32_t i = 0; i < kFineSteps; ++i)
        tables.fine[i] = float(std::pow(2.0, double(i) / 3072.0));
    for (int32_t i = 0; i <= kSineSteps; ++i)
        tables.sine[i] = float(std::sin(double(i) * 0.0078125 * 1.570796327));
    // Level 100 gives amplitude 1, level 80 gives 0.1 and level 40 gives 0.001.
    for (int32_t i = 0; i < kLevelSteps; ++i)
        tables.levelAmplitude[i] = float(std::pow(10.0, double(i) * 0.1 * 0.05 - 5.0));
    // The logarithm has no value at 0, so velocity 0 gets a fixed 96 dB. The others follow 40 *
    // log10(127 / i): about 0 dB at 127 and 11.9 dB at 64.
    tables.velocity[0] = 96.0f;
    for (int32_t i = 1; i < 128; ++i)
        tables.velocity[i] =
            float(96.0 * std::min(1.0, -0.20833333 * std::log10(double(i) * double(i) * 0.00006200012)));
    return tables;
}

const SynthTables kTables = MakeSynthTables();

// Float to int for values a hostile bank may push anywhere (NaN and infinities included).
int32_t Truncate(float value, int32_t low, int32_t high)
{
    // The negated comparison is also true for NaN, which therefore yields low.
    if (!(value > float(low)))
        return low;
    // INT32_MAX rounds up to 2^31 as a float, so the strict comparison leaves only values that fit
    // the cast.
    if (!(value < float(high)))
        return high;
    return int32_t(value);
}

// Approximates the logarithm from the float's bits: the exponent is the whole part, and the
// mantissa serves as a linear fraction. Powers of two are exact; 3 gives 1.5 instead of 1.585.
float FastLog2(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return float(int32_t((bits >> 23) & 0xFF) - 127) + float(bits & 0x7FFFFF) * (1.0f / 8388608.0f);
}

float Amplitude(float level)
{
    return kTables.levelAmplitude[Truncate(level * 10.0f, 0, kLevelSteps - 1)];
}

MusicChannel& ChannelOf(const MusicVoice& voice)
{
    return voice.player->channels[voice.channel];
}

// Walks the links themselves rather than the voices, so removing the head and removing a later
// voice are the same write. The voice's player and channel must still be set.
void Unlink(MusicVoice& voice)
{
    if (!voice.player || voice.channel < 0)
        return;
    int32_t* link = &ChannelOf(voice).firstVoice;
    while (*link >= 0) {
        if (*link == voice.index) {
            *link = voice.next;
            return;
        }
        link = &Music().voices[*link].next;
    }
}

// The back end frees or steals the voice: its record becomes free.
void VoiceReleased(int32_t index)
{
    if (index < 0 || index >= kMusicVoices)
        return;
    MusicVoice& voice = Music().voices[index];
    // Unlinking comes first because it finds the list through voice.channel, which the next line
    // clears. A voice is in a channel's list exactly while it is active, and both end here.
    Unlink(voice);
    voice.channel = -1;
    voice.next = -1;
    voice.flags = 0;
    voice.level = 0.0f;
    voice.modValue = 0.0f;
}

bool IsActive(const MusicVoice& voice)
{
    return (voice.flags & MusicVoice::kActive) != 0;
}

// A voice that was never started is not stopped by the back end: it is released instead.
void StopVoice(MusicVoice& voice)
{
    SND_Stop(voice.index);
    if (IsActive(voice))
        SND_ReleaseVoice(voice.index);
    // A voice the back end no longer knows as ours is freed here, so that no list keeps it.
    if (IsActive(voice))
        VoiceReleased(voice.index);
}

// Maps attack progress x, 0 to 100, to a level that rises 6 dB per doubling, so the amplitude
// grows about linearly. Below 0.1 it is silent, then it enters near 39.5, passes 60 at x = 1 and
// ends near 99.5.
float AttackLevel(float x)
{
    return x < 0.1f ? 0.0f : 6.0206f * FastLog2(x) + 60.0f;
}

// The stages of an envelope while its key is held: silent through the delay, the attack curve, the peak
// through the hold, then a straight fall to the sustain level. The attack curve runs over attackSpan
// seconds at the pace of attackTime, which differ when the velocity scales the attack.
struct HeldEnvelope {
    float delay;
    float attackSpan;
    float attackTime;
    float hold;
    float decay;
    float peak;
    float sustain;
};

float HeldLevel(const HeldEnvelope& envelope, float t)
{
    float phase = envelope.delay;
    if (t < phase)
        return 0.0f;
    if (t < phase + envelope.attackSpan)
        return AttackLevel((t - phase) * 100.0f / envelope.attackTime);
    phase += envelope.attackSpan;
    if (t < phase + envelope.hold)
        return envelope.peak;
    phase += envelope.hold;
    // With a sustain at or above the peak there is no decay stage. A decay of 0 never enters this
    // branch, so the division is never by zero.
    if (envelope.sustain < envelope.peak && t < phase + envelope.decay)
        return envelope.peak - (envelope.peak - envelope.sustain) * (t - phase) / envelope.decay;
    return envelope.sustain;
}

void RunVolumeEnvelope(MusicVoice& voice)
{
    const MusRegion& region = *voice.region;
    const float t = voice.time;
    if (voice.flags & MusicVoice::kKeyHeld) {
        voice.level = HeldLevel({region.delay, voice.scaledAttack, region.attack, voice.holdTime, voice.decayTime,
                                 voice.peakLevel, voice.sustainLevel},
                                t);
        return;
    }
    const float d = t - voice.releaseTime;
    // Also catches a duration of 0, as when the key is let go during the delay, before the
    // division below.
    if (!(d < voice.releaseDuration)) {
        StopVoice(voice);
        return;
    }
    const float f = 1.0f - d / voice.releaseDuration;
    voice.level = f * voice.releaseLevel;
    // The priority falls to half as soon as the key is released and then sinks along with the
    // level.
    voice.releaseFactor = 0.5f * f;
    SND_SetPriority(voice.index, Truncate(region.priority * voice.releaseFactor * 256.0f, INT32_MIN, INT32_MAX));
    if (voice.level < kReleaseStopLevel)
        StopVoice(voice);
}

void RunModulationEnvelope(MusicVoice& voice)
{
    const MusRegion& region = *voice.region;
    const float t = voice.time;
    if (!(voice.flags & MusicVoice::kKeyHeld)) {
        const float d = t - voice.releaseTime;
        voice.modValue =
            d < voice.modReleaseDuration ? (1.0f - d / voice.modReleaseDuration) * voice.modReleaseValue : 0.0f;
        return;
    }
    // Modulation runs from 0 to 100, and its attack is not scaled by velocity, so span and pace
    // are the same time.
    voice.modValue = HeldLevel({region.modDelay, region.modAttack, region.modAttack, region.modHold,
                                region.modDecay, 100.0f, region.modSustain},
                               t);
}

float MusicVolume(int32_t volumeType)
{
    if (volumeType == 0)
        return Music().globals.volumeType0;
    if (volumeType == 1)
        return Music().globals.volumeType1;
    SND_Printf("MUSBANK: Trying to set an unknown volume type!!\n");
    return 0.0f;
}

void SendVolumePan(MusicVoice& voice)
{
    // Skips the back end call unless a controller or volume change marked the voice or its level
    // moved by more than 0.1.
    if (!(voice.flags & MusicVoice::kVolumeUpdate) && !(std::fabs(voice.level - voice.lastLevel) > kLevelEpsilon))
        return;
    const MusicChannel& channel = ChannelOf(voice);
    const MusicPlayer& player = *voice.player;
    const float pan = MUSBANK_Pan(float(channel.controllers[10] & 0x7F) / 127.0f, voice.region->pan, player.pan);
    // Controller 7, the channel volume, attenuates on the same curve as velocity, so a channel
    // volume of 64 takes off about 11.9 dB.
    const float l = voice.level - kTables.velocity[channel.controllers[7] & 0x7F];
    if (l < 2.0f) {
        voice.left = 1.0f;
        voice.right = 1.0f;
    } else {
        const float amplitude =
            Amplitude(l) * 32768.0f * Music().slots[voice.slot].volume * player.volume * MusicVolume(channel.volumeType);
        // Left and right are the cosine and sine of the pan angle, which keeps the power constant.
        // At the centre n is 64 and both sides get 0.707: level 80 with all volumes at full sends
        // about 2317 to each.
        const int32_t n = Truncate(pan * 128.0f, 0, 128);
        voice.left = amplitude * kTables.sine[128 - n];
        voice.right = amplitude * kTables.sine[n];
    }
    SND_SetVolumePan(voice.index, Truncate(voice.left, 0, 32767), Truncate(voice.right, 0, 32767));
    voice.lastLevel = voice.level;
    voice.flags &= ~MusicVoice::kVolumeUpdate;
}

void SendPitch(MusicVoice& voice)
{
    const MusRegion& region = *voice.region;
    const MusicSample& sample = *voice.sample;
    if (voice.flags & MusicVoice::kPitchUpdate) {
        const MusicChannel& channel = ChannelOf(voice);
        // A unity key outside 0..127 means that the region has none, and the sample's root
        // supplies it: key in the upper bits, fine pitch in the low byte.
        const int32_t unity = region.unityKey >= 0 && region.unityKey <= 127 ? region.unityKey : sample.root >> 8;
        const int64_t bend = int64_t(channel.bendRange) * channel.bend / 8192;
        // Summed in 64 bits so that extreme bank values cannot overflow before the clamp. Key 72
        // with unity key 60 and no other offsets gives 15360 + 12 * 256 = 18432, an octave up, so
        // the frequency is twice the sample's rate.
        const int64_t pitch =
            int64_t(sample.root & 0xFF) + kUnityPitch + bend + (int64_t(voice.key) - unity) * 256 + region.fineTune;
        voice.pitch = int32_t(pitch < 0 ? 0 : pitch > kMaxPitch ? kMaxPitch : pitch);
        voice.frequency = MUSBANK_PitchFactor(voice.pitch) * float(sample.rate);
    }
    // Vibrato and modulation work on a copy; voice.frequency keeps the plain note, so their
    // offsets do not pile up from one update to the next.
    float frequency = voice.frequency;
    if (std::fabs(region.vibratoDepth) > 1.0f && voice.time > region.vibratoDelay) {
        const float turns = (voice.time - region.vibratoDelay) * region.vibratoFrequency * float(kSineSteps);
        // The remainder is taken twice so that a negative vibrato frequency still gives an index
        // of 0..511.
        const int32_t phase = ((Truncate(turns, INT32_MIN, INT32_MAX) % kSineSteps) + kSineSteps) % kSineSteps;
        const float vibrato = kTables.sine[phase] * region.vibratoDepth;
        frequency *= MUSBANK_PitchFactor(kUnityPitch + Truncate(vibrato, -kUnityPitch, kUnityPitch));
        voice.flags |= MusicVoice::kPitchUpdate;
    }
    if (std::fabs(voice.modValue - voice.lastModValue) > kLevelEpsilon) {
        frequency *= MUSBANK_PitchFactor(
            kUnityPitch + Truncate(region.modToPitch * voice.modValue / 100.0f, -kUnityPitch, kUnityPitch));
        voice.lastModValue = voice.modValue;
        voice.flags |= MusicVoice::kPitchUpdate;
    }
    if (voice.flags & MusicVoice::kPitchUpdate) {
        voice.flags &= ~MusicVoice::kPitchUpdate;
        SND_SetFrequency(voice.index, frequency);
    }
}

// Scales a stage's time by 2 to the power scaling * (60 - key) / 1200. A scaling of 100 doubles
// the time at key 48, leaves it alone at key 60 and halves it at key 72.
float KeyScaled(float time, int32_t scaling, int32_t key)
{
    if (scaling == 0)
        return time;
    const float octavesPerCent = float(60 - key) * 0.00083333335f;
    return time * std::exp2(float(scaling) * octavesPerCent);
}

void StartVoice(MusicVoice& voice)
{
    const MusRegion& region = *voice.region;
    voice.flags |= MusicVoice::kKeyHeld;
    voice.lastLevel = -1.0f;
    voice.lastModValue = -1.0f;
    voice.time = 0.0f;
    voice.level = 0.0f;
    voice.modValue = 0.0f;
    voice.releaseFactor = 1.0f;
    voice.attenuation = region.attenuation * 0.375f + kTables.velocity[voice.velocity];
    voice.peakLevel = 100.0f - voice.attenuation;
    // Written so that a NaN from the bank's attenuation also gives the voice back.
    if (!(voice.peakLevel >= kAudibleLevel)) {
        SND_ReleaseVoice(voice.index);
        return;
    }
    voice.sustainLevel = region.sustain - voice.attenuation;
    if (voice.sustainLevel < 0.1f)
        voice.sustainLevel = 0.0f;
    voice.holdTime = KeyScaled(region.hold, region.keyToHold, voice.key);
    voice.decayTime = KeyScaled(region.decay, region.keyToDecay, voice.key);
    // Shortens the attack so that its curve arrives at the peak just as the stage ends. For a peak
    // of 88 and an attack of 1 s the span is 0.251 s, where x is 25.1 and the curve stands near
    // 87.5.
    voice.scaledAttack = region.attack * Amplitude(voice.peakLevel);
    if (!voice.sample->handle) {
        SND_ReleaseVoice(voice.index);
        return;
    }
    SND_SetVoiceSample(voice.index, voice.sample->handle);
    SND_SetLooping(voice.index, voice.sample->loopStart != 0 || voice.sample->loopEnd != 0);
    SND_SetFrequency(voice.index, voice.frequency);
    // A reverb amount of 50 becomes 127; 100 would give 255.5 and is held at 255.
    SND_SetReverbSend(voice.index, Truncate(float(region.reverb) * 2.555f, 0, 255));
    RunVolumeEnvelope(voice);
    if (!IsActive(voice))
        return;
    RunModulationEnvelope(voice);
    // Both marks force the volume, pan and real frequency out before SND_Start; until then the
    // voice's frequency is 0.
    voice.flags |= MusicVoice::kVolumeUpdate | MusicVoice::kPitchUpdate;
    SendVolumePan(voice);
    SendPitch(voice);
    if (IsActive(voice))
        SND_Start(voice.index);
}

bool Holds(int8_t low, int8_t high, int32_t value)
{
    return value >= low && value <= high;
}

void StartRegion(MusicPlayer& player, int32_t channelIndex, const MusRegion& region, int32_t key, int32_t velocity)
{
    MusicSlot& slot = Music().slots[player.slot];
    MusicChannel& channel = player.channels[channelIndex];
    const int32_t bank = region.reverb >= kReverbAmount ? kReverbVoiceBank : -1;
    const int32_t index = SND_AllocVoice(bank, Truncate(region.priority * 256.0f, INT32_MIN, INT32_MAX), VoiceReleased);
    if (index < 0 || index >= kMusicVoices)
        return;
    // The record is filled only after the allocation, because VoiceReleased clears this same
    // record when the voice is taken from another note. The channel's list head is read late for
    // the same reason.
    MusicVoice& voice = Music().voices[index];
    voice.region = &region;
    voice.sample = &slot.samples[region.sampleIndex];
    voice.index = index;
    voice.flags = MusicVoice::kActive;
    voice.channel = channelIndex;
    voice.player = &player;
    voice.slot = player.slot;
    voice.key = uint8_t(key);
    voice.velocity = uint8_t(velocity);
    voice.keyPressure = 128;
    voice.program = channel.program;
    voice.bank = channel.bank;
    voice.frequency = 0.0f;
    voice.next = channel.firstVoice;
    channel.firstVoice = index;
    StartVoice(voice);
}

} // namespace

void MUSBANK_InitTables()
{
    for (MusicVoice& voice : Music().voices) {
        voice = MusicVoice();
        voice.channel = -1;
        voice.next = -1;
    }
    // The reset above zeroed the indices, and Unlink and the back end calls need each voice to
    // know its own.
    for (int32_t i = 0; i < kMusicVoices; ++i)
        Music().voices[i].index = i;
}

float MUSBANK_PitchFactor(int32_t pitch)
{
    if (pitch < 0)
        pitch = 0;
    if (pitch > kMaxPitch)
        pitch = kMaxPitch;
    return kTables.fine[pitch % 256] * kTables.semitone[pitch / 256];
}

float MUSBANK_VelocityAttenuation(int32_t velocity)
{
    return kTables.velocity[velocity & 0x7F];
}

float MUSBANK_Pan(float channelPan, float regionPan, float playerPan)
{
    // Moves the channel's pan by the region's offset from the centre, scaled to the room left to
    // the nearer edge. Channel 0.75 with region 1 gives 1, with region 0 gives 0.5; inputs within
    // 0..1 stay there. The player's pan is then applied the same way.
    const float q = channelPan + (regionPan - 0.5f) * (1.0f - 2.0f * std::fabs(channelPan - 0.5f));
    return playerPan + (q - 0.5f) * (1.0f - 2.0f * std::fabs(playerPan - 0.5f));
}

float MUSBANK_AttackLevel(float x)
{
    return AttackLevel(x);
}

void MUSBANK_NoteOn(MusicPlayer& player, int32_t channelIndex, int32_t key, int32_t velocity)
{
    if (channelIndex < 0 || channelIndex >= kMusicChannels || player.slot < 0 || player.slot >= kMusicSlots)
        return;
    const MusicSlot& slot = Music().slots[player.slot];
    const MusicChannel& channel = player.channels[channelIndex];
    // The search does not stop at the first match, so layered regions sound together, each with
    // its own voice. Table indices are used as they stand and must be valid in the slot.
    for (int32_t i = 0; i < slot.instrumentCount; ++i) {
        const MusicInstrument& instrument = slot.instruments[i];
        if (instrument.bank != channel.bank || instrument.program != channel.program)
            continue;
        for (int32_t z = 0; z < instrument.zoneCount; ++z) {
            const MusicZone& zone = slot.zones[instrument.firstZone + z];
            if (!Holds(zone.keyLow, zone.keyHigh, key) || !Holds(zone.velocityLow, zone.velocityHigh, velocity))
                continue;
            const MusicLayer& layer = slot.layers[zone.layer];
            for (int32_t r = 0; r < layer.regionCount; ++r) {
                const MusRegion& region = slot.regions[layer.firstRegion + r];
                if (Holds(region.keyLow, region.keyHigh, key) &&
                    Holds(region.velocityLow, region.velocityHigh, velocity))
                    StartRegion(player, channelIndex, region, key, velocity);
            }
        }
    }
}

void MUSBANK_NoteOff(MusicPlayer& player, int32_t channelIndex, int32_t key)
{
    if (channelIndex < 0 || channelIndex >= kMusicChannels)
        return;
    for (int32_t index = player.channels[channelIndex].firstVoice; index >= 0; index = Music().voices[index].next) {
        MusicVoice& voice = Music().voices[index];
        // Voices already in release are passed over, so a repeated note-off does not restart their
        // fade.
        if (voice.key != key || !(voice.flags & MusicVoice::kKeyHeld))
            continue;
        voice.flags &= ~MusicVoice::kKeyHeld;
        voice.releaseLevel = voice.level;
        voice.releaseTime = voice.time;
        // Scaling by the level makes every release fall at the same pace, 100 levels per release
        // time. From level 80 with a release of 2 s the duration is 1.6 s, and the stop level of
        // 50 is reached after 0.6 s.
        voice.releaseDuration = voice.level * 0.01f * voice.region->release;
        voice.modReleaseValue = voice.modValue;
        voice.modReleaseDuration = voice.modValue * 0.01f * voice.region->modRelease;
    }
}

void MUSBANK_StopChannel(MusicPlayer& player, int32_t channelIndex)
{
    MusicChannel& channel = player.channels[channelIndex];
    // Ends because StopVoice always unlinks the voice, which moves the head on to the next one.
    while (channel.firstVoice >= 0)
        StopVoice(Music().voices[channel.firstVoice]);
}

void MUSBANK_StopSlotVoices(int32_t slot)
{
    for (MusicVoice& voice : Music().voices) {
        if (IsActive(voice) && voice.slot == slot)
            StopVoice(voice);
    }
}

void MUSBANK_AddTime(float dt)
{
    for (MusicVoice& voice : Music().voices) {
        if (IsActive(voice))
            voice.time += dt;
    }
}

void MUSBANK_UpdateVoices()
{
    for (MusicVoice& voice : Music().voices) {
        if (!IsActive(voice))
            continue;
        // The voice's region and sample point into the slot's tables, so it must stop before an
        // envelope reads them.
        if (!Music().slots[voice.slot].taken) {
            StopVoice(voice);
            continue;
        }
        RunVolumeEnvelope(voice);
        // A finished release has set the voice's channel to -1, which the calls below would use as
        // an index.
        if (!IsActive(voice))
            continue;
        RunModulationEnvelope(voice);
        SendVolumePan(voice);
        SendPitch(voice);
    }
}

void MUSBANK_MarkChannel(MusicChannel& channel, uint32_t update)
{
    // Only sets flags; the new values go out at the next MUSBANK_UpdateVoices, so several changes
    // in between cost one send.
    for (int32_t index = channel.firstVoice; index >= 0; index = Music().voices[index].next)
        Music().voices[index].flags |= update;
}

void MUSBANK_MarkPlayer(MusicPlayer& player, uint32_t update)
{
    for (MusicChannel& channel : player.channels)
        MUSBANK_MarkChannel(channel, update);
}
