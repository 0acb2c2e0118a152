/*
 * Exercises a popup that keeps a stack of hints and shows the top one, fading as the stack fills
 * and empties. Pushes and removals change the stack at once, while Update moves the alpha and
 * drops hints that nobody outside the stack still holds. Draw then puts the top text on screen,
 * where the text fixture records it. Because of that sweep in Update, a test must keep its own
 * reference to a hint for as long as it should stay.
 */
#include "game/hud/HUDHintPopup.h"
#include "game/hud/tests/HUDTextFixture.h"

#include "vykSys/debug/CommonDebugFlags.h"

#include <string>

namespace {

using vyk::RefCountPtr;

class HUDHintPopupTest : public HUDTextFixture {
protected:
    // The font is added before Init because Init is where the popup looks it up; the last test
    // takes it away first and gets an error message.
    HUDHintPopupTest()
    {
        AddFont(HUDHintPopup::kFontName);
        popup.Init(Component::InitArgs());
    }
    // The returned pointer is the caller's own reference. Holding it stands for a script that
    // still wants the hint shown.
    static RefCountPtr<HUDHint> Hint(const char* text) { return new HUDHint(vyk::String::FromText(text)); }
    // The centre of the shown text, from the popup's place and size.
    float CentreY() const { return popup.Y() + popup.Height() * 0.5f; }
    // A missing text becomes a readable word, so a failed comparison prints something instead of
    // reading through null.
    std::string Source(const RefCountPtr<Text>& text) const { return text ? text->Source().CText() : "(none)"; }

