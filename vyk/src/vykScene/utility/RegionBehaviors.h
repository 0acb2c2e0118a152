#pragma once

#include "vykScene/behavior/CreatureBehavior.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

// The init record of a region loader as its class's template lays it out: three text slots, each the
// offset of its text within the record, 0 for none.
struct RegionLoaderInitData {
    int32_t loadRegion = 0;
    int32_t dumpRegion = 0;
    int32_t nameFilter = 0;
};

// A detector that loads and dumps regions as creatures walk into it: each contact with a creature whose
// name contains the name filter requests the dump of the dump region, then the load of the load region
// (the region manager drops the requests it already has). An empty filter matches nobody. It never
// finishes.
class RegionLoaderBehavior final : public CreatureBehavior {
public:
    // Each text of the record replaces its name; a slot that leads out of the creature's record is
    // refused with a message.
    void Init(const void* initData) override;
    bool HandleDetectorResults(DetectorResultsMsg& msg) override;

    const String& LoadRegion() const { return m_loadRegion; }
    const String& DumpRegion() const { return m_dumpRegion; }
    const String& NameFilter() const { return m_nameFilter; }

private:
    String m_loadRegion;
    String m_dumpRegion;
    String m_nameFilter;
};

// Shows the loading screen while the regions queued before it load: it draws the screen on its first
// frame, has the region manager work off its whole queue in the next update on the second, and finishes
// on the third.
class WaitForRegionLoad final : public CreatureBehavior {
public:
    static constexpr const char* kStringTable = "ui/UI";
    static constexpr const char* kLoadingKey = "loading_string";
    static constexpr const char* kLoadingText = "loading";
    static constexpr const char* kFont = "main/main.fnt";

    String Name() override;
    void Init(const void*) override { m_frameCount = 0; }
    void HandleProcess(ProcessMsg& msg) override;

    // "loading", or the string table's entry for it.
    static String LoadingText();
    // The text centred on the screen in white, in the font scaled to the screen; nothing without a
    // render device or the font.
    static void DrawLoadingScreen();

private:
    int32_t m_frameCount = 0;
};

} // namespace vyk
