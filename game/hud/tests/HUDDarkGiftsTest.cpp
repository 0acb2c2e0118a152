#include "game/hud/tests/HUDFixture.h"

#include "game/player/gifts/DarkGift.h"
#include "tests/support/FakeInput.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kFrame = 1.0f / 60.0f;

// The HUD in mode 1 over the player state, the stick read from a fake source, the gifts given available.
class HUDDarkGiftsTest : public HUDFixture {
protected:
    HUDDarkGiftsTest()
    {
        state.input = &stick;
        HUDDarkGiftSelector::ClearStickLatch();
        BuildHUD();
        Play();
        selector = hud->Selector();
        icon = hud->DarkGiftIcon();
    }
    void Available(std::initializer_list<int32_t> slots)
    {
        for (int32_t slot = 0; slot < kDarkGiftCount; ++slot)
            state.GetGift(slot)->SetAvailable(false);
        for (int32_t slot : slots)
            state.GetGift(slot)->SetAvailable(true);
    }
    void Hold() { buttons.Press(HUDDarkGiftSelector::kSelectorChannel); }
    void Release() { buttons.Release(HUDDarkGiftSelector::kSelectorChannel); }
    // The stick at x for a frame, then back in the middle for a frame.
    void Push(float x)
    {
        stick.analog[HUDDarkGiftSelector::kStickChannel] = x;
        Frames(1, kFrame);
        stick.analog[HUDDarkGiftSelector::kStickChannel] = 0.0f;
        Frames(1, kFrame);
    }
    static void ExpectNear(const vyk::Vec3& actual, const vyk::Vec3& expected, const char* what)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
        EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
    }

    FakeChannelSource stick;
    HUDDarkGiftSelector* selector = nullptr;
    HUDDarkGiftIcon* icon = nullptr;
};

TEST(DarkGiftSpecificTest, EachSlotHasItsFrameAndName)
{
    const int32_t frames[] = {5, 6, 2, 3, 1, 7, 4};
    for (int32_t slot = 0; slot < kDarkGiftCount; ++slot)
        EXPECT_EQ(DarkGiftSpecific::TextureFrame(slot), frames[slot]) << slot;
    for (int32_t slot : {-1, 7, 100})
        EXPECT_EQ(DarkGiftSpecific::TextureFrame(slot), 0) << slot;
    EXPECT_STREQ(DarkGiftSpecific::NameKey(2), "superjump_dark_gift_name");
    EXPECT_STREQ(DarkGiftSpecific::NameKey(-1), "none_dark_gift_name");
}

// The ring opens and closes in a quarter second, each time from where it stands, and ends exactly.
TEST(HUDDarkGiftSelectorTransitionTest, OpensAndClosesFromWhereItStandsAndEndsExactly)
{
    HUDDarkGiftSelector::Transition transition(nullptr);
    transition.Start(1);
    transition.SetTime(0.125f);
    EXPECT_FLOAT_EQ(transition.Current().radius, 0.5f);
    EXPECT_FLOAT_EQ(transition.Current().angle, -0.375f * kPi);
    EXPECT_TRUE(transition.Current().shown);
    transition.Start(1);
    EXPECT_EQ(transition.Elapsed(), 0.125f) << "nothing for the state it is in";
    // Closing mid-opening starts from the current radius and turn.
    transition.Start(2);
    transition.SetTime(0.0f);
    EXPECT_FLOAT_EQ(transition.Current().radius, 0.5f);
    transition.SetTime(0.125f);
    EXPECT_FLOAT_EQ(transition.Current().radius, 0.25f);
    EXPECT_FLOAT_EQ(transition.Current().angle, -0.5625f * kPi);
    transition.SetTime(0.3f);
    EXPECT_EQ(transition.State(), 0);
    EXPECT_EQ(transition.Current().radius, 0.0f);
    EXPECT_EQ(transition.Current().angle, HUDDarkGiftSelector::kClosed.angle);
    EXPECT_FALSE(transition.Current().shown);
    transition.Start(1);
    transition.SetTime(1.0f);
    EXPECT_EQ(transition.Current().radius, 1.0f);
    EXPECT_EQ(transition.Current().angle, 0.0f);
    EXPECT_TRUE(transition.Current().shown);
}

