/*
 * Drives the script-facing full-screen effects through a type, a target and five numbers, and
 * checks what reaches a recording device. The vertex, parameter and finished functions stored with
 * each recorded effect are then called directly, as a running effect would call them. The current
 * type, the effect centre and the time offset are reached through static functions, so they
 * outlast a single test and the fixture resets them on both sides. A vertex function therefore has
 * to be tried while the type and numbers it belongs to are the current ones.
 */
#include "vykRender/fx/ScriptWarps.h"

#include "tests/support/LogCapture.h"
#include "vykRender/device/FullScreenFx.h"
#include "vykRender/tests/fx/EffectDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vyk;

namespace {

// Keeps each flag and each bone number it is given, in order, so a test can see both what was
// asked and how often.
class FlagTarget : public EffectTarget {
public:
    void SetEffectTargetFlag(bool set) override { flags.push_back(set); }
    bool GetBonePosition(int32_t bone, Vec3* out) override
    {
        bones.push_back(bone);
        *out = position;
        return true;
    }
    std::vector<bool> flags;
    std::vector<int32_t> bones;
    Vec3 position{160.0f, 0.0f, 0.0f}; // through the null view: half way to the screen's right edge
};

using fxtest::EffectDevice;

class ScriptWarpsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ScriptWarps::Reset();
        RenderDevice::SetInstance(&device);
    }
    void TearDown() override
    {
        RenderDevice::SetInstance(nullptr);
        // The device is already taken away here, so Reset has to work with no device installed.
        ScriptWarps::Reset();
    }

    EffectDevice device;
    LogCapture log;
};

TEST_F(ScriptWarpsTest, TypesStartTheirEffectsAndTheSameTypeOnlyTakesNewNumbersAndTarget)
{
    FlagTarget first, second;
    const float numbers[5] = {0.5f, 0, 0, 0, 0};
    ASSERT_TRUE(ScriptWarps::FullScreenFxNatives(7, nullptr, numbers));
    ASSERT_EQ(device.effects.size(), 1u);
    EXPECT_EQ(device.effects[0].kind, FullScreenFx::kBlur);
    EXPECT_FLOAT_EQ(device.effects[0].amount, 0.5f);

    ASSERT_TRUE(ScriptWarps::FullScreenFxNatives(4, &first, numbers));
    ASSERT_EQ(device.effects.size(), 2u);
    EXPECT_EQ(device.effects[1].kind, FullScreenFx::kWarp);
    EXPECT_EQ(first.flags, std::vector<bool>{false}) << "a tinting warp clears its target's flag";
    EXPECT_EQ(device.effects[1].parameter(kWarpGrabMode), 2u);
    EXPECT_EQ(device.effects[1].parameter(kWarpStencilMode), 0u) << "where the stencil differs from 128";

    // Asking for the running type again starts no second effect. Only the target changes hands:
    // the first gets its flag set again and the second has its flag cleared.
    ScriptWarps::FullScreenFxNatives(4, &second, numbers);
    EXPECT_EQ(device.effects.size(), 2u) << "the running warp goes on";
    EXPECT_EQ(first.flags, (std::vector<bool>{false, true}));
    EXPECT_EQ(second.flags, std::vector<bool>{false});

    ScriptWarps::FullScreenFxNatives(0, nullptr, numbers);
    EXPECT_EQ(second.flags, (std::vector<bool>{false, true})) << "leaving the type sets the flag again";
    // Type 0 is the way to stop: the last effect recorded has kind -1.
    EXPECT_EQ(device.effects.back().kind, -1);
    EXPECT_EQ(ScriptWarps::CurrentType(), 0);
}

TEST_F(ScriptWarpsTest, ATypePastTenIsRefusedWithAMessageAndChangesNothing)
{
    const float numbers[5] = {};
    ASSERT_TRUE(ScriptWarps::FullScreenFxNatives(2, nullptr, numbers));
    // 11 is one past the last type and -1 one below the first. Neither replaces type 2 or reaches
    // the device.
    EXPECT_FALSE(ScriptWarps::FullScreenFxNatives(11, nullptr, numbers));
    EXPECT_FALSE(ScriptWarps::FullScreenFxNatives(-1, nullptr, numbers));
    EXPECT_EQ(ScriptWarps::CurrentType(), 2);
    EXPECT_EQ(device.effects.size(), 1u);
    EXPECT_EQ(log.Count("no full-screen effect of type 11"), 1) << log.All();
}

