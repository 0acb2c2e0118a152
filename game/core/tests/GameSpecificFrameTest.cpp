/*
 * Tests three jobs of the game hook: the warp drawn on a loading screen, pausing input, and
 * placing effects on an entity. The warp lives in one static state that the hook, the region
 * manager's done hook and the warp's timer share: the end of loading sets loadDone, the timer
 * turns that into a fade-out start, and the vertex function reads the start to dim the grid.
 * Effects take one of two paths, placed once at a fixed spot or tied to a bone and positioned on
 * start.
 */
#include "game/core/GameSpecific.h"

#include "game/input/Input.h"
#include "game/particles/tests/GameEffectFixture.h"
#include "tests/support/ScopedService.h"
#include "vykRender/device/FullScreenFx.h"
#include "vykScene/region/RegionManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gamespecificframetest {

using gamefxtest::At;
using gamefxtest::BoneEntity;
using gamefxtest::TranslationOf;
using vyk::Matrix;
using vyk::Vec3;

// The warp's state as a loading screen finds it: no warp running, no load done, no fade-out.
class LoadingWarpTest : public ::testing::Test {
protected:
    void SetUp() override { GameSpecific::LoadingWarp() = {}; }
    // The state is static and outlives the fixture, so it is cleared afterwards too; a fade-out
    // left behind would dim the warp of whatever runs next.
    void TearDown() override { GameSpecific::LoadingWarp() = {}; }
};

TEST_F(LoadingWarpTest, GridPointsShrinkIntoTheRipplingDiscWhoseColourFadesInAndOutAgain)
{
    struct Case {
        float u, v, time, fadeOutStart;
        float outU, outV, brightness;
        const char* what;
    };
    // Brightness rises over three seconds, so 1.5 s gives 0.5, and a fade-out multiplies it by
    // what is left of one second. At 2.5 s with the fade-out begun at 2.0 that is 2.5/3 * 0.5 =
    // 0.416667; at 3.5 s the second is over and the result stays at 0 instead of going negative.
    // The rim lies 0.502 - 0.465 = 0.037 from the centre in u, and the corner's offsets, 0.034533
    // and 0.045929, show the 1.33 ratio.
    const Case cases[] = {
        {0.005f, 0.5f, 1.5f, -1.0f, 0.005f, 0.119f, 0.5f, "off the screen's edge: kept, an edge point"},
        {1.0f / 32.0f, 0.5f, 1.5f, -1.0f, 0.465f, 0.119f, 0.5f, "the outermost grid line: the disc's rim"},
        {0.5f, 0.5f, 1.5f, -1.0f, 0.502f, 0.119f, 0.5f, "the middle: the disc's centre, halfway faded in"},
        {17.0f / 32.0f, 0.5f, 0.0f, -1.0f, 0.485640f, 0.119f, 0.0f, "inside: the ripple wraps it"},
        {17.0f / 32.0f, 0.5f, 1.0f, -1.0f, 0.489052f, 0.119f, 1.0f / 3.0f, "the ripple moves with time"},
        {0.5f, 17.0f / 32.0f, 0.0f, -1.0f, 0.502f, 0.102640f, 0.0f, "the disc is 1.33 times as high"},
        {2.0f / 32.0f, 2.0f / 32.0f, 4.0f, -1.0f, 0.467467f, 0.073071f, 1.0f, "a corner outside the disc"},
        {0.5f, 0.5f, 2.5f, 2.0f, 0.502f, 0.119f, 0.416667f, "fading out from where the fade-in stood"},
        {0.5f, 0.5f, 3.5f, 2.0f, 0.502f, 0.119f, 0.0f, "a second after the fade-out began"},
    };
    for (const Case& c : cases) {
        // The vertex function takes the fade-out start from the shared state, not as an argument;
        // -1 stands for no fade-out.
        GameSpecific::LoadingWarp().fadeOutStart = c.fadeOutStart;
        float depth = 7.0f, u = 0.0f, v = 0.0f, w = 0.0f;
        float colour[4] = {};
        GameSpecific::LoadingWarpVertex(c.u, c.v, c.time, &depth, &u, &v, &w, colour);
        EXPECT_NEAR(u, c.outU, 1e-5f) << c.what;
        EXPECT_NEAR(v, c.outV, 1e-5f) << c.what;
        EXPECT_EQ(w, 1.0f) << c.what;
        EXPECT_EQ(depth, 7.0f) << c.what;
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_NEAR(colour[i], c.brightness, 1e-5f) << c.what;
        EXPECT_EQ(colour[3], 1.0f) << c.what;
    }
}

