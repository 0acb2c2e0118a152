#pragma once

#include "vykFile/resource/StreamLoader.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

namespace vyk {

// The resources a bigfile load brought in: one counted reference to each, in load order. Whoever keeps
// the set keeps them loaded; when the set goes, every resource nobody else holds is destroyed and leaves
// its loader's registry.
class StreamLoader::ResSet : public TaggedRefCount<AllocKind::VykFile> {
public:
    ResSet() : m_resources(AllocKind::VykFile) {}

    // Appends a reference; a resource loaded twice (two variants of one name) is held twice.
    void Add(RefCount* resource) { m_resources.Add(RefCountPtr<RefCount>(resource)); }
    int32_t Count() const { return m_resources.Count(); }
    RefCount* At(int32_t index) const { return m_resources[index].Get(); }

private:
    Array<RefCountPtr<RefCount>> m_resources;
};

} // namespace vyk
