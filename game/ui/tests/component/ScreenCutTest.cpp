/*
 * Checks the screen cut's fades through timed colour keys, and that the pause fade is visible just
 * while paused. A fade starts from the colour currently shown, moves towards each key over that
 * key's duration, and at its end either stays on screen or hides, depending on the final alpha.
 * Tests start a fade, step it with Update and read back the colour and the shown, fading and
 * frozen states.
 */
#include "game/ui/component/PauseFade.h"
#include "game/ui/component/ScreenCut.h"

#include "vykScene/message/CommonMsgs.h"

#include <gtest/gtest.h>

namespace {

// Differs from kClear in alpha alone, so the tests can follow a fade by reading w.
const vyk::Vec4 kBlack{0.0f, 0.0f, 0.0f, 1.0f};
const vyk::Vec4 kClear{0.0f, 0.0f, 0.0f, 0.0f};

class ScreenCutTest : public ::testing::Test {
protected:
    void SetUp() override { cut.Init(Component::InitArgs()); }

    // Starts a fade through the keys.
    void Start(std::initializer_list<float> durations, std::initializer_list<vyk::Vec4> colours)
    {
        // Duration and colour at the same index form one key, so both lists need the same length.
        vyk::Array<float> times(vyk::AllocKind::Ui);
        vyk::Array<vyk::Vec4> keys(vyk::AllocKind::Ui);
        for (float duration : durations)
            times.Add(duration);
        for (const vyk::Vec4& colour : colours)
            keys.Add(colour);
        cut.Start(times, keys, false);
    }

    ScreenCut cut;
};

TEST_F(ScreenCutTest, FadesFromTheCurrentColourAndStaysShownWhenItEndsVisible)
{
    EXPECT_FALSE(cut.IsShown());
    Start({1.0f}, {kBlack});
    // A quarter of the one-second fade from alpha 0 to 1 gives 0.25.
    cut.Update(0.25f);
    EXPECT_TRUE(cut.IsShown());
    EXPECT_FLOAT_EQ(cut.Colour().w, 0.25f);
    // The total of 1.25 s overshoots the fade, and the alpha stops at the key's 1.0.
    cut.Update(1.0f);
    EXPECT_FLOAT_EQ(cut.Colour().w, 1.0f);
    EXPECT_TRUE(cut.IsShown());
    // Still counts as fading after its time has run out, because the cut ended visible.
    EXPECT_TRUE(cut.IsFading());

    // A new fade starts where the old one stands on screen.
    Start({2.0f}, {kClear});
    // From alpha 1 towards 0 over 2 s, 0.5 s takes off a quarter and leaves 0.75.
    cut.Update(0.5f);
    EXPECT_FLOAT_EQ(cut.Colour().w, 0.75f);
}

TEST_F(ScreenCutTest, FadeEndingBelowTheVisibleAlphaHidesTheCut)
{
    struct Case {
        float endAlpha;
        bool shownAfter;
    };
    // The limit is inclusive: an end alpha of 0.001 stays shown, while 0.0009 hides the cut.
    for (const Case c : {Case{0.0f, false}, Case{0.0009f, false}, Case{0.001f, true}, Case{0.5f, true}}) {
        ScreenCut one;
        one.Init(Component::InitArgs());
        vyk::Array<float> times(1, 0.1f, vyk::AllocKind::Ui);
        vyk::Array<vyk::Vec4> keys(1, vyk::Vec4{1.0f, 1.0f, 1.0f, c.endAlpha}, vyk::AllocKind::Ui);
        one.Start(times, keys, false);
        // Halfway through, the cut is shown whatever its alpha, even for the case that goes from 0
        // to 0.
        one.Update(0.05f);
        EXPECT_TRUE(one.IsShown()) << c.endAlpha;
        one.Update(0.1f);
        EXPECT_EQ(one.IsShown(), c.shownAfter) << c.endAlpha;
        EXPECT_EQ(one.IsFading(), c.shownAfter) << c.endAlpha;
    }
}

TEST_F(ScreenCutTest, BlackAtOnceThenClearingOverTime)
{
    // The zero-length key is reached at once and uses up no time, so the whole 0.5 s goes to the
    // second key and alpha falls from 1 to 0.5.
    Start({0.0f, 1.0f}, {kBlack, kClear});
    cut.Update(0.5f);
    EXPECT_FLOAT_EQ(cut.Colour().w, 0.5f);
    cut.Update(0.6f);
    EXPECT_FALSE(cut.IsShown());
}

TEST_F(ScreenCutTest, FrozenCutHoldsItsFade)
{
    Start({1.0f}, {kBlack});
    cut.Update(0.5f);
    cut.SetFrozen(true);
    // Long enough to finish the fade if it were running. The frozen time is not caught up later
    // either: 0.5 plus 0.25 gives 0.75.
    cut.Update(10.0f);
    EXPECT_FLOAT_EQ(cut.Colour().w, 0.5f);
    cut.SetFrozen(false);
    cut.Update(0.25f);
    EXPECT_FLOAT_EQ(cut.Colour().w, 0.75f);
}

TEST_F(ScreenCutTest, ActivationResetsEverything)
{
    Start({1.0f}, {kBlack});
    cut.Update(0.5f);
    cut.SetFrozen(true);
    // Activation has to undo the running fade, the freeze and the half-reached alpha together.
    cut.ActivateTree();
    EXPECT_FALSE(cut.IsShown());
    EXPECT_FALSE(cut.IsFrozen());
    EXPECT_FALSE(cut.IsFading());
    EXPECT_FLOAT_EQ(cut.Colour().w, 0.0f);
}

TEST_F(ScreenCutTest, ScreenCutMessageStartsAFade)
{
    vyk::StartScreenCutMsg msg;
    msg.durations.Add(1.0f);
    msg.colours.Add(kBlack);
    EXPECT_TRUE(cut.HandleStartScreenCut(msg));
    cut.Update(1.0f);
    EXPECT_FLOAT_EQ(cut.Colour().w, 1.0f);
}

TEST(PauseFadeTest, ShownExactlyWhilePaused)
{
    PauseFade fade;
    fade.Init(Component::InitArgs());
    EXPECT_FALSE(fade.IsVisible());
    fade.SetPaused(true);
    EXPECT_TRUE(fade.IsVisible());
    fade.SetPaused(false);
    EXPECT_FALSE(fade.IsVisible());
}

} // namespace
