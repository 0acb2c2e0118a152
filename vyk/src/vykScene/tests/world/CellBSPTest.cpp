/*
 * Builds the stored form of a cell BSP byte by byte, reads it back and checks which cells spheres
 * and boxes mark, what damaged or overly deep input gives, and that writing and printing show the
 * same tree. TreeBytes writes nodes in reading order: a split, then its whole front subtree, then
 * its back one. It does not check that the nodes form a complete tree, which lets the tests for
 * bad input use it too. The volume helpers start from a new mask on each call, so marks from one
 * query do not reach the next.
 */
#include "vykScene/world/CellBSP.h"

#include "tests/support/LogCapture.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykSys/containers/RefCountPtr.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using vyk::CellBSP;
using vyk::CellMask;
using vyk::ChunkOutput;
using vyk::Vec3;

// Writes a tree's bytes in the file's layout with the engine's writer.
class TreeBytes {
public:
    TreeBytes() : m_output(ChunkOutput::kBinary, 64, vyk::AllocKind::Cell) {}

    // Goes first, before the nodes. The leaf count and depth are written as given, so a test can
    // state false ones.
    TreeBytes& Header(int32_t format, int32_t leaves, int32_t depth)
    {
        m_output.WriteInt32(format);
        m_output.WriteInt32(leaves);
        m_output.WriteInt32(depth);
        return *this;
    }
    // A kind byte of 0 and a 16-bit cell number; dropping one byte from the end therefore cuts the
    // number in half.
    TreeBytes& Leaf(int16_t cell)
    {
        m_output.WriteUInt8(0);
        m_output.WriteInt16(cell);
        return *this;
    }
    // A split whose children follow.
    TreeBytes& Split(const Vec3& normal, float distance)
    {
        m_output.WriteUInt8(1);
        m_output.WriteVec3(normal);
        m_output.WriteFloat(distance);
        return *this;
    }
    TreeBytes& Byte(uint8_t value)
    {
        m_output.WriteUInt8(value);
        return *this;
    }

    // The tree read back from the bytes, the last droppedBytes of them left out.
    vyk::RefCountPtr<CellBSP> Read(int32_t droppedBytes = 0)
    {
        // The input reads from this buffer, so the buffer has to stay alive until ReadVersioned
        // returns.
        vyk::DataBuffer bytes = m_output.Written();
        vyk::MemResourceInput input(bytes.Data(), int32_t(bytes.Size()) - droppedBytes);
        return CellBSP::ReadVersioned(input);
    }
    vyk::DataBuffer Written() const { return m_output.Written(); }

private:
    vyk::MemChunkOutput m_output;
};

// A tree over the plane x = 0: cell 1 in front, cell 2 behind.
vyk::RefCountPtr<CellBSP> SplitOnX()
{
    return TreeBytes().Header(1, 2, 2).Split({1, 0, 0}, 0).Leaf(1).Leaf(2).Read();
}

// Lists the cells in rising order, so expected lists have to be written that way whatever order
// the tree was walked in.
std::vector<int32_t> Marked(const CellMask& mask)
{
    std::vector<int32_t> cells;
    for (int32_t i = 0; i < CellMask::kMaxCells; ++i) {
        if (mask.IsSet(i))
            cells.push_back(i);
    }
    return cells;
}

std::vector<int32_t> InSphere(const CellBSP& tree, const Vec3& centre, float radius)
{
    CellMask mask;
    tree.MarkCellsInSphere(centre, radius, mask);
    return Marked(mask);
}

std::vector<int32_t> InBox(const CellBSP& tree, const Vec3& min, const Vec3& max)
{
    CellMask mask;
    tree.MarkCellsInBox(min, max, mask);
    return Marked(mask);
}

} // namespace

TEST(CellBSPTest, ASingleLeafMarksItsCellForEveryVolume)
{
    struct Case {
        int16_t stored;
        std::vector<int32_t> marked;
    };
    // 127 is the highest number that marks a cell. A stored 128 or a negative number still gives a
    // tree, but one that marks nothing.
    const Case cases[] = {{5, {5}}, {127, {127}}, {-1, {}}, {128, {}}, {-7, {}}};
    for (const Case& c : cases) {
        vyk::RefCountPtr<CellBSP> tree = TreeBytes().Header(1, 1, 1).Leaf(c.stored).Read();
        ASSERT_TRUE(tree) << c.stored;
        // With no plane to test against, the place of the volume does not matter, not even 1000
        // units out.
        EXPECT_EQ(InSphere(*tree, {1000, 0, 0}, 1), c.marked) << c.stored;
        EXPECT_EQ(InBox(*tree, {-5, -5, -5}, {-4, -4, -4}), c.marked) << c.stored;
    }
    EXPECT_EQ(vyk::CellBSPLeaf(300).CellIndex(), -1);
}

