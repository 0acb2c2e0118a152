#pragma once

#include "vykSys/memory/Allocator.h"

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace vyk {

namespace ArrayStorage {
// Storage of every array comes from the default allocator; a request beyond 32-bit counts is fatal.
void* Alloc(int64_t capacity, size_t elementSize, AllocTag tag);
void Free(void* storage);
} // namespace ArrayStorage

// The engine's growable array. Elements [0, Count) are constructed and contiguous; growth doubles the
// capacity (1 when empty), or goes further when more is added at once, and Reserve allocates exactly
// what is asked. An empty array owns nothing:
// while it has no storage it keeps its allocation tag instead, so its first storage is labelled with
// that kind and every later one with kind 0.
template <typename T>
class Array {
public:
    Array() = default;
    explicit Array(AllocKind kind) : m_word(MakeAllocTag(kind)) {}
    // count copies of value, the storage labelled with kind.
    Array(int32_t count, const T& value, AllocKind kind = AllocKind::Misc) : m_word(MakeAllocTag(kind))
    {
        if (count <= 0)
            return;
        AllocStorage(count);
        FillRange(Items(), Items() + count, value);
        m_count = count;
    }
    // A copy has exactly the other's count as capacity; an empty copy of an array that owns nothing
    // keeps its tag.
    Array(const Array& other) : m_word(other.Tag())
    {
        if (other.m_count == 0)
            return;
        AllocStorage(other.m_count);
        CopyRange(other.begin(), other.end(), Items());
        m_count = other.m_count;
    }
    Array(Array&& other) noexcept : m_count(other.m_count), m_capacity(other.m_capacity), m_word(other.m_word)
    {
        other.m_count = other.m_capacity = 0;
        other.m_word = 0;
    }
    ~Array() { FreeStorage(); }

    Array& operator=(const Array& other)
    {
        if (this != &other) {
            Array copy(other);
            Swap(copy);
        }
        return *this;
    }
    Array& operator=(Array&& other) noexcept
    {
        if (this != &other) {
            Array taken(std::move(other));
            Swap(taken);
        }
        return *this;
    }

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    bool IsEmpty() const { return m_count == 0; }
    // The tag the first storage will take; 0 once storage has been owned.
    AllocTag Tag() const { return m_capacity == 0 ? static_cast<AllocTag>(m_word) : 0; }

    // Indexing is not checked.
    T& operator[](int32_t i) { return Items()[i]; }
    const T& operator[](int32_t i) const { return Items()[i]; }
    T* At(int32_t i) { return Items() + i; }
    const T* At(int32_t i) const { return Items() + i; }
    T& Last() { return Items()[m_count - 1]; }
    const T& Last() const { return Items()[m_count - 1]; }

    T* begin() { return Items(); }
    T* end() { return Items() + m_count; }
    const T* begin() const { return Items(); }
    const T* end() const { return Items() + m_count; }

    void Reserve(int32_t capacity)
    {
        if (capacity > m_capacity)
            Regrow(capacity, nullptr);
    }

    void Add(const T& value)
    {
        if (m_count == m_capacity)
            Regrow(GrownCapacity(), &value);
        else
            new (Items() + m_count) T(value);
        ++m_count;
    }
    void Add(T&& value)
    {
        if (m_count == m_capacity) {
            // value may be an element of this array: take it before the storage moves.
            T taken(std::move(value));
            Regrow(GrownCapacity(), &taken);
        } else {
            new (Items() + m_count) T(std::move(value));
        }
        ++m_count;
    }

    // Adds count elements at the end, element i constructed from make(i) in place, with storage for all
    // of them made first: filling a large array costs one pass and no growth on the way. The storage
    // grows as Add's does, at least doubling, so that appending a few elements at a time stays linear.
    template <typename Make>
    void AddEach(int32_t count, Make make)
    {
        if (count <= 0)
            return;
        T* items = RoomFor(count);
        for (int32_t i = 0; i < count; ++i)
            new (items + i) T(make(i));
        m_count += count;
    }

    // Adds count elements at the end without writing them, for element types that need no construction,
    // and answers the first of them: the caller fills them at once (a large buffer then costs its own
    // pass only, not a pass that clears it first). The storage grows as AddEach's does.
    T* AddUninitialized(int32_t count)
    {
        static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>,
                      "only elements that need no construction may be left unwritten");
        if (count <= 0)
            return end();
        T* items = RoomFor(count);
        m_count += count;
        return items;
    }

    // Adds count elements at the end without constructing them, for element types that are copied as
    // bytes, and answers the first of them: the caller overwrites every one of them at once with the bytes
    // of as many elements (records read from a file, for example), so that no pass clears them first.
    T* AddForOverwrite(int32_t count)
    {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                      "only elements copied as bytes may be overwritten unconstructed");
        if (count <= 0)
            return end();
        T* items = RoomFor(count);
        m_count += count;
        return items;
    }

    // Inserts value before index (0..Count); the elements from index move up by one.
    void Insert(int32_t index, const T& value)
    {
        T copy(value);
        Add(std::move(copy));
        T* items = Items();
        for (int32_t i = m_count - 1; i > index; --i)
            std::swap(items[i], items[i - 1]);
    }

    void RemoveAt(int32_t index)
    {
        T* items = Items();
        for (int32_t i = index; i + 1 < m_count; ++i)
            items[i] = std::move(items[i + 1]);
        RemoveLast();
    }
    void RemoveLast() { Items()[--m_count].~T(); }

    // The index of the first element equal to value, or -1.
    int32_t IndexOf(const T& value) const
    {
        const T* items = Items();
        for (int32_t i = 0; i < m_count; ++i) {
            if (items[i] == value)
                return i;
        }
        return -1;
    }
    bool Contains(const T& value) const { return IndexOf(value) >= 0; }

    // Removes the first element equal to value and answers the index it had, or -1 when none is equal:
    // a caller keeping a cursor into the array moves it by that.
    int32_t RemoveFirst(const T& value)
    {
        const int32_t index = IndexOf(value);
        if (index >= 0)
            RemoveAt(index);
        return index;
    }

    // Removes every element equal to value.
    void RemoveEvery(const T& value)
    {
        for (int32_t i = m_count - 1; i >= 0; --i) {
            if (Items()[i] == value)
                RemoveAt(i);
        }
    }

    // Destroys every element and keeps the storage.
    void Clear()
    {
        while (m_count > 0)
            RemoveLast();
    }

    // Destroys every element and frees the storage; the array owns nothing afterwards.
    void FreeStorage()
    {
        if (m_capacity == 0)
            return;
        T* items = Items();
        DestroyRange(items, items + m_count);
        ArrayStorage::Free(items);
        m_count = m_capacity = 0;
        m_word = 0;
    }

    void Swap(Array& other)
    {
        std::swap(m_count, other.m_count);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_word, other.m_word);
    }

    // The steps on raw storage the array is made of, for code that keeps elements in storage of its
    // own. CopyRange copy-constructs [first, last) into the raw memory at destination and answers the
    // end of the copies (an element that is a counted pointer adds a reference); FillRange
    // copy-constructs value into every slot of the raw memory [first, last); DestroyRange destroys
    // [first, last) in order, first to last (a counted pointer drops its reference), leaving raw memory.
    static T* CopyRange(const T* first, const T* last, T* destination)
    {
        for (; first != last; ++first, ++destination)
            new (destination) T(*first);
        return destination;
    }
    static void FillRange(T* first, T* last, const T& value)
    {
        for (; first != last; ++first)
            new (first) T(value);
    }
    static void DestroyRange(T* first, T* last)
    {
        for (; first != last; ++first)
            first->~T();
    }

