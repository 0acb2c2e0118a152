#pragma once

namespace vyk {

// A pointer that may or may not own its object: whoever fills it says which. It deletes the object
// when it goes only when it owns it. At most one holder owns an object, so it moves but never copies.
template <typename T>
class OwningPointer {
public:
    OwningPointer() = default;
    OwningPointer(T* object, bool owns) : m_owns(object != nullptr && owns), m_object(object) {}
    OwningPointer(OwningPointer&& other) noexcept : m_owns(other.m_owns), m_object(other.m_object)
    {
        other.m_owns = false;
        other.m_object = nullptr;
    }
    OwningPointer& operator=(OwningPointer&& other) noexcept
    {
        if (this != &other) {
            Reset(other.m_object, other.m_owns);
            other.m_owns = false;
            other.m_object = nullptr;
        }
        return *this;
    }
    OwningPointer(const OwningPointer&) = delete;
    OwningPointer& operator=(const OwningPointer&) = delete;
    ~OwningPointer() { Reset(nullptr, false); }

    // Deletes the object held when owned, then holds the new one. Holding the same object again only
    // changes whether it is owned.
    void Reset(T* object, bool owns)
    {
        if (m_owns && m_object != object)
            delete m_object;
        m_owns = object != nullptr && owns;
        m_object = object;
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    bool Owns() const { return m_owns; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    bool m_owns = false;
    T* m_object = nullptr;
};

} // namespace vyk
