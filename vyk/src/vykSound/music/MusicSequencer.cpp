/*
 * Plays the sequences of the loaded music slots. MUSIC_Tick moves the clock of each running player
 * on by the elapsed time, turns it into a tick, and ProcessTracks then executes the track events
 * that have fallen due. An event either drives the voices through the MUSBANK functions or is a
 * script command, which goes through a table of handlers and can start, stop and mix other players
 * of the same slot, jump within its track or work on variables shared by all slots.
 * MUSSCRIPT_StartSequence binds a sequence to a player and takes its tracks from a common pool,
 * but playing begins only with MUSSCRIPT_RunPlayer. As commands can replace the very tracks that
 * are being read, each start or reset raises a generation number that the reading loop checks.
 */
#include "vykSound/music/MusicSequencer.h"

#include "vykSound/backend/Snd.h"
#include "vykSound/music/MusicBankFile.h"
#include "vykSound/music/MusicState.h"
#include "vykSound/music/MusicSynth.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kSelectSelf = 127;
constexpr uint8_t kStatusSkip = 0xF0;
constexpr uint8_t kStatusCommand = 0xFF;

// What a script command works on.
struct CommandContext {
    MusicSlot& slot;
    // The player whose track holds the command. Its selection decides what the command works on.
    MusicPlayer& player;
    MusicTrack& track;
    MusicSelection& selection;
    // The selected player of the same slot, which may be the executing player itself.
    MusicPlayer& target;
    MusicChannel& channel;
    // The arguments, with variables already put in for those marked indirect. They lie in a shared
    // buffer that the next command overwrites.
    const uint8_t* a;
};

using CommandHandler = void (*)(CommandContext& context);

// Leaves the voice list alone: firstVoice still links whatever sounds, so callers stop the channel
// first.
void ResetChannel(MusicChannel& channel, int32_t volumeType)
{
    // 128 differs from 0, so controller 6 can't change the bend range before the track has set
    // controllers 100 and 101 to 0.
    std::memset(channel.controllers, 128, sizeof channel.controllers);
    channel.controllers[0] = 0;
    channel.controllers[7] = 127;
    channel.controllers[10] = 64;
    channel.program = 0;
    channel.bank = 0;
    channel.pressure = 0;
    channel.flags = 0;
    channel.transpose = 0;
    channel.bend = 0;
    // In 1/256 units: the same value that ChannelEvent stores for a data byte of 2, 2 * 256.
    channel.bendRange = 512;
    channel.panRate = channel.panTimeLeft = channel.panValue = 0.0f;
    channel.volumeRate = channel.volumeTimeLeft = channel.volumeValue = 0.0f;
    channel.volumeType = volumeType;
}

// Rewinds the track to its first delta. Setting the flags afresh also drops a pending jump and
// unused indirect marks, while start, length and the pool claim stay.
void ResetTrack(MusicTrack& track)
{
    track.lastTime = 0;
    track.position = 0;
    track.flags = MusicTrack::kActive;
    track.runningStatus = 0;
    track.loopTop = -1;
}

// Points the commands back at the player itself and its first channel, with no holds or pending
// mutes. It copies player.sequence, which must therefore be set before.
void ResetSelection(MusicPlayer& player)
{
    player.selection = {player.index, 0, player.sequence, 0, 0, 0};
}

MusicSlot& SlotOf(const MusicPlayer& player)
{
    return Music().slots[player.slot];
}

// The track ends: it reads no further, its pool record is free and its player forgets it, so that a
// record taken by another player is never played twice.
void EndTrack(MusicPlayer& player, MusicTrack& track)
{
    // ProcessTracks tests this flag after each event, so a track that ends itself by a command is
    // read no further in the same step.
    track.flags &= ~MusicTrack::kActive;
    track.inUse = false;
    for (MusicTrack*& held : player.tracks) {
        if (held == &track)
            held = nullptr;
    }
}

// On failure the position and the value stay as they were.
bool ReadByte(MusicTrack& track, uint32_t& position, uint8_t& value)
{
    if (position >= track.length)
        return false;
    value = track.start[position++];
    return true;
}

