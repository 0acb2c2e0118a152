#pragma once

namespace vyk {

// A doubly linked list threaded through its elements: the list is a pointer to its first element, and
// every element holds its own next and previous pointers (the members Next and Previous), null at the
// ends. The list allocates and copies nothing, so its elements may live anywhere, in static storage or
// inside the memory the list manages. An element is on at most one list of a pair of links at a time.
template <typename T, T* T::*Next, T* T::*Previous>
struct IntrusiveLinks {
    // Makes the element the first of the list.
    static void PushFront(T*& first, T* element)
    {
        element->*Previous = nullptr;
        element->*Next = first;
        if (first)
            first->*Previous = element;
        first = element;
    }

    // Takes the element out of the list and clears its links. An element that is on no list (no
    // previous element and not the first) leaves the list as it is.
    static void Unlink(T*& first, T* element)
    {
        if (element->*Previous)
            (element->*Previous)->*Next = element->*Next;
        else if (first == element)
            first = element->*Next;
        if (element->*Next)
            (element->*Next)->*Previous = element->*Previous;
        element->*Next = nullptr;
        element->*Previous = nullptr;
    }

    // Calls visit on every element from the first on. The element visited may leave the list (or be
    // destroyed) during its visit: the walk has read the next one before.
    template <typename Visit>
    static void ForEach(T* first, Visit&& visit)
    {
        for (T* element = first; element;) {
            T* next = element->*Next;
            visit(element);
            element = next;
        }
    }
};

} // namespace vyk