// Holding the button a frame opens the ring (the world stands still, the screen cut freezes); letting go
// without moving the stick keeps the selection. The ring works only in modes 1 and 3 with the selector on.
TEST_F(HUDDarkGiftsTest, TheButtonOpensAndClosesTheRingOnlyWhereItMayWork)
{
    ASSERT_NE(selector, nullptr);
    ASSERT_EQ(selector->Icons().Count(), kDarkGiftCount);
    Available({kDarkGiftStealth, kDarkGiftCharm});
    state.Select(kDarkGiftCharm);
    Hold();
    Frames(1, kFrame);
    EXPECT_TRUE(selector->IsOpen());
    EXPECT_TRUE(hud->HoldsLookInput());
    EXPECT_TRUE(hud->GetScreenCut()->IsFrozen());
    EXPECT_EQ(tick->TimeScale(0), 0.0f) << "the world stands still";
    EXPECT_EQ(selector->Highlight(), kDarkGiftCharm);
    EXPECT_EQ(selector->InitialSelection(), kDarkGiftCharm);
    Frames(20, kFrame);
    EXPECT_TRUE(selector->IsVisible());
    for (HUDDarkGiftSelectorIcon* ringIcon : selector->Icons()) {
        EXPECT_TRUE(ringIcon->OwnVisible());
        const bool available = ringIcon->Slot() == kDarkGiftStealth || ringIcon->Slot() == kDarkGiftCharm;
        EXPECT_EQ(ringIcon->Colour().w, available ? 1.0f : 0.0f) << ringIcon->Slot();
    }
    Release();
    Frames(1, kFrame);
    EXPECT_FALSE(selector->IsOpen());
    EXPECT_FALSE(hud->GetScreenCut()->IsFrozen());
    EXPECT_EQ(tick->TimeScale(0), 1.0f);
    EXPECT_EQ(state.GetSelected(), kDarkGiftCharm);
    Frames(20, kFrame);
    EXPECT_FALSE(selector->OwnVisible()) << "closed after a quarter second";

    struct Case {
        const char* what;
        int32_t mode;
        bool enabled;
        bool withState;
    };
    const Case refused[] = {{"mode 0", HUD::kModeNone, true, true},
                            {"the selector off", HUD::kModePlayer, false, true},
                            {"no player state", HUD::kModePlayer, true, false}};
    for (const Case& c : refused) {
        hud->SetActive(c.mode);
        hud->SetSelectorEnabled(c.enabled);
        ui.SetPlayerState(c.withState ? &state : nullptr);
        Hold();
        Frames(2, kFrame);
        EXPECT_FALSE(selector->IsOpen()) << c.what;
        Release();
        Frames(1, kFrame);
    }
    ui.SetPlayerState(&state);
    hud->SetSelectorEnabled(true);
    hud->SetActive(HUD::kModePlayerAndEnemy);
    Hold();
    Frames(1, kFrame);
    EXPECT_TRUE(selector->IsOpen()) << "mode 3";
}

// The stick moves the highlight one available gift per push past 0.25, wrapping; unavailable gifts are
// skipped; the icon flips to each; on release the highlight is selected.
TEST_F(HUDDarkGiftsTest, TheStickStepsOverTheAvailableGiftsOncePerPush)
{
    Available({kDarkGiftStealth, kDarkGiftSpeed, kDarkGiftTelekinesis});
    Hold();
    Frames(1, kFrame);
    ASSERT_EQ(selector->Highlight(), -1) << "nothing selected";
    stick.analog[HUDDarkGiftSelector::kStickChannel] = 0.25f;
    Frames(1, kFrame);
    EXPECT_EQ(selector->Highlight(), -1) << "0.25 lies in the dead zone";
    struct Step {
        float x;
        int32_t highlight;
    };
    // From none, down goes to 6 and up to 0.
    const Step steps[] = {{-0.5f, 6}, {-0.3f, 3}, {-1.0f, 0}, {-0.5f, 6}, {0.5f, 0}, {0.9f, 3}};
    for (const Step& step : steps) {
        Push(step.x);
        EXPECT_EQ(selector->Highlight(), step.highlight) << step.x;
        EXPECT_EQ(icon->TargetGift(), step.highlight) << step.x;
    }
    // Held past the dead zone it moves once, until it comes back.
    stick.analog[HUDDarkGiftSelector::kStickChannel] = 0.8f;
    Frames(10, kFrame);
    EXPECT_EQ(selector->Highlight(), kDarkGiftTelekinesis);
    EXPECT_TRUE(HUDDarkGiftSelector::StickLatched());
    stick.analog[HUDDarkGiftSelector::kStickChannel] = 0.0f;
    Frames(1, kFrame);
    EXPECT_FALSE(HUDDarkGiftSelector::StickLatched());
    Release();
    Frames(1, kFrame);
    EXPECT_EQ(state.GetSelected(), kDarkGiftTelekinesis);
    EXPECT_EQ(icon->Gift(), kDarkGiftTelekinesis) << "the selection shows at once";
}

