// Reads arbitrary bytes as the body of a "cellbsp" chunk (the format word, the leaf count, the depth, then
// the nodes in pre-order). Whatever tree comes back is marked with a few spheres and boxes, printed and
// released: a file may claim any depth and any cell index, and neither may run the reader past its stack
// or a query past its mask.
//
// The seed corpus (corpus/CellBSPFuzz) is written by this target: run it with the environment variable
// VYK_CELLBSP_SEEDS naming a folder, and it writes the seeds there and exits.

#include "fuzz/FuzzSupport.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykScene/world/CellBSP.h"

#include <cstdint>
#include <string>

namespace CellBSPFuzz {

namespace {

std::string Written(const vyk::MemChunkOutput& output)
{
    const vyk::DataBuffer buffer = output.Written();
    return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size());
}

// A split on each axis over leaves 0 to 3, written by the engine's own writer.
std::string TwoLevelTree()
{
    vyk::CellBSPNode* xy = new vyk::CellBSPNonLeaf({0, 1, 0}, 1, new vyk::CellBSPLeaf(0), new vyk::CellBSPLeaf(1));
    vyk::CellBSPNode* z = new vyk::CellBSPNonLeaf({0, 0, 1}, -2, new vyk::CellBSPLeaf(2), new vyk::CellBSPLeaf(-1));
    vyk::CellBSP tree(new vyk::CellBSPNonLeaf({1, 0, 0}, 0, xy, z));
    vyk::MemChunkOutput output(vyk::ChunkOutput::kBinary, 64, vyk::AllocKind::Cell);
    tree.Write(output);
    return Written(output);
}

std::string SingleLeaf()
{
    vyk::CellBSP tree(new vyk::CellBSPLeaf(5));
    vyk::MemChunkOutput output(vyk::ChunkOutput::kBinary, 64, vyk::AllocKind::Cell);
    tree.Write(output);
    return Written(output);
}

void Exercise(const vyk::CellBSP& tree)
{
    const vyk::Vec3 centres[] = {{0, 0, 0}, {3, -2, 7}, {-100, 50, 0.5f}};
    for (const vyk::Vec3& centre : centres) {
        vyk::CellMask mask;
        tree.MarkCellsInSphere(centre, 0, mask);
        tree.MarkCellsInSphere(centre, 10, mask);
        tree.MarkCellsInBox(centre - vyk::Vec3{1, 2, 3}, centre + vyk::Vec3{4, 5, 6}, mask);
    }
    tree.Print();
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    fuzz::WriteSeedsWhenAsked("VYK_CELLBSP_SEEDS", [](const char* folder) {
        fuzz::WriteSeed(folder, "two-levels", TwoLevelTree());
        fuzz::WriteSeed(folder, "single-leaf", SingleLeaf());
    });
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    vyk::MemResourceInput input(data, int32_t(size));
    vyk::RefCountPtr<vyk::CellBSP> tree = vyk::CellBSP::ReadVersioned(input);
    if (tree)
        Exercise(*tree);
    return 0;
}

} // namespace CellBSPFuzz
