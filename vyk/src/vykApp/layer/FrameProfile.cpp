/*
 * Collects one frame's phase times, turns batches of thirty frames into averages and prints them
 * as debug text. The phases write into the shared frame record and the render parts into their own
 * counters; Print joins the two, has Accumulate add them to the running sums, prints if asked, and
 * clears both for the next frame. All state is static and unguarded, so writers and Print belong
 * on one thread.
 */
#include "vykApp/layer/FrameProfile.h"

#include "vykApp/layer/MainLayerServices.h"
#include "vykSys/debug/DebugFlags.h"

#include <cstdarg>
#include <cstdio>

namespace vyk {

namespace {

// "Debug Timing" flag 0.
constexpr uint32_t kTimingGroup = 3;
constexpr uint32_t kSubsystemTimesFlag = 0;
constexpr int32_t kFieldCount = 20;

FrameProfile g_frame;
FrameProfile g_sums;
FrameProfile g_averages;
FrameProfile::RenderCounters g_render;
int32_t g_frameCounter = 0;
bool g_initialised = false;

uint32_t* Fields(FrameProfile& profile)
{
    // Accumulate walks the record as kFieldCount values starting at simulate, so a field added to
    // the struct must raise the count too, or the build stops here.
    static_assert(sizeof(FrameProfile) == kFieldCount * sizeof(uint32_t), "the profile is its fields");
    return &profile.simulate;
}

void PrintLine(MainLayerServices& services, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintLine(MainLayerServices& services, const char* format, ...)
{
    char line[128];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 127 characters plus the terminator.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    services.PrintLine(line);
}

} // namespace

FrameProfile& FrameProfile::Frame()
{
    return g_frame;
}

const FrameProfile& FrameProfile::Averages()
{
    return g_averages;
}

FrameProfile::RenderCounters& FrameProfile::Render()
{
    return g_render;
}

void FrameProfile::Accumulate()
{
    if (!g_initialised) {
        g_sums = FrameProfile();
        g_averages = FrameProfile();
        g_initialised = true;
    }
    uint32_t* frame = Fields(g_frame);
    uint32_t* sums = Fields(g_sums);
    for (int32_t i = 0; i < kFieldCount; ++i)
        sums[i] += frame[i];
    // Until the thirtieth frame the averages of the previous batch stay in place; during the first
    // batch they are zero.
    if (++g_frameCounter < averageFrames)
        return;
    uint32_t* averages = Fields(g_averages);
    // Integer division drops the remainder: a sum of 1000 over 30 frames gives 33.
    for (int32_t i = 0; i < kFieldCount; ++i)
        averages[i] = sums[i] / static_cast<uint32_t>(g_frameCounter);
    g_frameCounter = 0;
    g_sums = FrameProfile();
}

void FrameProfile::Print()
{
    // The render times must be in the frame record before Accumulate reads it. The render counts
    // have no field there and are never averaged.
    g_frame.renderEffects = g_render.renderEffects;
    g_frame.terrain = g_render.terrain;
    g_frame.portal = g_render.portal;
    g_frame.entity = g_render.entity;
    g_frame.flush = g_render.flush;
    Accumulate();

    MainLayerServices* services = MainLayerServices::Current();
    if (services && DebugFlags::IsSet(kTimingGroup, kSubsystemTimesFlag)) {
        const FrameProfile& a = g_averages;
        const RenderCounters& r = g_render;
        // With simulate at 900 and phases at 950 the unsigned difference wraps, and the cast to
        // int32_t brings it back as -50.
        const uint32_t phases = a.inputs + a.calcSimCull + a.gamespecSim + a.process + a.collision + a.cells +
                                a.effects + a.script + a.eotProcess + a.vmoManagers + a.sound;
        // Phases measured inside one another can add up to more than the whole: "other" goes negative.
        const int32_t other = static_cast<int32_t>(a.simulate - phases);
        MainLayerServices& out = *services;
        PrintLine(out, "simulate       %6u\n", a.simulate);
        PrintLine(out, "    inputs         %6u\n", a.inputs);
        PrintLine(out, "    calc sim cull  %6u\n", a.calcSimCull);
        PrintLine(out, "    gamespec sim   %6u\n", a.gamespecSim);
        PrintLine(out, "    process        %6u count %3d\n", a.process, ProcessedCreatureCount);
        PrintLine(out, "    collision      %6u\n", a.collision);
        PrintLine(out, "    cells          %6u\n", a.cells);
        PrintLine(out, "    effects        %6u\n", a.effects);
        PrintLine(out, "    script         %6u\n", a.script);
        PrintLine(out, "    eot process    %6u\n", a.eotProcess);
        PrintLine(out, "    VMO Managers   %6u\n", a.vmoManagers);
        PrintLine(out, "    sound          %6u\n", a.sound);
        PrintLine(out, "    other          %6d\n", other);
        PrintLine(out, "\n");
        PrintLine(out, "process render %6u\n", a.processRender);
        PrintLine(out, "  ui            %6u\n", a.ui);
        PrintLine(out, "  viewport      %6u\n", a.viewport);
        // From here on two ages of figures mix: the counts, and the times taken from r, belong to
        // the frame just drawn, while the times taken from a are averages.
        PrintLine(out, "    terrain   (%4d)%5u\n", r.terrainCount, a.terrain);
        PrintLine(out, "    drwblcull (%4d)%5u\n", r.culledCount, r.culledTime);
        PrintLine(out, "    drawables (%4d)%5u\n", r.drawableCount, r.drawableTime);
        PrintLine(out, "       effects          %6u\n", a.renderEffects);
        PrintLine(out, "       entity    (%4d) %6u\n", r.entityCount, a.entity);
        PrintLine(out, "          clight    (%4d) %6u\n", r.lightCount, r.lightTime);
        PrintLine(out, "    portal         %6u\n", a.portal);
        PrintLine(out, "    flush          %6u\n", a.flush);
        PrintLine(out, "\n");
    }
    // Cleared whether or not anything was printed, because phases add to their fields and would
    // otherwise carry this frame's times into the next.
    g_frame = FrameProfile();
    g_render = RenderCounters();
}

void FrameProfile::Reset()
{
    // A partly filled batch is dropped as well, so the averages stay zero until thirty more frames
    // have been folded in.
    g_frame = FrameProfile();
    g_sums = FrameProfile();
    g_averages = FrameProfile();
    g_render = RenderCounters();
    g_frameCounter = 0;
    g_initialised = false;
}

} // namespace vyk
