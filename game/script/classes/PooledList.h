#pragma once

#include "vykSys/memory/Allocator.h"

#include <new>
#include <utility>

// A singly linked list, newest first, for the few entries a script object keeps (the objects of its
// scope, the behaviours it started): each node is a block of the pool of its size, so that adding and
// removing costs no heap call.
template <typename T>
class PooledList {
public:
    struct Node {
        Node* next;
        T value;
    };

    PooledList() = default;
    PooledList(const PooledList&) = delete;
    PooledList& operator=(const PooledList&) = delete;
    ~PooledList() { Clear(); }

    const Node* Head() const { return m_head; }
    bool IsEmpty() const { return m_head == nullptr; }

    void PushFront(T value)
    {
        void* block = Pool()->Alloc(sizeof(Node), 0);
        m_head = new (block) Node{m_head, std::move(value)};
    }
    // Unlinks the first entry, from the head, that the predicate accepts; false when none does.
    template <typename Match>
    bool RemoveFirst(Match&& match)
    {
        for (Node** link = &m_head; *link; link = &(*link)->next) {
            if (match((*link)->value)) {
                Node* found = *link;
                *link = found->next;
                Free(found);
                return true;
            }
        }
        return false;
    }
    // Head first: the newest entry goes first.
    void Clear()
    {
        while (Node* node = m_head) {
            m_head = node->next;
            Free(node);
        }
    }

private:
    static vyk::Allocator* Pool() { return vyk::Allocator::ForSize(sizeof(Node)); }
    static void Free(Node* node)
    {
        node->~Node();
        Pool()->Free(node);
    }

    Node* m_head = nullptr;
};
