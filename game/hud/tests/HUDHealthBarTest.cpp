/*
 * Builds a HUD with a health vial and blood drip, changes the shared health object, steps time
 * with Frames and reads the result back from fills, colours, drip states and transforms. The
 * fixture places named markers in a cell group, assembles the bar from it and listens to the drip,
 * so spawned drops collect in a list the tests watch. A hurt takes the drip from idle through
 * swelling to waiting and back, and a level change sends it straight to idle. The last two tests
 * call the layout helpers alone, without a HUD.
 */
#include "game/hud/tests/HUDFixture.h"

#include "game/hud/HUDBloodDrip.h"
#include "game/hud/HUDLayout.h"
#include "game/ui/component/RigidModelComponent.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellMarker.h"

namespace {

// The vial's glass at (50, 20, 0), the vial at (50, 60, 0), the bar at (50, 100, 0); the drip texture of 8
// frames.
class HUDHealthBarTest : public HUDFixture, public HUDBloodDripListener {
protected:
    // Sixty of these make one second, so a test that must pass a whole second runs 61 and does not
    // depend on rounding.
    static constexpr float kFrame = 1.0f / 60.0f;

    // The markers go in before Assemble, which is handed the group. Level 2 comes last and is the
    // starting point of the tests: there the vial has its full size and 200 health.
    HUDHealthBarTest()
    {
        Marker(HUDHealthBar::kGlassMarker, {50.0f, 20.0f, 0.0f});
        Marker(HUDHealthBar::kVialMarker, {50.0f, 60.0f, 0.0f});
        Marker(HUDBloodDrip::kDripMarker, {50.0f, 55.0f, 0.0f});
        Marker(HUDBloodDrip::kDropMarker, {50.0f, 55.0f, 0.0f});
        BuildHUD();
        bar = hud->HealthBar();
        bar->Assemble(&group);
        drip = bar->BloodDrip();
        drip->SetFrameCount(8);
        drip->AddListener(this);
        Play();
        health.SetLevel(2);
    }

    // The pointers are only borrowed. An entry stays in the list after its drop has ended, so
    // follow one only while the drop is known to live.
    void DropSpawned(HUDBloodDrip* /*drip*/, HUDBloodDrop* drop) override { drops.push_back(drop); }

    void Marker(const char* name, const vyk::Vec3& at)
    {
        vyk::Matrix transform;
        transform.SetTranslation(at);
        group.AddMarker(new vyk::CellMarker(transform, nullptr, nullptr, vyk::String::FromText(name), vyk::String(), 0,
                                            0, 0.0f));
    }
    static vyk::Vec3 Translation(const vyk::Matrix& m) { return PlacedTranslation(m); }
    // An identity matrix is answered from its kind without reading its elements. Otherwise the
    // middle diagonal element is the height scale, which holds as long as the matrix has no
    // rotation.
    static float HeightScale(const vyk::Matrix& m) { return m.kind == vyk::Matrix::kIdentity ? 1.0f : m.m[1][1]; }
    // Swelling and waiting are told by the class of the current state, idle by comparing it with
    // the drip's own idle state object.
    bool Swelling() const { return dynamic_cast<SwellingHUDBloodDripState*>(drip->CurrentState()) != nullptr; }
    bool Waiting() const { return dynamic_cast<WaitingHUDBloodDripState*>(drip->CurrentState()) != nullptr; }
    bool Idle() const { return drip->CurrentState() == drip->IdleState(); }

