/*
 * Checks how script commands and note events drive the players: timing, variables, loops, jumps,
 * channel selection, and the taking and giving back of tracks. Tests write tracks with TrackWriter
 * and hand them to Play, which starts them as sequence 0 on player 0; they then call Ticks and
 * read the player, the voices and the script variables. At 500 ms a quarter note one block moves a
 * player about 4.458 sequence ticks, so delta times and Ticks counts have to be changed together.
 * Variables that the script needs beforehand are set ahead of Play.
 */
#include "vykSound/music/MusicSequencer.h"

#include "vykSound/tests/music/MusicFixture.h"

#include <gtest/gtest.h>

namespace {

// Script command codes the tests use.
enum : uint8_t {
    // Channels are numbered from 1 in the script and from 0 in the player, so an argument of 5
    // selects channels[4].
    kSelectChannel = 0x00,
    kSelectPlayer = 0x01,
    // Starting a sequence readies a player but leaves it not running; kRunPlayer has to follow.
    kStartSequence = 0x02,
    kSetTempo = 0x05,
    kScaleTempo = 0x07,
    kRunPlayer = 0x08,
    kMuteChannel = 0x12,
    kSetTranspose = 0x1C,
    kTransposeOff = 0x1D,
    kGetRunning = 0x24,
    kLoopStart = 0x2E,
    kLoopEnd = 0x2F,
    kLoopBreak = 0x30,
    kGoto = 0x32,
    // Commands that change a variable take the operand first and the variable second: kSetVar {99,
    // 8} puts 99 into variable 8.
    kSetVar = 0x33,
    kAddVar = 0x35,
    kIndirect0 = 0x41,
    kHoldChannels = 0x4C,
    kReleaseChannels = 0x4D,
    kDivVar = 0x51,
};

class MusicSequencerTest : public MusicFixture {};

TEST_F(MusicSequencerTest, TicksAdvanceByTheTempoAndCarryTheFraction)
{
    MusicPlayer& player = Play({TrackWriter().End(100000)});
    struct Step {
        int32_t ticks;
        uint32_t tick;
    };
    // 1024 samples at 500 ms a quarter note of 96 ticks: 4.458 ticks a block.
    for (const Step& step : {Step {1, 4}, Step {1, 8}, Step {1, 13}, Step {7, 44}}) {
        // The counts add up to 1, 2, 3 and 10 blocks, or 4.458, 8.92, 13.37 and 44.58 ticks.
        // Dropping the fraction at each block would give 4, 8, 12 and 40 instead.
        Ticks(step.ticks);
        EXPECT_EQ(player.tick, step.tick);
    }
    EXPECT_EQ(player.beats, 0);
    // The fraction is kept in quarter notes, not in ticks: ten blocks are 0.232 s, or 0.464 of a
    // 0.5 s quarter note.
    EXPECT_NEAR(player.fraction, 10 * kBlockSeconds / 0.5f, 1e-5f);
}

TEST_F(MusicSequencerTest, EventsOfDeltaZeroRunInTheSameTickInStreamOrder)
{
    TrackWriter track;
    // The first block reaches tick 4 and so the three notes; the second reaches tick 8, where key
    // 64 is let go. A voice let go stays active while it releases, so VoiceOf still finds it.
    track.On(4, 0, 60, 100).On(0, 0, 64, 100).Raw({0x00, 67, 100}).Off(4, 0, 64).End(1000);
    MusicPlayer& player = Play({track});
    Ticks(1);
    // Running status carries the third note; the channel's list is newest first.
    EXPECT_EQ(SoundingKeys(), (std::vector<int32_t> {60, 64, 67}));
    EXPECT_EQ(Music().voices[player.channels[0].firstVoice].key, 67);
    Ticks(1);
    EXPECT_FALSE(VoiceOf(64)->flags & MusicVoice::kKeyHeld);
    EXPECT_TRUE(VoiceOf(60)->flags & MusicVoice::kKeyHeld);
}

TEST_F(MusicSequencerTest, LoopsRepeatTheirBodyOrRunUntilStopped)
{
    TrackWriter counted;
    // Three passes add 1 in blocks one to three. The third pass falls through the loop end and
    // adds 100 in the same block, which makes 103.
    counted.Command(0, kLoopStart, {3}).Command(0, kAddVar, {1, 9}).Command(0, kLoopEnd).Command(0, kAddVar, {100, 9});
    counted.End(1000);
    TrackWriter forever;
    // Controllers 20 and 21 mark the start and end of a loop as kLoopStart and kLoopEnd do; with a
    // value of 0 it has no last pass.
    forever.Controller(0, 0, 20, 0).Command(0, kAddVar, {1, 10}).Controller(0, 0, 21, 0).End();
    Play({counted, forever});
    Ticks(1);
    // A jump back ends a track's work for the tick.
    EXPECT_EQ(Music().variables[9], 1);
    EXPECT_EQ(Music().variables[10], 1);
    Ticks(5);
    EXPECT_EQ(Music().variables[9], 103);
    EXPECT_EQ(Music().variables[10], 6);
}

TEST_F(MusicSequencerTest, ByteVariablesComputeModulo256AndConditionsJumpToLabels)
{
    struct Op {
        uint8_t code;
        uint8_t a0;
        uint8_t variable;
        uint8_t before;
        uint8_t after;
    };
    const Op ops[] = {
        {0x35, 200, 1, 100, 44}, // AddVar wraps
        {0x36, 5, 2, 3, 254}, // SubVar wraps
        {0x37, 0x0F, 3, 0x30, 0x3F}, // OrVar
        {0x38, 0x0F, 4, 0x3C, 0x30}, // ClearBits
        {0x50, 0xFE, 5, 100, 56}, // MulVar: 100 * -2 = -200, kept modulo 256
        {0x51, 7, 6, 100, 14}, // DivVar
        {0x34, 1, 7, 0, 44}, // CopyVar of variable 1 (after its add)
    };
    TrackWriter track;
    for (const Op& op : ops) {
        // The values are set before Play starts the bank, so the test also relies on loading and
        // starting to leave the variables alone.
        Music().variables[op.variable] = op.before;
        track.Command(0, op.code, {op.a0, op.variable});
    }
    // IfLess jumps to label 1 (past the next command) when variable 6 is below 20; IfEqual does not.
    track.Command(0, 0x3B, {6, 20, 1}).Command(0, kSetVar, {99, 8});
    // The label is the writer's position just after the kSetVar to be jumped over, so it must be
    // taken between these two lines.
    const int32_t target = track.Position();
    track.Command(0, 0x39, {6, 15, 1}).Command(0, kSetVar, {77, 9}).End(1000);
    MusicBankBuilder bank = MusicBankBuilder::Plain();
    bank.labels = {0, target};
    Play({track}, bank);
    // The taken jump ends the first block's work, so the commands at the label run in the second.
    // Variable 6 is 100 / 7 = 14 by then: below 20, but not equal to 15.
    Ticks(2);
    for (const Op& op : ops)
        EXPECT_EQ(Music().variables[op.variable], op.after) << int32_t(op.code);
    EXPECT_EQ(Music().variables[8], 0) << "jumped over";
    EXPECT_EQ(Music().variables[9], 77);
}

TEST_F(MusicSequencerTest, AVolumeRampMovesTheControllerOverItsQuarterNotes)
{
    TrackWriter track;
    // Over two quarter notes of 500 ms from 127 down to 27.
    track.Command(0, 0x16, {2, 27}).On(0, 0, 60, 127).End(100000);
    MusicPlayer& player = Play({track});
    Ticks(1);
    const MusicVoice* voice = VoiceOf(60);
    ASSERT_NE(voice, nullptr);
    const float sent = voice->left;
    // The first block starts the ramp and does not move it, so after 22 blocks it has run for 21:
    // 127 - 100 * 0.488 is about 78.
    Ticks(21);
    EXPECT_NEAR(player.channels[0].controllers[7], 127 - 100 * 21 * kBlockSeconds, 1.0f);
    EXPECT_LT(voice->left, sent);
    // The ramp lasts 1 s, about 43 blocks. By block 52 it must have stopped exactly on 27 and
    // cleared its flag.
    Ticks(30);
    EXPECT_EQ(player.channels[0].controllers[7], 27);
    EXPECT_FALSE(player.channels[0].flags & MusicChannel::kVolumeRamp);
}

TEST_F(MusicSequencerTest, AGotoEndsItsTracksTickButNotTheOtherTracks)
{
    TrackWriter jumper;
    jumper.Command(0, kAddVar, {1, 20});
    // Label 0 leads back to before the add, so variable 20 counts one pass a block, while the
    // other track does both its adds in the first.
    jumper.Command(0, kGoto, {0}).End();
    TrackWriter other;
    other.Command(0, kAddVar, {1, 21}).Command(0, kAddVar, {1, 21}).End(1000);
    Play({jumper, other});
    Ticks(1);
    EXPECT_EQ(Music().variables[20], 1);
    EXPECT_EQ(Music().variables[21], 2);
    Ticks(2);
    EXPECT_EQ(Music().variables[20], 3);
}

TEST_F(MusicSequencerTest, AnIndirectArgumentNamesAVariableForOneCommand)
{
    Music().variables[5] = 7;
    TrackWriter track;
    // The first kSetVar reads variable 5 and stores 7 in variable 9. The second has the same
    // operand but stores the plain 5, since the flag was used up.
    track.Command(0, kIndirect0).Command(0, kSetVar, {5, 9}).Command(0, kSetVar, {5, 11}).End(1000);
    MusicPlayer& player = Play({track});
    Ticks(1);
    EXPECT_EQ(Music().variables[9], 7);
    EXPECT_EQ(Music().variables[11], 5);
    EXPECT_FALSE(player.tracks[0]->flags & (MusicTrack::kIndirect << 0));
}

TEST_F(MusicSequencerTest, AHeldChannelsMuteWaitsForItsRelease)
{
    TrackWriter track;
    track.On(0, 0, 60, 100).Command(0, kHoldChannels, {1, 0}).Command(0, kSelectChannel, {1}).Command(0, kMuteChannel);
    // Delta 10 is reached in the third block, at tick 13. The waiting mute takes effect before the
    // note on 62 that follows in the same tick, so that note gets no voice.
    track.Command(10, kReleaseChannels, {1, 0}).On(0, 0, 62, 100).End(1000);
    MusicPlayer& player = Play({track});
    Ticks(1);
    EXPECT_FALSE(player.channels[0].flags & MusicChannel::kMuted);
    // The waiting mute is a bit mask, with bit 0 for channel 0.
    EXPECT_EQ(player.selection.pendingMute, 1u);
    EXPECT_TRUE(VoiceOf(60)->flags & MusicVoice::kKeyHeld);
    Ticks(2);
    EXPECT_TRUE(player.channels[0].flags & MusicChannel::kMuted);
    EXPECT_EQ(player.selection.pendingMute, 0u);
    EXPECT_FALSE(VoiceOf(60)->flags & MusicVoice::kKeyHeld);
    EXPECT_EQ(VoiceOf(62), nullptr) << "a muted channel plays no new note";
}

TEST_F(MusicSequencerTest, SelectionsOutOfRangeAreIgnoredAnd127IsThePlayerItself)
{
    TrackWriter track;
    // Player 3 is chosen, then 127 goes back to player 0, and channel 5 becomes index 4. Player 8
    // and channels 0 and 17 lie outside 0 to 7 and 1 to 16, so they change nothing.
    track.Command(0, kSelectPlayer, {3}).Command(0, kSelectPlayer, {127}).Command(0, kSelectChannel, {5});
    track.Command(0, kSelectPlayer, {8}).Command(0, kSelectChannel, {0}).Command(0, kSelectChannel, {17}).End(1000);
    MusicPlayer& player = Play({track});
    Ticks(1);
    EXPECT_EQ(player.selection.player, 0);
    EXPECT_EQ(player.selection.channel, 4);
}

TEST_F(MusicSequencerTest, ChannelEventsSetBendRangeTranspositionAndProgram)
{
    TrackWriter track;
    // Controllers 101 and 100 at 0 choose the bend range and controller 6 sets it in semitones: 12
    // * 256 = 3072.
    track.Controller(0, 2, 101, 0).Controller(0, 2, 100, 0).Controller(0, 2, 6, 12);
    track.Command(0, kSelectChannel, {3}).Command(0, kSetTranspose, {12}).On(0, 2, 60, 100);
    // The lone 0 is the delta time of the raw program change for channel 2. It comes after both
    // notes, so it has no part in how they sound.
    track.Command(0, kTransposeOff).On(0, 2, 50, 100).Raw({0}).Raw({0xC2, 5}).End(1000);
    MusicPlayer& player = Play({track});
    Ticks(1);
    EXPECT_EQ(player.channels[2].bendRange, 3072);
    EXPECT_NE(VoiceOf(72), nullptr);
    EXPECT_NE(VoiceOf(50), nullptr);
    EXPECT_EQ(player.channels[2].program, 5);
}

TEST_F(MusicSequencerTest, TheEndOfPlayerZerosFirstTrackStopsEveryPlayerOfTheSlot)
{
    MusicBankBuilder bank = MusicBankBuilder::Plain();
    TestSequence other;
    other.id = 4;
    other.tracks = {TrackWriter().On(0, 0, 70, 100).End(100000)};
    bank.sequences.push_back(other);
    TrackWriter first;
    // The script selects player 1 before starting sequence 4; without that it would restart its
    // own player. Its end at tick 20 falls in the fifth block, long before player 1's own end.
    first.Command(0, kSelectPlayer, {1}).Command(0, kStartSequence, {4}).Command(0, kRunPlayer).End(20);
    Play({first}, bank);
    Ticks(1);
    EXPECT_TRUE(MUSSCRIPT_Player(0, 1).running);
    EXPECT_NE(VoiceOf(70), nullptr);
    EXPECT_EQ(MUSSCRIPT_CountTracks(), 2);
    Ticks(5);
    EXPECT_FALSE(MUSSCRIPT_Player(0, 1).running);
    EXPECT_FALSE(MUSIC_IsSlotPlaying(0));
    EXPECT_EQ(MUSSCRIPT_CountTracks(), 0);
    EXPECT_EQ(VoiceOf(70), nullptr);
}

TEST_F(MusicSequencerTest, BrokenCommandsAreIgnoredWithoutHarm)
{
    TrackWriter track;
    track.Command(0, kSetTempo, {0, 0, 5}).Command(0, kScaleTempo, {0}).Command(0, kSetVar, {9, 3});
    // Dividing by 0 leaves the 9 in variable 3, and kLoopBreak stands outside a loop.
    track.Command(0, kDivVar, {0, 3}).Command(0, kGoto, {200}).Command(0, kLoopBreak, {0, 0, 0});
    // More loops are opened than the stack holds; loopTop has to stay on the last entry instead of
    // running past it.
    for (int32_t i = 0; i < 17; ++i)
        track.Command(0, kLoopStart, {2});
    track.Command(0, kGetRunning, {4}).End(1000);
    MusicPlayer& player = Play({track});
    Ticks(1);
    EXPECT_EQ(player.tempo, 500);
    EXPECT_EQ(Music().variables[3], 9);
    EXPECT_EQ(Music().variables[4], 1) << "the goto past the label table and the loop break went nowhere";
    EXPECT_EQ(player.tracks[0]->loopTop, kMusicLoopDepth - 1);
}

TEST_F(MusicSequencerTest, ATrackThatRunsOffItsDataEnds)
{
    TrackWriter cut;
    // The last note on has a key but no velocity. The track ends there and its record is freed,
    // but key 60 sounds on because no note off came.
    cut.On(0, 0, 60, 100).Delta(0).Raw({0x90, 61});
    // The whole track goes first because the end of player 0's first track would stop the slot.
    MusicPlayer& player = Play({TrackWriter().End(1000), cut});
    Ticks(3);
    EXPECT_NE(VoiceOf(60), nullptr);
    EXPECT_EQ(player.tracks[1], nullptr);
    EXPECT_EQ(MUSSCRIPT_CountTracks(), 1);
}

TEST_F(MusicSequencerTest, ASequenceThatRestartsItselfStopsItsPlayersWorkForTheTick)
{
    // Without the stop the restarted track would start over at tick 0 within the same tick, forever.
    TrackWriter spinning;
    spinning.Command(0, kStartSequence, {0}).Command(0, kRunPlayer).End();
    MusicPlayer& player = Play({spinning});
    Ticks(3);
    // Active but not running, at position 0: the restart took effect, but the kRunPlayer after it
    // was not carried out, and later blocks leave the player waiting.
    EXPECT_TRUE(player.active);
    EXPECT_FALSE(player.running);
    EXPECT_EQ(player.tracks[0]->position, 0u);
}

TEST_F(MusicSequencerTest, ASequenceFindsNoTracksWhenThePoolRunsDry)
{
    MusicBankBuilder bank = MusicBankBuilder::Plain();
    TestSequence wide;
    wide.id = 1;
    wide.tracks.assign(kMusicPlayerTracks, TrackWriter().End(100000));
    bank.sequences.push_back(wide);
    Play({TrackWriter().End(100000)}, bank);
    for (int32_t player = 1; player <= 3; ++player)
        ASSERT_NE(MUSSCRIPT_StartSequence(Music().slots[0], 1, player), nullptr);
    // Player 0 holds one track and players 1 to 3 a full set each. What is left of the pool is too
    // small for a fourth full set, so player 4 has to return what it took.
    EXPECT_EQ(MUSSCRIPT_CountTracks(), 1 + 3 * kMusicPlayerTracks);
    EXPECT_EQ(MUSSCRIPT_StartSequence(Music().slots[0], 1, 4), nullptr);
    EXPECT_FALSE(MUSSCRIPT_Player(0, 4).active);
    EXPECT_EQ(MUSSCRIPT_CountTracks(), 1 + 3 * kMusicPlayerTracks) << "the tracks it took went back";
    EXPECT_EQ(MUSSCRIPT_StartSequence(Music().slots[0], 1, 8), nullptr) << "there are eight players";
    EXPECT_EQ(MUSSCRIPT_StartSequence(Music().slots[0], 7, 5), nullptr) << "no sequence 7";
}

TEST_F(MusicSequencerTest, ATrackFreedByItsEndIsNeverPlayedAgainByItsPlayer)
{
    MusicBankBuilder bank = MusicBankBuilder::Plain();
    TestSequence other;
    other.id = 1;
    other.tracks = {TrackWriter().Command(0, kAddVar, {1, 30}).End(100000)};
    bank.sequences.push_back(other);
    // The second track ends at once and frees its record, while the first keeps player 0 going.
    MusicPlayer& player = Play({TrackWriter().End(100000), TrackWriter().End(0)}, bank);
    Ticks(1);
    ASSERT_EQ(player.tracks[1], nullptr);
    MusicPlayer* second = MUSSCRIPT_StartSequence(Music().slots[0], 1, 1);
    ASSERT_NE(second, nullptr);
    MUSSCRIPT_RunPlayer(*second);
    MusicTrack* taken = second->tracks[0];
    EXPECT_EQ(taken, &Music().tracks[1]) << "player 1 took the record player 0 freed";
    Ticks(1);
    EXPECT_EQ(Music().variables[30], 1);
    // If player 0 still pointed at the freed record, this reset would rewind player 1's track, and
    // the add would run again and leave 2 in variable 30.
    MUSSCRIPT_ResetPlayer(player);
    MUSSCRIPT_RunPlayer(player);
    Ticks(2);
    EXPECT_EQ(taken->position, 6u) << "the reset of player 0 left player 1's track alone";
    EXPECT_EQ(Music().variables[30], 1);
}

} // namespace
