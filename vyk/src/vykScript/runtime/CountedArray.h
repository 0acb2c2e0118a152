#pragma once

#include "vykSys/memory/Allocator.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace vyk {

// The record arrays of script types: one pointer to the elements, null when there are none, with the
// element count stored just before the first element, in the same block. The array owns its elements;
// it is moved, never copied.
template <typename T>
class CountedArray {
public:
    CountedArray() = default;
    explicit CountedArray(int32_t count) { Allocate(count); }
    CountedArray(CountedArray&& other) noexcept : m_items(std::exchange(other.m_items, nullptr)) {}
    CountedArray& operator=(CountedArray&& other) noexcept
    {
        if (this != &other) {
            Free();
            m_items = std::exchange(other.m_items, nullptr);
        }
        return *this;
    }
    ~CountedArray() { Free(); }

    CountedArray(const CountedArray&) = delete;
    CountedArray& operator=(const CountedArray&) = delete;

    // Replaces the elements by count default-constructed ones; 0 or less leaves the array empty.
    void Allocate(int32_t count)
    {
        Free();
        if (count <= 0)
            return;
        char* block = static_cast<char*>(vyk::Alloc(kHeader + size_t(count) * sizeof(T), AllocKind::ScriptType));
        T* items = reinterpret_cast<T*>(block + kHeader);
        for (int32_t i = 0; i < count; ++i)
            new (items + i) T();
        m_items = items;
        CountWord() = count;
    }
    void Free()
    {
        if (!m_items)
            return;
        const int32_t count = Count();
        for (int32_t i = 0; i < count; ++i)
            m_items[i].~T();
        vyk::Free(reinterpret_cast<char*>(m_items) - kHeader);
        m_items = nullptr;
    }

    int32_t Count() const { return m_items ? reinterpret_cast<const int32_t*>(m_items)[-1] : 0; }
    bool IsEmpty() const { return m_items == nullptr; }

    // Indexing is not checked.
    T& operator[](int32_t i) { return m_items[i]; }
    const T& operator[](int32_t i) const { return m_items[i]; }
    T* begin() { return m_items; }
    T* end() { return m_items + Count(); }
    const T* begin() const { return m_items; }
    const T* end() const { return m_items + Count(); }

private:
    // The count sits in the last 4 bytes of the header, which keeps the elements aligned.
    static constexpr size_t kHeader = alignof(T) > sizeof(int32_t) ? alignof(T) : sizeof(int32_t);

    int32_t& CountWord() { return reinterpret_cast<int32_t*>(m_items)[-1]; }

    T* m_items = nullptr;
};

} // namespace vyk
