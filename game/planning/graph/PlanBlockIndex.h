#pragma once

#include "vykScene/region/RegionFile.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/Set.h"
#include "vykSys/math/Box.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {
class ChunkOutput;
class ResourceInput;
} // namespace vyk

// One box of a region's space: the planning nodes whose positions lie in it, ascending, and how densely its
// ground is to be sampled. A block sampled at a spacing is marked again only for a smaller one.
struct PlanBlock {
    static constexpr float kNeverMarked = 3.4028235e38f;

    int32_t bx = 0;
    int32_t by = 0;
    int32_t bz = 0;
    // The smallest spacing the block was marked with; kNeverMarked when never marked.
    float spacing = kNeverMarked;
    // The block waits to be sampled at spacing.
    bool marked = false;
    vyk::Set<int32_t> nodes;

    void AddNode(int32_t node) { nodes.Insert(node); }
    void RemoveNode(int32_t node) { nodes.Erase(node); }
};

// A region's planning nodes found by place: blocks of 288 x 288 x 180 units by key. The key keeps the low 10
// bits of each block coordinate, so coordinates 1024 blocks apart share one block; a region stays within
// 1024 blocks per axis. Blocks are made on demand and live as long as the index.
class PlanBlockIndex final : public PlanRecord {
public:
    static constexpr uint32_t kBlocksVersion = 0;

    static constexpr float kBlockSizeXY = 288.0f;
    static constexpr float kBlockSizeZ = 180.0f;
    // A mark never asks for a denser sampling than this.
    static constexpr float kMinimumSpacing = 60.0f;
    // The number of block coordinates per axis that have keys of their own.
    static constexpr int32_t kKeySpan = 1024;

    // The block coordinates of a position, through the float reciprocals of the block sizes.
    static int32_t BlockCoordinateXY(float v);
    static int32_t BlockCoordinateZ(float v);
    static int32_t BlockKey(int32_t bx, int32_t by, int32_t bz)
    {
        return static_cast<int32_t>((static_cast<uint32_t>(bx) & 0x3FFu) << 20 |
                                    (static_cast<uint32_t>(by) & 0x3FFu) << 10 | (static_cast<uint32_t>(bz) & 0x3FFu));
    }

    PlanBlockIndex() = default;
    PlanBlockIndex(const PlanBlockIndex&) = delete;
    PlanBlockIndex& operator=(const PlanBlockIndex&) = delete;

    bool IsValid() const { return m_valid; }
    bool Valid() const override { return m_valid; }

    // Reads a "planblok" payload of that version: each block listed gets its stored spacing and no mark.
    // A count beyond the chunk, a spacing below kMinimumSpacing or another version leave the index invalid,
    // with the reason in failure. The blocks' node sets are not stored: the reader of the nodes fills them.
    bool Read(vyk::ResourceInput& input, uint32_t version, vyk::String& failure);
    // Writes the "planblok" chunk: the blocks in key order with their spacings.
    void Write(vyk::ChunkOutput& output) const;

    // The block with these coordinates (or one sharing their key), made empty and unmarked when missing.
    PlanBlock& GetBlock(int32_t bx, int32_t by, int32_t bz);
    PlanBlock& BlockForPosition(const vyk::Vec3& position);
    // The block of that key, or null; never makes one.
    const PlanBlock* FindBlock(int32_t bx, int32_t by, int32_t bz) const;

    // Marks every block overlapping box, making the missing ones, for sampling at spacing (at least
    // kMinimumSpacing) where that is smaller than the block's own.
    void MarkForExpansion(const vyk::Box& box, float spacing);

    int32_t BlockCount() const { return m_blocks.Count(); }
    // Every block in ascending key order, for sampling and writing.
    vyk::Map<int32_t, PlanBlock>& Blocks() { return m_blocks; }
    const vyk::Map<int32_t, PlanBlock>& Blocks() const { return m_blocks; }

private:
    vyk::Map<int32_t, PlanBlock> m_blocks;
    bool m_valid = true;
};

// Visits the nodes of the existing blocks overlapping a box: block by block with x fastest, then y, then z,
// and inside a block in ascending index order. Missing and empty blocks are skipped; nothing is made. The
// index must not change while the iterator is in use.
class PlanBlockIterator {
public:
    PlanBlockIterator() = default;
    PlanBlockIterator(const PlanBlockIndex& index, const vyk::Box& box) { Init(index, box); }

    void Init(const PlanBlockIndex& index, const vyk::Box& box);
    bool Done() const { return m_block == nullptr; }
    // The current node, -1 when done.
    int32_t Current() const { return m_block ? *m_node : -1; }
    void Next();

private:
    // From the current coordinates on, the first block with nodes; done when the range has none.
    void SeekBlock();
    bool StepCoordinates();

    const PlanBlockIndex* m_index = nullptr;
    int32_t m_low[3] = {};
    int32_t m_high[3] = {};
    int32_t m_at[3] = {};
    const PlanBlock* m_block = nullptr;
    vyk::Set<int32_t>::iterator m_node;
};
