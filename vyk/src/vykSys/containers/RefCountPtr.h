#pragma once

#include <utility>

namespace vyk {

// A counted pointer: holds one reference to a RefCount-derived object, or null. One machine word;
// copying it is one increment.
template <typename T>
class RefCountPtr {
public:
    RefCountPtr() = default;
    RefCountPtr(T* object) : m_object(object) { AddRef(); }
    RefCountPtr(const RefCountPtr& other) : m_object(other.m_object) { AddRef(); }
    RefCountPtr(RefCountPtr&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    template <typename U>
    RefCountPtr(const RefCountPtr<U>& other) : m_object(other.Get())
    {
        AddRef();
    }
    ~RefCountPtr() { Release(); }

    RefCountPtr& operator=(const RefCountPtr& other) { return *this = other.m_object; }
    RefCountPtr& operator=(RefCountPtr&& other) noexcept
    {
        if (this != &other) {
            Release();
            m_object = other.m_object;
            other.m_object = nullptr;
        }
        return *this;
    }
    // Assigning the pointer already held changes no count, even when this is its only holder.
    RefCountPtr& operator=(T* object)
    {
        if (object != m_object) {
            Release();
            m_object = object;
            AddRef();
        }
        return *this;
    }

    // Clears this holder first, then drops its reference: the object's destructor never sees a
    // holder that still points to it.
    void Release()
    {
        if (T* object = m_object) {
            m_object = nullptr;
            object->ReleaseRef();
        }
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    friend bool operator==(const RefCountPtr& a, const RefCountPtr& b) { return a.m_object == b.m_object; }
    friend bool operator==(const RefCountPtr& a, const T* b) { return a.m_object == b; }

private:
    void AddRef()
    {
        if (m_object)
            m_object->AddRef();
    }

    T* m_object = nullptr;
};

} // namespace vyk