TEST_F(LoadingWarpTest, TheParametersAreAGridOf32WithTheWarpsOwnModesAndTheEnginesDefaultsBesides)
{
    const std::pair<int32_t, uint32_t> cases[] = {
        {3, 2}, {vyk::kWarpGrabMode, 3}, {vyk::kWarpColumns, 32}, {vyk::kWarpRows, 32},
        {vyk::kWarpColor, vyk::FullScreenFxDefaultParameter(vyk::kWarpColor)},
        {vyk::kWarpAlphaTest, vyk::FullScreenFxDefaultParameter(vyk::kWarpAlphaTest)},
    };
    // The last two cases compare with the engine's own answer, so they hold even if its defaults
    // change.
    for (const auto& [code, value] : cases)
        EXPECT_EQ(GameSpecific::LoadingWarpParameter(code), value) << code;
}

TEST_F(LoadingWarpTest, TheWarpRunsUntilASecondAfterTheQueueIsWorkedOffAndTheHooksGoWithTheQueue)
{
    vyktest::ScopedService<vyk::RegionManager> regions;
    GameSpecific hook;
    // No model: the hooks alone, and no warp.
    hook.BeginLoadingScreen(vyk::String());
    EXPECT_FALSE(GameSpecific::LoadingWarp().active);

    // False means the warp goes on, true that it is over.
    EXPECT_FALSE(GameSpecific::LoadingWarpTimer(0.5f));
    EXPECT_TRUE(GameSpecific::LoadingWarp().active) << "the timer keeps the warp active";
    // The end of a frame clears the flag, so the warp counts as active just while its timer is
    // being called.
    hook.AfterFrame(0.016f);
    EXPECT_FALSE(GameSpecific::LoadingWarp().active);

    regions->RequestFlush();
    regions->Update();
    EXPECT_TRUE(GameSpecific::LoadingWarp().loadDone) << "the done hook";
    // The hooks went with it: a second flush does not tell the warp again.
    GameSpecific::LoadingWarp().loadDone = false;
    regions->RequestFlush();
    regions->Update();
    EXPECT_FALSE(GameSpecific::LoadingWarp().loadDone);

    // With the hooks gone the flag is set by hand. The timer uses it up, keeping the current time
    // as the fade-out's start, so a later call does not start the fade again.
    GameSpecific::LoadingWarp().loadDone = true;
    EXPECT_FALSE(GameSpecific::LoadingWarpTimer(1.25f));
    EXPECT_EQ(GameSpecific::LoadingWarp().fadeOutStart, 1.25f);
    EXPECT_FALSE(GameSpecific::LoadingWarp().loadDone);
    // The limit is strict: 2.25 - 1.25 is exactly 1 and still runs, while 2.3 is past it and
    // resets the start to -1 for the next loading screen.
    EXPECT_FALSE(GameSpecific::LoadingWarpTimer(2.25f)) << "not more than a second after";
    EXPECT_TRUE(GameSpecific::LoadingWarpTimer(2.3f));
    EXPECT_EQ(GameSpecific::LoadingWarp().fadeOutStart, -1.0f);
}

