#pragma once

#include "vykSys/containers/RefCount.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

class ChunkOutput;
class ResourceInput;

// The cells of a group that a query may touch: cell i is bit i % 32 of word i / 32. A group with a tree
// has at most kMaxCells cells.
struct CellMask {
    static constexpr int32_t kMaxCells = 128;

    uint32_t words[kMaxCells / 32] = {};

    void Set(int32_t cell) { words[cell / 32] |= 1u << (cell % 32); }
    bool IsSet(int32_t cell) const { return (words[cell / 32] >> (cell % 32)) & 1u; }
};

// The query passed down the tree: a sphere or a box around a centre, and the caller's mask to mark.
struct BSPVolume {
    enum Kind : int32_t { kSphere = 1, kBox = 2 };

    int32_t kind = kSphere;
    Vec3 centre;
    float radius = 0.0f;
    Vec3 halfExtents;
    CellMask* cells = nullptr;
};

// The counters of a walk that measures a tree: leaves, and the depth of the current node and the largest
// seen, counting the root as level 1.
struct BSPCounters {
    int32_t leaves = 0;
    int32_t depth = 1;
    int32_t maxDepth = 1;
};

// A node of a cell group's tree of splitting planes.
class CellBSPNode {
public:
    virtual ~CellBSPNode() = default;

    // Sets the bits of the cells the volume may touch.
    virtual void MarkCells(BSPVolume& volume) const = 0;
    virtual void Write(ChunkOutput& output) const = 0;
    // Through the debug log, each line after indent spaces.
    virtual void Print(int32_t indent) const = 0;
    virtual void CountDepth(BSPCounters& counters) const = 0;

    // A node and its subtrees in pre-order, front before back, reading at most budget levels; null, with
    // the reason in the debug log, for a subtree that is cut short, too deep or of an unknown kind.
    static CellBSPNode* ReadNode(ResourceInput& input, int32_t budget);

    static void* operator new(size_t size);
    static void operator delete(void* block);
};

// A leaf: the cell it stands for, by its position in the group's cell array, or kNoCell.
class CellBSPLeaf final : public CellBSPNode {
public:
    static constexpr int16_t kNoCell = -1;

    // An index of CellMask::kMaxCells or more stands for no cell.
    explicit CellBSPLeaf(int16_t cellIndex);

    void MarkCells(BSPVolume& volume) const override;
    void Write(ChunkOutput& output) const override;
    void Print(int32_t indent) const override;
    void CountDepth(BSPCounters& counters) const override;

    int16_t CellIndex() const { return m_cellIndex; }

private:
    int16_t m_cellIndex;
};

// A split: a point X is in front of the plane when normal . X > distance. Owns both children, which are
// never null.
class CellBSPNonLeaf final : public CellBSPNode {
public:
    CellBSPNonLeaf(const Vec3& normal, float distance, CellBSPNode* front, CellBSPNode* back);
    ~CellBSPNonLeaf() override;
    CellBSPNonLeaf(const CellBSPNonLeaf&) = delete;
    CellBSPNonLeaf& operator=(const CellBSPNonLeaf&) = delete;

    // A volume reaching strictly in front of the plane marks the front, one reaching strictly behind it
    // the back; a straddling one marks both, a radius-0 sphere on the plane neither.
    void MarkCells(BSPVolume& volume) const override;
    void Write(ChunkOutput& output) const override;
    void Print(int32_t indent) const override;
    void CountDepth(BSPCounters& counters) const override;

private:
    Vec3 m_normal;
    float m_distance;
    CellBSPNode* m_front;
    CellBSPNode* m_back;
};

// A cell group's tree over its cells, read with the group and never changed: it answers which cells a
// sphere or a box may touch. The leaf count and depth are measured from the tree, never taken from a file.
class CellBSP : public TaggedRefCount<AllocKind::Cell> {
public:
    // The chunk's format word: 0 is a group without a tree.
    static constexpr int32_t kFormatNone = 0;
    static constexpr int32_t kFormat = 1;
    // However deep a file says its tree is, reading stops this deep: the depth is the recursion's.
    static constexpr int32_t kMaxReadDepth = 512;

    // Takes the root.
    explicit CellBSP(CellBSPNode* root);
    ~CellBSP() override;
    CellBSP(const CellBSP&) = delete;
    CellBSP& operator=(const CellBSP&) = delete;

    // A tree from the body of a "cellbsp" chunk, by its format word; null for format 0 silently and for
    // anything unreadable with a message.
    static CellBSP* ReadVersioned(ResourceInput& input);
    // The body after the format word.
    static CellBSP* Read(ResourceInput& input);
    void Write(ChunkOutput& output) const;
    void Print() const;

    // Only set bits; the caller clears the mask first.
    void MarkCellsInSphere(const Vec3& centre, float radius, CellMask& cells) const;
    void MarkCellsInBox(const Vec3& min, const Vec3& max, CellMask& cells) const;

    int32_t LeafCount() const { return m_leafCount; }
    int32_t Depth() const { return m_depth; }

private:
    CellBSPNode* m_root;
    int32_t m_leafCount = 0;
    int32_t m_depth = 0;
};

} // namespace vyk
