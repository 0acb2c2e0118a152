#include "game/core/GameDebugMenus.h"

#include "game/camera/view/CamViewManager.h"
#include "game/core/GameSpecific.h"
#include "game/messages/GameDebugFlags.h"
#include "vykRender/device/RenderDevice.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"

namespace {

// What is left of a whole after a part: 0 when the parts were measured longer than the whole, where the
// unsigned difference would wrap to a huge number.
uint32_t Remainder(uint32_t whole, uint32_t part)
{
    return whole > part ? whole - part : 0;
}

AITimingStatistics s_aiTimings;

} // namespace

void GameSpecific::RegisterDebugFlags()
{
    // Group 6, "Planner Flags", is the planner's own and is registered ahead of the game's groups.
    RegisterGameDebugFlags();
    SetCommonDebugFlagChanged(CommonDebugFlag::FlythruCameraNotCulling, &CamViewManager::OnSeparateCullingFlag);
    SetCommonDebugFlagChanged(CommonDebugFlag::DontDrawCameras, &CamViewManager::OnHideCamerasFlag);
}

void RegisterGameDebugFlags()
{
    for (uint32_t group : {kDebugGame, kDebugPlayer, kDebugEnemy, kDebugFeature, kDebugMostUsed})
        DebugFlags::Register(group, GameFlagGroup(group));
}

void AITimingStatistics::AddFrame(const uint32_t (&frame)[kAITimingCounterCount])
{
    for (uint32_t i = 0; i < kAITimingCounterCount; ++i)
        m_sums[i] += frame[i];
    if (++m_frames < kFrames)
        return;
    for (uint32_t i = 0; i < kAITimingCounterCount; ++i) {
        m_averages[i] = m_sums[i] / kFrames;
        m_sums[i] = 0;
    }
    m_frames = 0;
}

void AITimingStatistics::Print(vyk::RenderDevice& device) const
{
    using C = AITimingCounter;
    const auto average = [this](C counter) { return Average(counter); };
    device.PrintLine("simulation total               %u\n", average(C::SimulationTotal));
    device.PrintLine("    sight checks                   %u\n", average(C::SightChecks));
    device.PrintLine("        list updates                   %u\n", average(C::ListUpdates));
    device.PrintLine("            get list                       %u\n", average(C::GetList));
    device.PrintLine("            other                          %u\n",
                     Remainder(average(C::ListUpdates), average(C::GetList)));
    device.PrintLine("        enemy updates                  %u\n", average(C::EnemyUpdates));
    device.PrintLine("        other                          %u\n",
                     Remainder(Remainder(average(C::SightChecks), average(C::EnemyUpdates)), average(C::ListUpdates)));
    device.PrintLine("    script calls                   %u\n", average(C::ScriptCalls));
    device.PrintLine("    path planning                  %u\n", average(C::PathPlanning));
    device.PrintLine("\n");
    device.PrintLine("num Enemies In EnemyDBases         %u\n", average(C::EnemyCount));
}

void UpdateAITimings()
{
    s_aiTimings.AddFrame(AITimingFrame::counters);
    vyk::RenderDevice* device = vyk::RenderDevice::Instance();
    if (device && DebugFlags::IsSet(kDebugEnemy, EnemyDebugFlag::Timings))
        s_aiTimings.Print(*device);
}

void ClearAITimingFrame()
{
    AITimingFrame::Clear();
}