TEST(CellBSPTest, VolumesMarkTheSidesTheyReachStrictly)
{
    vyk::RefCountPtr<CellBSP> tree = SplitOnX();
    ASSERT_TRUE(tree);
    // The centre's distance to the plane is compared with the radius: 2 against 1 is front only,
    // while 0.5 against 1 below reaches both sides.
    EXPECT_EQ(InSphere(*tree, {2, 0, 0}, 1), (std::vector<int32_t>{1}));
    EXPECT_EQ(InSphere(*tree, {-2, 0, 0}, 1), (std::vector<int32_t>{2}));
    EXPECT_EQ(InSphere(*tree, {0.5f, 0, 0}, 1), (std::vector<int32_t>{1, 2}));
    // A point on the plane is strictly on neither side.
    EXPECT_EQ(InSphere(*tree, {0, 3, 3}, 0), (std::vector<int32_t>{}));
    // A sphere that only touches the plane stays on its side.
    EXPECT_EQ(InSphere(*tree, {1, 0, 0}, 1), (std::vector<int32_t>{1}));
    EXPECT_EQ(InBox(*tree, {-1, 0, 0}, {1, 1, 1}), (std::vector<int32_t>{1, 2}));
    // Centre 0.75 and half extent 0.25 along x: the box begins at 0.5 and does not reach the
    // plane.
    EXPECT_EQ(InBox(*tree, {0.5f, 0, 0}, {1, 1, 1}), (std::vector<int32_t>{1}));
}

TEST(CellBSPTest, ABoxIsProjectedOnTheNormal)
{
    // The plane x + y = 0 (normal not unit: the box's extents are projected through it as they are).
    vyk::RefCountPtr<CellBSP> tree = TreeBytes().Header(1, 2, 2).Split({1, 1, 0}, 0).Leaf(3).Leaf(4).Read();
    ASSERT_TRUE(tree);
    // Centre at x + y = 3 with half extents 1, 1: reach 2, so wholly in front.
    EXPECT_EQ(InBox(*tree, {0.5f, 0.5f, 0}, {2.5f, 2.5f, 1}), (std::vector<int32_t>{3}));
    // Half extents 2, 2 reach 4 from 3: both sides.
    EXPECT_EQ(InBox(*tree, {-0.5f, -0.5f, 0}, {3.5f, 3.5f, 1}), (std::vector<int32_t>{3, 4}));
}

TEST(CellBSPTest, FormatWordsSayWhetherThereIsATree)
{
    LogCapture log;
    // Format 0 gives no tree and logs nothing, while format 2 is reported. The node bytes are well
    // formed in both, so the format word alone decides.
    EXPECT_FALSE(TreeBytes().Header(0, 1, 1).Leaf(0).Read());
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(TreeBytes().Header(2, 1, 1).Leaf(0).Read());
    EXPECT_EQ(log.All(), "CellBSP: Unrecognized chunk format\n");
}

TEST(CellBSPTest, TheStoredDepthBoundsTheReadAndIsThenMeasuredAgain)
{
    {
        LogCapture log;
        // A stored depth of 1 allows only the root, so both leaves, on level 2, are refused and
        // the split fails with them.
        EXPECT_FALSE(TreeBytes().Header(1, 2, 1).Split({1, 0, 0}, 0).Leaf(1).Leaf(2).Read());
        // Both children are tried before the split gives up.
        EXPECT_EQ(log.Count("CellBSP: Depth on load exceeded maximum expected.\n"), 2);
        EXPECT_EQ(log.Count("CellBSP: Error reading chunk\n"), 1);
    }
    vyk::RefCountPtr<CellBSP> tree =
        TreeBytes().Header(1, 99, 40).Split({1, 0, 0}, 0).Split({0, 1, 0}, 0).Leaf(1).Leaf(2).Leaf(3).Read();
    ASSERT_TRUE(tree);
    // The header claimed 99 leaves and depth 40. The tree has a split, a split in front of it and
    // leaves under that, so it measures 3 levels and 3 leaves.
    EXPECT_EQ(tree->Depth(), 3);
    EXPECT_EQ(tree->LeafCount(), 3);
}

