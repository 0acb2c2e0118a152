/*
 * Steps envelopes and ramps through frames of exact length and compares their levels with
 * worked-out values. An envelope belongs to a playing instance and moves through attack, decay,
 * sustain and release, while a ramp runs two values at once over one duration. In both cases the
 * frames drive the steps and the instance's control count shows how often they acted on it.
 */
#include "vykSound/core/SoundEnvelope.h"

#include "vykSound/tests/SoundFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using vyk::SoundEnvelope;
using vyk::SoundRamp;

// A playing instance in "sfx"; frames of 1/8 s, so that every time is exact.
class SoundEnvelopeTest : public SoundFixture {
protected:
    static constexpr uint32_t kEighth = 125000;

    void SetUp() override
    {
        SoundFixture::SetUp();
        sound = new TestSound(S("enveloped"));
        instance.reset(static_cast<TestInst*>(sound->CreateInstance()));
        instance->Start();
    }
    void TearDown() override
    {
        // The instance goes before the sound it was made from, and both before the fixture takes
        // down what they live in.
        instance.reset();
        sound.Release();
        SoundFixture::TearDown();
    }

    vyk::RefCountPtr<vyk::Sound> sound;
    std::unique_ptr<TestInst> instance;
};

// A frame applies the level for the present time and then advances it, so the first release frame
// still reads 1. The 0 at 1/2 s is applied while playing, and the sixth frame stops the instance.
TEST_F(SoundEnvelopeTest, WithoutAttackAndDecayItSustainsAtOneAndReleasesLinearlyThenStops)
{
    instance->SetEnvelope(0.0f, 1.0f, 0.0f, 0.5f);
    SoundEnvelope* envelope = instance->Envelope();
    EXPECT_EQ(envelope->GetState(), SoundEnvelope::kSustain);
    EXPECT_EQ(instance->GetEnvelopeLevel(), 1.0f);
    Frames(3, kEighth);
    EXPECT_EQ(instance->GetEnvelopeLevel(), 1.0f);
    EXPECT_EQ(instance->controls, 0);

    instance->ReleaseEnvelope();
    const float levels[] = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f};
    for (float level : levels) {
        Frames(1, kEighth);
        EXPECT_EQ(envelope->Level(), level);
        EXPECT_TRUE(instance->playing);
    }
    Frames(1, kEighth);
    EXPECT_EQ(envelope->Level(), 0.0f);
    EXPECT_FALSE(instance->playing);
    EXPECT_EQ(instance->controls, 6);
}

TEST_F(SoundEnvelopeTest, AttackRisesToThePeakAndDecayFallsBackToOne)
{
    instance->SetEnvelope(0.25f, 2.0f, 0.5f, 0.0f);
    SoundEnvelope* envelope = instance->Envelope();
    EXPECT_EQ(envelope->GetState(), SoundEnvelope::kAttack);
    EXPECT_EQ(envelope->Level(), 0.0f);
    // Attack at 0, 1/8 and 1/4 s, then decay from the peak at 0, 1/8 ... 1/2 s.
    const float levels[] = {0.0f, 1.0f, 2.0f, 2.0f, 1.75f, 1.5f, 1.25f, 1.0f, 1.0f};
    for (float level : levels) {
        Frames(1, kEighth);
        EXPECT_EQ(envelope->Level(), level);
    }
    EXPECT_EQ(envelope->GetState(), SoundEnvelope::kSustain);
}

TEST_F(SoundEnvelopeTest, AReleaseWithoutReleaseTimeStopsAtOnceAndASecondReleaseDoesNothing)
{
    instance->SetEnvelope(0.0f, 1.0f, 0.0f, 0.0f);
    instance->ReleaseEnvelope();
    EXPECT_FALSE(instance->playing);
    instance->Start();
    instance->ReleaseEnvelope();
    EXPECT_TRUE(instance->playing);
}

TEST_F(SoundEnvelopeTest, EnvelopesHoldStillWhileTheirInstanceIsPausedOrNotPlaying)
{
    instance->SetEnvelope(0.5f, 1.0f, 0.0f, 0.0f);
    instance->SetPaused(true);
    Frames(2, kEighth);
    EXPECT_EQ(instance->Envelope()->Time(), 0.0f);
    instance->SetPaused(false);
    instance->Stop();
    Frames(2, kEighth);
    EXPECT_EQ(instance->Envelope()->Time(), 0.0f);
    instance->Start();
    Frames(2, kEighth);
    EXPECT_EQ(instance->Envelope()->Time(), 0.25f);
}

// A ramp advances before it is read: 1/8, 1/4, then 3/8 s, which is past 0.3 and gives the exact
// end values. It goes on controlling the instance after its end, hence five controls in five
// frames, until it is unlinked.
TEST_F(SoundEnvelopeTest, ARampReachesItsEndValuesOnTheFirstStepAfterItsDurationAndKeepsThem)
{
    SoundRamp ramp;
    ramp.Start(instance.get(), 0.0f, 1.0f, 1.0f, 0.0f, 0.3f);
    EXPECT_EQ(ramp.A(), 0.0f);
    Frames(1, kEighth);
    EXPECT_FLOAT_EQ(ramp.A(), 0.125f / 0.3f);
    EXPECT_FLOAT_EQ(ramp.B(), 1.0f - 0.125f / 0.3f);
    Frames(1, kEighth);
    EXPECT_LT(ramp.A(), 1.0f);
    Frames(1, kEighth);
    EXPECT_EQ(ramp.A(), 1.0f);
    EXPECT_EQ(ramp.B(), 0.0f);
    Frames(2, kEighth);
    EXPECT_EQ(ramp.A(), 1.0f);
    EXPECT_TRUE(ramp.HasEnded());
    EXPECT_EQ(instance->controls, 5);

    // A restart keeps the duration.
    ramp.Restart(1.0f, 0.5f, 0.0f, 0.0f);
    Frames(1, kEighth);
    EXPECT_FLOAT_EQ(ramp.A(), 1.0f - 0.5f * 0.125f / 0.3f);
    ramp.Unlink();
    Frames(1, kEighth);
    EXPECT_EQ(instance->controls, 6);
}

} // namespace
