/*
 * Turns a list of collision records into a binary box tree and takes it down again. Build notes
 * each record's world centre in a temporary array, and BuildRange sorts and halves that array in
 * place, recursing until one element is left for a leaf. Boxes are then united on the way back up,
 * so a parent's box needs both its children finished first.
 */
#include "vykScene/collision/StaticCollideableTree.h"

#include "vykScene/collision/CollisionModel.h"
#include "vykScene/collision/ExtentsOrderedLists.h"

#include <algorithm>
#include <cfloat>

namespace vyk {

namespace {

struct BuildElement {
    float key;
    Vec3 centre;
    CollideableData* record;
};

StaticTreeNode* NewNode()
{
    return new (AllocKind::CollTerrTree) StaticTreeNode;
}

// Links both ways: the leaf names the record and the record its leaf, which Destroy undoes. The
// box is taken from the transform as it is now.
StaticTreeNode* BuildLeaf(CollideableData* record)
{
    StaticTreeNode* leaf = NewNode();
    leaf->box = TransformBox(LocalBox(*record->model), record->transform);
    leaf->record = record;
    record->leaf = leaf;
    return leaf;
}

// The axis the centres spread widest on: x only when it beats both others, then y when it beats z.
int32_t KeyAxis(const BuildElement* first, const BuildElement* last)
{
    Vec3 low{FLT_MAX, FLT_MAX, FLT_MAX};
    Vec3 high{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const BuildElement* element = first; element != last; ++element) {
        const Vec3& c = element->centre;
        low.Set(std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z));
        high.Set(std::max(high.x, c.x), std::max(high.y, c.y), std::max(high.z, c.z));
    }
    const Vec3 extent = high - low;
    // Ties fall to the later axis: extents 4, 4, 1 give y, and three equal ones give z.
    if (extent.x > extent.y && extent.x > extent.z)
        return 0;
    return extent.y > extent.z ? 1 : 2;
}

StaticTreeNode* BuildRange(BuildElement* first, BuildElement* last)
{
    const ptrdiff_t count = last - first;
    if (count < 2)
        return count == 1 ? BuildLeaf(first->record) : nullptr;
    const int32_t axis = KeyAxis(first, last);
    // Keys are rewritten at each level, since a half may spread along another axis. The indexing
    // needs x, y and z to lie one after another.
    for (BuildElement* element = first; element != last; ++element)
        element->key = (&element->centre.x)[axis];
    std::sort(first, last, [](const BuildElement& a, const BuildElement& b) { return a.key < b.key; });
    // Splitting by count ends even when all centres coincide, and with two or more elements
    // neither half is empty, so both children exist for the union: 5 split into 2 and 3.
    BuildElement* middle = first + count / 2;
    StaticTreeNode* node = NewNode();
    node->left = BuildRange(first, middle);
    node->right = BuildRange(middle, last);
    node->box = UnionBox(node->left->box, node->right->box);
    return node;
}

} // namespace

StaticTreeNode* StaticCollideableTree::Build(const Array<CollideableData*>& records)
{
    Array<BuildElement> elements(AllocKind::CollTemp);
    elements.Reserve(records.Count());
    for (CollideableData* record : records) {
        const Box local = LocalBox(*record->model);
        Vec3 centre;
        record->transform.Transform(&centre, (local.min + local.max) * 0.5f);
        elements.Add({0.0f, centre, record});
    }
    return elements.IsEmpty() ? nullptr : BuildRange(elements.begin(), elements.end());
}

void StaticCollideableTree::Destroy(StaticTreeNode* node)
{
    if (!node)
        return;
    Destroy(node->left);
    Destroy(node->right);
    // The records must still exist here, as the link is cleared through them.
    if (node->record)
        node->record->leaf = nullptr;
    delete node;
}

} // namespace vyk
