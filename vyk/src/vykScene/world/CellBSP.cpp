/*
 * Finds the cells a sphere or box may reach by walking a binary tree of planes whose leaves hold
 * cell indices. Queries pack the volume and the caller's mask into a BSPVolume and pass it down
 * from the root. The same tree is read from and written to a chunk in preorder: node, front
 * subtree, back subtree. Each inner node owns its two children and CellBSP owns the root, so
 * deleting the tree object frees everything.
 */
#include "vykScene/world/CellBSP.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykSys/log/DebugLog.h"

#include <algorithm>
#include <cmath>

namespace vyk {

namespace {

// The node kinds of the file.
constexpr uint8_t kLeafKind = 0;
constexpr uint8_t kNonLeafKind = 1;

// The tree's diagnostics go to the primary log as it is when they are printed.
DebugStream Out()
{
    return DebugStream(kDebugChannelNone);
}

void PrintIndent(DebugStream& out, int32_t indent)
{
    static const char kSpaces[] = "                                ";
    constexpr int32_t kRun = int32_t(sizeof(kSpaces) - 1);
    // Each level is one space. An indent of kRun + 3 prints the whole run first, then starts 3
    // characters before the terminator to print the rest.
    for (; indent > 0; indent -= kRun)
        out << (kSpaces + kRun - std::min(indent, kRun));
}

} // namespace

void* CellBSPNode::operator new(size_t size)
{
    return Alloc(size, AllocKind::Cell);
}

void CellBSPNode::operator delete(void* block)
{
    Free(block);
}

// The budget bounds the recursion, each level passing on one less: a budget of 2 allows a node and
// two leaves below it. Null means failure, and the caller owns a node that is returned.
CellBSPNode* CellBSPNode::ReadNode(ResourceInput& input, int32_t budget)
{
    if (budget <= 0) {
        Out() << "CellBSP: Depth on load exceeded maximum expected.\n";
        return nullptr;
    }
    if (input.BytesLeft() == 0) {
        Out() << "CellBSP: Unexpected end of chunk\n";
        return nullptr;
    }
    // A node whose own fields run past the chunk's end is cut short as well: their zeros are no data.
    const bool failedBefore = input.Failed();
    // Only a failure that began during this node's own reads counts; if the input had already
    // failed on entry, this returns false.
    const auto cutShort = [&] {
        if (failedBefore || !input.Failed())
            return false;
        Out() << "CellBSP: Unexpected end of chunk\n";
        return true;
    };
    const uint8_t kind = input.ReadUInt8();
    if (kind == kLeafKind) {
        const int16_t cellIndex = input.ReadInt16();
        return cutShort() ? nullptr : new CellBSPLeaf(cellIndex);
    }
    if (kind != kNonLeafKind) {
        Out() << "CellBSP: Encountered invalid node type\n";
        return nullptr;
    }
    Vec3 normal;
    input.ReadVec3(normal);
    const float distance = input.ReadFloat();
    if (cutShort())
        return nullptr;
    // Both subtrees are read before either is checked, as the file's writer laid them out.
    CellBSPNode* front = ReadNode(input, budget - 1);
    CellBSPNode* back = ReadNode(input, budget - 1);
    if (!front || !back) {
        // One subtree may have been read successfully, so both are deleted; deleting the null one
        // does nothing.
        delete front;
        delete back;
        return nullptr;
    }
    return new CellBSPNonLeaf(normal, distance, front, back);
}

// An index of kMaxCells or more would not fit the mask and becomes kNoCell. A negative index is
// kept as given.
CellBSPLeaf::CellBSPLeaf(int16_t cellIndex) : m_cellIndex(cellIndex >= CellMask::kMaxCells ? kNoCell : cellIndex) {}

void CellBSPLeaf::MarkCells(BSPVolume& volume) const
{
    // Only indices 0 to 127 name a cell: a negative one read from a file stands for none.
    if (m_cellIndex >= 0)
        volume.cells->Set(m_cellIndex);
}

void CellBSPLeaf::Write(ChunkOutput& output) const
{
    output.WriteUInt8(kLeafKind);
    output.WriteInt16(m_cellIndex);
}

void CellBSPLeaf::Print(int32_t indent) const
{
    DebugStream out = Out();
    PrintIndent(out, indent);
    out << "Leaf Node: cell index = " << int32_t(m_cellIndex) << "\n";
}

void CellBSPLeaf::CountDepth(BSPCounters& counters) const
{
    ++counters.leaves;
}

CellBSPNonLeaf::CellBSPNonLeaf(const Vec3& normal, float distance, CellBSPNode* front, CellBSPNode* back)
    : m_normal(normal), m_distance(distance), m_front(front), m_back(back)
{
}

CellBSPNonLeaf::~CellBSPNonLeaf()
{
    delete m_front;
    delete m_back;
}

void CellBSPNonLeaf::MarkCells(BSPVolume& volume) const
{
    // g is the centre's position along the normal and h the volume's reach to either side of it.
    // With normal (1, 0, 0), distance 10 and centre x 9, a radius of 2 spans 7 to 11 and visits
    // both children, while a radius of 0.5 spans 8.5 to 9.5 and visits just the back.
    const float g = m_normal.Dot(volume.centre);
    float h;
    if (volume.kind == BSPVolume::kSphere) {
        h = volume.radius;
    } else if (volume.kind == BSPVolume::kBox) {
        const Vec3& e = volume.halfExtents;
        // This is the box's half-width along the normal: half extents (1, 2, 3) and normal (0.6,
        // 0.8, 0) give 0.6 + 1.6 = 2.2. The absolute values pick the furthest corner whatever the
        // normal's signs.
        h = std::fabs(e.x * m_normal.x) + std::fabs(e.y * m_normal.y) + std::fabs(e.z * m_normal.z);
    } else {
        return;
    }
    if (g + h > m_distance)
        m_front->MarkCells(volume);
    if (g - h < m_distance)
        m_back->MarkCells(volume);
}

// Both children are followed without a null check; ReadNode builds an inner node only when it has
// both.
void CellBSPNonLeaf::Write(ChunkOutput& output) const
{
    output.WriteUInt8(kNonLeafKind);
    output.WriteVec3(m_normal);
    output.WriteFloat(m_distance);
    m_front->Write(output);
    m_back->Write(output);
}

void CellBSPNonLeaf::Print(int32_t indent) const
{
    DebugStream out = Out();
    PrintIndent(out, indent);
    out << "Nonleaf Node: plane = (" << m_normal.x << ")x + (" << m_normal.y << ")y + (" << m_normal.z
        << ")z = " << m_distance << "\n";
    PrintIndent(out, indent);
    out << "Front child:\n";
    m_front->Print(indent + 1);
    PrintIndent(out, indent);
    out << "Back child:\n";
    m_back->Print(indent + 1);
}

void CellBSPNonLeaf::CountDepth(BSPCounters& counters) const
{
    ++counters.depth;
    counters.maxDepth = std::max(counters.maxDepth, counters.depth);
    m_front->CountDepth(counters);
    m_back->CountDepth(counters);
    // Undoing the increment lets a sibling subtree start from the same depth, while maxDepth keeps
    // the longest path met.
    --counters.depth;
}

// Takes over the root, which must not be null since it is walked at once to measure the tree.
CellBSP::CellBSP(CellBSPNode* root) : m_root(root)
{
    BSPCounters counters;
    m_root->CountDepth(counters);
    m_leafCount = counters.leaves;
    m_depth = counters.maxDepth;
}

CellBSP::~CellBSP()
{
    delete m_root;
}

CellBSP* CellBSP::ReadVersioned(ResourceInput& input)
{
    const int32_t format = input.ReadInt32();
    // A chunk that declares no tree gives null silently, while an unknown format also prints a
    // message; the caller sees null for both.
    if (format == kFormatNone)
        return nullptr;
    if (format != kFormat) {
        Out() << "CellBSP: Unrecognized chunk format\n";
        return nullptr;
    }
    return Read(input);
}

CellBSP* CellBSP::Read(ResourceInput& input)
{
    // The value is dropped, but the read is needed to move the input on to the depth.
    input.ReadInt32(); // the leaf count, measured again from the tree
    const int32_t storedDepth = input.ReadInt32();
    // A file may claim any depth: the recursion stops at a depth of its own as well.
    CellBSPNode* root = CellBSPNode::ReadNode(input, std::min(storedDepth, kMaxReadDepth));
    if (!root) {
        Out() << "CellBSP: Error reading chunk\n";
        return nullptr;
    }
    return new CellBSP(root);
}

void CellBSP::Write(ChunkOutput& output) const
{
    // The order must match the readers: ReadVersioned takes the format, then Read takes the leaf
    // count, the depth and the nodes.
    output.WriteInt32(kFormat);
    output.WriteInt32(m_leafCount);
    output.WriteInt32(m_depth);
    m_root->Write(output);
}

void CellBSP::Print() const
{
    m_root->Print(0);
}

void CellBSP::MarkCellsInSphere(const Vec3& centre, float radius, CellMask& cells) const
{
    BSPVolume volume;
    volume.kind = BSPVolume::kSphere;
    volume.centre = centre;
    volume.radius = radius;
    volume.cells = &cells;
    // The walk only sets bits, so marks already in the mask stay and several queries can add up in
    // one mask.
    m_root->MarkCells(volume);
}

void CellBSP::MarkCellsInBox(const Vec3& min, const Vec3& max, CellMask& cells) const
{
    BSPVolume volume;
    volume.kind = BSPVolume::kBox;
    // Corners (2, 0, 0) and (6, 2, 4) become centre (4, 1, 2) and half extents (2, 1, 2).
    volume.centre = (min + max) * 0.5f;
    volume.halfExtents = (max - min) * 0.5f;
    volume.cells = &cells;
    m_root->MarkCells(volume);
}

} // namespace vyk
