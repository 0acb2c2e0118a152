/*
 * Checks the index that sorts graph nodes into blocks of space, and the iterator that visits the
 * nodes of the blocks a box covers. A position is turned into block coordinates and these into a
 * packed key, under which the index keeps the block. Marking a box makes the blocks it overlaps
 * and records the sampling spacing wanted there. Iterating only reads, so it makes no blocks.
 */
#include "game/planning/graph/PlanBlockIndex.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

struct BlockCase {
    vyk::Vec3 position;
    int32_t bx;
    int32_t by;
    int32_t bz;
    int32_t key;
};

TEST(PlanBlockIndexTest, PositionsFallInTheirBlocksAndKeys)
{
    // Blocks are 288 wide in x and y and 180 high. Coordinates round down, so -0.1 falls in block
    // -1 and not 0. The key keeps 10 bits of each, with x at bit 20, y at bit 10 and z at bit 0.
    // In the last row y = -1 gives 0x3FF shifted up by 10 and z = -2 gives 0x3FE, together
    // 0x000FFFFE.
    const BlockCase cases[] = {
        {{287.9f, 0.0f, 0.0f}, 0, 0, 0, 0},
        {{288.0f, 0.0f, 0.0f}, 1, 0, 0, 0x00100000},
        {{-0.1f, 0.0f, 0.0f}, -1, 0, 0, 0x3FF00000},
        {{0.0f, 576.0f, 179.9f}, 0, 2, 0, 0x00000800},
        {{0.0f, 0.0f, 180.0f}, 0, 0, 1, 0x00000001},
        {{0.0f, -288.0f, -180.1f}, 0, -1, -2, 0x000FFFFE},
    };
    for (const BlockCase& c : cases) {
        PlanBlockIndex index;
        const PlanBlock& block = index.BlockForPosition(c.position);
        SCOPED_TRACE(testing::Message() << c.position.x << ", " << c.position.y << ", " << c.position.z);
        EXPECT_EQ(block.bx, c.bx);
        EXPECT_EQ(block.by, c.by);
        EXPECT_EQ(block.bz, c.bz);
        EXPECT_EQ(PlanBlockIndex::BlockKey(c.bx, c.by, c.bz), c.key);
        ASSERT_EQ(index.BlockCount(), 1);
        EXPECT_EQ(index.Blocks().begin()->first, c.key);
        // A block made by lookup alone carries this special spacing, which tells it from one that
        // was marked.
        EXPECT_EQ(block.spacing, PlanBlock::kNeverMarked);
        EXPECT_FALSE(block.marked);
        EXPECT_TRUE(block.nodes.IsEmpty());
    }
}

TEST(PlanBlockIndexTest, BlocksAKeySpanApartShareOneBlock)
{
    PlanBlockIndex index;
    PlanBlock& first = index.GetBlock(0, 0, 0);
    // Ten bits repeat every 1024 blocks, so 1024 and -1024 both reduce to 0. The block keeps the
    // coordinates it was first made with, which is why bx stays 0.
    PlanBlock& aliased = index.GetBlock(1024, 0, -1024);
    EXPECT_EQ(&first, &aliased);
    EXPECT_EQ(aliased.bx, 0);
    EXPECT_EQ(index.BlockCount(), 1);
    EXPECT_NE(&index.GetBlock(1023, 0, 0), &first);
}

TEST(PlanBlockIndexTest, WildPositionsGiveABlockWithoutOverflow)
{
    PlanBlockIndex index;
    const float huge = 3.0e38f;
    // Converting a NaN or an out-of-range float straight to an integer is undefined in C++, so
    // such values have to be dealt with before the conversion.
    index.BlockForPosition({huge, -huge, std::numeric_limits<float>::quiet_NaN()});
    EXPECT_EQ(index.BlockCount(), 1);
    // A box far wider than the key span is cut to one key span per axis rather than looping for ever.
    index.MarkForExpansion({{0.0f, 0.0f, 0.0f}, {1.0e9f, 1.0f, 1.0f}}, 60.0f);
    // The box spans about 3.5 million blocks along x and is cut to 1024, with a single block in y
    // and z. The added 1 is the block made by the wild position.
    EXPECT_EQ(index.BlockCount(), 1 + 1024);
}

TEST(PlanBlockIndexTest, MarkingMakesEveryOverlappedBlock)
{
    PlanBlockIndex index;
    // Three blocks along x (-1, 0, 1), two along y (0, 1), one along z.
    index.MarkForExpansion({{-1.0f, 10.0f, 5.0f}, {300.0f, 290.0f, 100.0f}}, 100.0f);
    ASSERT_EQ(index.BlockCount(), 6);
    std::vector<int32_t> keys;
    for (const auto& [key, block] : index.Blocks()) {
        keys.push_back(key);
        EXPECT_EQ(block.spacing, 100.0f);
        EXPECT_TRUE(block.marked);
        // The stored coordinates must give back the key, for the negative ones as well.
        EXPECT_EQ(key, PlanBlockIndex::BlockKey(block.bx, block.by, block.bz));
    }
    // The walk is in ascending key order: x -1 has the largest key.
    EXPECT_EQ(keys, (std::vector<int32_t>{0x00000000, 0x00000400, 0x00100000, 0x00100400, 0x3FF00000, 0x3FF00400}));
}

