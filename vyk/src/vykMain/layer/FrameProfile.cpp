/*
 * Keeps a block average of phase times. Print copies the render times out of the device's
 * counters, and Accumulate adds the record to running sums, replacing the averages once per
 * averageFrames calls. The printed times are mostly averages, while the counts and the cull,
 * drawable and light times come straight from the current frame's counters. The frame record and
 * the counters are cleared whether or not anything was printed, so the averages keep building
 * while the display is off.
 */
#include "vykMain/layer/FrameProfile.h"

#include "vykRender/device/RenderDevice.h"
#include "vykSys/debug/DebugFlags.h"

namespace vyk {

namespace {

constexpr int32_t kFieldCount = 20;

uint32_t* Fields(FrameProfile::Times& times)
{
    // The loops below treat the record as kFieldCount consecutive 32-bit values, so a field added
    // to Times without raising the count stops the build here.
    static_assert(sizeof(FrameProfile::Times) == kFieldCount * sizeof(uint32_t), "the record is its fields");
    return &times.simulate;
}

} // namespace

void FrameProfile::Accumulate()
{
    uint32_t* frame = Fields(m_frame);
    uint32_t* sums = Fields(m_sums);
    for (int32_t i = 0; i < kFieldCount; ++i)
        sums[i] += frame[i];
    // Calls 1 to 29 of a block leave the previous averages standing, and call 30 goes on to
    // replace them. Until the first block is complete the averages are zero.
    if (++m_frameCounter < averageFrames)
        return;
    uint32_t* averages = Fields(m_averages);
    // The division drops the remainder: a sum of 100000 over 30 frames gives 3333.
    for (int32_t i = 0; i < kFieldCount; ++i)
        averages[i] = sums[i] / static_cast<uint32_t>(m_frameCounter);
    m_frameCounter = 0;
    m_sums = Times();
}

void FrameProfile::Print(RenderDevice* device, int32_t processedCreatureCount)
{
    RenderCounters counters = device ? device->Counters() : RenderCounters();
    m_frame.renderEffects = counters.renderEffects;
    m_frame.terrain = counters.terrain;
    m_frame.portal = counters.portal;
    m_frame.entity = counters.entity;
    m_frame.flush = counters.flush;
    m_frame.viewport = counters.worldView;
    // Added rather than assigned, because MainLayer::Draw has already put its own UI time into
    // this field.
    m_frame.ui += counters.userInterface;
    Accumulate();

    if (device && DebugFlags::IsSet(kDebugTiming, DebugTimingFlag::SubsystemTimes)) {
        const Times& a = m_averages;
        const RenderCounters& r = counters;
        // Leaves out processRender and the render fields, which are not part of simulate. The
        // subtraction below wraps in unsigned arithmetic and the cast restores the sign: simulate
        // 5000 with phases of 5200 gives -200.
        const uint32_t phases = a.inputs + a.calcSimCull + a.gamespecSim + a.process + a.collision + a.cells +
                                a.effects + a.script + a.eotProcess + a.vmoManagers + a.sound;
        // Phases measured inside one another can add up to more than the whole: "other" goes negative.
        const int32_t other = static_cast<int32_t>(a.simulate - phases);
        device->PrintLine("simulate       %6u\n", a.simulate);
        device->PrintLine("    inputs         %6u\n", a.inputs);
        device->PrintLine("    calc sim cull  %6u\n", a.calcSimCull);
        device->PrintLine("    gamespec sim   %6u\n", a.gamespecSim);
        device->PrintLine("    process        %6u count %3d\n", a.process, processedCreatureCount);
        device->PrintLine("    collision      %6u\n", a.collision);
        device->PrintLine("    cells          %6u\n", a.cells);
        device->PrintLine("    effects        %6u\n", a.effects);
        device->PrintLine("    script         %6u\n", a.script);
        device->PrintLine("    eot process    %6u\n", a.eotProcess);
        device->PrintLine("    VMO Managers   %6u\n", a.vmoManagers);
        device->PrintLine("    sound          %6u\n", a.sound);
        device->PrintLine("    other          %6d\n", other);
        device->PrintLine("\n");
        device->PrintLine("process render %6u\n", a.processRender);
        device->PrintLine("  ui            %6u\n", a.ui);
        device->PrintLine("  viewport      %6u\n", a.viewport);
        device->PrintLine("    terrain   (%4d)%5u\n", r.terrainCount, a.terrain);
        device->PrintLine("    drwblcull (%4d)%5u\n", r.culledCount, r.culledTime);
        device->PrintLine("    drawables (%4d)%5u\n", r.drawableCount, r.drawableTime);
        device->PrintLine("       effects          %6u\n", a.renderEffects);
        device->PrintLine("       entity    (%4d) %6u\n", r.entityCount, a.entity);
        device->PrintLine("          clight    (%4d) %6u\n", r.lightCount, r.lightTime);
        device->PrintLine("    portal         %6u\n", a.portal);
        device->PrintLine("    flush          %6u\n", a.flush);
        device->PrintLine("\n");
    }
    // Many phases add to their field with +=, so without this reset a frame's times would be
    // counted again in the next one.
    m_frame = Times();
    if (device)
        device->Counters() = RenderCounters();
}

} // namespace vyk
