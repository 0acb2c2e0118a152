#include "vykApp/frame/GameBase.h"

#include "vykApp/frame/FrameDevice.h"
#include "vykApp/frame/ProcessLayer.h"
#include "vykApp/system/System.h"
#include "vykApp/tests/StubGame.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"
#include "vykSys/time/Timer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// How the layers of a test behave, and what they saw. Layers are deleted by the loop; this outlives them.
struct LayerScript {
    vyk::ManualClock* clock = nullptr;
    std::vector<uint64_t> frameMicroseconds{10000};
    size_t finishAfter = 1000000;
    float excluded = 0.0f;
    std::function<void(size_t)> onUpdate;
    int* draws = nullptr;
    std::vector<float> steps;
};

// A layer whose frames take as long as the script says: each update advances the fake clock.
class TimedLayer : public vyk::ProcessLayer {
public:
    explicit TimedLayer(LayerScript* script) : m_script(script) {}

    void Update(float dt) override
    {
        std::vector<float>& steps = m_script->steps;
        steps.push_back(dt);
        const size_t frame = steps.size() - 1;
        const std::vector<uint64_t>& times = m_script->frameMicroseconds;
        m_script->clock->Advance(frame < times.size() ? times[frame] : times.back());
        if (m_script->onUpdate)
            m_script->onUpdate(frame);
    }
    bool IsFinished() override { return m_script->steps.size() >= m_script->finishAfter; }
    float ExcludedTime() override { return m_script->excluded; }
    void Draw() override
    {
        if (m_script->draws)
            ++*m_script->draws;
    }

private:
    LayerScript* m_script;
};

class TestGame : public vyktest::StubGame {
public:
    TestGame() : StubGame("Test") {}
    vyk::ProcessLayer* CreateMainLayer() override
    {
        ++layersMade;
        return new TimedLayer(script);
    }

    LayerScript* script = nullptr;
    int layersMade = 0;
};

class RecordingDevice : public vyk::FrameDevice {
public:
    void EndFrame() override { ++frames; }
    void PrintLine(const char* text) override { lines.push_back(text); }

    int frames = 0;
    std::vector<std::string> lines;
};

// A system whose answer to KeepRunning the test decides.
class ScriptedSystem : public vyk::System {
public:
    bool KeepRunning() override { return answer ? answer(++passes) : true; }
    std::function<bool(int)> answer;
    int passes = 0;
};

class GameBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vyk::GameBase::ResetFrameTiming();
        layer->clock = &clock;
        game.script = layer;
        // The game object made the platform's system; the test's own takes its place.
        vyk::System::Destroy();
        system = vyk::System::Create<ScriptedSystem>();
    }
    void TearDown() override
    {
        vyk::GameBase::ResetFrameTiming();
        Args::SetStore(nullptr);
    }

    vyk::ManualClock clock;
    vyk::ScopedClock useClock{clock};
    vyk::MemoryOptionStore options;
    TestGame game;
    LayerScript script;
    LayerScript* layer = &script;
    ScriptedSystem* system = nullptr;
};