TEST(CellBSPTest, ReadingStopsAtItsOwnDepthWhateverTheFileClaims)
{
    // A chain of splits deeper than any real group's tree, under a stored depth that allows it.
    TreeBytes bytes;
    const int32_t levels = CellBSP::kMaxReadDepth + 10;
    // The header is true: levels splits in a chain have levels + 1 leaves and reach levels + 1
    // deep. Only the reader's own limit can refuse this tree.
    bytes.Header(1, levels + 1, levels + 1);
    // Each front child is a leaf and the next split becomes the back child, so the chain grows one
    // level a turn; the leaf after the loop closes the last split.
    for (int32_t i = 0; i < levels; ++i)
        bytes.Split({1, 0, 0}, float(i)).Leaf(0);
    bytes.Leaf(1);
    LogCapture log;
    EXPECT_FALSE(bytes.Read());
    EXPECT_TRUE(log.Has({"CellBSP: Depth on load exceeded maximum expected.\n"}));
}

TEST(CellBSPTest, BadBytesGiveNoTree)
{
    struct Case {
        const char* what;
        std::function<void(TreeBytes&)> write;
        int32_t dropped;
        const char* message;
    };
    // Input can end between nodes, with the back child missing, or inside a leaf's cell number or
    // a split's distance. Kinds other than 0 and 1 are refused.
    const Case cases[] = {
        {"a tree cut short", [](TreeBytes& b) { b.Header(1, 2, 2).Split({1, 0, 0}, 0).Leaf(1); }, 0,
         "CellBSP: Unexpected end of chunk\n"},
        {"a leaf cut short", [](TreeBytes& b) { b.Header(1, 1, 1).Leaf(4); }, 1, "CellBSP: Unexpected end of chunk\n"},
        {"a split cut short", [](TreeBytes& b) { b.Header(1, 2, 2).Split({1, 0, 0}, 0); }, 2,
         "CellBSP: Unexpected end of chunk\n"},
        {"an unknown node kind", [](TreeBytes& b) { b.Header(1, 1, 1).Byte(7); }, 0,
         "CellBSP: Encountered invalid node type\n"},
    };
    for (const Case& c : cases) {
        TreeBytes bytes;
        c.write(bytes);
        LogCapture log;
        EXPECT_FALSE(bytes.Read(c.dropped)) << c.what;
        EXPECT_TRUE(log.Has({c.message})) << c.what;
        // The general message follows the specific one, so a failure low in the tree is also
        // reported for the whole read.
        EXPECT_TRUE(log.Has({"CellBSP: Error reading chunk\n"})) << c.what;
    }
}

TEST(CellBSPTest, WriteGivesBackTheBytesItWasReadFrom)
{
    TreeBytes bytes;
    // The counts in the header are the tree's real ones, 3 leaves and 3 levels, because reading
    // measures them again. The leaf with cell -1 has to come back as it was.
    bytes.Header(1, 3, 3).Split({0, 0, 1}, 2.5f).Leaf(0).Split({0, 1, 0}, -1).Leaf(1).Leaf(-1);
    vyk::RefCountPtr<CellBSP> tree = bytes.Read();
    ASSERT_TRUE(tree);
    vyk::MemChunkOutput written(ChunkOutput::kBinary, 64, vyk::AllocKind::Cell);
    tree->Write(written);
    const vyk::DataBuffer expected = bytes.Written();
    const vyk::DataBuffer actual = written.Written();
    // Sizes are compared first and end the test if they differ; the strings are built with
    // explicit lengths, as the bytes contain zeros.
    ASSERT_EQ(actual.Size(), expected.Size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(actual.Data()), actual.Size()),
              std::string(reinterpret_cast<const char*>(expected.Data()), expected.Size()));
}

TEST(CellBSPTest, PrintShowsTheTreeIndentedByDepth)
{
    vyk::RefCountPtr<CellBSP> tree =
        TreeBytes().Header(1, 3, 3).Split({1, 0, 0}, 0.5f).Leaf(3).Split({0, -1, 0}, 2).Leaf(-1).Leaf(7).Read();
    ASSERT_TRUE(tree);
    LogCapture log;
    tree->Print();
    // The indent is one space a level, and the "Front child:" and "Back child:" lines stand at
    // their parent's indent, not at the child's.
    EXPECT_EQ(log.All(), "Nonleaf Node: plane = (1.000000)x + (0.000000)y + (0.000000)z = 0.500000\n"
                         "Front child:\n"
                         " Leaf Node: cell index = 3\n"
                         "Back child:\n"
                         " Nonleaf Node: plane = (0.000000)x + (-1.000000)y + (0.000000)z = 2.000000\n"
                         " Front child:\n"
                         "  Leaf Node: cell index = -1\n"
                         " Back child:\n"
                         "  Leaf Node: cell index = 7\n");
}