private:
    T* Items() const { return reinterpret_cast<T*>(m_capacity > 0 ? m_word : 0); }
    // Storage for count more elements (above 0), at least doubling; the place of the first of them.
    T* RoomFor(int32_t count)
    {
        const int64_t needed = int64_t(m_count) + count;
        if (needed > m_capacity)
            Regrow(needed > GrownCapacity() ? needed : GrownCapacity(), nullptr);
        return Items() + m_count;
    }
    int64_t GrownCapacity() const { return m_capacity == 0 ? 1 : int64_t(m_capacity) * 2; }

    // Storage for an array that owns none; takes the kept tag.
    void AllocStorage(int32_t capacity)
    {
        m_word = reinterpret_cast<uintptr_t>(ArrayStorage::Alloc(capacity, sizeof(T), Tag()));
        m_capacity = capacity;
    }

    // Moves the elements into new storage of the given capacity; when extra is given, it is
    // constructed at index Count of the new storage before the old storage goes.
    void Regrow(int64_t capacity, const T* extra)
    {
        T* items = static_cast<T*>(ArrayStorage::Alloc(capacity, sizeof(T), Tag()));
        if (extra)
            new (items + m_count) T(*extra);
        if (m_capacity > 0) {
            T* old = Items();
            for (int32_t i = 0; i < m_count; ++i) {
                new (items + i) T(std::move(old[i]));
                old[i].~T();
            }
            ArrayStorage::Free(old);
        }
        m_word = reinterpret_cast<uintptr_t>(items);
        m_capacity = static_cast<int32_t>(capacity);
    }

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    // The storage's address while the capacity is above 0, else the allocation tag of the first storage.
    uintptr_t m_word = 0;
};

// Grows the array with default elements or shrinks it from the end (elements past the count are destroyed).
template <typename T>
void ResizeArray(Array<T>& array, int32_t count)
{
    while (array.Count() > count && array.Count() > 0)
        array.RemoveLast();
    array.AddEach(count - array.Count(), [](int32_t) { return T(); });
}

} // namespace vyk