TEST_F(GameBaseTest, StepsStartAtATenthAndSmoothOverSixFrames)
{
    layer->finishAfter = 8;
    game.Run();
    const float ring = 0.016f;
    const float frame = 0.01f;
    const std::vector<float> expected = {
        0.1f,
        (1 * frame + 5 * ring) / 6, (2 * frame + 4 * ring) / 6, (3 * frame + 3 * ring) / 6,
        (4 * frame + 2 * ring) / 6, (5 * frame + 1 * ring) / 6, frame, frame,
    };
    ASSERT_EQ(layer->steps.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(layer->steps[i], expected[i], 1e-6f) << "frame " << i;
    // The finishing frame is neither drawn nor measured.
    EXPECT_EQ(FrameNumber, 2u + 7);
    EXPECT_NEAR(SmoothedFrameTime, frame, 1e-6f);
    EXPECT_NEAR(game.GameTime(), 7 * frame, 1e-5f);
    EXPECT_NEAR(game.Fps(), 100.0f, 1e-2f);
    EXPECT_EQ(game.Layer(), nullptr);
}

TEST_F(GameBaseTest, LongFramesAreClampedAndFrameRatesBounded)
{
    layer->frameMicroseconds = {500000, 10000, 2000000000ull, 0};
    std::vector<float> fps;
    std::vector<float> gameTimes;
    layer->onUpdate = [&](size_t frame) {
        if (frame > 0) {
            fps.push_back(game.Fps());
            gameTimes.push_back(game.GameTime());
        }
    };
    layer->finishAfter = 5;
    game.Run();
    ASSERT_EQ(fps.size(), 4u);
    EXPECT_FLOAT_EQ(fps[0], 2.0f);
    EXPECT_FLOAT_EQ(gameTimes[0], 0.07f);
    EXPECT_NEAR(layer->steps[1], (0.07f + 5 * 0.016f) / 6, 1e-6f);
    EXPECT_NEAR(layer->steps[2], (0.07f + 0.01f + 4 * 0.016f) / 6, 1e-6f);
    EXPECT_FLOAT_EQ(fps[2], 0.001f);   // 2000 s
    EXPECT_FLOAT_EQ(fps[3], 10000.0f); // no time at all
    EXPECT_NEAR(gameTimes[3], 0.07f + 0.01f + 0.07f, 1e-6f);
}

TEST_F(GameBaseTest, ExcludedTimeIsTakenOffAndNeverRunsTheClockBackwards)
{
    layer->excluded = 0.004f;
    layer->finishAfter = 3;
    game.Run();
    EXPECT_NEAR(game.GameTime(), 2 * 0.006f, 1e-6f);

    const float before = game.GameTime();
    layer->excluded = 1.0f;
    layer->steps.clear();
    game.Run();
    EXPECT_EQ(game.GameTime(), before);
}

TEST_F(GameBaseTest, InactiveFramesMoveNoClockAndTheFirstActiveOneIsClamped)
{
    uint32_t frameWhenInactive = 0;
    layer->onUpdate = [&](size_t frame) {
        if (frame == 1) {
            game.Deactivate();
            frameWhenInactive = FrameNumber;
        }
    };
    std::vector<float> gameTimes;
    system->answer = [&](int pass) {
        if (!game.IsActive()) {
            EXPECT_EQ(FrameNumber, frameWhenInactive + 1); // the deactivating frame was still measured
            gameTimes.push_back(game.GameTime());
            clock.Advance(1000000);
            if (pass == 5)
                game.Activate();
        }
        return true;
    };
    layer->finishAfter = 4;
    game.Run();
    ASSERT_EQ(gameTimes.size(), 4u);
    for (float t : gameTimes)
        EXPECT_EQ(t, gameTimes[0]);
    // The frame after the pause measured four seconds of it, and counted 0.07 s.
    EXPECT_NEAR(layer->steps[3], (0.07f + 0.01f + 0.01f + 3 * 0.016f) / 6, 1e-6f);
    EXPECT_NEAR(game.GameTime(), 0.01f + 0.01f + 0.07f, 1e-6f);
}

TEST_F(GameBaseTest, QuitBeforeRunMakesAndDestroysTheLayerWithoutAFrame)
{
    game.Quit();
    game.Run();
    EXPECT_EQ(game.layersMade, 1);
    EXPECT_EQ(game.Layer(), nullptr);
    EXPECT_EQ(FrameNumber, 2u);
}

TEST_F(GameBaseTest, LoopEndsWhenTheSystemSaysSoOrAtTheFrameLimit)
{
    system->answer = [](int pass) { return pass < 3; };
    game.Run();
    EXPECT_EQ(layer->steps.size(), 3u);

    Args::SetStore(&options);
    Args::SetInt("FrameLimit", 4);
    system->answer = nullptr;
    layer->steps.clear();
    game.Run();
    EXPECT_EQ(layer->steps.size(), 4u);
}

TEST_F(GameBaseTest, DeviceFramesAreDrawnWhileRenderingIsOn)
{
    RecordingDevice device;
    game.SetRenderDevice(&device);
    int draws = 0;
    layer->draws = &draws;
    layer->finishAfter = 4;
    layer->onUpdate = [&](size_t frame) {
        game.SetOverlayOn(frame != 1);
        game.SetRenderingOn(frame != 2);
    };
    game.Run();
    EXPECT_EQ(device.frames, 2); // frames 0 and 1; frame 2 had rendering off, frame 3 finished the loop
    EXPECT_EQ(draws, 1);         // frame 0; frame 1 had the overlay off
    game.SetRenderDevice(nullptr);
}

TEST_F(GameBaseTest, FrameRateLineKeepsItsLowForTwoSecondsOfGameTime)
{
    DebugFlags::Register(kDebugEngine, DebugFlags::CoreGroup(kDebugEngine));
    Args::SetStore(&options);
    DebugFlags::Set(kDebugEngine, DebugEngineFlag::ShowFps);
    RecordingDevice device;
    game.SetRenderDevice(&device);
    // A frame at 25 fps, frames at 100 fps, and at frame 250 one at 50 fps.
    layer->frameMicroseconds.assign(300, 10000);
    layer->frameMicroseconds[0] = 40000;
    layer->frameMicroseconds[250] = 20000;
    layer->finishAfter = 300;
    game.Run();
    DebugFlags::Clear(kDebugEngine, DebugEngineFlag::ShowFps);
    game.SetRenderDevice(nullptr);

    // A frame is measured after it is drawn: line n shows the rate of frame n - 1, and the first line
    // the rate before any frame, 0, which is at once the lowest. The first number is the mean of five
    // frames, renewed every fifth frame: (25 + 3 * 100) / 5 after the first five.
    ASSERT_EQ(device.lines.size(), 299u);
    EXPECT_EQ(device.lines[0], "FPS:  0/ 0\n");
    EXPECT_EQ(device.lines[4], "FPS:  0/ 0\n");
    EXPECT_EQ(device.lines[5], "FPS: 65/ 0\n");
    EXPECT_EQ(device.lines[150], "FPS: 100/ 0\n");
    // Two seconds of game time after the low, the current rate takes its place.
    EXPECT_EQ(device.lines[240], "FPS: 100/100\n");
    EXPECT_EQ(device.lines[251], "FPS: 100/50\n");
    EXPECT_EQ(device.lines[256], "FPS: 90/50\n");
    EXPECT_EQ(device.lines[298], "FPS: 100/50\n");
}

} // namespace