// A variable-length quantity of at most four bytes.
bool ReadDelta(MusicTrack& track, uint32_t& position, uint32_t& value)
{
    // Seven bits a byte, highest first, with bit 7 set on all but the last: 0x81 0x48 gives 1 *
    // 128 + 72 = 200. A fourth byte that still has bit 7 set counts as broken data.
    value = 0;
    for (int32_t i = 0; i < 4; ++i) {
        uint8_t byte;
        if (!ReadByte(track, position, byte))
            return false;
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// The target must be the start of a delta, since ProcessTracks reads one there next. The flag ends
// the track's turn for this step, so a loop whose deltas are all 0 can't hold the player forever.
// lastTime stays, so the delta at the target counts from the event that jumped.
void Jump(MusicTrack& track, uint32_t position)
{
    track.position = position;
    track.flags |= MusicTrack::kJumped;
}

void LoopStart(MusicTrack& track, int32_t count)
{
    if (track.loopTop + 1 >= kMusicLoopDepth) {
        SND_Printf("MUSSCRIPT: loop stack full, loop ignored\n");
        return;
    }
    // The position is already past the loop event here, so each pass begins with the event that
    // follows it. A count of 0 becomes -1, which LoopEnd takes as endless.
    track.loops[++track.loopTop] = {track.position, count == 0 ? -1 : count};
}

void LoopEnd(MusicTrack& track)
{
    if (track.loopTop < 0)
        return;
    MusicLoop& loop = track.loops[track.loopTop];
    if (loop.count == -1) {
        Jump(track, loop.position);
        return;
    }
    // The count is compared before it drops, so it is the number of passes: with 3, the first two
    // ends jump back (3 to 2, 2 to 1) and the third finds 1 and leaves the loop.
    if (loop.count-- == 1) {
        --track.loopTop;
        return;
    }
    Jump(track, loop.position);
}

// A label the slot doesn't have is ignored and the track goes on with its next event.
void GotoLabel(CommandContext& c, int32_t label)
{
    if (label < c.slot.labelCount)
        Jump(c.track, uint32_t(c.slot.labels[label]));
}

// Mutes or unmutes a channel at once, or only notes the request while the channel is held. Of
// several requests made during a hold the last one counts, as each clears the opposite bit, so a
// channel is never pending both ways.
void MuteRequest(MusicPlayer& player, int32_t channel, bool mute)
{
    const uint32_t bit = 1u << channel;
    MusicSelection& selection = player.selection;
    if (selection.holdMask & bit) {
        if (mute) {
            selection.pendingMute |= bit;
            selection.pendingUnmute &= ~bit;
        } else {
            selection.pendingUnmute |= bit;
            selection.pendingMute &= ~bit;
        }
        return;
    }
    MusicChannel& target = player.channels[channel];
    if (!mute) {
        target.flags &= ~MusicChannel::kMuted;
        return;
    }
    // The flag only keeps new notes out in ChannelEvent; notes already sounding need a note-off
    // each.
    target.flags |= MusicChannel::kMuted;
    for (int32_t index = target.firstVoice; index >= 0; index = Music().voices[index].next)
        MUSBANK_NoteOff(player, channel, Music().voices[index].key);
}

// The tempo is in milliseconds a beat, so 4 quarters at 500 last 2 seconds, and going from 100 to
// 27 gives a rate of -36.5 a second. The length is fixed here: a later tempo change doesn't
// stretch the ramp. A player that isn't running starts no ramp.
void StartRamp(MusicPlayer& player, MusicChannel& channel, bool volume, int32_t quarters, int32_t to)
{
    if (!player.running || quarters <= 0 || player.tempo <= 0)
        return;
    const float duration = float(quarters) * float(player.tempo) * 0.001f;
    const float current = float(channel.controllers[volume ? 7 : 10]);
    const float rate = (float(to) - current) / duration;
    if (volume) {
        channel.volumeValue = current;
        channel.volumeRate = rate;
        channel.volumeTimeLeft = duration;
        channel.flags |= MusicChannel::kVolumeRamp;
    } else {
        channel.panValue = current;
        channel.panRate = rate;
        channel.panTimeLeft = duration;
        channel.flags |= MusicChannel::kPanRamp;
    }
}

void AdvanceRamp(MusicChannel& channel, uint32_t bit, float& value, float rate, float& left, uint8_t& controller,
                 float dt)
{
    // The exact value is kept as a float beside the controller, because steps smaller than 1 would
    // be lost in a byte.
    if (!(channel.flags & bit))
        return;
    if (dt > left) {
        // The sum of the steps lands a hair off the target; truncated, a ramp to 27 would end at 26.
        value = std::round(value + rate * left);
        channel.flags &= ~bit;
    } else {
        left -= dt;
        value += rate * dt;
    }
    // The target is a raw script byte and may exceed 127, so the result is clamped: a ramp to 200
    // stays at 127 once it gets there.
    controller = uint8_t(value < 0.0f ? 0 : value > 127.0f ? 127 : int32_t(value));
    // A moving pan uses the volume mark too, as controller 10 does in ChannelEvent.
    MUSBANK_MarkChannel(channel, MusicVoice::kVolumeUpdate);
}

// One bit a channel, low byte first: the bytes 0x01 0x80 give 0x8001, channels 0 and 15.
int32_t Mask(const uint8_t* a)
{
    return a[0] | (a[1] << 8);
}

// The command table: one handler a command byte; an empty entry skips the command.
void SelectChannel(CommandContext& c)
{
    // Scripts count channels from 1, so 1 selects channel 0. Other numbers leave the selection as
    // it is. The selection belongs to the player, so all of its tracks share it.
    if (c.a[0] >= 1 && c.a[0] <= kMusicChannels)
        c.selection.channel = c.a[0] - 1;
}
// Takes effect from the next command, since ExecCommand looks up the target before it calls the
// handler. Numbers that are neither kSelectSelf nor a player are ignored.
void SelectPlayer(CommandContext& c)
{
    if (c.a[0] == kSelectSelf)
        c.selection.player = c.player.index;
    else if (c.a[0] < kMusicPlayers)
        c.selection.player = c.a[0];
}
// Leaves the started player rewound but not running; a run command has to follow. If the selected
// player is the executing one, its tracks are replaced during this call, which ProcessTracks
// notices by the raised generation.
void StartSequence(CommandContext& c)
{
    c.selection.sequence = c.a[0];
    if (MusicPlayer* started = MUSSCRIPT_StartSequence(c.slot, c.a[0], c.selection.player))
        MUSSCRIPT_ResetPlayer(*started);
}
void SetTempo(CommandContext& c)
{
    // Three bytes of microseconds, highest first, cut to milliseconds: 0x07 0xA1 0x20 is 500000
    // and gives 500. Anything under 1000 comes out as 0 and is refused, because a player with
    // tempo 0 no longer advances and would not reach a later tempo command.
    const int32_t tempo = (c.a[0] * 65536 + c.a[1] * 256 + c.a[2]) / 1000;
    if (tempo <= 0) {
        SND_Printf("MUSSCRIPT: tempo 0 ignored\n");
        return;
    }
    c.target.tempo = tempo;
}
// Takes the tempo from the image of the sequence with the given id, from the same field that
// MUSSCRIPT_StartSequence reads, so it undoes SetTempo and ScaleTempo. The id need not be that of
// the sequence being played.
void ResetTempo(CommandContext& c)
{
    for (int32_t i = 0; i < c.slot.sequenceCount; ++i) {
        if (c.slot.sequences[i].id != c.a[0])
            continue;
        uint32_t micro;
        std::memcpy(&micro, c.slot.image + c.slot.sequences[i].offset + 4, sizeof micro);
        if (micro / 1000 == 0) {
            SND_Printf("MUSSCRIPT: tempo 0 ignored\n");
            return;
        }
        c.target.tempo = int32_t(micro / 1000);
        return;
    }
    SND_Printf("Assertion failed in %s on line %d with the message: %s\n", "vyk\\src\\vykSound\\musscript", 538,
               "Illegal sequence-number!");
}
// The argument is a speed in percent, and the tempo is a duration, so it divides: 500 at 200
// percent becomes 250, twice as fast. An argument of 0 ends in the refusal below instead of a
// division by 0.
void ScaleTempo(CommandContext& c)
{
    const uint32_t tempo = c.a[0] ? uint32_t(c.target.tempo) * 100u / c.a[0] : 0;
    if (tempo == 0) {
        SND_Printf("MUSSCRIPT: tempo 0 ignored\n");
        return;
    }
    c.target.tempo = int32_t(tempo);
}
void RunPlayer(CommandContext& c)
{
    MUSSCRIPT_RunPlayer(c.target);
}
// The player stays active but holds no tracks afterwards, so a run command alone plays nothing; a
// sequence has to be started in it again.
void StopPlayer(CommandContext& c)
{
    MUSSCRIPT_ResetPlayer(c.target);
    MUSSCRIPT_StopTracks(c.target);
}
void PausePlayer(CommandContext& c)
{
    MUSSCRIPT_PausePlayer(c.target);
}
// 127 stands for full volume, 1.0.
void PlayerVolume(CommandContext& c)
{
    c.target.volume = float(c.a[0]) / 127.0f;
    MUSBANK_MarkPlayer(c.target, MusicVoice::kVolumeUpdate);
}
void PlayerPan(CommandContext& c)
{
    c.target.pan = float(c.a[0]) / 127.0f;
}
void ChannelVolume(CommandContext& c)
{
    c.channel.controllers[7] = c.a[0];
    MUSBANK_MarkChannel(c.channel, MusicVoice::kVolumeUpdate);
}
void ChannelPan(CommandContext& c)
{
    c.channel.controllers[10] = c.a[0];
}
void MuteChannel(CommandContext& c)
{
    MuteRequest(c.target, c.selection.channel, true);
}
void UnmuteChannel(CommandContext& c)
{
    MuteRequest(c.target, c.selection.channel, false);
}
// Only channels whose bit is set are touched; SetMuteMask also unmutes those whose bit is clear.
void MuteChannels(CommandContext& c)
{
    for (int32_t i = 0; i < kMusicChannels; ++i) {
        if (Mask(c.a) & (1 << i))
            MuteRequest(c.target, i, true);
    }
}
void UnmuteChannels(CommandContext& c)
{
    for (int32_t i = 0; i < kMusicChannels; ++i) {
        if (Mask(c.a) & (1 << i))
            MuteRequest(c.target, i, false);
    }
}
void RampChannelVolume(CommandContext& c)
{
    StartRamp(c.target, c.channel, true, c.a[0], c.a[1]);
}
void RampChannelPan(CommandContext& c)
{
    StartRamp(c.target, c.channel, false, c.a[0], c.a[1]);
}
// Each channel ramps from its own current volume, and all reach the common target at the same
// time.
void RampVolumes(CommandContext& c)
{
    for (MusicChannel& channel : c.target.channels)
        StartRamp(c.target, channel, true, c.a[0], c.a[1]);
}
void RampPans(CommandContext& c)
{
    for (MusicChannel& channel : c.target.channels)
        StartRamp(c.target, channel, false, c.a[0], c.a[1]);
}
void SetProgram(CommandContext& c)
{
    c.channel.program = c.a[0];
}
// The byte is signed: 0xF4 moves the notes down by 12 keys.
void SetTranspose(CommandContext& c)
{
    c.channel.transpose = int8_t(c.a[0]);
}
// The transposition itself is kept, so TransposeOn brings the same shift back.
void TransposeOff(CommandContext& c)
{
    c.channel.flags |= MusicChannel::kTransposeOff;
}
void TransposeOn(CommandContext& c)
{
    c.channel.flags &= ~MusicChannel::kTransposeOff;
}
// The variables belong to the whole player system, not to a slot, so scripts of different slots
// see each other's values.
void GetSequence(CommandContext& c)
{
    Music().variables[c.a[0]] = uint8_t(c.target.sequence);
}
void GetTempo(CommandContext& c)
{
    // Back to microseconds, stored low byte first, the reverse of the order SetTempo reads: a
    // tempo of 500 gives 0x20, 0xA1, 0x07.
    const uint32_t t = uint32_t(c.target.tempo) * 1000u;
    Music().variables[c.a[0]] = uint8_t(t);
    Music().variables[c.a[1]] = uint8_t(t >> 8);
    Music().variables[c.a[2]] = uint8_t(t >> 16);
}
void GetRunning(CommandContext& c)
{
    Music().variables[c.a[0]] = c.target.running;
}
void GetPlayerVolume(CommandContext& c)
{
    Music().variables[c.a[0]] = uint8_t(int32_t(c.target.volume * 127.0f));
}
void GetPlayerPan(CommandContext& c)
{
    Music().variables[c.a[0]] = uint8_t(int32_t(c.target.pan * 127.0f));
}
void GetChannelVolume(CommandContext& c)
{
    Music().variables[c.a[0]] = c.channel.controllers[7];
}
void GetChannelPan(CommandContext& c)
{
    Music().variables[c.a[0]] = c.channel.controllers[10];
}
// Low byte first, the order that Mask reads. Requests still waiting behind a hold don't show here.
void GetMuteMask(CommandContext& c)
{
    uint32_t mask = 0;
    for (int32_t i = 0; i < kMusicChannels; ++i) {
        if (c.target.channels[i].flags & MusicChannel::kMuted)
            mask |= 1u << i;
    }
    Music().variables[c.a[0]] = uint8_t(mask);
    Music().variables[c.a[1]] = uint8_t(mask >> 8);
}
void GetProgram(CommandContext& c)
{
    Music().variables[c.a[0]] = c.channel.program;
}
void LoopStartCommand(CommandContext& c)
{
    LoopStart(c.track, c.a[0]);
}
void LoopEndCommand(CommandContext& c)
{
    LoopEnd(c.track);
}
// Leaves the innermost loop early and jumps to a position in the track, given low byte first: 0x10
// 0x02 0x00 is 528. Outside a loop it does nothing, the jump included.
void LoopBreak(CommandContext& c)
{
    if (c.track.loopTop < 0)
        return;
    Jump(c.track, uint32_t(c.a[0] + c.a[1] * 256 + c.a[2] * 65536));
    --c.track.loopTop;
}
void Goto(CommandContext& c)
{
    GotoLabel(c, c.a[0]);
}
// The value comes first and the variable second, in the arithmetic commands too, whereas IfVar
// names its variable first.
void SetVar(CommandContext& c)
{
    Music().variables[c.a[1]] = c.a[0];
}
void CopyVar(CommandContext& c)
{
    Music().variables[c.a[1]] = Music().variables[c.a[0]];
}
// Wraps at 256: 250 plus 10 leaves 4.
void AddVar(CommandContext& c)
{
    Music().variables[c.a[1]] = uint8_t(Music().variables[c.a[1]] + c.a[0]);
}
void SubVar(CommandContext& c)
{
    Music().variables[c.a[1]] = uint8_t(Music().variables[c.a[1]] - c.a[0]);
}
void OrVar(CommandContext& c)
{
    Music().variables[c.a[1]] |= c.a[0];
}
void ClearBits(CommandContext& c)
{
    Music().variables[c.a[1]] &= uint8_t(~c.a[0]);
}
// The comparison is a template argument, so each one yields a plain function that fits the table.
// The arguments are the variable, the value to compare with and the label to go to. To compare two
// variables, the script puts Indirect<1> before it.
template <bool (*Test)(uint8_t, uint8_t)>
void IfVar(CommandContext& c)
{
    if (Test(Music().variables[c.a[0]], c.a[1]))
        GotoLabel(c, c.a[2]);
}
bool Equal(uint8_t v, uint8_t a)
{
    return v == a;
}
bool NotEqual(uint8_t v, uint8_t a)
{
    return v != a;
}
bool Less(uint8_t v, uint8_t a)
{
    return v < a;
}
bool Greater(uint8_t v, uint8_t a)
{
    return v > a;
}
bool LessEqual(uint8_t v, uint8_t a)
{
    return v <= a;
}
bool GreaterEqual(uint8_t v, uint8_t a)
{
    return v >= a;
}
bool AnyBits(uint8_t v, uint8_t a)
{
    return (v & a) != 0;
}
bool NoBits(uint8_t v, uint8_t a)
{
    return (v & a) == 0;
}
// Makes argument N of the next command the number of a variable to read. With 90 in variable 5,
// Indirect<0> followed by ChannelVolume 5 sets the volume to 90.
template <int32_t N>
void Indirect(CommandContext& c)
{
    c.track.flags |= MusicTrack::kIndirect << N;
}
// Ends the track that holds the command, whichever player is selected.
void EndTrackCommand(CommandContext& c)
{
    EndTrack(c.player, c.track);
}
void SetMuteMask(CommandContext& c)
{
    for (int32_t i = 0; i < kMusicChannels; ++i)
        MuteRequest(c.target, i, (Mask(c.a) & (1 << i)) != 0);
}
// Adds to the channels already held, in the selection of the executing player.
void HoldChannels(CommandContext& c)
{
    c.player.selection.holdMask |= uint32_t(Mask(c.a));
}
void ReleaseChannels(CommandContext& c)
{
    const uint32_t mask = uint32_t(Mask(c.a));
    // The hold has to go first, or MuteRequest would only note the requests again. Channels that
    // stay held do just that in the loop, and keep their pending bits, as only those in the mask
    // are cleared at the end.
    c.player.selection.holdMask &= ~mask;
    MusicSelection& pending = c.target.selection;
    for (int32_t i = 0; i < kMusicChannels; ++i) {
        if (pending.pendingUnmute & (1u << i))
            MuteRequest(c.target, i, false);
        if (pending.pendingMute & (1u << i))
            MuteRequest(c.target, i, true);
    }
    pending.pendingMute &= ~mask;
    pending.pendingUnmute &= ~mask;
}
// Lasts until the player is reset or started again, when ResetChannel puts the slot's own type
// back.
template <int32_t Type>
void VolumeType(CommandContext& c)
{
    for (int32_t i = 0; i < kMusicChannels; ++i) {
        if (!(Mask(c.a) & (1 << i)))
            continue;
        c.target.channels[i].volumeType = Type;
        MUSBANK_MarkChannel(c.target.channels[i], MusicVoice::kVolumeUpdate);
    }
}
void MulVar(CommandContext& c)
{
    // Keeps the low 8 bits of the product: 0xFE (-2) times 3 is -6, stored as 0xFA.
    Music().variables[c.a[1]] = uint8_t(int8_t(Music().variables[c.a[1]]) * int8_t(c.a[0]));
}
// Divides unsigned bytes and drops the remainder: 200 by 7 leaves 28. A divisor of 0 leaves the
// variable alone.
void DivVar(CommandContext& c)
{
    if (c.a[0] == 0) {
        SND_Printf("MUSSCRIPT: division by 0 ignored\n");
        return;
    }
    Music().variables[c.a[1]] = uint8_t(Music().variables[c.a[1]] / c.a[0]);
}

// Filled at compile time. With 256 entries every command byte is a valid index, and those not set
// below stay null.
struct CommandTable {
    CommandHandler handlers[256] = {};
    constexpr CommandTable()
    {
        handlers[0x00] = SelectChannel;
        handlers[0x01] = SelectPlayer;
        handlers[0x02] = StartSequence;
        handlers[0x05] = SetTempo;
        handlers[0x06] = ResetTempo;
        handlers[0x07] = ScaleTempo;
        handlers[0x08] = RunPlayer;
        handlers[0x09] = StopPlayer;
        handlers[0x0A] = PausePlayer;
        handlers[0x0B] = RunPlayer;
        handlers[0x0E] = PlayerVolume;
        handlers[0x0F] = PlayerPan;
        handlers[0x10] = ChannelVolume;
        handlers[0x11] = ChannelPan;
        handlers[0x12] = MuteChannel;
        handlers[0x13] = UnmuteChannel;
        handlers[0x14] = MuteChannels;
        handlers[0x15] = UnmuteChannels;
        handlers[0x16] = RampChannelVolume;
        handlers[0x17] = RampChannelPan;
        handlers[0x18] = RampVolumes;
        handlers[0x19] = RampPans;
        handlers[0x1A] = SetProgram;
        handlers[0x1C] = SetTranspose;
        handlers[0x1D] = TransposeOff;
        handlers[0x1E] = TransposeOn;
        handlers[0x22] = GetSequence;
        handlers[0x23] = GetTempo;
        handlers[0x24] = GetRunning;
        handlers[0x25] = GetPlayerVolume;
        handlers[0x26] = GetPlayerPan;
        handlers[0x27] = GetChannelVolume;
        handlers[0x28] = GetChannelPan;
        handlers[0x29] = GetMuteMask;
        handlers[0x2C] = GetProgram;
        handlers[0x2E] = LoopStartCommand;
        handlers[0x2F] = LoopEndCommand;
        handlers[0x30] = LoopBreak;
        handlers[0x32] = Goto;
        handlers[0x33] = SetVar;
        handlers[0x34] = CopyVar;
        handlers[0x35] = AddVar;
        handlers[0x36] = SubVar;
        handlers[0x37] = OrVar;
        handlers[0x38] = ClearBits;
        handlers[0x39] = IfVar<Equal>;
        handlers[0x3A] = IfVar<NotEqual>;
        handlers[0x3B] = IfVar<Less>;
        handlers[0x3C] = IfVar<Greater>;
        handlers[0x3D] = IfVar<LessEqual>;
        handlers[0x3E] = IfVar<GreaterEqual>;
        handlers[0x3F] = IfVar<AnyBits>;
        handlers[0x40] = IfVar<NoBits>;
        // ExecCommand knows these three by their range, 0x41 to 0x43, so the codes can't move
        // without changing the test there.
        handlers[0x41] = Indirect<0>;
        handlers[0x42] = Indirect<1>;
        handlers[0x43] = Indirect<2>;
        handlers[0x44] = EndTrackCommand;
        handlers[0x48] = Goto;
        handlers[0x4B] = SetMuteMask;
        handlers[0x4C] = HoldChannels;
        handlers[0x4D] = ReleaseChannels;
        handlers[0x4E] = VolumeType<0>;
        handlers[0x4F] = VolumeType<1>;
        handlers[0x50] = MulVar;
        handlers[0x51] = DivVar;
    }
};

constexpr CommandTable kCommands;

// False when the command runs past the end of the track (the track has ended then).
bool ExecCommand(MusicPlayer& player, MusicTrack& track, uint32_t& position)
{
    uint8_t command;
    uint8_t length;
    // ReadByte never moves the position past the length, so the subtraction can't wrap, while
    // adding the two could.
    if (!ReadByte(track, position, command) || !ReadByte(track, position, length) || track.length - position < length)
        return false;
    // Arguments that the command doesn't carry read as 0.
    std::memset(Music().arguments, 0, 3);
    std::memcpy(Music().arguments, track.start + position, length);
    position += length;
    // Stored before the handler runs, so that a loop start records the event after this command
    // and a jump has the last word.
    track.position = position;
    // The indirect commands take no substitution themselves, so several can stand in a row and
    // mark different arguments of one command.
    const bool indirectCommand = command >= 0x41 && command <= 0x43;
    for (int32_t n = 0; n < 3 && !indirectCommand; ++n) {
        if (track.flags & (MusicTrack::kIndirect << n)) {
            Music().arguments[n] = Music().variables[Music().arguments[n]];
            // A mark serves one command only, and is used up even by one that has no handler.
            track.flags &= ~(MusicTrack::kIndirect << n);
        }
    }
    const CommandHandler handler = kCommands.handlers[command];
    // The length byte has already carried the track over the arguments, so an unknown command does
    // no harm to what follows.
    if (!handler)
        return true;
    MusicSlot& slot = SlotOf(player);
    MusicSelection& selection = player.selection;
    MusicPlayer& target = slot.players[selection.player];
    CommandContext context {slot, player, track, selection, target, target.channels[selection.channel], Music().arguments};
    handler(context);
    return true;
}

void ChannelEvent(MusicPlayer& player, MusicTrack& track, uint8_t type, int32_t channelIndex, uint8_t d0, uint8_t d1)
{
    MusicChannel& channel = player.channels[channelIndex];
    const int32_t key = d0 & 0x7F;
    switch (type) {
    case 0x9:
        // A note-on with velocity 0 is a note-off, as in MIDI.
        if (d1 != 0) {
            if (channel.flags & MusicChannel::kMuted)
                return;
            const int32_t played = channel.flags & MusicChannel::kTransposeOff ? key : key + channel.transpose;
            // A note that transposition moves out of 0 to 127 is dropped, not clamped.
            if (played >= 0 && played <= 127)
                MUSBANK_NoteOn(player, channelIndex, played, d1 & 0x7F);
            return;
        }
        [[fallthrough]];
    case 0x8:
        MUSBANK_NoteOff(player, channelIndex, key);
        return;
    case 0xA:
        for (int32_t index = channel.firstVoice; index >= 0; index = Music().voices[index].next) {
            if (Music().voices[index].key == key) {
                Music().voices[index].keyPressure = d1;
                return;
            }
        }
        return;
    case 0xB: {
        if (d0 > 127)
            return;
        channel.controllers[d0] = d1;
        // Controllers 100 and 101 both at 0 choose the bend range in MIDI, and controller 6 then
        // sets it: a value of 2 gives 512, the default of ResetChannel.
        if (d0 == 6 && channel.controllers[100] == 0 && channel.controllers[101] == 0) {
            channel.bendRange = d1 * 256;
            MUSBANK_MarkChannel(channel, MusicVoice::kPitchUpdate);
        } else if (d0 == 7 || d0 == 10) {
            MUSBANK_MarkChannel(channel, MusicVoice::kVolumeUpdate);
        } else if (d0 == 20) {
            // Controllers 20 and 21 open and close loops on the same stack as the loop commands.
            LoopStart(track, d1);
        } else if (d0 == 21) {
            LoopEnd(track);
        }
        return;
    }
    case 0xC:
        channel.program = d0;
        return;
    case 0xD:
        channel.pressure = d0;
        return;
    case 0xE:
        // Two 7-bit halves, low one first, around a centre of 8192: 0 and 64 give 0, and the range
        // is -8192 to 8191.
        channel.bend = ((d0 & 0x7F) | ((d1 & 0x7F) << 7)) - 8192;
        MUSBANK_MarkChannel(channel, MusicVoice::kPitchUpdate);
        return;
    default:
        return;
    }
}

// One event at the position, which it moves past; false when the track's data is broken or ends.
bool ProcessEvent(MusicPlayer& player, MusicTrack& track)
{
    uint32_t position = track.position;
    uint8_t byte;
    if (!ReadByte(track, position, byte))
        return false;
    // A byte without bit 7 is data for the last status, so it is put back to be read again. The
    // command status is remembered too, which lets a run of commands under 0x80 leave it out.
    if (byte & 0x80)
        track.runningStatus = byte;
    else
        --position;
    const uint8_t status = track.runningStatus;
    const uint8_t type = status >> 4;
    if (status == kStatusCommand) {
        track.position = position;
        return ExecCommand(player, track, position);
    }
    if (status == kStatusSkip) {
        uint32_t count;
        if (!ReadDelta(track, position, count) || track.length - position < count)
            return false;
        track.position = position + count;
        return true;
    }
    // Also catches a track that begins with a data byte, as the running status is 0 after a reset.
    if (type < 0x8 || type > 0xE)
        return false;
    uint8_t d0 = 0;
    uint8_t d1 = 0;
    // Program change (0xC) and channel pressure (0xD) carry one data byte, the others two.
    if (!ReadByte(track, position, d0) || (type != 0xC && type != 0xD && !ReadByte(track, position, d1)))
        return false;
    // Stored before the event acts, since the loop controllers record or replace it.
    track.position = position;
    ChannelEvent(player, track, type, status & 0x0F, d0, d1);
    return true;
}

void ProcessTracks(MusicPlayer& player)
{
    uint32_t& generation = Music().playerGeneration[player.slot][player.index];
    // An event may start or reset this very player. The generation then differs, and the loop must
    // leave at once, because the track it reads may be rewound or given to someone else.
    const uint32_t started = generation;
    for (int32_t i = 0; i < player.trackCount && i < kMusicPlayerTracks; ++i) {
        MusicTrack* track = player.tracks[i];
        if (!track || !(track->flags & MusicTrack::kActive))
            continue;
        // The delta is read through a local position, so an event that isn't due yet leaves the
        // track untouched and its delta is read again in the next step.
        uint32_t position = track->position;
        uint32_t delta;
        bool readable = ReadDelta(*track, position, delta);
        while (readable && track->lastTime + delta <= player.tick && (track->flags & MusicTrack::kActive) &&
               !(track->flags & MusicTrack::kJumped)) {
            // Moves by the delta, not to the current tick, so late events don't shift later ones:
            // at tick 100 with lastTime 90, a delta of 4 plays as 94, and a following delta of 10
            // waits for 104.
            track->lastTime += delta;
            track->position = position;
            if (!ProcessEvent(player, *track)) {
                readable = false;
                break;
            }
            if (generation != started)
                return;
            if ((track->flags & MusicTrack::kActive) && !(track->flags & MusicTrack::kJumped)) {
                position = track->position;
                readable = ReadDelta(*track, position, delta);
            }
        }
        if (!readable && (track->flags & MusicTrack::kActive) && !(track->flags & MusicTrack::kJumped))
            EndTrack(player, *track);
        // Lets the track go on from its jump target in the next step.
        track->flags &= ~MusicTrack::kJumped;
    }
}

void AdvancePlayer(MusicPlayer& player, float dt)
{
    if (player.tempo > 0) {
        const float x = dt * 1000.0f / float(player.tempo) + player.fraction;
        const int32_t n = int32_t(x);
        player.beats += n;
        player.fraction = x - float(n);
        player.tick = uint32_t(int32_t(player.fraction * float(player.division))) +
            uint32_t(player.division) * uint32_t(player.beats);
    }
    for (MusicChannel& channel : player.channels) {
        AdvanceRamp(channel, MusicChannel::kVolumeRamp, channel.volumeValue, channel.volumeRate, channel.volumeTimeLeft,
                    channel.controllers[7], dt);
        AdvanceRamp(channel, MusicChannel::kPanRamp, channel.panValue, channel.panRate, channel.panTimeLeft,
                    channel.controllers[10], dt);
    }
    ProcessTracks(player);
}

void AdvanceSlot(MusicSlot& slot, float dt)
{
    for (MusicPlayer& player : slot.players) {
        if (player.running && slot.taken)
            AdvancePlayer(player, dt);
    }
    // The first track of player 0 governs the slot: when it ends while that player runs, all
    // players stop, even those still playing.
    const MusicPlayer& first = slot.players[0];
    if (slot.taken && first.running && (!first.tracks[0] || !(first.tracks[0]->flags & MusicTrack::kActive)))
        MUSIC_StopSlot(slot);
}

// The next link is read after the action, so the action must not take the voice out of its
// channel's list.
void ForEachVoice(void (*action)(int32_t voice))
{
    for (MusicSlot& slot : Music().slots) {
        if (!slot.taken)
            continue;
        for (MusicPlayer& player : slot.players) {
            for (MusicChannel& channel : player.channels) {
                for (int32_t index = channel.firstVoice; index >= 0; index = Music().voices[index].next)
                    action(index);
            }
        }
    }
}

} // namespace

void MUSIC_Init()
{
    for (int32_t s = 0; s < kMusicSlots; ++s) {
        MusicSlot& slot = Music().slots[s];
        slot = MusicSlot();
        slot.volume = 1.0f;
        slot.volumeType = s == 0 ? 0 : 1;
        for (int32_t p = 0; p < kMusicPlayers; ++p) {
            slot.players[p].index = p;
            slot.players[p].slot = s;
            // Voice 0 is a valid index, so an empty list is marked by -1.
            for (MusicChannel& channel : slot.players[p].channels)
                channel.firstVoice = -1;
            Music().playerGeneration[s][p] = 0;
        }
    }
    for (MusicTrack& track : Music().tracks)
        track = MusicTrack();
    std::memset(Music().variables, 0, sizeof Music().variables);
    MUSBANK_InitTables();
    Music().globals = {1.0f, 1.0f, 1.0f, false, 0, 0.0f};
}

// Voices are updated after all slots, so the changes marked by this step's events and ramps are
// heard in the same step. Functions called below take the lock again, so it must nest on one
// thread.
void MUSIC_Tick(float seconds)
{
    SndScopedLock lock;
    // Time and tick count go on during a pause, so MUSIC_GetTime includes it.
    Music().globals.time += seconds;
    ++Music().globals.ticks;
    if (Music().globals.paused)
        return;
    MUSBANK_AddTime(seconds);
    for (MusicSlot& slot : Music().slots) {
        if (slot.taken)
            AdvanceSlot(slot, seconds);
    }
    MUSBANK_UpdateVoices();
}

void MUSIC_Start(int32_t index)
{
    if (index < 0 || index >= kMusicSlots)
        return;
    SndScopedLock lock;
    MusicSlot& slot = Music().slots[index];
    // -1 means the slot sets no value. The registers are written even when the slot isn't taken.
    if (slot.parameterA != -1)
        SND_SetRegister(0, slot.parameterA);
    if (slot.parameterB != -1)
        SND_SetAuxRegister(0, slot.parameterB);
    if (!slot.taken)
        return;
    if (slot.sequenceCount > 0) {
        if (MusicPlayer* player = MUSSCRIPT_StartSequence(slot, slot.sequences[0].id, 0)) {
            MUSSCRIPT_ResetPlayer(*player);
            MUSSCRIPT_RunPlayer(*player);
        }
    }
    slot.playing = true;
}

void MUSIC_StopSlot(MusicSlot& slot)
{
    SndScopedLock lock;
    // Only a running player needs its voices stopped and its position rewound, but a paused one
    // holds pool tracks too, so the tracks of all are given back.
    for (MusicPlayer& player : slot.players) {
        if (player.running)
            MUSSCRIPT_ResetPlayer(player);
        MUSSCRIPT_StopTracks(player);
    }
    slot.playing = false;
}

void MUSIC_Stop(int32_t index)
{
    if (index < 0 || index >= kMusicSlots)
        return;
    SndScopedLock lock;
    if (Music().slots[index].taken)
        MUSIC_StopSlot(Music().slots[index]);
}

bool MUSIC_IsSlotPlaying(int32_t index)
{
    SndScopedLock lock;
    return index >= 0 && index < kMusicSlots && Music().slots[index].playing;
}

// Running players are marked so that notes already sounding follow the new volume too.
void MUSIC_SetVolume(float volume)
{
    SndScopedLock lock;
    Music().globals.masterVolume = volume;
    Music().globals.volumeType0 = volume;
    for (MusicSlot& slot : Music().slots) {
        for (MusicPlayer& player : slot.players) {
            if (player.running)
                MUSBANK_MarkPlayer(player, MusicVoice::kVolumeUpdate);
        }
    }
}

float MUSIC_GetVolume()
{
    SndScopedLock lock;
    return Music().globals.masterVolume;
}

// Silences the voices without ending their notes, and MUSIC_Tick then leaves all players where
// they are, so MUSIC_ResumeAll can pick the notes up again. MUSSCRIPT_PausePlayer ends them
// instead.
void MUSIC_PauseAll()
{
    SndScopedLock lock;
    Music().globals.paused = true;
    ForEachVoice(SND_Silence);
}

void MUSIC_ResumeAll()
{
    SndScopedLock lock;
    Music().globals.paused = false;
    ForEachVoice(SND_Restore);
}

bool MUSIC_IsPaused()
{
    return Music().globals.paused;
}

float MUSIC_GetTime()
{
    SndScopedLock lock;
    return Music().globals.time;
}

int32_t MUSIC_GetTickCount()
{
    SndScopedLock lock;
    return Music().globals.ticks;
}

int32_t MUSSCRIPT_CountTracks()
{
    int32_t count = 0;
    for (const MusicTrack& track : Music().tracks)
        count += track.inUse;
    return count;
}

// Binds the sequence with this id to a player, claims a pool track for each of its tracks, and
// returns the player ready but not running. An unknown id gives null and leaves the player as it
// was; a later failure also gives null, but what the player had before is gone.
MusicPlayer* MUSSCRIPT_StartSequence(MusicSlot& slot, int32_t sequence, int32_t playerIndex)
{
    if (playerIndex < 0 || playerIndex >= kMusicPlayers)
        return nullptr;
    SndScopedLock lock;
    const MusicSequenceEntry* entry = nullptr;
    for (int32_t i = 0; i < slot.sequenceCount && !entry; ++i) {
        if (slot.sequences[i].id == sequence)
            entry = &slot.sequences[i];
    }
    if (!entry)
        return nullptr;
    MusicPlayer& player = slot.players[playerIndex];
    const int32_t slotIndex = int32_t(&slot - Music().slots);
    // Comes before the claims below, so the player's old tracks are back in the pool and can be
    // used again.
    MUSSCRIPT_DeactivatePlayer(slot, player);
    ++Music().playerGeneration[slotIndex][playerIndex];
    player.slot = slotIndex;
    for (int32_t c = 0; c < kMusicChannels; ++c) {
        // Needs the old voice list, which ResetChannel doesn't clear.
        MUSBANK_StopChannel(player, c);
        ResetChannel(player.channels[c], slot.volumeType);
    }
    const uint8_t* data = slot.image + entry->offset;
    // The header fields are copied bytewise, as a sequence may begin at an unaligned offset of the
    // image.
    std::memcpy(&player.tempoMicroseconds, data + 4, 4);
    std::memcpy(&player.division, data + 8, 2);
    std::memcpy(&player.trackCount, data + 12, 2);
    player.tempo = int32_t(player.tempoMicroseconds / 1000);
    if (player.tempo <= 0)
        SND_Printf("MUSSCRIPT: sequence %d has a tempo under 1 ms; it does not advance\n", sequence);
    for (MusicTrack*& track : player.tracks)
        track = nullptr;
    if (std::memcmp(data, "QSMa", 4) != 0) {
        player.trackCount = 0;
        return nullptr;
    }
    int32_t pool = 0;
    for (int32_t t = 0; t < player.trackCount; ++t) {
        // The search goes on from the last claim instead of starting over; the records before it
        // are in use.
        while (pool < kMusicPoolTracks && Music().tracks[pool].inUse)
            ++pool;
        if (pool == kMusicPoolTracks) {
            SND_Printf("MUSSCRIPT: the track pool is used up; sequence %d does not start\n", sequence);
            // Gives back the tracks claimed so far, so a failed start takes nothing from the pool.
            MUSSCRIPT_StopTracks(player);
            return nullptr;
        }
        MusicTrack& track = Music().tracks[pool];
        uint32_t offset;
        std::memcpy(&offset, data + kQsmHeaderBytes + 4 * t, 4);
        // Track offsets count from the start of the sequence, the sequence's own offset from the
        // start of the image.
        const uint32_t start = uint32_t(entry->offset) + offset;
        track.inUse = true;
        track.start = slot.image + start;
        // Reaches to the end of the image, not of the track: without an end command, reading would
        // run on into the data that follows.
        track.length = slot.imageSize - start;
        ResetTrack(track);
        player.tracks[t] = &track;
    }
    player.sequence = sequence;
    ResetSelection(player);
    player.active = true;
    player.running = false;
    player.volume = 1.0f;
    player.pan = 0.5f;
    return &player;
}

// Rewinds an active player to its beginning and stops it, but keeps its sequence, tempo, volume
// and pan. Tracks that have ended are no longer held and don't come back; that takes a new start.
void MUSSCRIPT_ResetPlayer(MusicPlayer& player)
{
    SndScopedLock lock;
    if (!player.active)
        return;
    ++Music().playerGeneration[player.slot][player.index];
    player.running = false;
    for (int32_t c = 0; c < kMusicChannels; ++c) {
        MUSBANK_StopChannel(player, c);
        ResetChannel(player.channels[c], SlotOf(player).volumeType);
    }
    player.tick = 0;
    player.beats = 0;
    player.fraction = 0.0f;
    ResetSelection(player);
    for (MusicTrack* track : player.tracks) {
        if (track)
            ResetTrack(*track);
    }
}

// Also continues a paused player from the tick where it stopped. Holds and pending mutes are
// dropped, but mutes already made stay.
void MUSSCRIPT_RunPlayer(MusicPlayer& player)
{
    SndScopedLock lock;
    if (!player.active || player.running)
        return;
    player.selection.holdMask = 0;
    player.selection.pendingMute = 0;
    player.selection.pendingUnmute = 0;
    player.running = true;
}

// Keeps the position and the tracks, so a run goes on from here. The notes are ended, and those
// cut off don't return.
void MUSSCRIPT_PausePlayer(MusicPlayer& player)
{
    SndScopedLock lock;
    if (!player.active || !player.running)
        return;
    player.running = false;
    for (int32_t c = 0; c < kMusicChannels; ++c) {
        for (int32_t index = player.channels[c].firstVoice; index >= 0; index = Music().voices[index].next)
            MUSBANK_NoteOff(player, c, Music().voices[index].key);
    }
}

// Returns the tracks to the pool and forgets them, but leaves the player active and its running
// flag as it is; callers change those themselves.
void MUSSCRIPT_StopTracks(MusicPlayer& player)
{
    SndScopedLock lock;
    for (MusicTrack*& track : player.tracks) {
        if (!track)
            continue;
        track->flags &= ~MusicTrack::kActive;
        track->inUse = false;
        track = nullptr;
    }
}

// Does nothing for a player that is inactive or belongs to another slot.
void MUSSCRIPT_DeactivatePlayer(MusicSlot& slot, MusicPlayer& player)
{
    SndScopedLock lock;
    if (!player.active || &SlotOf(player) != &slot)
        return;
    MUSSCRIPT_StopTracks(player);
    player.running = false;
    player.active = false;
}

// Both indices must be in range, as they are used directly.
MusicPlayer& MUSSCRIPT_Player(int32_t slot, int32_t player)
{
    return Music().slots[slot].players[player];
}
