/*
 * Sorts a region's planning nodes into boxes of space and keeps how densely each box is to be
 * sampled. A position or box is first turned into whole block coordinates, and their key then
 * finds the block in one ordered map. The marking and the iterator share the same range
 * calculation, so both reach the same blocks for a given box, but marking makes missing blocks
 * while the iterator only looks. Reading restores coordinates and spacings only, so node sets must
 * be filled afterwards from the graph.
 */
#include "game/planning/graph/PlanBlockIndex.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"

#include <algorithm>
#include <cmath>

namespace {

// The reciprocals of the block sizes as float32, so that a position on a border falls where the stored
// graphs expect it.
constexpr float kInverseBlockSizeXY = 0.0034722222f;
constexpr float kInverseBlockSizeZ = 0.0055555557f;
// Far beyond any region yet inside int32, so that a wild position gives a block rather than an overflow.
constexpr float kBlockCoordinateLimit = 1.0e9f;

// Floors rather than truncates, so that blocks have the same size on both sides of zero: with the
// XY factor, 300 gives 1.04 and block 1, while -1 gives -0.003 and block -1. Truncation would put
// -1 and 1 together in block 0.
int32_t PlanBlockCoordinate(float v, float inverseSize)
{
    const float block = std::floor(v * inverseSize);
    // Only NaN differs from itself. It has to leave here, since clamp would pass it on and
    // converting it to an integer is undefined.
    if (!(block == block))
        return 0;
    return static_cast<int32_t>(std::clamp(block, -kBlockCoordinateLimit, kBlockCoordinateLimit));
}

// The block range of box on each axis. Past kKeySpan blocks the keys repeat, so a wider range is cut there:
// every block it overlaps is still reached once.
void PlanBlockRange(const vyk::Box& box, int32_t low[3], int32_t high[3])
{
    low[0] = PlanBlockIndex::BlockCoordinateXY(box.min.x);
    low[1] = PlanBlockIndex::BlockCoordinateXY(box.min.y);
    low[2] = PlanBlockIndex::BlockCoordinateZ(box.min.z);
    high[0] = PlanBlockIndex::BlockCoordinateXY(box.max.x);
    high[1] = PlanBlockIndex::BlockCoordinateXY(box.max.y);
    high[2] = PlanBlockIndex::BlockCoordinateZ(box.max.z);
    // A range from 0 to 2000 ends at 1023 after this. The sum cannot overflow, because low is at
    // most the coordinate limit of 1.0e9.
    for (int axis = 0; axis < 3; ++axis)
        high[axis] = std::min(high[axis], low[axis] + (PlanBlockIndex::kKeySpan - 1));
}

} // namespace

int32_t PlanBlockIndex::BlockCoordinateXY(float v)
{
    return PlanBlockCoordinate(v, kInverseBlockSizeXY);
}

int32_t PlanBlockIndex::BlockCoordinateZ(float v)
{
    return PlanBlockCoordinate(v, kInverseBlockSizeZ);
}

PlanBlock& PlanBlockIndex::GetBlock(int32_t bx, int32_t by, int32_t bz)
{
    // The coordinates are written only when the block is new. A later call with coordinates that
    // share the key, such as bx 1024 after bx 0, gets the existing block with its first
    // coordinates unchanged.
    auto [entry, added] = m_blocks.Insert(BlockKey(bx, by, bz), PlanBlock());
    if (added) {
        entry->second.bx = bx;
        entry->second.by = by;
        entry->second.bz = bz;
    }
    return entry->second;
}

PlanBlock& PlanBlockIndex::BlockForPosition(const vyk::Vec3& position)
{
    return GetBlock(BlockCoordinateXY(position.x), BlockCoordinateXY(position.y), BlockCoordinateZ(position.z));
}

const PlanBlock* PlanBlockIndex::FindBlock(int32_t bx, int32_t by, int32_t bz) const
{
    auto found = m_blocks.Find(BlockKey(bx, by, bz));
    return found == m_blocks.end() ? nullptr : &found->second;
}

void PlanBlockIndex::MarkForExpansion(const vyk::Box& box, float spacing)
{
    spacing = std::max(spacing, kMinimumSpacing);
    int32_t low[3];
    int32_t high[3];
    PlanBlockRange(box, low, high);
    for (int32_t bx = low[0]; bx <= high[0]; ++bx) {
        for (int32_t by = low[1]; by <= high[1]; ++by) {
            for (int32_t bz = low[2]; bz <= high[2]; ++bz) {
                PlanBlock& block = GetBlock(bx, by, bz);
                // The strict comparison makes repeated marking harmless: a request of 20 is raised
                // to 60, a block at 100 drops to 60 and is marked, and a second request of 20
                // changes nothing. A block already sampled at 60 therefore stays unmarked.
                if (spacing < block.spacing) {
                    block.spacing = spacing;
                    block.marked = true;
                }
            }
        }
    }
}

