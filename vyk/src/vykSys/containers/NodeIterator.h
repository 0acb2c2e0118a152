#pragma once

#include <cstddef>
#include <iterator>
#include <type_traits>

namespace vyk {

// A bidirectional iterator over the values of linked nodes: Node derives from Link and holds a member
// value of type T, and Step::Next and Step::Previous give the neighbours of a link. A container's end is
// a link without a value that is never dereferenced.
template <class Link, class Node, class T, class Step, bool IsConst>
class NodeIterator {
public:
    using Reference = std::conditional_t<IsConst, const T&, T&>;
    using Pointer = std::conditional_t<IsConst, const T*, T*>;
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = T;
    using difference_type = ptrdiff_t;
    using pointer = Pointer;
    using reference = Reference;

    NodeIterator() = default;
    explicit NodeIterator(Link* link) : m_link(link) {}
    operator NodeIterator<Link, Node, T, Step, true>() const { return NodeIterator<Link, Node, T, Step, true>(m_link); }

    Reference operator*() const { return static_cast<Node*>(m_link)->value; }
    Pointer operator->() const { return &static_cast<Node*>(m_link)->value; }
    NodeIterator& operator++()
    {
        m_link = Step::Next(m_link);
        return *this;
    }
    NodeIterator& operator--()
    {
        m_link = Step::Previous(m_link);
        return *this;
    }
    friend bool operator==(const NodeIterator& a, const NodeIterator& b) { return a.m_link == b.m_link; }

    Link* LinkOf() const { return m_link; }

private:
    Link* m_link = nullptr;
};

} // namespace vyk
