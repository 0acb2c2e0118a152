/*
 * Takes a ten-byte block from its first reference up to three and back down, checking that the
 * contents survive until the third Release, the one that answers true.
 */
#include "vykSys/containers/CountedBlock.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(CountedBlockTest, TheLastReleaseFreesTheBlockAndNoOtherDoes)
{
    vyk::CountedBlock* block = vyk::CountedBlock::Make(10, vyk::AllocKind::VykFile);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Size(), 10u);
    EXPECT_EQ(block->Count(), 1);
    memcpy(block->Bytes(), "file image", 10);

    block->AddRef();
    block->AddRef();
    EXPECT_FALSE(block->Release());
    EXPECT_FALSE(block->Release());
    EXPECT_EQ(block->Count(), 1);
    EXPECT_EQ(memcmp(block->Bytes(), "file image", 10), 0);
    EXPECT_TRUE(block->Release());
}

} // namespace
