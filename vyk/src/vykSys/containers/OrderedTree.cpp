#include "vykSys/containers/OrderedTree.h"

namespace vyk {

namespace {

bool IsRed(const TreeNode* node)
{
    return node && node->red;
}

TreeNode* Smallest(TreeNode* node)
{
    while (node->left)
        node = node->left;
    return node;
}

TreeNode* Largest(TreeNode* node)
{
    while (node->right)
        node = node->right;
    return node;
}

void RotateLeft(TreeNode* x, TreeNode*& root)
{
    TreeNode* y = x->right;
    x->right = y->left;
    if (y->left)
        y->left->parent = x;
    y->parent = x->parent;
    if (x == root)
        root = y;
    else if (x == x->parent->left)
        x->parent->left = y;
    else
        x->parent->right = y;
    y->left = x;
    x->parent = y;
}

void RotateRight(TreeNode* x, TreeNode*& root)
{
    TreeNode* y = x->left;
    x->left = y->right;
    if (y->right)
        y->right->parent = x;
    y->parent = x->parent;
    if (x == root)
        root = y;
    else if (x == x->parent->right)
        x->parent->right = y;
    else
        x->parent->left = y;
    y->right = x;
    x->parent = y;
}

// The header is the one node without a parent (empty tree) or the red node whose parent (the root)
// has it as parent.
bool IsHeader(const TreeNode* node)
{
    return !node->parent || (node->red && node->parent->parent == node);
}

} // namespace

void TreeCore::Reset()
{
    m_header.red = true;
    m_header.parent = nullptr;
    m_header.left = m_header.right = &m_header;
    m_count = 0;
}

TreeNode* TreeCore::Next(const TreeNode* node)
{
    TreeNode* x = const_cast<TreeNode*>(node);
    if (x->right)
        return Smallest(x->right);
    TreeNode* y = x->parent;
    while (x == y->right) {
        x = y;
        y = y->parent;
    }
    // Stepping past the largest node from a root without a right child ends on the header.
    return x->right != y ? y : x;
}

TreeNode* TreeCore::Prev(const TreeNode* node)
{
    TreeNode* x = const_cast<TreeNode*>(node);
    if (IsHeader(x))
        return x->right;
    if (x->left)
        return Largest(x->left);
    TreeNode* y = x->parent;
    while (x == y->left) {
        x = y;
        y = y->parent;
    }
    return y;
}

void TreeCore::Link(TreeNode* x, TreeNode* parent, bool left)
{
    TreeNode*& root = m_header.parent;
    x->parent = parent;
    x->left = x->right = nullptr;
    x->red = true;
    if (left) {
        parent->left = x;
        if (parent == &m_header) {
            root = x;
            m_header.right = x;
        } else if (parent == m_header.left) {
            m_header.left = x;
        }
    } else {
        parent->right = x;
        if (parent == m_header.right)
            m_header.right = x;
    }
    ++m_count;

    while (x != root && x->parent->red) {
        TreeNode* grandparent = x->parent->parent;
        if (x->parent == grandparent->left) {
            TreeNode* uncle = grandparent->right;
            if (IsRed(uncle)) {
                x->parent->red = false;
                uncle->red = false;
                grandparent->red = true;
                x = grandparent;
                continue;
            }
            if (x == x->parent->right) {
                x = x->parent;
                RotateLeft(x, root);
            }
            x->parent->red = false;
            grandparent->red = true;
            RotateRight(grandparent, root);
        } else {
            TreeNode* uncle = grandparent->left;
            if (IsRed(uncle)) {
                x->parent->red = false;
                uncle->red = false;
                grandparent->red = true;
                x = grandparent;
                continue;
            }
            if (x == x->parent->left) {
                x = x->parent;
                RotateRight(x, root);
            }
            x->parent->red = false;
            grandparent->red = true;
            RotateLeft(grandparent, root);
        }
    }
    root->red = false;
}

void TreeCore::Unlink(TreeNode* z)
{
    TreeNode*& root = m_header.parent;
    TreeNode*& smallest = m_header.left;
    TreeNode*& largest = m_header.right;
    TreeNode* y = z;
    TreeNode* x = nullptr;
    TreeNode* xParent = nullptr;
    if (!y->left) {
        x = y->right;
    } else if (!y->right) {
        x = y->left;
    } else {
        y = Smallest(y->right);
        x = y->right;
    }

    if (y != z) {
        // z has two children: its successor y takes its place and its colour.
        z->left->parent = y;
        y->left = z->left;
        if (y != z->right) {
            xParent = y->parent;
            if (x)
                x->parent = y->parent;
            y->parent->left = x;
            y->right = z->right;
            z->right->parent = y;
        } else {
            xParent = y;
        }
        if (root == z)
            root = y;
        else if (z->parent->left == z)
            z->parent->left = y;
        else
            z->parent->right = y;
        y->parent = z->parent;
        std::swap(y->red, z->red);
    } else {
        xParent = y->parent;
        if (x)
            x->parent = y->parent;
        if (root == z)
            root = x;
        else if (z->parent->left == z)
            z->parent->left = x;
        else
            z->parent->right = x;
        if (smallest == z)
            smallest = z->right ? Smallest(x) : z->parent;
        if (largest == z)
            largest = z->left ? Largest(x) : z->parent;
    }
    --m_count;

    // z now carries the colour that left the tree; a black one leaves x a black short.
    if (z->red)
        return;
    while (x != root && !IsRed(x)) {
        if (x == xParent->left) {
            TreeNode* w = xParent->right;
            if (w->red) {
                w->red = false;
                xParent->red = true;
                RotateLeft(xParent, root);
                w = xParent->right;
            }
            if (!IsRed(w->left) && !IsRed(w->right)) {
                w->red = true;
                x = xParent;
                xParent = xParent->parent;
                continue;
            }
            if (!IsRed(w->right)) {
                w->left->red = false;
                w->red = true;
                RotateRight(w, root);
                w = xParent->right;
            }
            w->red = xParent->red;
            xParent->red = false;
            if (w->right)
                w->right->red = false;
            RotateLeft(xParent, root);
            break;
        }
        TreeNode* w = xParent->left;
        if (w->red) {
            w->red = false;
            xParent->red = true;
            RotateRight(xParent, root);
            w = xParent->left;
        }
        if (!IsRed(w->right) && !IsRed(w->left)) {
            w->red = true;
            x = xParent;
            xParent = xParent->parent;
            continue;
        }
        if (!IsRed(w->left)) {
            w->right->red = false;
            w->red = true;
            RotateLeft(w, root);
            w = xParent->left;
        }
        w->red = xParent->red;
        xParent->red = false;
        if (w->left)
            w->left->red = false;
        RotateRight(xParent, root);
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