// With no gift available the stick moves nothing and plays nothing; a highlighted gift that goes away
// clears the selection and keeps the highlight.
TEST_F(HUDDarkGiftsTest, NoAvailableGiftHoldsTheHighlightAndALostOneClearsTheSelection)
{
    Available({});
    Hold();
    Frames(1, kFrame);
    Push(0.9f);
    EXPECT_EQ(selector->Highlight(), -1);
    EXPECT_FALSE(HUDDarkGiftSelector::StickLatched());
    Release();
    Frames(1, kFrame);

    Available({kDarkGiftFury});
    state.Select(kDarkGiftFury);
    Hold();
    Frames(1, kFrame);
    state.GetGift(kDarkGiftFury)->SetAvailable(false);
    Frames(1, kFrame);
    EXPECT_EQ(state.GetSelected(), -1);
    EXPECT_EQ(selector->Highlight(), kDarkGiftFury);
}

// An icon the region lacks counts as unavailable: the stepping never stops on it.
TEST_F(HUDDarkGiftsTest, AGiftWithoutAnIconIsNeverHighlighted)
{
    hud.reset();
    s_darkGiftRegion.erase(s_darkGiftRegion.begin() + 1 + kDarkGiftRupture);
    BuildHUD();
    Play();
    selector = hud->Selector();
    ASSERT_EQ(selector->Icons().Count(), kDarkGiftCount - 1);
    Available({kDarkGiftStealth, kDarkGiftRupture});
    Hold();
    Frames(1, kFrame);
    for (int32_t push = 0; push < 4; ++push) {
        Push(0.9f);
        EXPECT_EQ(selector->Highlight(), kDarkGiftStealth) << push;
    }
}

// Re-attaching the HUD closes the ring at once without selecting.
TEST_F(HUDDarkGiftsTest, AReattachClosesTheRingWithoutSelecting)
{
    Available({kDarkGiftStealth, kDarkGiftSpeed});
    Hold();
    Frames(1, kFrame);
    Push(0.9f);
    ASSERT_EQ(selector->Highlight(), kDarkGiftStealth);
    hud->SetSelectorEnabled(true);
    EXPECT_FALSE(selector->IsOpen());
    EXPECT_FALSE(selector->OwnVisible());
    EXPECT_EQ(selector->GetTransition().Current().radius, 0.0f);
    EXPECT_EQ(state.GetSelected(), -1);
    EXPECT_EQ(tick->TimeScale(0), 1.0f) << "the HUD heard it close";
}