TEST_F(ScriptWarpsTest, WarpVertexFunctionsFollowTheirTypesRules)
{
    FlagTarget target;
    float depth = 0.0f, u = 0.0f, v = 0.0f, w = 0.0f, color[4] = {};

    // Type 5 pulls every point by p0 towards the target's bone, projected to the screen.
    const float pull[5] = {0.1f, 0.0f, 0.0f, 3.0f, 130.25f};
    ScriptWarps::FullScreenFxNatives(5, &target, pull);
    WarpVertexFunction pullVertex = device.effects.back().vertex;
    // The point (0.25, 0.5) is level with the centre (0.75, 0.5), so the pull of 0.1 acts on u
    // alone: 0.25 + 0.1 = 0.35. The bone asked for, 3, comes from the fourth number.
    pullVertex(0.25f, 0.5f, 1.0f, &depth, &u, &v, &w, color);
    EXPECT_EQ(target.bones, std::vector<int32_t>{3});
    const Vec3 centre = ScriptWarps::EffectCentre();
    EXPECT_NEAR(centre.x, 0.75f, 1e-3f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-3f);
    EXPECT_NEAR(u, 0.35f, 1e-4f);
    EXPECT_NEAR(v, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(w, 1.0f);
    EXPECT_FLOAT_EQ(color[3], 130.0f / 128.0f) << "alpha: the integer part of p4 / 128";
    EXPECT_FLOAT_EQ(color[0], 0.5f) << "grey: twice its fraction";
    EXPECT_EQ(device.effects.back().parameter(kWarpColor), 0u) << "alpha p1, grey p2";
    pullVertex(0.25f, 0.5f, 1.0f, &depth, &u, &v, &w, color);
    EXPECT_EQ(target.bones.size(), 1u) << "the centre is found once per warp time";

    // Types 8 and 10: a horizontal wave that fades out over p0 seconds.
    const float wave[5] = {2.0f, 0.1f, 3.0f, 0.0f, 1.0f};
    ScriptWarps::FullScreenFxNatives(8, nullptr, wave);
    WarpVertexFunction waveVertex = device.effects.back().vertex;
    // At time 1 of a 2 second fade the strength is (2 - 1) / 2 = 0.5. The sine of 2.5 is about
    // 0.598, so u moves by 0.5 * 0.598 * 0.1 to about 0.530.
    waveVertex(0.5f, 0.5f, 1.0f, &depth, &u, &v, &w, color);
    EXPECT_NEAR(u, 0.5f + 0.5f * std::sin(1.5f + 1.0f) * 0.1f, 1e-5f);
    EXPECT_FLOAT_EQ(color[3], 0.5f);
    // Time 3 is past the 2 seconds. The strength stops at 0 instead of going on to -0.5, so the
    // wave does not come back inverted.
    waveVertex(0.5f, 0.5f, 3.0f, &depth, &u, &v, &w, color);
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(color[3], 0.0f);
    // An offset of -2 turns time 3 into time 1, which gives the strength 0.5 seen above.
    ScriptWarps::SetFullScreenFxTime(-2.0f);
    waveVertex(0.5f, 0.5f, 3.0f, &depth, &u, &v, &w, color);
    EXPECT_FLOAT_EQ(color[3], 0.5f) << "the time offset moves every script warp's time";

    // Type 2: a ripple within 0.25 of the centre; it writes the centre's depth.
    ScriptWarps::FullScreenFxNatives(2, nullptr, wave);
    // The preset -1 shows that depth is written even for a point outside the ripple, whose u and
    // colour stay as they were.
    depth = -1.0f;
    device.effects.back().vertex(0.9f, 0.9f, 0.0f, &depth, &u, &v, &w, color);
    EXPECT_FLOAT_EQ(u, 0.9f);
    EXPECT_FLOAT_EQ(color[0], 1.0f);
    EXPECT_FLOAT_EQ(depth, ScriptWarps::EffectCentre().z);
    EXPECT_FALSE(device.effects.back().finished(0.0f)) << "script warps run until replaced";
}

} // namespace
