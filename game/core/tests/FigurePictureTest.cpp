#include "game/core/GameSpecific.h"
#include "tests/support/GlWorldScene.h"
#include "vykAnim/system/Animation.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykMain/layer/MainLayer.h"
#include "vykRender/model/AnimModelInst.h"
#include "vykRender/model/Model.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/world/Light.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The rows and columns a kind of pixel covers in a frame; empty when none is of that kind.
struct Extent {
    int32_t count = 0;
    int32_t top = 1 << 30;
    int32_t bottom = -1;
    int32_t left = 1 << 30;
    int32_t right = -1;
};

// The shipped figures drawn as the game draws a creature (its model instance posed by its animation
// instance, lit by the main layer's default lights) on the machine's OpenGL, seen from its right side: the
// figure faces the frame's right, its feet on the frame's middle row less 36 units. The camera stands far
// off with a narrow view, so that what lies nearer or farther than the figure's middle looks hardly larger
// or smaller: at its depth of 400 one unit is 2.4 pixels.
class FigurePictureTest : public GlWorldSceneFixture {
protected:
    static constexpr float kDepth = 400.0f;
    static constexpr float kPixelsPerUnit = 2.4f;
    static constexpr int32_t kGrip = 201;

    void SetUpWorld() override
    {
        for (const char* name : {"malrekbody", "cryptsword"}) {
            const std::string model = name;
            Copy("/resources/models/" + model + "/" + model + ".chn");
            for (const auto& entry : std::filesystem::directory_iterator(std::string(VYK_GAME_DATA) +
                                                                         "/assets/textures")) {
                const std::string texture = entry.path().filename().string();
                if (texture.rfind(model + "_", 0) == 0)
                    Copy("/assets/textures/" + texture + "/pc/" + texture + ".dds");
            }
        }
        for (const char* reel : {"malrek_ready", "malrek_death", "figure_swing1", "weapon_still"})
            Copy(std::string("/resources/animations/") + reel + "/" + reel + ".anc");
        camera.SetFieldOfView(2.0f * std::atan(0.25f));
        render->SetView(&viewport);
        StartEngine({EngineService::Models, EngineService::Animation});
        // The game's asset paths: its textures are DDS files in the platform's folder.
        hook.AddAssetPaths();
        for (int32_t i = 0; i < vyk::MainLayer::kLightCount; ++i)
            lights[i] = vyk::MainLayer::MakeDefaultLight(i);
    }
    void ReleaseDeviceObjects() override
    {
        instances.clear();
        animations.clear();
        for (vyk::RefCountPtr<vyk::DirectedLight>& light : lights)
            light.Release();
        GlWorldSceneFixture::ReleaseDeviceObjects();
    }

    void Copy(const std::string& file)
    {
        const std::filesystem::path to = scratch.Path() + "/data" + file;
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::copy_file(std::string(VYK_GAME_DATA) + file, to);
    }

    // An instance of the model posed by the reel alone (an animation of its own, named after the reel), at
    // the reel's time.
    vyk::AnimModelInst* Make(const char* model, const char* reel, float time)
    {
        vyk::RefCountPtr<vyk::Model> loaded = vyk::ModelManager::Instance()->GetModel(vyk::Symbol::FromText(model));
        EXPECT_TRUE(loaded) << log.All();
        if (!loaded)
            return nullptr;
        vyk::AnimationSystem::ReelList reels(vyk::AllocKind::Animation);
        reels.Add(vyk::AnimationSystem::Instance()->LoadReel(vyk::Symbol::FromText(reel)));
        EXPECT_TRUE(reels[0]) << log.All();
        animations.push_back(vyk::AnimationSystem::Instance()->GetAnimation(
            reels, loaded->GetSkeleton(), vyk::String(), vyk::Symbol::FromText(reel), nullptr));
        EXPECT_TRUE(animations.back()) << log.All();
        instances.push_back(std::make_unique<vyk::AnimModelInst>(vyk::Matrix(), loaded.Get(), animations.back().Get()));
        vyk::AnimationInst* pose = instances.back()->GetAnimationInst();
        EXPECT_NE(pose, nullptr);
        if (!pose)
            return nullptr;
        pose->RequestState(0, nullptr, 0);
        pose->SetReelTime(time);
        // Seen from the right side: the model's forward (+x) to the frame's right, its up (+z) up, its left
        // (+y) away from the camera.
        vyk::Matrix world;
        world.SetIdentity();
        world.RotateX(-std::numbers::pi_v<float> / 2);
        world.SetTranslation({0.0f, -36.0f, -kDepth});
        pose->SetWorldMatrix(&world);
        instances.back()->SetTransform(world);
        return instances.back().get();
    }

