#pragma once

#include "vykScene/collision/CollideableData.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Box.h"

namespace vyk {

// A node of a static tree: an inner node's box holds its two children's, a leaf holds one record's world
// box. A leaf whose record was removed keeps its place with no record.
struct StaticTreeNode {
    Box box;
    StaticTreeNode* left = nullptr;
    StaticTreeNode* right = nullptr;
    CollideableData* record = nullptr;
};

// The box tree over the static records of one closed static batch, balanced by count: each range of
// records is split at its middle after sorting by the centres on the axis where they spread widest. The
// tree does not follow later changes, since static records never move. The records belong to the
// collision manager; each leaf and its record point at each other.
class StaticCollideableTree {
public:
    // The root over the records, null for none.
    static StaticTreeNode* Build(const Array<CollideableData*>& records);
    // Frees the subtrees, then the node; every record it held forgets its leaf.
    static void Destroy(StaticTreeNode* node);

    // Calls visit(record) for every active record whose leaf box overlaps the box (touching counts).
    // Leaves without a record and records that are not active are passed by.
    template <typename Visit>
    static void ForEachOverlapping(const StaticTreeNode* node, const Box& box, Visit&& visit)
    {
        if (!node || !node->box.Overlaps(box))
            return;
        if (node->left || node->right) {
            ForEachOverlapping(node->left, box, visit);
            ForEachOverlapping(node->right, box, visit);
            return;
        }
        if (node->record && node->record->state == CollideableData::kActive)
            visit(node->record);
    }
};

} // namespace vyk