// Icon k of n: half size, the highlighted one three quarters; rel x -20 deep; turned by -2πk/n less the
// ring's angle (a quarter turn more for two icons); each offset from the ring's centre, unscaled.
TEST(HUDDarkGiftSelectorPlaceTest, IconsStandRoundTheRingFromTheHighlight)
{
    const HUDDarkGiftSelector::TransitingValue open = HUDDarkGiftSelector::kOpen;
    const vyk::Vec3 middle{12.0f, -7.0f, -50.0f};
    vyk::Matrix centre;
    centre.SetTranslation(middle);
    struct Case {
        int32_t k, n, i;
        float scale;
        vyk::Vec3 offset;
    };
    const float c = std::cos(-2.0f * kPi / 7.0f), s = std::sin(-2.0f * kPi / 7.0f);
    const Case cases[] = {
        {0, 7, 0, 0.75f, {0.0f, 100.0f, 0.0f}},
        {1, 7, 0, 0.5f, {-100.0f * s, 100.0f * c, -20.0f}},
        {0, 7, 1, 0.5f, {0.0f, 100.0f, -120.0f}},
        {0, 7, 7, 0.5f, {0.0f, 100.0f, 0.0f}},
        {0, 2, 0, 0.75f, {-100.0f, 0.0f, 0.0f}},
        {1, 2, 0, 0.5f, {100.0f, 0.0f, -20.0f}},
    };
    for (const Case& t : cases) {
        const vyk::Matrix m = HUDDarkGiftSelector::PlaceIcon(t.k, t.n, t.i, open, centre);
        vyk::Vec3 at;
        m.GetTranslation(&at);
        EXPECT_NEAR(at.x, middle.x + t.offset.x, 1e-3f) << t.k << " of " << t.n;
        EXPECT_NEAR(at.y, middle.y + t.offset.y, 1e-3f) << t.k << " of " << t.n;
        EXPECT_NEAR(at.z, middle.z + t.offset.z, 1e-3f) << t.k << " of " << t.n;
        const vyk::Matrix e = m.Expanded();
        EXPECT_NEAR(e.m[0][0], t.scale, 1e-5f) << t.k << " of " << t.n;
    }
    // Closed: no radius, so the highlighted icon sits on the centre itself, at its own three quarters.
    const vyk::Matrix closed = HUDDarkGiftSelector::PlaceIcon(0, 7, 0, HUDDarkGiftSelector::kClosed, centre);
    vyk::Vec3 at;
    closed.GetTranslation(&at);
    EXPECT_NEAR(at.x, middle.x, 1e-4f);
    EXPECT_NEAR(at.y, middle.y, 1e-4f);
    EXPECT_NEAR(at.z, middle.z, 1e-4f);
    EXPECT_NEAR(closed.Expanded().m[1][1], 0.75f, 1e-5f);
}

// The centre follows the player through the camera and stays 0.375 and 0.5 of clip space from each edge.
TEST(HUDDarkGiftSelectorPlaceTest, TheRingIsKeptInsideTheScreen)
{
    const vyk::Matrix identity;
    struct Case {
        vyk::Vec3 player;
        vyk::Vec3 centre;
    };
    const Case cases[] = {
        {{0.1f, 0.2f, -55.0f}, {0.1f, 0.2f, -50.0f}},   {{-0.9f, 0.0f, -55.0f}, {-0.625f, 0.0f, -50.0f}},
        {{0.9f, 0.0f, -55.0f}, {0.625f, 0.0f, -50.0f}}, {{0.0f, -0.8f, -55.0f}, {0.0f, -0.5f, -50.0f}},
        {{0.0f, 0.7f, -55.0f}, {0.0f, 0.5f, -50.0f}},
    };
    for (const Case& c : cases) {
        vyk::Vec3 at;
        HUDDarkGiftSelector::Place(c.player, identity, identity).GetTranslation(&at);
        EXPECT_NEAR(at.x, c.centre.x, 1e-5f) << c.player.x << " " << c.player.y;
        EXPECT_NEAR(at.y, c.centre.y, 1e-5f) << c.player.x << " " << c.player.y;
        EXPECT_EQ(at.z, c.centre.z);
    }
}

