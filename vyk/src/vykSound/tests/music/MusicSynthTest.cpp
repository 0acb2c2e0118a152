/*
 * Checks how a struck key becomes a voice: pitch, level, pan, envelope, vibrato and release. The
 * tests skip the sequencer: they call MUSBANK_NoteOn on a player whose own track merely waits,
 * then move the clock by chosen seconds with Advance and read the voice. Levels run to 100 in
 * decibel steps, so 94 is about half the amplitude of 100. Voices are looked up by key, and a
 * pointer from VoiceOf is to be trusted no longer than its voice is active.
 */
#include "vykSound/music/MusicSynth.h"

#include "vykSound/tests/music/MusicFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class MusicSynthTest : public MusicFixture {
protected:
    // A player bound to a bank of the region, whose sequence waits long enough for every test.
    MusicPlayer& Player(const MusRegion& region, TestSample sample = TestSample())
    {
        // One region in the layer means one voice at most for a key. Player and Strike are for one
        // call a test: another call loads another slot, but Play still returns the player of slot
        // 0.
        MusicBankBuilder bank = MusicBankBuilder::Plain();
        bank.layers[0] = {region};
        bank.samples[0] = sample;
        return Play({TrackWriter().End(1000000)}, bank);
    }
    // Middle C struck at full velocity on channel 0 of a player of the region: its voice, null when none
    // sounds.
    const MusicVoice* Strike(const MusRegion& region)
    {
        MUSBANK_NoteOn(Player(region), 0, 60, 127);
        return VoiceOf(60);
    }
    // Runs the voices on by seconds, as the music tick does.
    static void Advance(float seconds)
    {
        // The time has to be added first, since the update moves the envelopes by what has been
        // added.
        MUSBANK_AddTime(seconds);
        MUSBANK_UpdateVoices();
    }
};

TEST(MusicSynthTables, PitchVelocityAndPanFollowTheirLaws)
{
    struct Pitch {
        int32_t index;
        float factor;
    };
    // A semitone is 256 steps and an octave 3072, with factor 1 at 60 * 256 = 15360. An index
    // outside the table is held to its ends: -5 gives five octaves down, 1/32, and 40000 just
    // under five octaves up.
    for (const Pitch& c : {Pitch {15360, 1.0f}, Pitch {15360 + 3072, 2.0f}, Pitch {15360 - 3072, 0.5f},
                           Pitch {15360 + 256, 1.0594631f}, Pitch {-5, 0.03125f}, Pitch {40000, 31.99278f}})
        EXPECT_NEAR(MUSBANK_PitchFactor(c.index), c.factor, c.factor * 1e-4f) << c.index;
    EXPECT_NEAR(MUSBANK_VelocityAttenuation(127), 0.0f, 1e-5f);
    // The law is 40 * log10(127 / velocity), which gives 84.15 for velocity 1; velocity 0 has no
    // logarithm and gets 96.
    EXPECT_NEAR(MUSBANK_VelocityAttenuation(1), 84.15f, 0.01f);
    EXPECT_FLOAT_EQ(MUSBANK_VelocityAttenuation(0), 96.0f);
    struct Pan {
        float channel, region, player, pan;
    };
    // A pan of 0.5 leaves the others as they are. A channel at 0 wins over a region at 1, a
    // channel at 0.75 takes a region at 0 half way up, and a player at 0.25 halves a pan of 1.
    for (const Pan& c : {Pan {0.0f, 1.0f, 0.5f, 0.0f}, Pan {0.5f, 1.0f, 0.5f, 1.0f}, Pan {0.5f, 0.5f, 0.5f, 0.5f},
                         Pan {0.75f, 0.0f, 0.5f, 0.5f}, Pan {0.5f, 0.5f, 1.0f, 1.0f}, Pan {1.0f, 0.5f, 0.25f, 0.5f}})
        EXPECT_NEAR(MUSBANK_Pan(c.channel, c.region, c.player), c.pan, 1e-6f)
            << c.channel << " " << c.region << " " << c.player;
    // The curve 100 + 20 * log10(x / 100) would give about 34 here; inputs this small are cut to 0
    // instead.
    EXPECT_FLOAT_EQ(MUSBANK_AttackLevel(0.05f), 0.0f);
    EXPECT_NEAR(MUSBANK_AttackLevel(100.0f), 100.0f, 0.6f);
}

