/*
 * Drives the game: one loop updates the main layer, draws, and measures how long the pass took,
 * and that measurement shapes the time step of the next update. Run opens the device's frame and
 * DrawStats closes it, so the two belong together. The loop, the measurement and the overlay share
 * one FrameTiming record, which holds the running clock, the recent frame times and the sums
 * behind the printed averages.
 */
#include "vykApp/frame/GameBase.h"

#include "platform/process/MemoryStatus.h"
#include "vykApp/frame/FrameDevice.h"
#include "vykApp/frame/ProcessLayer.h"
#include "vykApp/system/PosixArgs.h"
#include "vykApp/system/System.h"
#include "vykSys/chars/FormattedText.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/SymbolManager.h"
#include "vykSys/time/TimeDatabase.h"
#include "vykSys/time/Timer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

uint32_t FrameNumber = 2;
float SmoothedFrameTime = 0.01f;

namespace vyk {

namespace {

constexpr const char* kFrameLimitOption = "FrameLimit";

// Used before anything has been measured, so the kMaxFrameTime ceiling does not apply to it.
constexpr float kFirstStep = 0.1f;
constexpr float kMaxFrameTime = 0.07f;
constexpr int kRingSize = 6;
constexpr float kRingStart = 0.016f;

// The statistics accumulators by index.
enum Stat {
    kStatDrawStats, kStatBeginFrame, kStatKeepRunning, kStatEndFrame, kStatDeviceFirst,
    kStatFrameRate = kStatDeviceFirst + FrameDevice::kCounterCount,
    kStatCount
};
constexpr uint32_t kAveragingFrames = 5;

} // namespace

struct GameBase::FrameTiming {
    bool timerRunning = false;
    PerfTicks lastReading = 0;
    PerfTicks accumulated = 0;
    float ring[kRingSize] = {kRingStart, kRingStart, kRingStart, kRingStart, kRingStart, kRingStart};
    int ringIndex = 0;

