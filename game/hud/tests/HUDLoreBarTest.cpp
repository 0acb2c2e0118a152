/*
 * Checks the lore bar's size and fill against the lore level, and the rage bar's colour and fill
 * against the selected gift and its charge. The tests set the shared lore and player state, run a
 * frame or two so the HUD picks the values up, then read the components. The fixture only builds
 * the HUD and starts play.
 */
#include "game/hud/tests/HUDFixture.h"

#include "game/hud/HUDLayout.h"
#include "game/player/gifts/DarkGift.h"

namespace {

class HUDLoreBarTest : public HUDFixture {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    HUDLoreBarTest()
    {
        BuildHUD();
        Play();
    }
    static vyk::Vec3 Translation(const Component* component) { return PlacedTranslation(component->GetTransform()); }
    static float HeightScale(const Component* component)
    {
        const vyk::Matrix& m = component->GetTransform();
        return m.kind == vyk::Matrix::kIdentity ? 1.0f : m.m[1][1];
    }
    // Fury costs 30 of the 100 charge points; its colours are red (enough) and grey (too little).
    void SelectFury()
    {
        auto* fury = dynamic_cast<PointBasedDarkGift*>(state.GetGift(kDarkGiftFury));
        // Cost and colours are set through the point based class, so the cast must succeed. A
        // failed assertion leaves this helper at once, before the null pointer is used.
        ASSERT_NE(fury, nullptr);
        fury->SetCost(30.0f);
        fury->SetColorA(kRed);
        fury->SetColorB(kGrey);
        state.Select(kDarkGiftFury);
    }

    static constexpr float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    static constexpr float kGrey[4] = {0.3f, 0.3f, 0.3f, 1.0f};
};

// The scale is the level's capacity over the last one, 10 / 50 = 0.2 at level 0. Heights shrink
// towards the glass at 10: the bar stands at 10 + 90 * 0.2 = 28 and the bottom at 10 + 30 * 0.2 =
// 16.
TEST_F(HUDLoreBarTest, TheLoreBarFillsAndStandsAsTallAsTheLevelsCapacity)
{
    struct Case {
        int32_t level;
        float lore;
        float fill;
        float s;
        vyk::Vec3 bar;
        vyk::Vec3 bottom;
    };
    // Glass at (0, 10, 0), bottom at (0, 40, 0), bar at (0, 100, 0); capacities 10, 25, 50.
    const Case cases[] = {
        {0, 0.0f, 0.0f, 0.2f, {0.0f, 28.0f, 0.0f}, {0.0f, 16.0f, 0.0f}},
        {0, 5.0f, 0.5f, 0.2f, {0.0f, 28.0f, 0.0f}, {0.0f, 16.0f, 0.0f}},
        {2, 25.0f, 0.5f, 1.0f, {0.0f, 100.0f, 0.0f}, {0.0f, 40.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        lore.SetLevel(c.level, c.lore);
        Frames(2, kFrame);
        EXPECT_FLOAT_EQ(hud->LoreBar()->Fill(), c.fill) << c.level << " " << c.lore;
        EXPECT_FLOAT_EQ(HeightScale(hud->LoreBar()), c.s) << c.level;
        EXPECT_FLOAT_EQ(HeightScale(hud->LoreGlass()), c.s) << c.level;
        EXPECT_FLOAT_EQ(HeightScale(hud->LoreBottom()), 1.0f) << "the bottom is not scaled";
        EXPECT_NEAR(Translation(hud->LoreBar()).y, c.bar.y, 1e-4f) << c.level;
        EXPECT_NEAR(Translation(hud->LoreBottom()).y, c.bottom.y, 1e-4f) << c.level;
        EXPECT_EQ(Translation(hud->LoreGlass()), (vyk::Vec3{0.0f, 10.0f, 0.0f})) << "the glass stays in place";
    }
}

TEST_F(HUDLoreBarTest, TheRageBarTakesTheGiftsColourForEnoughChargeAtItsCost)
{
    struct Case {
        bool fury;
        float charge;
        vyk::Vec4 colour;
    };
    const vyk::Vec4 white{1.0f, 1.0f, 1.0f, 1.0f};
    const vyk::Vec4 red{1.0f, 0.0f, 0.0f, 1.0f};
    const vyk::Vec4 grey{0.3f, 0.3f, 0.3f, 1.0f};
    const Case cases[] = {
        {false, 0.0f, white}, {false, 100.0f, white}, {true, 29.0f, grey}, {true, 30.0f, red}, {true, 80.0f, red},
    };
    for (const Case& c : cases) {
        // Selecting -1 leaves no gift chosen, and the bar is then white whatever the charge.
        state.Select(-1);
        if (c.fury)
            SelectFury();
        // Spending all there is first makes the added charge the exact total. A charge of 30
        // equals the cost and already counts as enough.
        state.SpendChargePoints(state.GetChargePoints());
        state.AddChargePoints(c.charge);
        Frames(1, kFrame);
        EXPECT_EQ(hud->RageBar()->Colour(), c.colour) << c.fury << " " << c.charge;
        EXPECT_FLOAT_EQ(hud->RageBar()->Fill(), c.charge / 100.0f);
    }
}

} // namespace
