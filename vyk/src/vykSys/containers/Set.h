#pragma once

#include "vykSys/containers/OrderedTree.h"

namespace vyk {

struct SetKeyOf {
    template <typename T>
    static const T& Get(const T& value)
    {
        return value;
    }
};

// An ordered set of unique values, ordered by T's less-than. Its elements are read-only: changing one
// would break the order.
template <typename T>
class Set : public SortedTree<T, T, SetKeyOf> {
    using Tree = SortedTree<T, T, SetKeyOf>;

public:
    using iterator = typename Tree::template Iterator<true>;
    using const_iterator = iterator;

    using Tree::Tree;

    iterator begin() const { return iterator(this->First()); }
    iterator end() const { return iterator(this->Header()); }

    iterator Find(const T& value) const { return iterator(this->FindNode(value)); }
    bool Contains(const T& value) const { return this->FindNode(value) != this->Header(); }
    iterator LowerBound(const T& value) const { return iterator(this->LowerBoundNode(value)); }

    // Adds value unless it is there; the second member tells whether it was added.
    std::pair<iterator, bool> Insert(const T& value)
    {
        auto [node, added] = this->FindOrInsert(value, [&](void* place) { new (place) T(value); });
        return {iterator(node), added};
    }

    iterator Erase(iterator position) { return iterator(this->EraseNode(position.LinkOf())); }
    bool Erase(const T& value) { return this->EraseKey(value); }
};

} // namespace vyk