// The icon flips: the old face turns to edge-on, the new face is swapped in and turns back, in π/8 s. A
// second SetHilite before the swap flips from the face that was showing; SetGift stops a flip untilted.
TEST_F(HUDDarkGiftsTest, TheIconFlipsToTheHighlightAndSetGiftStopsItUntilted)
{
    ASSERT_NE(icon, nullptr);
    Available({kDarkGiftStealth, kDarkGiftCharm, kDarkGiftFury});
    icon->SetGift(kDarkGiftStealth);
    EXPECT_EQ(icon->Frame(), 5);
    icon->SetHilite(kDarkGiftCharm, 0.0f);
    ExpectNear(icon->FlipAxis(), {-1.0f, 0.0f, 0.0f}, "axis at angle 0");
    Frames(6, kFrame);
    EXPECT_FALSE(icon->HasSwitched()) << "0.8 rad";
    icon->SetHilite(kDarkGiftFury, 0.5f * kPi);
    ExpectNear(icon->FlipAxis(), {0.0f, 1.0f, 0.0f}, "turned by minus a quarter");
    EXPECT_EQ(icon->Gift(), kDarkGiftStealth) << "the face showing stays";
    Frames(12, kFrame);
    EXPECT_TRUE(icon->HasSwitched());
    EXPECT_EQ(icon->Gift(), kDarkGiftFury) << "straight to the second target";
    Frames(12, kFrame);
    EXPECT_FALSE(icon->IsSpinning()) << "done within π/8 s";
    EXPECT_TRUE(icon->GetTransform() == icon->GetWorldMatrix() ||
                std::fabs(icon->GetTransform().Expanded().m[1][1] - 1.0f) < 1e-4f)
        << "still, upright";

    icon->SetHilite(kDarkGiftCharm, 0.0f);
    Frames(4, kFrame);
    ASSERT_TRUE(icon->IsSpinning());
    icon->SetGift(kDarkGiftStealth);
    EXPECT_FALSE(icon->IsSpinning());
    EXPECT_EQ(icon->Gift(), kDarkGiftStealth);
    EXPECT_TRUE(icon->GetTransform() == icon->GetWorldMatrix());
}

// Full bright while the shown gift can be used, half bright otherwise; the icon follows the selection on
// every attach.
TEST_F(HUDDarkGiftsTest, TheIconIsHalfBrightForAGiftItCannotUseAndFollowsTheSelection)
{
    Available({kDarkGiftStealth});
    icon->SetGift(kDarkGiftStealth);
    Frames(1, kFrame);
    const bool usable = state.GetGift(kDarkGiftStealth)->CanUse();
    EXPECT_EQ(icon->Colour().x, usable ? 1.0f : 0.5f);
    icon->SetGift(-1);
    Frames(1, kFrame);
    EXPECT_EQ(icon->Colour().x, 0.5f) << "no gift";
    state.Select(kDarkGiftStealth);
    hud->SetActive(HUD::kModePlayer);
    EXPECT_EQ(icon->Gift(), kDarkGiftStealth);
    EXPECT_EQ(icon->Frame(), 5);
}

// The number keys act on the gifts through the HUD: not while paused, with the ring open or off, or without
// a player; a key shows its gift on the icon and selects it.
TEST_F(HUDDarkGiftsTest, TheGiftKeysSelectThroughTheHudOnlyWhileItAccepts)
{
    HUDDarkGiftKeys& keys = hud->GiftKeys();
    Available({kDarkGiftSpeed});
    EXPECT_TRUE(keys.Accepting());
    EXPECT_TRUE(keys.HasGift(kDarkGiftSpeed));
    EXPECT_FALSE(keys.HasGift(kDarkGiftFury));
    EXPECT_FALSE(keys.HasGift(9));
    keys.ShowGift(kDarkGiftSpeed, 0.0f);
    EXPECT_TRUE(icon->IsSpinning());
    EXPECT_EQ(icon->TargetGift(), kDarkGiftSpeed);
    keys.SelectGift(kDarkGiftSpeed);
    EXPECT_EQ(keys.SelectedGift(), kDarkGiftSpeed);
    EXPECT_EQ(icon->Gift(), kDarkGiftSpeed);

    hud->SetPaused(true);
    EXPECT_FALSE(keys.Accepting()) << "paused";
    hud->SetPaused(false);
    hud->SetSelectorEnabled(false);
    EXPECT_FALSE(keys.Accepting()) << "the selector off";
    hud->SetSelectorEnabled(true);
    Hold();
    Frames(1, kFrame);
    EXPECT_FALSE(keys.Accepting()) << "the ring open";
    Release();
    Frames(1, kFrame);
    EXPECT_TRUE(keys.Accepting());
    ui.SetPlayerState(nullptr);
    EXPECT_FALSE(keys.Accepting()) << "no player";
    EXPECT_EQ(keys.SelectedGift(), -1);
}

} // namespace