void PlanBlockIterator::Init(const PlanBlockIndex& index, const vyk::Box& box)
{
    m_index = &index;
    PlanBlockRange(box, m_low, m_high);
    std::copy(m_low, m_low + 3, m_at);
    m_block = nullptr;
    SeekBlock();
}

void PlanBlockIterator::Next()
{
    if (!m_block)
        return;
    // Nodes left in the current block are used up before the coordinates move.
    if (++m_node != m_block->nodes.end())
        return;
    m_block = nullptr;
    // The step comes before the search, since searching from the present coordinates would find
    // the finished block again.
    if (StepCoordinates())
        SeekBlock();
}

void PlanBlockIterator::SeekBlock()
{
    // An inverted box gives an empty range. The loop below tests its end only after a lookup, so
    // without this check it would visit a block outside the range.
    if (m_low[0] > m_high[0] || m_low[1] > m_high[1] || m_low[2] > m_high[2])
        return;
    do {
        const PlanBlock* block = m_index->FindBlock(m_at[0], m_at[1], m_at[2]);
        if (block && !block->nodes.IsEmpty()) {
            m_block = block;
            m_node = block->nodes.begin();
            return;
        }
    } while (StepCoordinates());
}

// Moves to the next coordinates, x fastest; false past the range's last.
bool PlanBlockIterator::StepCoordinates()
{
    // Counts like an odometer: from (0,0,0) to (1,1,0) the visits are (0,0,0), (1,0,0), (0,1,0),
    // (1,1,0). An axis at its end returns to its low value and carries into the next one.
    for (int axis = 0; axis < 3; ++axis) {
        if (m_at[axis] < m_high[axis]) {
            ++m_at[axis];
            return true;
        }
        m_at[axis] = m_low[axis];
    }
    return false;
}

namespace {
// Three int32 coordinates and one float32 spacing, as Write puts them out.
constexpr int32_t kBlockRecordBytes = 16;
} // namespace

bool PlanBlockIndex::Read(vyk::ResourceInput& input, uint32_t version, vyk::String& failure)
{
    // Stays false until the last check has passed, so each early return leaves the index invalid.
    m_valid = false;
    if (version != kBlocksVersion) {
        failure.Format(128, "block chunk of version %u", version);
        return false;
    }
    const int32_t count = input.ReadInt32();
    // The product is taken in 64 bits: a count of 200,000,000 needs 3.2e9 bytes, which would
    // overflow int32 and could slip past the comparison.
    if (count < 0 || static_cast<int64_t>(count) * kBlockRecordBytes > input.BytesLeft()) {
        failure.Format(128, "block count %d beyond the chunk", count);
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const int32_t bx = input.ReadInt32();
        const int32_t by = input.ReadInt32();
        const int32_t bz = input.ReadInt32();
        const float spacing = input.ReadFloat();
        // Sampling steps by the spacing: a tiny or wild one would never end.
        if (!(spacing >= kMinimumSpacing && spacing <= PlanBlock::kNeverMarked)) {
            // A NaN spacing also ends here, because it fails both comparisons.
            failure.Format(128, "block spacing %g", static_cast<double>(spacing));
            return false;
        }
        PlanBlock& block = GetBlock(bx, by, bz);
        block.spacing = spacing;
        block.marked = false;
    }
    if (input.Failed()) {
        failure = vyk::String::FromText("block chunk cut short");
        return false;
    }
    m_valid = true;
    return true;
}

// Marks are not written, so a block still waiting to be sampled comes back from the file as
// unmarked.
void PlanBlockIndex::Write(vyk::ChunkOutput& output) const
{
    output.BeginChunk(PlanFile::kBlocksId, kBlocksVersion);
    output.WriteInt32(m_blocks.Count());
    for (const auto& entry : m_blocks) {
        const PlanBlock& block = entry.second;
        output.WriteInt32(block.bx);
        output.WriteInt32(block.by);
        output.WriteInt32(block.bz);
        output.WriteFloat(block.spacing);
    }
    output.EndChunk();
}