TEST(PlanBlockIndexTest, MarkingKeepsTheSmallestSpacingAndNeverGoesBelowTheMinimum)
{
    PlanBlockIndex index;
    const vyk::Box box{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    index.MarkForExpansion(box, 40.0f);
    PlanBlock& block = index.GetBlock(0, 0, 0);
    // The requested 40 lies below the minimum and is raised to 60.
    EXPECT_EQ(block.spacing, 60.0f);
    EXPECT_TRUE(block.marked);

    // Once sampled, a coarser mark leaves the block alone; a finer one marks it again.
    block.marked = false;
    index.MarkForExpansion(box, 120.0f);
    EXPECT_EQ(block.spacing, 60.0f);
    EXPECT_FALSE(block.marked);
    index.MarkForExpansion(box, 60.0f);
    // An equal spacing counts as already done; only a smaller one marks the block again.
    EXPECT_FALSE(block.marked);

    PlanBlock& coarse = index.GetBlock(5, 0, 0);
    // The box is a single point at x = 1440, the lower edge of block 5. Both ends of a box are
    // inclusive, so it still covers that block.
    index.MarkForExpansion({{5 * 288.0f, 0.0f, 0.0f}, {5 * 288.0f, 0.0f, 0.0f}}, 200.0f);
    coarse.marked = false;
    index.MarkForExpansion({{5 * 288.0f, 0.0f, 0.0f}, {5 * 288.0f, 0.0f, 0.0f}}, 90.0f);
    EXPECT_EQ(coarse.spacing, 90.0f);
    EXPECT_TRUE(coarse.marked);
}

TEST(PlanBlockIndexTest, BlockNodesStayAscending)
{
    PlanBlockIndex index;
    PlanBlock& block = index.GetBlock(0, 0, 0);
    // The second 2 is dropped, and removing 30, which was never added, changes nothing.
    for (int32_t node : {7, 2, 9, 2, 4})
        block.AddNode(node);
    block.RemoveNode(9);
    block.RemoveNode(30);
    EXPECT_EQ(std::vector<int32_t>(block.nodes.begin(), block.nodes.end()), (std::vector<int32_t>{2, 4, 7}));
}

std::vector<int32_t> Visit(const PlanBlockIndex& index, const vyk::Box& box)
{
    std::vector<int32_t> nodes;
    // The iterator stands on its first node as soon as it is made, so Done is asked before the
    // first Current.
    for (PlanBlockIterator it(index, box); !it.Done(); it.Next())
        nodes.push_back(it.Current());
    return nodes;
}

TEST(PlanBlockIteratorTest, AnIteratorOverNoBlockIsDone)
{
    PlanBlockIndex index;
    PlanBlockIterator it(index, {{0.0f, 0.0f, 0.0f}, {1000.0f, 1000.0f, 1000.0f}});
    EXPECT_TRUE(it.Done());
    // Past the end the current node is -1, and a further Next is allowed and leaves it so.
    EXPECT_EQ(it.Current(), -1);
    it.Next();
    EXPECT_EQ(it.Current(), -1);
    EXPECT_EQ(index.BlockCount(), 0);
}

TEST(PlanBlockIteratorTest, VisitsTheCoveredBlocksXFastestWithNodesAscending)
{
    PlanBlockIndex index;
    index.GetBlock(1, 0, 0).AddNode(5);
    // Added after 5 but visited before it, since nodes within a block are kept ascending.
    index.GetBlock(1, 0, 0).AddNode(1);
    index.GetBlock(0, 1, 0).AddNode(3);
    index.GetBlock(0, 0, 0).AddNode(8);
    index.GetBlock(0, 0, 1).AddNode(0);
    index.GetBlock(1, 1, 0); // empty: skipped
    index.GetBlock(2, 0, 0).AddNode(6); // beyond x 1
    index.GetBlock(-1, 0, 0).AddNode(9); // below x 0
    const int32_t blocksBefore = index.BlockCount();

    struct IteratorCase {
        vyk::Box box;
        std::vector<int32_t> nodes;
    };
    // The far corner of the first box falls in block (1, 1, 1), as 500 / 288, 300 / 288 and 200 /
    // 180 all round down to 1. Node 6 in x block 2 and node 9 in x block -1 are therefore left
    // out.
    const IteratorCase cases[] = {
        // Blocks x 0..1, y 0..1, z 0..1: (0,0,0) (1,0,0) (0,1,0) then (0,0,1).
        {{{0.0f, 0.0f, 0.0f}, {500.0f, 300.0f, 200.0f}}, {8, 1, 5, 3, 0}},
        // Only the two blocks along x at z 0, y 0.
        {{{10.0f, 10.0f, 10.0f}, {300.0f, 20.0f, 20.0f}}, {8, 1, 5}},
        // Reaching below zero takes block -1 first.
        {{{-1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}, {9, 8}},
        // A box where only missing and empty blocks lie.
        {{{300.0f, 300.0f, 0.0f}, {500.0f, 500.0f, 100.0f}}, {}},
        // An inverted box covers nothing.
        {{{500.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, {}},
    };
    for (const IteratorCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "box from " << c.box.min.x << ", " << c.box.min.y << ", " << c.box.min.z);
        EXPECT_EQ(Visit(index, c.box), c.nodes);
    }
    // Several boxes cover places with no block, and visiting them must not have made any.
    EXPECT_EQ(index.BlockCount(), blocksBefore);
}

} // namespace