    bool statsStarted = false;
    uint32_t sums[kStatCount] = {};
    uint32_t averages[kStatCount] = {};
    uint32_t statFrames = 0;
    int32_t lowestFps = 100;
    float lowestExpiry = 0.0f;
};

namespace {

// The time database brackets every simulated frame when there is one.
void BeginTimedFrame()
{
    if (Debug::TimeDatabase* database = Debug::TimeDatabase::Instance())
        database->BeginFrame();
}

void EndTimedFrame()
{
    if (Debug::TimeDatabase* database = Debug::TimeDatabase::Instance())
        database->EndFrame();
}

} // namespace

GameBase::GameBase() : m_timing(new (AllocKind::Game) FrameTiming)
{
    CreateSystem();
}

// Defined here because deleting m_timing needs the complete FrameTiming. The layer goes first,
// while the system object still exists.
GameBase::~GameBase()
{
    DestroyLayer();
    System::Destroy();
}

void GameBase::ResetFrameTiming()
{
    if (GameBase* game = Instance())
        *game->m_timing = FrameTiming();
    FrameNumber = 2;
    SmoothedFrameTime = 0.01f;
}

// Needs a layer, which Run's loop condition ensures. The layer's last update still runs in full,
// but its frame is neither drawn nor measured.
bool GameBase::Update(float dt)
{
    m_layer->Update(dt);
    return !m_layer->IsFinished();
}

void GameBase::DrawLayerOverlay()
{
    if (m_layer)
        m_layer->Draw();
}

void GameBase::Paint()
{
    if (!m_renderingOn)
        return;
    if (m_layer)
        m_layer->Paint();
    DrawStats();
}

void GameBase::DestroyLayer()
{
    ProcessLayer::Delete(m_layer);
    // Run destroys the layer at its end and the destructor calls this again, so a stale pointer
    // would be deleted twice.
    m_layer = nullptr;
}

void GameBase::Quit()
{
    m_quit = true;
    if (m_renderDevice)
        m_renderDevice->OnQuit(0);
}

void GameBase::SetRenderDevice(FrameDevice* device)
{
    m_renderDevice = device;
    // Quit can only tell the device set at that moment, so one that arrives later hears of it
    // here.
    if (m_quit && device)
        device->OnQuit(0);
}

// With the timer stopped, the next MeasureFrame adds no elapsed time: a call in mid-loop makes the
// frame under way count as 0 s. Run and MeasureFrame both start the timer again.
void GameBase::ResetFrameTimer()
{
    m_timing->accumulated = 0;
    m_timing->lastReading = ReadPerfCounter();
    m_timing->timerRunning = false;
}

void GameBase::DeclareOptionRanges(OptionStore& options)
{
    options.SetIntRange(kFrameLimitOption, 0, INT32_MAX);
    for (uint32_t number = 0; const DebugFlagGroup* group = DebugFlags::CoreGroup(number); ++number)
        for (uint32_t flag = 0; flag < group->count; ++flag)
            options.SetIntRange((group->name + "\\" + group->flags[flag].name).CText(), 0, 1);
}

void GameBase::Run()
{
    m_layer = CreateMainLayer();
    // The main layer's start registers the game's own debug flags, which read their options: only then
    // is it known what the program reads, so a command-line option that nothing read is reported here.
    if (PosixArgs* args = PosixArgs::Instance())
        args->ReportUnknownOptions();
    float step = kFirstStep;
    // Starting the clock after CreateMainLayer keeps the time spent there out of the first frame.
    if (!m_timing->timerRunning) {
        m_timing->lastReading = ReadPerfCounter();
        m_timing->timerRunning = true;
    }
    const int32_t frameLimit = Args::GetInt(kFrameLimitOption, 0);
    int32_t framesRun = 0;
    while (!m_quit && m_layer) {
        if (m_active) {
            BeginTimedFrame();
            if (!Update(step)) {
                // Keeps the time database's begin and end calls paired on this early exit.
                EndTimedFrame();
                break;
            }
            if (m_renderDevice && m_renderingOn) {
                uint32_t stamp = ReadCycleCounter();
                m_renderDevice->BeginFrame();
                m_timing->sums[kStatBeginFrame] += ElapsedMicroseconds(stamp);
                if (m_overlayOn)
                    DrawLayerOverlay();
                stamp = ReadCycleCounter();
                DrawStats();
                // Includes presenting, as DrawStats ends the device's frame. The averages may have
                // been taken inside that call, so this time can fall into the next group.
                m_timing->sums[kStatDrawStats] += ElapsedMicroseconds(stamp);
            }
            MeasureFrame(&step);
            EndTimedFrame();
            ++framesRun;
        }
        // Without a system object the loop goes on. An inactive pass does not add to framesRun, so
        // it uses up none of the limit.
        const uint32_t stamp = ReadCycleCounter();
        const bool keepRunning = !System::Instance() || System::Instance()->KeepRunning();
        m_timing->sums[kStatKeepRunning] += ElapsedMicroseconds(stamp);
        if (!keepRunning || (frameLimit > 0 && framesRun >= frameLimit))
            break;
    }
    DestroyLayer();
}

void GameBase::MeasureFrame(float* step)
{
    if (m_timing->timerRunning) {
        m_timing->accumulated += ReadPerfCounter() - m_timing->lastReading;
        m_timing->lastReading = ReadPerfCounter();
    }
    double measured = PerfTicksToSeconds(m_timing->accumulated);
    if (m_layer)
        measured -= m_layer->ExcludedTime();
    m_timing->accumulated = 0;
    m_timing->lastReading = ReadPerfCounter();
    m_timing->timerRunning = true;

    // The rate comes from the unclamped time: a 0.5 s stall shows as 2 fps though the game clock
    // advances only 0.07 s. The lower bound also catches zero and negative times before the
    // division.
    if (measured > 1000.0)
        m_fps = 0.001f;
    else if (measured < 0.0001)
        m_fps = 10000.0f;
    else
        m_fps = float(1.0 / measured);

    // A layer that excludes more than the frame took must not run the world backwards.
    const float raw = std::clamp(float(measured), 0.0f, kMaxFrameTime);
    m_gameTime += raw;

    // Adds the new time to the five newest in the ring. Adding kRingSize keeps the index from
    // going negative: at ringIndex 0, back 1 gives 5. With the ring at its start values, a raw
    // time of 0.07 gives (0.07 + 5 * 0.016) / 6 = 0.025 s.
    float sum = raw;
    for (int back = 0; back < kRingSize - 1; ++back)
        sum += m_timing->ring[(m_timing->ringIndex - back + kRingSize) % kRingSize];
    *step = sum / kRingSize;
    // The next slot holds the oldest time, the one the sum left out, so that is the one to
    // overwrite.
    m_timing->ringIndex = (m_timing->ringIndex + 1) % kRingSize;
    m_timing->ring[m_timing->ringIndex] = raw;
    ++FrameNumber;
    SmoothedFrameTime = *step;
}

void GameBase::PrintStat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const FormattedText<256> line(format, args);
    va_end(args);
    m_renderDevice->PrintLine(line.CText());
}

