#pragma once

#include "vykAnim/lookup/AnimFuncLookup.h"
#include "vykSys/containers/Map.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

// The names under which animation scripts declared their event functions, by function: a compile fills
// it for callers that show or look up events by name. A function holds one name, the last one given.
class EventFuncNameMap {
public:
    void Set(AnimEventFunc function, const Symbol& name) { m_names[Key(function)] = name; }
    // Null when the function has no name here.
    const Symbol* Find(AnimEventFunc function) const
    {
        auto found = m_names.Find(Key(function));
        return found == m_names.end() ? nullptr : &found->second;
    }
    int32_t Count() const { return m_names.Count(); }

private:
    // Functions have no order of their own; their addresses do.
    static uintptr_t Key(AnimEventFunc function) { return reinterpret_cast<uintptr_t>(function); }

    Map<uintptr_t, Symbol> m_names;
};

} // namespace vyk
