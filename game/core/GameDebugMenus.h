#pragma once

#include "game/messages/AITimingCounters.h"
#include "vykSys/debug/ConsoleUI.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class RenderDevice;

// A row of the level-load menu's region list: activating it starts the named region, or, while the
// start-game menu is open, makes it the region the next new game starts in.
class RegionLoadConsoleUIGroup : public ConsoleUIGroup {
public:
    RegionLoadConsoleUIGroup(int32_t id, const String& region) : ConsoleUIGroup(id, region) {}

    // Closes the console afterwards; true.
    bool Activate() override;
};

} // namespace vyk

// The game's pages of the debug console and debug flags: the flag groups, the level-load menu, the AI
// timing page and the font test page.

// The game's groups in order: 7 to 10, 11 "Level Load Menu" with one entry per level of the gamekeeper's
// table, and 12 "ZR2 Most Used Flags".
void RegisterGameDebugFlags();
// The change function of a level-load entry, whether it was switched on or off: opens the list of the
// regions of that level (entry index) on the console.
void OpenLevelRegionList(int32_t value, uint32_t index);
// The console's id of the region list and its title.
constexpr int32_t kRegionListId = 1000;
constexpr const char* kRegionListTitle = "Load Region";

// This frame's AI counters added to the sums; every 60th frame the sums become the averages. The page
// prints while the flag "timings" of the enemy flags is set. Once a frame, after the frame.
void UpdateAITimings();
// Clears this frame's counters, for the AI to fill during the next frame.
void ClearAITimingFrame();

// The averaged counters and the page's lines: kept apart from the one page of the run so that each user
// (the page, a test) has its own.
class AITimingStatistics {
public:
    static constexpr uint32_t kFrames = 60;

    void AddFrame(const uint32_t (&frame)[kAITimingCounterCount]);
    // The page's lines on the render device's debug text column. A difference of averages that would be
    // negative (a part measured longer than its whole) prints 0.
    void Print(vyk::RenderDevice& device) const;
    uint32_t Average(AITimingCounter counter) const { return m_averages[uint32_t(counter)]; }

private:
    uint32_t m_sums[kAITimingCounterCount] = {};
    uint32_t m_averages[kAITimingCounterCount] = {};
    uint32_t m_frames = 0;
};

// While the flag "display rendered font test" is set, once a frame from the front end: lines of test text
// in the captions' font (or "debug" when the gamekeeper names none) from the top left of the screen.
void DrawFontTestPage();