TEST_F(MusicSynthTest, KeyAndBendSetTheVoiceFrequency)
{
    MusicPlayer& player = Player(PlainRegion());
    MUSBANK_NoteOn(player, 0, 72, 127);
    ASSERT_NE(VoiceOf(72), nullptr);
    EXPECT_EQ(SND_GetFrequency(VoiceOf(72)->index), 44100);
    EXPECT_EQ(VoiceOf(72)->pitch, 72 * 256);

    // The bend is set before the note, on a channel of its own. At the default range of 512, two
    // semitones, 8191 / 8192 of it is 511.9, kept as 511.
    player.channels[1].bend = 8191;
    MUSBANK_NoteOn(player, 1, 60, 127);
    const MusicVoice* bent = VoiceOf(60);
    ASSERT_NE(bent, nullptr);
    EXPECT_EQ(bent->pitch, 60 * 256 + 511);
}

TEST_F(MusicSynthTest, AQuietVelocityIsDroppedAndAFullOneIsNotAttenuated)
{
    MusicPlayer& player = Player(PlainRegion());
    // Velocity 1 takes 84.15 off 100, which leaves under 16: too quiet to be given a voice.
    MUSBANK_NoteOn(player, 0, 60, 1);
    EXPECT_EQ(VoiceOf(60), nullptr);
    MUSBANK_NoteOn(player, 0, 61, 127);
    ASSERT_NE(VoiceOf(61), nullptr);
    EXPECT_FLOAT_EQ(VoiceOf(61)->peakLevel, 100.0f);
    EXPECT_EQ(player.channels[0].firstVoice, VoiceOf(61)->index);
}

TEST_F(MusicSynthTest, AnAttackAtMinusSixDecibelsEndsAtHalfItsTime)
{
    MusRegion region = PlainRegion();
    region.attack = 0.5f;
    // Attenuation counts at 0.375: 16 * 0.375 = 6, so the peak is 94. That is half the amplitude,
    // so the rise gets there in half of 0.5 s.
    region.attenuation = 16.0f;
    region.hold = 1.0f;
    const MusicVoice* voice = Strike(region);
    ASSERT_NE(voice, nullptr);
    EXPECT_FLOAT_EQ(voice->peakLevel, 94.0f);
    EXPECT_NEAR(voice->scaledAttack, 0.25f, 0.001f);
    struct Step {
        float advance, level;
    };
    // The rise is logarithmic in level (linear in amplitude); its fast logarithm is within 0.6 of it.
    for (const Step& step : {Step {0.125f, 88.0f}, Step {0.12f, 93.6f}, Step {0.01f, 94.0f}, Step {0.5f, 94.0f}}) {
        Advance(step.advance);
        EXPECT_NEAR(voice->level, step.level, 0.6f) << voice->time;
    }
}

// The level and the modulation value follow the same stages while the key is held; at full velocity
// both peak at 100.
TEST_F(MusicSynthTest, HeldEnvelopesRunThroughDelayAttackHoldAndDecayToTheSustain)
{
    // The stages end at 0.1, 0.3, 0.4 and 0.8 s, and the steps below stop at 0.05, 0.2, 0.35, 0.6
    // and 1.0 s. At 0.6 s half of the decay from 100 to 60 is done, hence 80.
    MusRegion region = PlainRegion();
    region.delay = region.modDelay = 0.1f;
    region.attack = region.modAttack = 0.2f;
    region.hold = region.modHold = 0.1f;
    region.decay = region.modDecay = 0.4f;
    region.sustain = region.modSustain = 60.0f;
    const MusicVoice* voice = Strike(region);
    ASSERT_NE(voice, nullptr);
    struct Step {
        const char* stage;
        float advance, value, tolerance;
    };
    // Half way through the attack the curve stands at 50 of 100, about 94 in level.
    for (const Step& step : {Step {"delay", 0.05f, 0.0f, 0.0f}, Step {"attack", 0.15f, 93.98f, 0.6f},
                             Step {"hold", 0.15f, 100.0f, 0.0f}, Step {"decay", 0.25f, 80.0f, 0.01f},
                             Step {"sustain", 0.4f, 60.0f, 0.0f}}) {
        Advance(step.advance);
        EXPECT_NEAR(voice->level, step.value, step.tolerance) << step.stage;
        EXPECT_NEAR(voice->modValue, step.value, step.tolerance) << step.stage;
    }
}

