#pragma once

// The script side of an engine object that has a script object: the script object's plain pointer back to
// the engine object of class T that owns it. Null until the owner sets it, and cleared by the owner before
// it lets the script object go, so that a script object that outlives its owner finds no owner.
template <typename T>
class Scripting {
public:
    using OwnerType = T;

    virtual ~Scripting() = default;

    T* GetOwner() const { return m_owner; }
    void SetOwner(T* owner) { m_owner = owner; }
    void ClearOwner() { m_owner = nullptr; }

private:
    T* m_owner = nullptr;
};
