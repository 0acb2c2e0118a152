#include "vykSys/containers/OrderedTree.h"

namespace vyk {

// Every rebalancing case has a mirror image with left and right swapped. Each is written once for a
// side (kLeft or kRight) and its mirror (!side).

namespace {

constexpr int kLeft = TreeNode::kLeft;
constexpr int kRight = TreeNode::kRight;

bool IsRed(const TreeNode* node)
{
    return node && node->red;
}

// Which child of its parent the node is; not for the root, whose parent is the header.
int SideOf(const TreeNode* node)
{
    return node == node->parent->child[kRight] ? kRight : kLeft;
}

// The last node reached going down on the side: the smallest of the subtree for kLeft.
TreeNode* Outermost(TreeNode* node, int side)
{
    while (node->child[side])
        node = node->child[side];
    return node;
}

// Puts replacement where node hangs (the root or a child of node's parent); the caller sets the
// replacement's parent.
void ReplaceInParent(TreeNode* node, TreeNode* replacement, TreeNode*& root)
{
    if (node == root)
        root = replacement;
    else
        node->parent->child[SideOf(node)] = replacement;
}

// Turns x down towards the side: its child on the other side takes its place.
void Rotate(TreeNode* x, int side, TreeNode*& root)
{
    TreeNode* y = x->child[!side];
    x->child[!side] = y->child[side];
    if (y->child[side])
        y->child[side]->parent = x;
    y->parent = x->parent;
    ReplaceInParent(x, y, root);
    y->child[side] = x;
    x->parent = y;
}

// The header is the one node without a parent (empty tree) or the red node whose parent (the root)
// has it as parent.
bool IsHeader(const TreeNode* node)
{
    return !node->parent || (node->red && node->parent->parent == node);
}

// The in-order neighbour on the side: Next for kRight, Prev for kLeft.
TreeNode* Step(TreeNode* x, int side)
{
    if (x->child[side])
        return Outermost(x->child[side], !side);
    TreeNode* y = x->parent;
    while (x == y->child[side]) {
        x = y;
        y = y->parent;
    }
    // Stepping past the outermost node from a root without a child on that side ends on the header.
    return x->child[side] != y ? y : x;
}

} // namespace

void TreeCore::Reset()
{
    m_header.red = true;
    m_header.parent = nullptr;
    m_header.child[kLeft] = m_header.child[kRight] = &m_header;
    m_count = 0;
}

TreeNode* TreeCore::Next(const TreeNode* node)
{
    return Step(const_cast<TreeNode*>(node), kRight);
}

TreeNode* TreeCore::Prev(const TreeNode* node)
{
    TreeNode* x = const_cast<TreeNode*>(node);
    return IsHeader(x) ? x->child[kRight] : Step(x, kLeft);
}

void TreeCore::Link(TreeNode* x, TreeNode* parent, int side)
{
    TreeNode*& root = m_header.parent;
    x->parent = parent;
    x->child[kLeft] = x->child[kRight] = nullptr;
    x->red = true;
    if (parent == &m_header) {
        // The first node is the root, the smallest and the largest at once.
        root = x;
        m_header.child[kLeft] = m_header.child[kRight] = x;
    } else {
        parent->child[side] = x;
        if (parent == m_header.child[side])
            m_header.child[side] = x;
    }
    ++m_count;

    while (x != root && x->parent->red) {
        TreeNode* grandparent = x->parent->parent;
        const int side = SideOf(x->parent);
        TreeNode* uncle = grandparent->child[!side];
        if (IsRed(uncle)) {
            x->parent->red = false;
            uncle->red = false;
            grandparent->red = true;
            x = grandparent;
            continue;
        }
        if (x == x->parent->child[!side]) {
            x = x->parent;
            Rotate(x, side, root);
        }
        x->parent->red = false;
        grandparent->red = true;
        Rotate(grandparent, !side, root);
    }
    root->red = false;
}

void TreeCore::Unlink(TreeNode* z)
{
    TreeNode*& root = m_header.parent;
    TreeNode* y = z;
    TreeNode* x = nullptr;
    TreeNode* xParent = nullptr;
    if (!y->child[kLeft]) {
        x = y->child[kRight];
    } else if (!y->child[kRight]) {
        x = y->child[kLeft];
    } else {
        y = Outermost(y->child[kRight], kLeft);
        x = y->child[kRight];
    }

    if (y != z) {
        // z has two children: its successor y takes its place and its colour.
        z->child[kLeft]->parent = y;
        y->child[kLeft] = z->child[kLeft];
        if (y != z->child[kRight]) {
            xParent = y->parent;
            if (x)
                x->parent = y->parent;
            y->parent->child[kLeft] = x;
            y->child[kRight] = z->child[kRight];
            z->child[kRight]->parent = y;
        } else {
            xParent = y;
        }
        ReplaceInParent(z, y, root);
        y->parent = z->parent;
        std::swap(y->red, z->red);
    } else {
        xParent = y->parent;
        if (x)
            x->parent = y->parent;
        ReplaceInParent(z, x, root);
        // The header's child on a side is the outermost node there.
        for (int side : {kLeft, kRight}) {
            if (m_header.child[side] == z)
                m_header.child[side] = z->child[!side] ? Outermost(x, side) : z->parent;
        }
    }
    --m_count;

    // z now carries the colour that left the tree; a black one leaves x a black short.
    if (z->red)
        return;
    while (x != root && !IsRed(x)) {
        const int side = x == xParent->child[kLeft] ? kLeft : kRight;
        TreeNode* w = xParent->child[!side];
        if (w->red) {
            w->red = false;
            xParent->red = true;
            Rotate(xParent, side, root);
            w = xParent->child[!side];
        }
        if (!IsRed(w->child[kLeft]) && !IsRed(w->child[kRight])) {
            w->red = true;
            x = xParent;
            xParent = xParent->parent;
            continue;
        }
        if (!IsRed(w->child[!side])) {
            w->child[side]->red = false;
            w->red = true;
            Rotate(w, !side, root);
            w = xParent->child[!side];
        }
        w->red = xParent->red;
        xParent->red = false;
        if (w->child[!side])
            w->child[!side]->red = false;
        Rotate(xParent, side, root);
        break;
    }
    if (x)
        x->red = false;
}

void TreeCore::TakeNodes(TreeCore& other)
{
    if (!other.m_header.parent) {
        Reset();
        return;
    }
    m_header = other.m_header;
    m_count = other.m_count;
    m_header.parent->parent = &m_header;
    other.Reset();
}

} // namespace vyk
