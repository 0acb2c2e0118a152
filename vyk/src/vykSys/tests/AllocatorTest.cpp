#include "vykSys/Allocator.h"

#include <gtest/gtest.h>

namespace {

// Allocated by a static initialiser, before main: the first allocation brings the memory system up.
int* g_earlyBlock = new int(42);

TEST(AllocatorTest, FirstAllocationBeforeMainStartsTheMemorySystem)
{
    EXPECT_TRUE(vyk::MemorySystem::IsInitialised());
    ASSERT_NE(g_earlyBlock, nullptr);
    EXPECT_EQ(*g_earlyBlock, 42);
}

TEST(AllocatorTest, KindNamesUseTheLowByteOnly)
{
    struct Case {
        unsigned kind;
        const char* name;
    };
    const Case cases[] = {{0, "Misc"}, {2, "String"}, {61, "Creature"}, {77, "Game"},
                          {78, ""},   {255, ""},      {256, "Misc"},    {256 + 77, "Game"}};
    for (const Case& c : cases)
        EXPECT_STREQ(vyk::AllocKindName(c.kind), c.name) << "kind " << c.kind;
}

} // namespace
