#pragma once

#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/memory/Allocator.h"

namespace vyk {

// A weak handle to an object: a counted record whose target reads null once the object is gone.
// Whoever wants to refer to the object without keeping it alive holds a RefCountPtr to its handle.
template <typename T>
class Handle : public RefCount {
public:
    explicit Handle(T* target) : m_target(target) {}

    T* Get() const { return m_target; }
    explicit operator bool() const { return m_target != nullptr; }

private:
    template <typename>
    friend class HandleOwner;

    T* m_target;
};

// The target's side of a handle, a member of the target: makes the handle with the object and clears
// it when the object goes. The handle itself lives on while anyone holds it.
template <typename T>
class HandleOwner {
public:
    // Misc: a handle outlives its target and is held by whoever refers to it, in any module.
    explicit HandleOwner(T* target) : m_handle(new (AllocKind::Misc) Handle<T>(target)) {}
    ~HandleOwner() { m_handle->m_target = nullptr; }

    HandleOwner(const HandleOwner&) = delete;
    HandleOwner& operator=(const HandleOwner&) = delete;

    const RefCountPtr<Handle<T>>& Get() const { return m_handle; }

private:
    RefCountPtr<Handle<T>> m_handle;
};

} // namespace vyk