    HUDHintPopup popup;
};

// Texts are centred about x 0, so the four characters of "AAAA" begin at -2 * kChar and the two of
// "BB" at -kChar. A change of top at full alpha swaps the text without a fade; only the first push
// and the last removal start one.
TEST_F(HUDHintPopupTest, PushingAThenBShowsBRemovingBShowsAAgainAndRemovingAFadesAOut)
{
    RefCountPtr<HUDHint> a = Hint("AAAA");
    RefCountPtr<HUDHint> b = Hint("BB");
    EXPECT_FALSE(popup.OwnVisible());
    popup.PushHint(a.Get());
    EXPECT_TRUE(popup.OwnVisible());
    EXPECT_EQ(popup.GetFadeState(), HUDHintPopup::kFadingIn);
    EXPECT_FLOAT_EQ(popup.X(), -2.0f * kChar);
    EXPECT_FLOAT_EQ(CentreY(), 0.7f);
    popup.Update(1.0f / 6.0f);
    EXPECT_EQ(popup.GetFadeState(), HUDHintPopup::kShown);
    EXPECT_EQ(popup.Alpha(), 1.0f);

    popup.PushHint(b.Get());
    EXPECT_EQ(popup.Top(), b.Get());
    EXPECT_EQ(popup.GetFadeState(), HUDHintPopup::kShown) << "alpha 1: no new fade";
    EXPECT_FLOAT_EQ(popup.X(), -kChar);
    popup.RemoveHint(b.Get());
    EXPECT_EQ(popup.Top(), a.Get());
    EXPECT_EQ(popup.GetFadeState(), HUDHintPopup::kShown);
    EXPECT_FLOAT_EQ(popup.X(), -2.0f * kChar);

    popup.RemoveHint(a.Get());
    EXPECT_EQ(popup.Depth(), 0);
    EXPECT_EQ(popup.GetFadeState(), HUDHintPopup::kFadingOut);
    // The stack is empty by now, so the popup has to keep the text itself until the fade out ends.
    EXPECT_EQ(popup.FadingText(), a->GetText());
    popup.Update(1.0f / 6.0f);
    EXPECT_EQ(popup.GetFadeState(), HUDHintPopup::kHidden);
    EXPECT_EQ(popup.Alpha(), 0.0f);
    EXPECT_FALSE(popup.FadingText());
    EXPECT_FALSE(popup.OwnVisible());
    EXPECT_EQ(log.Count("HUDHint"), 0) << log.All();
}

// Below the top, one call takes both copies of the hint and the depth goes from 3 to 1. The place
// and the fade belong to the top, which does not change; it is still fading in because no update
// has run.
TEST_F(HUDHintPopupTest, RemovingAHintBelowTheTopTakesEveryCopyAndLeavesTheScreenAlone)
{
    RefCountPtr<HUDHint> a = Hint("AAAA");
    RefCountPtr<HUDHint> b = Hint("BB");
    popup.PushHint(a.Get());
    popup.PushHint(a.Get());
    popup.PushHint(b.Get());
    const float x = popup.X();
    popup.RemoveHint(a.Get());
    EXPECT_EQ(popup.Depth(), 1);
    EXPECT_EQ(popup.Top(), b.Get());
    EXPECT_EQ(popup.X(), x);
    EXPECT_EQ(popup.GetFadeState(), HUDHintPopup::kFadingIn);
}

// The second push is reported but still goes on the stack. At the top a removal pops a single
// copy, and as the same hint lies beneath, the first one starts no fade out.
TEST_F(HUDHintPopupTest, AHintPushedTwiceIsReportedAndEachRemovePopsOneCopy)
{
    RefCountPtr<HUDHint> a = Hint("AAAA");
    popup.PushHint(a.Get());
    popup.PushHint(a.Get());
    EXPECT_EQ(log.Count("attempt to add the same HUDHint twice into HUDHintPopup"), 1);
    EXPECT_EQ(popup.Depth(), 2);
    popup.RemoveHint(a.Get());
    EXPECT_EQ(popup.Depth(), 1);
    EXPECT_NE(popup.GetFadeState(), HUDHintPopup::kFadingOut);
    popup.RemoveHint(a.Get());
    EXPECT_EQ(popup.GetFadeState(), HUDHintPopup::kFadingOut);

    // A hint no longer held: a message and nothing else.
    popup.RemoveHint(a.Get());
    EXPECT_EQ(log.Count("attempt to remove non-contained HUDHint from HUDHintPopup"), 1);
    EXPECT_EQ(popup.GetFadeState(), HUDHintPopup::kFadingOut);
}

// Six alpha units a second: from 0 or 1 a fade takes 1/6 s, whatever the frames; what is left of a frame
// past the end does nothing more.
TEST_F(HUDHintPopupTest, AFadeInAndAFadeOutEachTakeASixthOfASecond)
{
    struct Case {
        const char* name;
        int32_t frames;
        float dt;
        float alphaIn;
        HUDHintPopup::FadeState stateIn;
    };
    // Alpha is 6 * time, held at 1: one frame of 1/12 s gives 0.5, two give 1, and a frame of a
    // whole second would give 6 but stops at 1.
    const Case cases[] = {
        {"half way", 1, 1.0f / 12.0f, 0.5f, HUDHintPopup::kFadingIn},
        {"two halves", 2, 1.0f / 12.0f, 1.0f, HUDHintPopup::kShown},
        {"one long frame", 1, 1.0f, 1.0f, HUDHintPopup::kShown},
        {"ten frames of 1/60", 10, 1.0f / 60.0f, 1.0f, HUDHintPopup::kShown},
    };
    for (const Case& c : cases) {
        // A new popup for each case starts hidden at alpha 0, so the cases do not depend on their
        // order.
        HUDHintPopup fresh;
        fresh.Init(Component::InitArgs());
        RefCountPtr<HUDHint> a = Hint("A");
        fresh.PushHint(a.Get());
        for (int32_t i = 0; i < c.frames; ++i)
            fresh.Update(c.dt);
        EXPECT_NEAR(fresh.Alpha(), c.alphaIn, 1e-5f) << c.name;
        EXPECT_EQ(fresh.GetFadeState(), c.stateIn) << c.name;
        // The fade out is timed from full alpha, which the half way case has not reached.
        if (c.stateIn != HUDHintPopup::kShown)
            continue;
        fresh.RemoveHint(a.Get());
        for (int32_t i = 0; i < c.frames; ++i)
            fresh.Update(c.dt);
        EXPECT_EQ(fresh.GetFadeState(), HUDHintPopup::kHidden) << c.name;
        EXPECT_FALSE(fresh.OwnVisible()) << c.name;
    }
}

// The fade out goes from 1 to 1 - 6 / 12 = 0.5. The new push turns it round there, and 1/24 s adds
// 0.25 for 0.75. Starting again from 0 would give only 0.25.
TEST_F(HUDHintPopupTest, APushWhileFadingOutFadesInAgainFromTheAlphaReached)
{
    RefCountPtr<HUDHint> a = Hint("A");
    popup.PushHint(a.Get());
    popup.Update(1.0f);
    popup.RemoveHint(a.Get());
    popup.Update(1.0f / 12.0f);
    popup.PushHint(a.Get());
    EXPECT_EQ(popup.GetFadeState(), HUDHintPopup::kFadingIn);
    EXPECT_FALSE(popup.FadingText());
    popup.Update(1.0f / 24.0f);
    EXPECT_NEAR(popup.Alpha(), 0.75f, 1e-5f);
}

// A hint the stack alone holds leaves it at the next update, and so does one pushed twice: the stack's two
// references are all it has.
TEST_F(HUDHintPopupTest, AHintNoScriptHoldsLeavesAtTheNextUpdateEveryCopyOfIt)
{
    for (int32_t copies : {1, 2}) {
        HUDHintPopup fresh;
        fresh.Init(Component::InitArgs());
        RefCountPtr<HUDHint> kept = Hint("KEPT");
        RefCountPtr<HUDHint> released = Hint("GONE");
        fresh.PushHint(kept.Get());
        for (int32_t i = 0; i < copies; ++i)
            fresh.PushHint(released.Get());
        // The test still holds both hints, so this update must leave them, though it is long
        // enough to finish the fade in.
        fresh.Update(1.0f);
        EXPECT_EQ(fresh.Depth(), 1 + copies) << copies << ": still held";
        released.Release();
        // An update of no length still looks for released hints; the sweep does not depend on time
        // passing.
        fresh.Update(0.0f);
        EXPECT_EQ(fresh.Depth(), 1) << copies;
        EXPECT_EQ(fresh.Top(), kept.Get()) << copies;
        EXPECT_FLOAT_EQ(fresh.Width(), 4.0f * kChar) << copies << ": the new top measured";
        kept.Release();
        fresh.Update(0.0f);
        EXPECT_EQ(fresh.Depth(), 0) << copies;
        EXPECT_EQ(fresh.GetFadeState(), HUDHintPopup::kFadingOut) << copies;
        // The text outlives its hint for the length of the fade. Nothing has been drawn here, so
        // its source is still without the centring markup.
        EXPECT_EQ(Source(fresh.FadingText()), "KEPT") << copies;
    }
}

// Clearing an empty stack starts no fade. With hints in it, only the text of the top one fades
// out; the one beneath goes without being shown.
TEST_F(HUDHintPopupTest, ClearFadesTheTopOutAndEmptiesTheStackAndDoesNothingWhenEmpty)
{
    popup.Clear();
    EXPECT_EQ(popup.GetFadeState(), HUDHintPopup::kHidden);
    EXPECT_FALSE(popup.FadingText());
    RefCountPtr<HUDHint> a = Hint("A");
    RefCountPtr<HUDHint> b = Hint("B");
    popup.PushHint(a.Get());
    popup.PushHint(b.Get());
    popup.Clear();
    EXPECT_EQ(popup.Depth(), 0);
    EXPECT_EQ(popup.GetFadeState(), HUDHintPopup::kFadingOut);
    EXPECT_EQ(popup.FadingText(), b->GetText());
}

// The text is drawn centred about the screen's middle with its centre at 0.7, in white at the popup's
// alpha; the stack's depth is printed beside it only while "Show UI debug info" is on.
TEST_F(HUDHintPopupTest, TheDrawCentresTheTopTextInWhiteAtTheAlphaAndPrintsTheDepthOnlyWithTheFlag)
{
    RefCountPtr<HUDHint> a = Hint("AAAA");
    popup.PushHint(a.Get());
    popup.Update(1.0f / 12.0f);
    popup.Draw();
    ASSERT_EQ(Drawn().size(), 1u);
    EXPECT_EQ(Drawn()[0].text, "AAAA");
    EXPECT_FLOAT_EQ(Drawn()[0].x, -2.0f * kChar);
    // The drawn y is the top of the row, half a row above the centre at 0.7.
    EXPECT_FLOAT_EQ(Drawn()[0].y, 0.7f - kRow * 0.5f);
    EXPECT_FLOAT_EQ(Drawn()[0].colour.x, 1.0f);
    EXPECT_FLOAT_EQ(Drawn()[0].colour.w, 0.5f);
    EXPECT_EQ(Source(a->GetText()), "@cAAAA") << "centred once and for all";

    DebugFlags::Set(kDebugCommon, CommonDebugFlag::ShowUiDebugInfo);
    popup.Draw();
    // The record keeps the first draw's text; the second draw adds the text again and then the
    // depth, which is therefore entry 2.
    ASSERT_EQ(Drawn().size(), 3u);
    EXPECT_EQ(Drawn()[2].text, "depth: 1");
    // "depth: 1" has 8 characters, so the left side is its right edge: the label ends 0.0125 past
    // the popup's right edge.
    EXPECT_FLOAT_EQ(Drawn()[2].x + 8.0f * kChar, popup.X() + popup.Width() + 0.0125f);
    EXPECT_FLOAT_EQ(Drawn()[2].y, popup.Y() + 0.016666668f);

    // A text centred already keeps its markup, in either case.
    RefCountPtr<HUDHint> centred = Hint("@CBB");
    popup.PushHint(centred.Get());
    popup.Draw();
    EXPECT_EQ(Source(centred->GetText()), "@CBB");
}

TEST_F(HUDHintPopupTest, WithoutItsFontThePopupMeasuresAndDrawsNothing)
{
    HUDHintPopup fontless;
    // The font must go before Init, since a popup that had already found it would still be able to
    // measure and draw.
    fonts->Remove(vyk::Symbol::FromText(HUDHintPopup::kFontName), font.Get());
    fontless.Init(Component::InitArgs());
    EXPECT_EQ(log.Count("cannot get PixmapFont resource 'main/main.fnt'"), 1);
    RefCountPtr<HUDHint> a = Hint("AAAA");
    fontless.PushHint(a.Get());
    EXPECT_EQ(fontless.Width(), 0.0f);
    fontless.Update(1.0f);
    fontless.Draw();
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(fontless.GetFadeState(), HUDHintPopup::kShown) << "the stack and the fades go on";
}

} // namespace
