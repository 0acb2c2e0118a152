// Feeds arbitrary text to regiontool's reader of region texts. A text that reads must give a region whose
// text reads back to the same region: its text again, byte for byte. Every symbol taken must be released.

#include "fuzz/FuzzSupport.h"
#include "tools/regiontool/RegionText.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/region/OriginTable.h"
#include "vykScene/region/RegionDemoData.h"
#include "vykScene/world/CellGroup.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace RegionTextFuzz {

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    {
        const std::string text(reinterpret_cast<const char*>(data), size);
        RegionDBase region;
        if (regiontext::ParseRegion(text, "fuzz.txt", region)) {
            const std::string once = regiontext::RegionTextOf(region);
            RegionDBase again;
            if (!regiontext::ParseRegion(once, "again.txt", again) || regiontext::RegionTextOf(again) != once)
                abort();
        }
    }
    fuzz::CheckSymbolsReleased();
    return 0;
}

} // namespace RegionTextFuzz