TEST(GameSpecificFrameTest, PausingFreezesTheGameSourcesOfKeyboardAndPad)
{
    vyktest::ScopedService<Input> input;
    GameSpecific hook;
    hook.SetInputPaused(true);
    EXPECT_FALSE(input->GameSourcesUpdating());
    hook.SetInputPaused(false);
    EXPECT_TRUE(input->GameSourcesUpdating());
}

class PlaceEffectTest : public gamefxtest::GameEffectTest {
protected:
    // A rotation about z, for the effect to keep.
    static Matrix Turn()
    {
        Matrix m;
        m.RotateZ(0.5f);
        return m;
    }

    BoneEntity entity;
    GameSpecific hook;
};

TEST_F(PlaceEffectTest, AnEffectOfAnyOtherTypeIsPlacedOnceAtTheBoneOrTheEntityAndDeletesItselfOnStop)
{
    entity.SetTransform(At({10.0f, 20.0f, 30.0f}));
    entity.bones[3] = At({100.0f, 0.0f, 0.0f});
    entity.pivots[3] = {0.0f, 5.0f, 0.0f};
    const Vec3 offset{1.0f, 2.0f, 3.0f};
    struct Case {
        uint32_t bone;
        Vec3 at;
    };
    // Bone 0 means the entity's own transform: 10 + 1, 20 + 2, 30 + 3. Bone 3 adds its pivot and
    // the offset to the bone's matrix, 100 + 0 + 1, 0 + 5 + 2, 0 + 0 + 3, without the entity's
    // position. The offset is not turned by the effect's rotation.
    for (const Case& c : {Case{0, {11.0f, 22.0f, 33.0f}}, Case{3, {101.0f, 7.0f, 3.0f}}}) {
        auto type = NewType();
        auto effect = Make(*type);
        hook.PlaceEffect(effect.Get(), c.bone, offset, Turn(), &entity);
        const Matrix& placed = *effect->GetTransform();
        const Vec3 at = TranslationOf(placed);
        EXPECT_NEAR(at.x, c.at.x, 1e-4f) << c.bone;
        EXPECT_NEAR(at.y, c.at.y, 1e-4f) << c.bone;
        EXPECT_NEAR(at.z, c.at.z, 1e-4f) << c.bone;
        Vec3 turned;
        placed.RotateVector({1.0f, 0.0f, 0.0f}, &turned);
        EXPECT_NEAR(turned.x, std::cos(0.5f), 1e-5f) << "the rotation is kept";
        EXPECT_TRUE(effect->IsDeleteOnStop()) << c.bone;
        EXPECT_FALSE(Instance(*effect).gameState.trackHandle) << "not attached";
    }
}

TEST_F(PlaceEffectTest, AnEffectRelativeToItsEmitterFollowsTheBoneFromItsStart)
{
    entity.bones[2] = At({50.0f, 0.0f, 0.0f});
    entity.pivots[2] = {0.0f, 0.0f, 4.0f};
    auto type = NewType();
    type->effectRelative = true;
    gamefxtest::Enable<PEAttrTrackCreature>(*type);
    auto effect = Make(*type);
    // Placing a tracking effect records the bone, entity and offset; its position is checked after
    // the start.
    hook.PlaceEffect(effect.Get(), 2, {1.0f, 1.0f, 1.0f}, Turn(), &entity);
    const GameEffectState& state = Instance(*effect).gameState;
    EXPECT_EQ(state.trackBone, 2);
    EXPECT_EQ(state.trackHandle->Get(), &entity);
    EXPECT_EQ(state.trackOffset, (Vec3{1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(effect->IsDeleteOnStop());

    effect->Start();
    // Bone, pivot and offset add up as for a fixed effect: x is 50 + 0 + 1, z is 0 + 4 + 1.
    const Vec3 at = TranslationOf(*effect->GetTransform());
    EXPECT_NEAR(at.x, 51.0f, 1e-4f);
    EXPECT_NEAR(at.z, 5.0f, 1e-4f);
    effect->Stop();
}

} // namespace gamespecificframetest
