// The demo effect "sparks" played before a fixed camera and drawn through the render device over OpenGL
// (Mesa's software rasteriser in CI), its sprites made from the game's own "spark" texture, and the last
// frame read back.

#include "game/particles/GameParticleDatabase.h"
#include "tests/support/EngineScope.h"
#include "tests/support/GlScene.h"
#include "tests/support/LogCapture.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/tests/MemoryFiles.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/Particle.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/effect/ParticleEffectImpl.h"
#include "vykRender/effect/ParticleManager.h"
#include "vykRender/effect/ParticleType.h"
#include "vykSys/math/Random.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

using vyk::RefCountPtr;

namespace particlepicture {

class ParticlePictureTest : public GlSceneFixture {
protected:
    void SetUp() override
    {
#ifdef VYK_TEST_LSAN
        // In this program the leak checker's thread-stopping tracer has crashed at exit after this test when
        // the machine was loaded (never in a run on its own); the picture is checked in the plain build.
        GTEST_SKIP() << "the picture test runs in the build without the leak checker";
#endif
        GlSceneFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        EngineSettings engineSettings;
        engineSettings.dataPath = "c:/game/data/";
        engineSettings.loadOverrideFile = false;
        engine.emplace(std::initializer_list<EngineService>{EngineService::Pixmaps, EngineService::Effects},
                       engineSettings);
        // Textures are made on the device installed when they load.
        vyk::RenderDevice::SetInstance(render.get());
        vyk::ResourceManager* resources = vyk::ResourceManager::Instance();
        resources->SetPlatformExtension(vyk::kResourceTexture, vyk::kPlatformPc, vyk::Symbol::FromText(".dds"));
        database = new GameParticleDatabase();
        vyk::ParticleManager::Instance()->SetDatabase(database);
        for (const char* file : {"resources/effects/sparks/sparks.fx", "resources/effects/puff/puff.fx",
                                 "assets/textures/spark/pc/spark.dds"}) {
            std::ifstream in(Cat(VYK_GAME_DATA, "/", file), std::ios::binary);
            ASSERT_TRUE(in) << file;
            files.backEnd->files[std::string(engineSettings.dataPath) + file] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    void ReleaseDeviceObjects() override
    {
        effect = nullptr;
        if (engine) {
            vyk::EffectManager::Instance()->Flush();
            engine.reset();
        }
        vyk::RenderDevice::SetInstance(nullptr);
    }

    LogCapture log;
    ScopedMemoryFileSystem files;
    std::optional<EngineScope> engine;
    GameParticleDatabase* database = nullptr;
    RefCountPtr<vyk::ParticleEffect> effect;
};

} // namespace particlepicture

using particlepicture::ParticlePictureTest;

TEST_F(ParticlePictureTest, EachSparkShowsItsWhiteWhereItIsAndTheBrightestNearTheEmitter)
{
    vyk::GlobalRandom = vyk::Random();
    vyk::GlobalRandom.Seed(2024);
    RefCountPtr<vyk::ParticleType> sparks = vyk::GetParticleType(vyk::Symbol::FromText("sparks"));
    ASSERT_TRUE(sparks) << log.All();
    effect = RefCountPtr<vyk::ParticleEffect>(sparks->CreateEffect());
    ASSERT_TRUE(effect);
    // The emitter at the origin, on its floor; the camera 60 units back along -y and 20 up, looking level
    // along +y: a point at depth d lies 240 / d pixels a unit from the middle of the frame.
    effect->Start();
    camera.LookAt(vyk::Vec3{0, -60, 20}, vyk::Vec3{0, 0, 20}, vyk::Vec3{0, 0, 1});
    render->SetView(&viewport);
    render->SetBackgroundColor(vyk::Vec3{0.0f, 0.0f, 0.5f});
    for (int32_t n = 0; n < 30; ++n) {
        vyk::EffectManager::Instance()->Update(1.0f / 30.0f);
        ASSERT_TRUE(effect->Draw()) << "frame " << n;
        if (n < 29)
            render->EndFrame();
    }
    DrawFrame();

    // Every spark is a white sprite added to the frame, at least 4 units across: where each spark's centre
    // falls, the frame is at least half white (a blue background adds blue only).
    int32_t seen = 0;
    for (vyk::Particle* p = effect->impl->particles; p; p = p->next) {
        if (p->type != sparks.Get())
            continue;
        const float depth = p->position.y + 60.0f;
        const int32_t x = int32_t(std::lround(320.0f + 240.0f * p->position.x / depth));
        const int32_t y = int32_t(std::lround(240.0f - 240.0f * (p->position.z - 20.0f) / depth));
        if (x < 0 || x >= kFrameWidth || y < 0 || y >= kFrameHeight)
            continue;
        ++seen;
        const uint32_t pixel = frame[size_t(y * kFrameWidth + x)];
        EXPECT_GE(pixel >> 16 & 255, 128u) << "spark at " << x << ", " << y;
        EXPECT_GE(pixel >> 8 & 255, 128u) << "spark at " << x << ", " << y;
    }
    EXPECT_GE(seen, 10);
    // Around the emitter's point, 80 pixels below the middle, where every spark starts, the brightest pixel
    // is the spark's own white.
    uint32_t brightest = 0;
    for (int32_t y = 260; y <= 330; ++y)
        for (int32_t x = 280; x <= 360; ++x) {
            const uint32_t pixel = frame[size_t(y * kFrameWidth + x)] & 0xFFFFFF;
            if ((pixel >> 16 & 255) > (brightest >> 16 & 255))
                brightest = pixel;
        }
    ExpectPixelNear({brightest}, 1, 0, 0, 0xFFFFFF, 24, "the brightest pixel near the emitter");
    ExpectPixelNear(frame, kFrameWidth, 620, 470, 0x000040, 4, "the background in a corner");
    EXPECT_FALSE(log.Has({"not found"})) << log.All();
}