    // A weapon held in the figure's grip (joint 201), as the weapons are when drawn: its own instance,
    // still, linked by its root.
    vyk::AnimModelInst* Hold(vyk::AnimModelInst& figure, const char* weapon)
    {
        vyk::AnimModelInst* held = Make(weapon, "weapon_still", 0.0f);
        if (held) {
            EXPECT_EQ(held->GetAnimationInst()->Link(figure.GetAnimationInst(), kGrip, 0, nullptr, nullptr), 1);
        }
        return held;
    }

    void Draw()
    {
        render->BeginFrame();
        for (const vyk::RefCountPtr<vyk::DirectedLight>& light : lights)
            render->AddLight(light.Get());
        for (const auto& instance : instances)
            instance->Draw();
        render->ClearLights();
        DrawFrame();
    }

    template <typename Kind>
    Extent Find(Kind kind) const
    {
        Extent e;
        for (int32_t y = 0; y < kFrameHeight; ++y)
            for (int32_t x = 0; x < kFrameWidth; ++x) {
                if (!kind(RgbOf(frame[size_t(y * kFrameWidth + x)])))
                    continue;
                ++e.count;
                e.top = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
            }
        return e;
    }
    // The frame's row of a height above the feet, and its column of a distance ahead of them.
    static int32_t Row(float height) { return kFrameHeight / 2 - int32_t((height - 36.0f) * kPixelsPerUnit); }
    static int32_t Column(float ahead) { return kFrameWidth / 2 + int32_t(ahead * kPixelsPerUnit); }

    GameSpecific hook;
    vyk::RefCountPtr<vyk::DirectedLight> lights[vyk::MainLayer::kLightCount];
    std::vector<vyk::RefCountPtr<vyk::Animation>> animations;
    std::vector<std::unique_ptr<vyk::AnimModelInst>> instances;
};

bool Drawn(const Rgb& c)
{
    return c.red + c.green + c.blue > 0;
}

// Malrek's crimson coat, whatever the light on it.
bool Crimson(const Rgb& c)
{
    return c.red >= 40 && c.red > 3 * c.green && c.red > 3 * c.blue;
}

TEST_F(FigurePictureTest, MalrekStandsHisHeightOnHisFeetAndLiesOnTheFloorAfterDying)
{
    Make("malrekbody", "malrek_ready", 0.0f);
    Draw();
    const Extent standing = Find(Drawn);
    EXPECT_NEAR(standing.top, Row(72.0f), 4) << "his crown";
    EXPECT_NEAR(standing.bottom, Row(0.0f), 4) << "his soles";
    EXPECT_LT(standing.right - standing.left, int32_t(30.0f * kPixelsPerUnit)) << "upright";
    EXPECT_GT(Find(Crimson).count, 1000) << "his coat";

    instances.clear();
    Make("malrekbody", "malrek_death", 1.0f);
    Draw();
    const Extent lying = Find(Drawn);
    EXPECT_NEAR(lying.bottom, Row(0.0f), 5) << "on the floor";
    EXPECT_LT(lying.bottom - lying.top, int32_t(16.0f * kPixelsPerUnit)) << "lying flat";
    EXPECT_GT(lying.right - lying.left, int32_t(60.0f * kPixelsPerUnit)) << "at his length";
    EXPECT_EQ(log.Count("Error"), 0) << log.All();
}

// The sword's bright steel, whatever the light on it.
bool Steel(const Rgb& c)
{
    const int32_t low = std::min({c.red, c.green, c.blue});
    const int32_t high = std::max({c.red, c.green, c.blue});
    return low >= 70 && high - low <= 40 && c.blue >= c.red;
}

// A drawn weapon is held by its grip at joint 201 of the hand: the sword points ahead from the hanging
// hand, and goes up over the head with the arm when a cut is drawn back.
TEST_F(FigurePictureTest, TheSwordInTheGripFollowsTheHand)
{
    vyk::AnimModelInst* malrek = Make("malrekbody", "malrek_ready", 0.0f);
    ASSERT_NE(malrek, nullptr);
    Hold(*malrek, "cryptsword");
    Draw();
    const Extent ahead = Find(Steel);
    EXPECT_GT(ahead.count, 100) << "the blade";
    EXPECT_GT(ahead.right, Column(38.0f)) << "reaching ahead";
    EXPECT_LT(ahead.left, Column(12.0f)) << "from the hand";
    EXPECT_GT(ahead.top, Row(44.0f)) << "at the hand's height";
    EXPECT_LT(ahead.bottom, Row(22.0f)) << "at the hand's height";

    instances.clear();
    malrek = Make("malrekbody", "figure_swing1", 0.18f);
    ASSERT_NE(malrek, nullptr);
    Hold(*malrek, "cryptsword");
    Draw();
    const Extent raised = Find(Steel);
    EXPECT_GT(raised.count, 100) << "the blade";
    EXPECT_LT(raised.top, Row(90.0f)) << "over the head";
    EXPECT_EQ(log.Count("Error"), 0) << log.All();
}

} // namespace

