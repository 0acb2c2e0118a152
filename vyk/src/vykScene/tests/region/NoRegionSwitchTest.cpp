/*
 * Checks that NoRegionSwitch finds "-noregion" at any place among the command line words, and only
 * when the whole word matches, case included.
 */
#include "vykScene/region/RegionManager.h"

#include "tests/support/CommandLineOptions.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <vector>

namespace noregiontest {

TEST(NoRegionSwitchTest, OnlyTheExactWordCounts)
{
    ScopedCommandLineOptions options;
    const std::pair<std::vector<const char*>, bool> cases[] = {
        {{}, false},
        {{"-noregion"}, true},
        {{"docks", "-noregion"}, true},
        {{"-NoRegion"}, false},
        {{"-noregions"}, false},
    };
    for (const auto& [words, expected] : cases) {
        // The options outlive each case, so the words of the one before must go first.
        options.words.clear();
        for (const char* word : words)
            options.words.push_back(S(word));
        EXPECT_EQ(vyk::RegionManager::NoRegionSwitch(), expected) << options.words.size();
    }
}

} // namespace noregiontest
