/*
 * Asks a space manager for different numbers of further and overlay spaces and checks the numbers
 * it really makes. Every row of the table gets its own manager, so no row depends on the one
 * before. Indexes just outside the range must answer null.
 */
#include "vykScene/creature/CommonSpaceManager.h"

#include "tests/support/ScopedService.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct SpaceCounts {
    int32_t further;
    int32_t overlay;
    int32_t madeFurther;
    int32_t madeOverlay;
};

// The further spaces made and the overlays the camera views may take of them, asked past either end.
TEST(CommonSpaceManagerTest, MakesItsFurtherSpacesAndLendsTheFirstOnesAsOverlays)
{
    // A negative request counts as 0, and the overlays are capped by the further spaces made:
    // asking for 2 and 5 gives 2 and 2.
    const SpaceCounts cases[] = {
        {10, 10, 10, 10},
        {3, 2, 3, 2},
        {2, 5, 2, 2},
        {-1, 3, 0, 0},
        {4, -2, 4, 0},
    };
    for (const SpaceCounts& c : cases) {
        vyktest::ScopedService<CommonSpaceManager> spaces(c.further, c.overlay);
        SCOPED_TRACE(testing::Message() << "made with " << c.further << " and " << c.overlay);
        EXPECT_EQ(spaces->FurtherSpaceCount(), c.madeFurther);
        EXPECT_EQ(spaces->OverlaySpaceCount(), c.madeOverlay);
        ASSERT_NE(spaces->CommonSpace(), nullptr);
        std::set<const vyk::Space*> distinct{spaces->CommonSpace()};
        for (int32_t index = 0; index < c.madeFurther; ++index) {
            ASSERT_NE(spaces->FurtherSpace(index), nullptr) << index;
            distinct.insert(spaces->FurtherSpace(index));
            EXPECT_EQ(spaces->OverlaySpace(index), index < c.madeOverlay ? spaces->FurtherSpace(index) : nullptr);
        }
        // The set began with the common space, so 3 further spaces must leave 4 pointers in it.
        EXPECT_EQ(distinct.size(), size_t(c.madeFurther) + 1) << "every space its own";
        EXPECT_EQ(spaces->FurtherSpace(-1), nullptr);
        EXPECT_EQ(spaces->FurtherSpace(c.madeFurther), nullptr);
        EXPECT_EQ(spaces->OverlaySpace(-1), nullptr);
        EXPECT_EQ(spaces->OverlaySpace(c.madeOverlay), nullptr);
        // With no further spaces, both sides are null.
        EXPECT_EQ(spaces->UISpace(), spaces->FurtherSpace(0));
    }
}

} // namespace
