/*
 * Pushes go through Insert, and pops and Clear through Erase, so linking and freeing a node are
 * each written once and keep the count in step with the links. Copies push each value into new
 * nodes, while moves hand over the whole chain with TakeNodes, along with the allocator that must
 * later free it. An iterator holds just a link, so it stays usable until its own element is
 * erased.
 */
#pragma once

#include "vykSys/containers/NodeIterator.h"
#include "vykSys/memory/Allocator.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace vyk {

struct ListLink {
    ListLink* next;
    ListLink* previous;
};

// A doubly linked list. The list's own link is the sentinel: the end position, linked to itself while
// the list is empty. Nodes are allocated one at a time with tag 0 from the node allocator, or, when
// none is given, from the pool for the node's size, taken when the list is made.
template <typename T>
class List {
    struct Node : ListLink {
        T value;
    };

    struct Steps {
        static ListLink* Next(const ListLink* link) { return link->next; }
        static ListLink* Previous(const ListLink* link) { return link->previous; }
    };

public:
    template <bool IsConst>
    using Iterator = NodeIterator<ListLink, Node, T, Steps, IsConst>;
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    explicit List(Allocator* nodeAllocator = nullptr)
        : m_allocator(nodeAllocator ? nodeAllocator : Allocator::ForSize(sizeof(Node)))
    {
        m_end.next = m_end.previous = &m_end;
    }
    List(const List& other) : List(other.m_allocator)
    {
        for (const T& value : other)
            PushBack(value);
    }
    List(List&& other) noexcept : List(other.m_allocator) { TakeNodes(other); }
    ~List() { Clear(); }

    // Keeps this list's own allocator, unlike the move below, because the values are copied into
    // new nodes.
    List& operator=(const List& other)
    {
        if (this != &other) {
            Clear();
            for (const T& value : other)
                PushBack(value);
        }
        return *this;
    }
    List& operator=(List&& other) noexcept
    {
        if (this != &other) {
            Clear();
            // Must follow Clear, which still frees the old nodes through the old allocator.
            m_allocator = other.m_allocator;
            TakeNodes(other);
        }
        return *this;
    }

    int32_t Count() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    Allocator* NodeAllocator() const { return m_allocator; }

    iterator begin() { return iterator(m_end.next); }
    iterator end() { return iterator(&m_end); }
    const_iterator begin() const { return const_iterator(m_end.next); }
    const_iterator end() const { return const_iterator(const_cast<ListLink*>(&m_end)); }

    // Front and Back need a non-empty list: otherwise the link they cast is the sentinel, which
    // holds no value.
    T& Front() { return static_cast<Node*>(m_end.next)->value; }
    const T& Front() const { return static_cast<const Node*>(m_end.next)->value; }
    T& Back() { return static_cast<Node*>(m_end.previous)->value; }
    const T& Back() const { return static_cast<const Node*>(m_end.previous)->value; }

    // Inserts value before position and returns the new element's position.
    iterator Insert(const_iterator position, const T& value)
    {
        Node* node = static_cast<Node*>(m_allocator->Alloc(sizeof(Node), 0));
        new (&node->value) T(value);
        // With A, B and position at B, before->previous is A, giving A, node, B. At end() before
        // is the sentinel, so the same writes append, even to an empty list.
        ListLink* before = position.LinkOf();
        node->next = before;
        node->previous = before->previous;
        before->previous->next = node;
        before->previous = node;
        ++m_count;
        return iterator(node);
    }
    void PushBack(const T& value) { Insert(end(), value); }
    void PushFront(const T& value) { Insert(begin(), value); }

    // Returns the position after the erased element.
    iterator Erase(const_iterator position)
    {
        ListLink* link = position.LinkOf();
        ListLink* next = link->next;
        link->previous->next = next;
        next->previous = link->previous;
        Node* node = static_cast<Node*>(link);
        node->value.~T();
        m_allocator->Free(node);
        --m_count;
        return iterator(next);
    }
    void PopFront() { Erase(begin()); }
    void PopBack() { Erase(const_iterator(m_end.previous)); }

    void Clear()
    {
        while (m_count > 0)
            PopBack();
    }

private:
    // This list must be empty on entry, as its links are overwritten without freeing any node.
    void TakeNodes(List& other)
    {
        // An empty source links to its own sentinel; copying those links would tie this list to
        // other.
        if (other.m_count == 0)
            return;
        m_end = other.m_end;
        // The copied links reach the nodes, but the first and last node still point back at
        // other's sentinel. With a single node both lines write to that node.
        m_end.next->previous = &m_end;
        m_end.previous->next = &m_end;
        m_count = other.m_count;
        other.m_end.next = other.m_end.previous = &other.m_end;
        other.m_count = 0;
    }

    ListLink m_end;
    int32_t m_count = 0;
    Allocator* m_allocator;
};

} // namespace vyk