TEST_F(MusicSynthTest, AReleaseFallsAtTheFullScalePerReleaseTimeAndStopsAtFifty)
{
    MusRegion region = PlainRegion();
    // The division undoes the 0.375 scale, so the peak is exactly 80.
    region.attenuation = 20.0f / 0.375f;
    region.release = 2.0f;
    MusicPlayer& player = Player(region);
    MUSBANK_NoteOn(player, 0, 60, 127);
    const MusicVoice* voice = VoiceOf(60);
    ASSERT_NE(voice, nullptr);
    Advance(0.1f);
    EXPECT_NEAR(voice->level, 80.0f, 0.01f);
    MUSBANK_NoteOff(player, 0, 60);
    // A fall of 100 takes 2 s, so one from 80 takes 1.6 s, at 50 a second: 65 after 0.3 s, 50.5
    // after 0.59 s, and below 50 after 0.61 s, where the voice leaves its channel's list.
    EXPECT_NEAR(voice->releaseDuration, 1.6f, 1e-5f);
    Advance(0.3f);
    EXPECT_NEAR(voice->level, 65.0f, 0.01f);
    Advance(0.29f);
    ASSERT_TRUE(voice->flags & MusicVoice::kActive);
    EXPECT_NEAR(voice->level, 50.5f, 0.01f);
    Advance(0.02f);
    EXPECT_FALSE(voice->flags & MusicVoice::kActive);
    EXPECT_EQ(player.channels[0].firstVoice, -1);
}

TEST_F(MusicSynthTest, EveryLayerRegionOfTheKeyStartsAVoice)
{
    MusicBankBuilder bank = MusicBankBuilder::Plain();
    MusRegion low = PlainRegion();
    low.keyHigh = 59;
    MusRegion soft = PlainRegion();
    soft.velocityHigh = 63;
    bank.layers[0] = {PlainRegion(), low, soft, PlainRegion()};
    MusicPlayer& player = Play({TrackWriter().End(1000000)}, bank);
    // Key 64 is above the low region and velocity 100 above the soft one, so two regions answer.
    // Key 40 at velocity 50 fits the four, which makes six voices.
    MUSBANK_NoteOn(player, 0, 64, 100);
    EXPECT_EQ(SoundingKeys().size(), 2u);
    MUSBANK_NoteOn(player, 0, 40, 50);
    EXPECT_EQ(SoundingKeys().size(), 6u);
}

TEST_F(MusicSynthTest, VibratoMovesTheFrequencyAroundItsBase)
{
    MusRegion region = PlainRegion();
    region.vibratoDepth = 256.0f;
    region.vibratoFrequency = 5.0f;
    const MusicVoice* voice = Strike(region);
    ASSERT_NE(voice, nullptr);
    // At 5 Hz a cycle is 0.2 s, so 0.05 s is the top and 0.15 s the bottom. A depth of 256 is one
    // semitone: about 23361 and 20812 Hz around 22050.
    Advance(0.05f);
    const int32_t up = SND_GetFrequency(voice->index);
    Advance(0.1f);
    const int32_t down = SND_GetFrequency(voice->index);
    EXPECT_NEAR(float(up), 22050.0f * std::pow(2.0f, std::sin(0.25f * 3.14159265f * 2.0f) / 12.0f), 30.0f);
    EXPECT_NEAR(float(down), 22050.0f * std::pow(2.0f, std::sin(0.75f * 3.14159265f * 2.0f) / 12.0f), 30.0f);
}

TEST_F(MusicSynthTest, VolumeAndPanAreSentOnlyWhenTheLevelMoves)
{
    MusRegion region = PlainRegion();
    // The level falls by 1 a second, slowly enough to tell a small move from one worth sending.
    region.decay = 100.0f;
    region.sustain = 0.0f;
    const MusicVoice* voice = Strike(region);
    ASSERT_NE(voice, nullptr);
    Advance(0.01f);
    const float sent = voice->lastLevel;
    Advance(0.05f);
    EXPECT_EQ(voice->lastLevel, sent) << "a fall of 0.05 is not sent";
    // The move is measured from the level last sent, so the two small falls add up to 0.15 and go
    // out.
    Advance(0.1f);
    EXPECT_LT(voice->lastLevel, sent);
    float left = 0.0f;
    float right = 0.0f;
    SND_GetLevels(voice->index, &left, &right);
    EXPECT_GT(left, 0.6f);
    EXPECT_NEAR(left, right, 1e-3f);
}

TEST_F(MusicSynthTest, VoicesOfASlotThatIsNoLongerTakenStop)
{
    MusicPlayer& player = Player(PlainRegion());
    MUSBANK_NoteOn(player, 0, 60, 127);
    ASSERT_NE(VoiceOf(60), nullptr);
    Music().slots[0].taken = false;
    Advance(0.01f);
    // The flag is put back before the checks, so TearDown finds the slot as it was loaded.
    Music().slots[0].taken = true;
    EXPECT_EQ(VoiceOf(60), nullptr);
    EXPECT_EQ(player.channels[0].firstVoice, -1);
}

} // namespace