    vyk::CellGroup group{vyk::Symbol::FromText("ui/hud")};
    HUDHealthBar* bar = nullptr;
    HUDBloodDrip* drip = nullptr;
    std::vector<HUDBloodDrop*> drops;
};

// Heights shrink towards the glass at y 20. At level 0 the scale is 0.5, so the bar goes to 20 +
// 80 * 0.5 = 60 and the vial to 20 + 40 * 0.5 = 40. Three frames are checked because a scale
// applied to the last frame's result would move the bar on to 40 in the second.
TEST_F(HUDHealthBarTest, TheVialStandsAsTallAsTheMaximumAgainstTheLastLevelsWithoutAccumulating)
{
    struct Case {
        int32_t level;
        float s;
        vyk::Vec3 bar;
        vyk::Vec3 vial;
    };
    const Case cases[] = {
        {2, 1.0f, {50.0f, 100.0f, 0.0f}, {50.0f, 60.0f, 0.0f}},
        {0, 0.5f, {50.0f, 60.0f, 0.0f}, {50.0f, 40.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        health.SetLevel(c.level);
        for (int32_t frame = 0; frame < 3; ++frame) {
            Frames(1, kFrame);
            EXPECT_EQ(Translation(bar->GetTransform()), c.bar) << c.level << " frame " << frame;
            EXPECT_FLOAT_EQ(HeightScale(bar->GetTransform()), c.s) << c.level;
            EXPECT_EQ(Translation(bar->Glass()->GetTransform()), (vyk::Vec3{50.0f, 20.0f, 0.0f})) << c.level;
            EXPECT_FLOAT_EQ(HeightScale(bar->Glass()->GetTransform()), c.s) << c.level;
            EXPECT_EQ(Translation(bar->Vial()->GetTransform()), c.vial) << c.level;
            EXPECT_FLOAT_EQ(HeightScale(bar->Vial()->GetTransform()), 1.0f) << "the vial is not scaled";
        }
        EXPECT_FLOAT_EQ(bar->Fill(), 1.0f);
    }
}

TEST_F(HUDHealthBarTest, TheVialIsFullBrightOnlyBelowThirtyPercent)
{
    struct Case {
        float damage;
        float fill;
        float shade;
    };
    // Of 200 health.
    const Case cases[] = {{0.0f, 1.0f, 0.5f}, {140.0f, 0.3f, 0.5f}, {141.0f, 0.295f, 1.0f}, {200.0f, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        // Setting the level again refills the health, so the damage of one case does not add to
        // the next. 140 leaves 60 / 200 = 0.3, which still counts as not below the limit; 141
        // leaves 0.295.
        health.SetLevel(2);
        health.TakeDamage(c.damage);
        Frames(1, kFrame);
        EXPECT_NEAR(bar->Fill(), c.fill, 1e-5f) << c.damage;
        EXPECT_EQ(bar->Colour(), (vyk::Vec4{c.shade, c.shade, c.shade, 1.0f})) << c.damage;
    }
}

TEST_F(HUDHealthBarTest, WithoutAPlayerStateTheVialKeepsItsLastLook)
{
    health.TakeDamage(150.0f);
    Frames(1, kFrame);
    ui.SetPlayerState(nullptr);
    // The heal brings health from 50 to 150, a fill of 0.75 if the bar still read it. The expected
    // 0.25 is the look from before the state went.
    health.Heal(100.0f);
    Frames(5, kFrame);
    EXPECT_FLOAT_EQ(bar->Fill(), 0.25f);
}

TEST_F(HUDHealthBarTest, DamageAndDrainStartTheDripHealingAndLevelUpsDoNot)
{
    struct Case {
        const char* name;
        void (*hurt)(MalrekHealth&);
        bool swells;
    };
    const Case cases[] = {
        {"damage", [](MalrekHealth& h) { h.TakeDamage(10.0f); }, true},
        {"drain", [](MalrekHealth& h) { h.Drain(10.0f); }, true},
        {"heal", [](MalrekHealth& h) { h.Heal(10.0f); }, false},
        {"level up", [](MalrekHealth& h) { h.LevelUp(); }, false},
    };
    for (const Case& c : cases) {
        // Puts the drip back to idle, so a swelling left by the case before cannot pass for this
        // one's. Level 1 then leaves LevelUp a level to rise to.
        hook.TellLevelChange();
        health.SetLevel(1);
        c.hurt(health);
        Frames(1, kFrame);
        EXPECT_EQ(Swelling(), c.swells) << c.name;
    }
}

TEST_F(HUDHealthBarTest, TheVialListensOnceHoweverOftenTheHudIsAttached)
{
    // If each activation added another listener, the single removal below would leave some behind
    // and the damage would start the drip.
    for (int32_t i = 0; i < 3; ++i)
        hud->SetActive(HUD::kModePlayer);
    ui.SetPlayerState(nullptr);
    EXPECT_EQ(bar->ListenedHealth(), nullptr);
    health.TakeDamage(10.0f);
    Frames(1, kFrame);
    EXPECT_TRUE(Idle()) << "one removal leaves no entry behind";
}

TEST_F(HUDHealthBarTest, ASwellingShowsItsFramesLetsOneDropFallThenWaitsASecond)
{
    struct Case {
        float dt;
        size_t drops;
    };
    // 0.15 s frames still meet [0.3, 0.4) s; 0.25 s frames step over it and no drop falls.
    const Case cases[] = {{kFrame, 1}, {0.15f, 1}, {0.25f, 0}};
    for (const Case& c : cases) {
        drops.clear();
        // The case before left the drip waiting, where a trigger is ignored. Without this reset
        // the damage would start nothing.
        hook.TellLevelChange();
        health.TakeDamage(1.0f);
        std::vector<int32_t> frames;
        // The count only bounds the loop should the drip fail to reach its waiting state; at 1/60
        // s it allows about 3.3 s.
        for (int32_t i = 0; i < 200 && !Waiting(); ++i) {
            Frames(1, c.dt);
            if (Swelling() && (frames.empty() || frames.back() != drip->ShownFrame()))
                frames.push_back(drip->ShownFrame());
        }
        EXPECT_EQ(drops.size(), c.drops) << c.dt;
        EXPECT_EQ(drip->ShownFrame(), 0) << c.dt;
        // Only the short step is sure to show each frame of the texture; longer steps may skip
        // some. The list begins at 1 because a swelling starts there, and frame 0 comes last.
        if (c.dt == kFrame) {
            EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 0}));
        }
        health.TakeDamage(1.0f);
        Frames(1, c.dt);
        EXPECT_TRUE(Waiting()) << "a trigger while waiting is ignored: " << c.dt;
    }
    Frames(61, kFrame);
    EXPECT_TRUE(Idle());
}

// Each hurt starts the swelling again from frame 1 before it reaches 0.3 s, so no drop falls.
TEST_F(HUDHealthBarTest, DamageEveryFifthOfASecondKeepsTheDripSwellingWithoutADrop)
{
    // The ten hurts cover 2 s in all, far past the 0.3 s at which a drop falls, so an empty list
    // shows that each hurt restarted the swelling.
    for (int32_t hurt = 0; hurt < 10; ++hurt) {
        health.TakeDamage(1.0f);
        Frames(12, kFrame);
        EXPECT_TRUE(Swelling());
        EXPECT_LE(drip->ShownFrame(), 3);
    }
    EXPECT_TRUE(drops.empty());
}

// The distances fit a speed that grows by 500 units a second each second: 0.5 * 500 * 1 = 250 in
// the first second, and the limit of 1000 reached after two. The half second after that then
// covers 500.
TEST_F(HUDHealthBarTest, ADropFallsFasterToItsLimitAndGoesAfterThreeSeconds)
{
    health.TakeDamage(1.0f);
    while (drops.empty())
        Frames(1, kFrame);
    HUDBloodDrop* drop = drops.front();
    EXPECT_EQ(HUDBloodDrop::LiveCount(), 1);
    EXPECT_TRUE(hud->DropLayer()->HasChild(drop->DropComponent()));
    // It fell from the vial, already one frame in the frame it was made.
    const float start = Translation(bar->Vial()->GetTransform()).y;
    // Sixty added frame times may end just short of 1, and the small margin keeps that from
    // costing one more frame.
    while (drop->Age() < 1.0f - 1e-4f)
        Frames(1, kFrame);
    const float afterOne = Translation(drop->DropComponent()->GetTransform()).y;
    EXPECT_NEAR(start - afterOne, 250.0f, 5.0f);
    Frames(60, kFrame);
    const float afterTwo = Translation(drop->DropComponent()->GetTransform()).y;
    Frames(30, kFrame);
    EXPECT_NEAR(afterTwo - Translation(drop->DropComponent()->GetTransform()).y, 500.0f, 1.0f)
        << "1000 units a second at most";
    // With the 60, 60 and 30 frames before, this makes 179, one short of three seconds. The next
    // two pass it.
    Frames(29, kFrame);
    EXPECT_EQ(HUDBloodDrop::LiveCount(), 1) << "not yet three seconds";
    Frames(2, kFrame);
    EXPECT_EQ(HUDBloodDrop::LiveCount(), 0);
    EXPECT_TRUE(hud->DropLayer()->Children().IsEmpty());
}

TEST_F(HUDHealthBarTest, ALevelChangeEndsFallingDropsAndRestsTheDrip)
{
    health.TakeDamage(1.0f);
    while (drops.empty())
        Frames(1, kFrame);
    // Hurt again while the first drop falls, so the level change finds both a live drop and a
    // swelling drip to end.
    health.TakeDamage(1.0f);
    Frames(3, kFrame);
    EXPECT_TRUE(Swelling());
    hook.TellLevelChange();
    EXPECT_EQ(HUDBloodDrop::LiveCount(), 0);
    EXPECT_TRUE(hud->DropLayer()->Children().IsEmpty());
    EXPECT_TRUE(Idle());
    EXPECT_EQ(drip->ShownFrame(), 0);
    // No expectation follows: the frame only has to run through with the drops gone.
    Frames(1, kFrame);
}

TEST_F(HUDHealthBarTest, DropsStillFallingGoWithTheHud)
{
    health.TakeDamage(1.0f);
    while (drops.empty())
        Frames(1, kFrame);
    // The live count is static, so it can still be read once the HUD is gone.
    hud.reset();
    EXPECT_EQ(HUDBloodDrop::LiveCount(), 0);
}

// Fill is value over capacity and size is capacity over final capacity: 50 / 100 = 0.5 and 100 /
// 200 = 0.5. A zero divisor gives fill 0 or size 1, and a zero capacity gives size 1 even when the
// final capacity is 200.
TEST(HUDLayoutTest, ABarWithoutCapacityIsEmptyAndFullSize)
{
    struct Case {
        float value;
        float capacity;
        float finalCapacity;
        float fill;
        float size;
    };
    const Case cases[] = {{50.0f, 100.0f, 200.0f, 0.5f, 0.5f}, {0.0f, 0.0f, 200.0f, 0.0f, 1.0f},
                          {5.0f, 0.0f, 0.0f, 0.0f, 1.0f},       {5.0f, 10.0f, 0.0f, 0.5f, 1.0f}};
    for (const Case& c : cases) {
        const BarLevel level = BarLevelOf(c.value, c.capacity, c.finalCapacity);
        EXPECT_EQ(level.fill, c.fill) << c.value << "/" << c.capacity << "/" << c.finalCapacity;
        EXPECT_EQ(level.size, c.size) << c.value << "/" << c.capacity << "/" << c.finalCapacity;
    }
}

// An empty group and a null group are both answered with null.
TEST(HUDLayoutTest, NothingIsBuiltAtAMissingMarker)
{
    vyk::CellGroup group{vyk::Symbol::FromText("ui/hud")};
    EXPECT_EQ(MakeMarkerComponent(&group, "ui_hud_health_glass"), nullptr);
    EXPECT_EQ(MakeMarkerComponent(nullptr, "ui_hud_health_glass"), nullptr);
}

} // namespace