void GameBase::PrintMemoryReport()
{
    uint64_t total = 0;
    uint64_t available = 0;
    PhysicalMemory(&total, &available);
    const uint64_t used = total - available;
    const uint64_t pool = Allocator::Default()->GetTotalSize();
    PrintStat("  --------------------------------------------\n");
    PrintStat("  --------------------------------------------\n");
    PrintStat("  %4dMB %8dKb total physical memory.\n", int(total >> 20), int(total >> 10));
    PrintStat("  %4dMB %8dKb used physical memory.\n", int(used >> 20), int(used >> 10));
    PrintStat("  %4dMB %8dKb free physical memory.\n", int(available >> 20), int(available >> 10));
    PrintStat("  %4dMB %8dKb size of vyk pool.\n", int(pool >> 20), int(pool >> 10));
    // Rounded down: 3 GB used of 8 GB prints 37. The test for 0 avoids a division by zero.
    PrintStat("  %4dpc physical memory in use.\n", total == 0 ? 0 : int(used * 100 / total));
}

void GameBase::DrawStats()
{
    if (!m_renderDevice)
        return;
    FrameTiming& timing = *m_timing;
    const uint32_t* average = timing.averages;
    if (DebugFlags::IsSet(kDebugEngine, DebugEngineFlag::ShowMemoryUsage))
        PrintMemoryReport();
    if (DebugFlags::IsSet(kDebugEngine, DebugEngineFlag::ShowSymbolStats) && SymbolManager::Instance())
        PrintStat("Symbol Capacity: %d\n", SymbolManager::Instance()->Capacity());
    if (DebugFlags::IsTimingSet(DebugTimingFlag::SubsystemTimes)) {
        PrintStat("swpbuf render %7u\n", average[kStatDrawStats]);
        PrintStat("  swap buffs      %7u\n", average[kStatEndFrame]);
        PrintStat("  vyk (RLDraw)    %7d %d\n", int(average[kStatDeviceFirst + 1]), 0);
        PrintStat("  vyk (d3dScene)  %7d\n", int(average[kStatDeviceFirst]));
        // Turns frames per second into microseconds per frame: an average of 60 prints 16666.
        if (average[kStatFrameRate] != 0)
            PrintStat("total      %d\n", int(1000000 / average[kStatFrameRate]));
    }
    const int32_t current = int32_t(m_fps + 0.5f);
    if (DebugFlags::IsSet(kDebugEngine, DebugEngineFlag::ShowFps)) {
        // A new low is held for two seconds of game time: a dip to 30 at 10 s stays up until after
        // 12 s unless a lower one replaces it. Once expired, the figure follows the current rate
        // until the next drop.
        if (current < timing.lowestFps) {
            timing.lowestFps = current;
            timing.lowestExpiry = m_gameTime + 2.0f;
        }
        if (m_gameTime > timing.lowestExpiry)
            timing.lowestFps = current;
        PrintStat("FPS: %2d/%2d\n", int(average[kStatFrameRate]), timing.lowestFps);
    }
    timing.sums[kStatFrameRate] += uint32_t(current);

    if (!timing.statsStarted) {
        std::fill(std::begin(timing.sums), std::end(timing.sums), 0u);
        std::fill(std::begin(timing.averages), std::end(timing.averages), 0u);
        timing.statsStarted = true;
    }
    // Every fifth call refreshes the averages, dropping fractions: rates of 60, 60, 60, 60 and 51
    // sum to 291 and give 58.
    if (++timing.statFrames == kAveragingFrames) {
        for (int i = 0; i < kStatCount; ++i)
            timing.averages[i] = timing.sums[i] / timing.statFrames;
        std::fill(std::begin(timing.sums), std::end(timing.sums), 0u);
        timing.statFrames = 0;
    }

    // Timed after the averaging step, so a frame that completes a group puts its presenting time
    // and device counters into the next one.
    const uint32_t stamp = ReadCycleCounter();
    m_renderDevice->EndFrame();
    timing.sums[kStatEndFrame] += ElapsedMicroseconds(stamp);
    uint32_t counters[FrameDevice::kCounterCount];
    m_renderDevice->TakeFrameCounters(counters);
    for (int i = 0; i < FrameDevice::kCounterCount; ++i)
        timing.sums[kStatDeviceFirst + i] += counters[i];
}

// Empty when no game object exists, a case the fatal-error box can meet.
String GameName()
{
    GameBase* game = GameBase::Instance();
    return game ? game->Name() : String();
}

} // namespace vyk
