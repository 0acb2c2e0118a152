#pragma once

#include "vykSys/containers/NodeIterator.h"
#include "vykSys/memory/Allocator.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace vyk {

// A red-black tree node without its value; typed trees put the value after it. The children are
// indexed by side, so that code for one side serves its mirror image with !side.
struct TreeNode {
    static constexpr int kLeft = 0; // the smaller keys
    static constexpr int kRight = 1;

    bool red;
    TreeNode* parent;
    TreeNode* child[2];
};

// The untyped half of the ordered containers: linking, unlinking and rebalancing of nodes, and
// in-order stepping. The header node's parent is the root, its left child the smallest node and its
// right child the largest; the header itself is the end position. Nodes are found and made by the typed tree.
class TreeCore {
public:
    TreeCore() { Reset(); }
    TreeCore(const TreeCore&) = delete;
    TreeCore& operator=(const TreeCore&) = delete;

    static TreeNode* Next(const TreeNode* node);
    static TreeNode* Prev(const TreeNode* node);

    // Links node as parent's child on the side (the header for the first node) and rebalances.
    void Link(TreeNode* node, TreeNode* parent, int side);
    // Unlinks node and rebalances; the caller frees it.
    void Unlink(TreeNode* node);
    // Takes the other's nodes; the other becomes empty. This tree must be empty.
    void TakeNodes(TreeCore& other);

    TreeNode* Root() const { return m_header.parent; }
    TreeNode* First() const { return m_header.child[TreeNode::kLeft]; }
    TreeNode* Header() const { return const_cast<TreeNode*>(&m_header); }
    int32_t Count() const { return m_count; }

protected:
    // Forgets every node (the caller has freed them).
    void Reset();

private:
    TreeNode m_header;
    int32_t m_count;
};

// A tree of Value ordered by the Key that KeyOf::Get reads from a value, with unique keys. Nodes are
// allocated one at a time with tag 0 from the node allocator, or, when none is given, from the pool
// for the node's size, taken at the first insertion.
template <typename Key, typename Value, typename KeyOf>
class SortedTree : public TreeCore {
    struct Node : TreeNode {
        Value value;
    };

    struct Steps {
        static TreeNode* Next(const TreeNode* node) { return TreeCore::Next(node); }
        static TreeNode* Previous(const TreeNode* node) { return TreeCore::Prev(node); }
    };

public:
    template <bool IsConst>
    using Iterator = NodeIterator<TreeNode, Node, Value, Steps, IsConst>;

    explicit SortedTree(Allocator* nodeAllocator = nullptr) : m_allocator(nodeAllocator) {}
    SortedTree(const SortedTree& other) : m_allocator(other.m_allocator) { CopyFrom(other); }
    SortedTree(SortedTree&& other) noexcept : m_allocator(other.m_allocator) { TakeNodes(other); }
    ~SortedTree() { Clear(); }

    SortedTree& operator=(const SortedTree& other)
    {
        if (this != &other) {
            Clear();
            CopyFrom(other);
        }
        return *this;
    }
    SortedTree& operator=(SortedTree&& other) noexcept
    {
        if (this != &other) {
            Clear();
            m_allocator = other.m_allocator;
            TakeNodes(other);
        }
        return *this;
    }

    bool IsEmpty() const { return Count() == 0; }
    Allocator* NodeAllocator() const { return m_allocator; }

    void Clear()
    {
        DestroySubtree(Root());
        Reset();
    }

protected:
    using MutableIterator = Iterator<false>;

    // The first node whose key is not less than key, or the header.
    TreeNode* LowerBoundNode(const Key& key) const
    {
        TreeNode* result = Header();
        for (TreeNode* x = Root(); x;) {
            if (KeyOf::Get(ValueOf(x)) < key) {
                x = x->child[TreeNode::kRight];
            } else {
                result = x;
                x = x->child[TreeNode::kLeft];
            }
        }
        return result;
    }

    TreeNode* FindNode(const Key& key) const
    {
        TreeNode* node = LowerBoundNode(key);
        return node != Header() && !(key < KeyOf::Get(ValueOf(node))) ? node : Header();
    }

    // Finds key, or adds a node made by make(place) where place is raw memory for the value.
    template <typename Make>
    std::pair<TreeNode*, bool> FindOrInsert(const Key& key, Make&& make)
    {
        TreeNode* parent = Header();
        int side = TreeNode::kLeft;
        for (TreeNode* x = Root(); x;) {
            parent = x;
            side = key < KeyOf::Get(ValueOf(x)) ? TreeNode::kLeft : TreeNode::kRight;
            x = x->child[side];
        }
        TreeNode* before = parent;
        if (side == TreeNode::kLeft)
            before = parent == First() ? nullptr : Prev(parent);
        if (before && !(KeyOf::Get(ValueOf(before)) < key))
            return {before, false};
        return {NewNode(parent, side, std::forward<Make>(make)), true};
    }

    // The same with a hint: the node that the key goes right before (the header for the end). When the
    // key belongs there it is linked without a search, so that keys inserted in order take constant
    // time each; otherwise the hint is ignored.
    template <typename Make>
    std::pair<TreeNode*, bool> FindOrInsertNear(TreeNode* hint, const Key& key, Make&& make)
    {
        const bool beforeHint = hint == Header() || key < KeyOf::Get(ValueOf(hint));
        TreeNode* previous = hint == First() ? nullptr : Prev(hint);
        if (!beforeHint || (previous && !(KeyOf::Get(ValueOf(previous)) < key)))
            return FindOrInsert(key, std::forward<Make>(make));
        // Between the two: below the hint's free left side, or else below the previous node's free right.
        TreeNode* parent = Header();
        int side = TreeNode::kLeft;
        if (Root()) {
            const bool leftFree = hint != Header() && !hint->child[TreeNode::kLeft];
            parent = leftFree ? hint : previous;
            side = leftFree ? TreeNode::kLeft : TreeNode::kRight;
        }
        return {NewNode(parent, side, std::forward<Make>(make)), true};
    }

    TreeNode* EraseNode(TreeNode* node)
    {
        TreeNode* next = Next(node);
        Unlink(node);
        DestroyNode(node);
        return next;
    }
    // Erases the node of the key; false when there is none.
    bool EraseKey(const Key& key)
    {
        TreeNode* node = FindNode(key);
        if (node == Header())
            return false;
        EraseNode(node);
        return true;
    }

    static Value& ValueOf(TreeNode* node) { return static_cast<Node*>(node)->value; }

private:
    template <typename Make>
    TreeNode* NewNode(TreeNode* parent, int side, Make&& make)
    {
        if (!m_allocator)
            m_allocator = Allocator::ForSize(sizeof(Node));
        Node* node = static_cast<Node*>(m_allocator->Alloc(sizeof(Node), 0));
        make(static_cast<void*>(&node->value));
        Link(node, parent, side);
        return node;
    }

    void CopyFrom(const SortedTree& other)
    {
        for (TreeNode* n = other.First(); n != other.Header(); n = Next(n)) {
            const Value& value = ValueOf(n);
            FindOrInsert(KeyOf::Get(value), [&](void* place) { new (place) Value(value); });
        }
    }

    void DestroyNode(TreeNode* node)
    {
        static_cast<Node*>(node)->value.~Value();
        m_allocator->Free(node);
    }

    void DestroySubtree(TreeNode* node)
    {
        while (node) {
            DestroySubtree(node->child[TreeNode::kRight]);
            TreeNode* left = node->child[TreeNode::kLeft];
            DestroyNode(node);
            node = left;
        }
    }

    Allocator* m_allocator;
};

} // namespace vyk
