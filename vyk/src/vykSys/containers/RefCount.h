#pragma once

#include "vykSys/memory/Allocator.h"

#include <cstdint>

namespace vyk {

// Base of every shared object of the engine. An object starts with no holders; the release that
// takes the last holder away destroys it through Destroy. An object whose count never rose above 0
// is deleted by its owner directly. Counts are plain increments: one thread at a time.
class RefCount {
public:
    RefCount() = default;
    // A copy is a new object: it starts with no holders of its own.
    RefCount(const RefCount&) {}
    RefCount& operator=(const RefCount&) { return *this; }
    virtual ~RefCount() = default;

    // Called by the release that brings the count to 0.
    virtual void Destroy() { delete this; }

    void AddRef() { ++m_refCount; }
    void ReleaseRef()
    {
        if (--m_refCount == 0)
            Destroy();
    }
    int32_t GetRefCount() const { return m_refCount; }

private:
    int32_t m_refCount = 0;
};

// A counted object whose memory is labelled with allocation kind Kind.
template <AllocKind Kind>
class TaggedRefCount : public RefCount {
public:
    static void* operator new(size_t size) { return Alloc(size, Kind); }
    static void operator delete(void* block) { Free(block); }
};

} // namespace vyk
