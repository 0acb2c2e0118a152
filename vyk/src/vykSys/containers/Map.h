#pragma once

#include "vykSys/containers/OrderedTree.h"

#include <utility>

namespace vyk {

struct MapKeyOf {
    template <typename Pair>
    static const auto& Get(const Pair& entry)
    {
        return entry.first;
    }
};

// An ordered map from K to V with unique keys, ordered by K's less-than. Iteration visits the entries
// as {key, value} pairs in key order.
template <typename K, typename V>
class Map : public SortedTree<K, std::pair<const K, V>, MapKeyOf> {
    using Tree = SortedTree<K, std::pair<const K, V>, MapKeyOf>;

public:
    using Entry = std::pair<const K, V>;
    using iterator = typename Tree::template Iterator<false>;
    using const_iterator = typename Tree::template Iterator<true>;

    using Tree::Tree;

    iterator begin() { return iterator(this->First()); }
    iterator end() { return iterator(this->Header()); }
    const_iterator begin() const { return const_iterator(this->First()); }
    const_iterator end() const { return const_iterator(this->Header()); }

    iterator Find(const K& key) { return iterator(this->FindNode(key)); }
    const_iterator Find(const K& key) const { return const_iterator(this->FindNode(key)); }
    bool Contains(const K& key) const { return this->FindNode(key) != this->Header(); }
    // The value of key, or missing (by default a value-initialised V: null for a pointer) when the key is
    // not there.
    V FindValue(const K& key, const V& missing = V()) const
    {
        const_iterator found = Find(key);
        return found == end() ? missing : found->second;
    }
    // The first entry whose key is not less than key.
    iterator LowerBound(const K& key) { return iterator(this->LowerBoundNode(key)); }

    // Adds {key, value} unless the key is there; the second member tells whether it was added.
    std::pair<iterator, bool> Insert(const K& key, const V& value)
    {
        auto [node, added] = this->FindOrInsert(key, [&](void* place) { new (place) Entry(key, value); });
        return {iterator(node), added};
    }
    // The same, with the position the key is expected to go right before (end() for the last): an
    // entry that belongs there is added without a search. A wrong hint only costs the search.
    std::pair<iterator, bool> InsertNear(const_iterator hint, const K& key, const V& value)
    {
        auto [node, added] =
            this->FindOrInsertNear(hint.LinkOf(), key, [&](void* place) { new (place) Entry(key, value); });
        return {iterator(node), added};
    }
    // The value of key, added default-constructed when missing.
    V& operator[](const K& key)
    {
        auto [node, added] = this->FindOrInsert(key, [&](void* place) { new (place) Entry(key, V()); });
        return Tree::ValueOf(node).second;
    }

    // Returns the position after the erased entry.
    iterator Erase(const_iterator position) { return iterator(this->EraseNode(position.LinkOf())); }
    bool Erase(const K& key) { return this->EraseKey(key); }
    // Erases key's entry only while it holds value: a registry whose records remove themselves by name
    // keeps the entry of a later record that took the same name. True when the entry was erased.
    bool EraseIfValue(const K& key, const V& value)
    {
        TreeNode* node = this->FindNode(key);
        if (node == this->Header() || !(Tree::ValueOf(node).second == value))
            return false;
        this->EraseNode(node);
        return true;
    }
};

} // namespace vyk
