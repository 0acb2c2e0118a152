#pragma once

#include "vykScript/core/ScriptSlot.h"
#include "vykScript/core/ScriptTypeDesc.h"
#include "vykSys/containers/Map.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

// The value of a script map ("map<T>"): text keys, ordered by their unsigned bytes and compared case by
// case, each with one value word of the map's value type, held the way a slot of that type holds it
// (a string as its own String, a map as a further ScriptMap, a native value as its native type keeps
// it). The map owns its values: they are made, copied and destroyed with the value type's operations.
class ScriptMap {
public:
    explicit ScriptMap(const ScriptTypeDesc& valueType);
    ~ScriptMap();

    ScriptMap(const ScriptMap&) = delete;
    ScriptMap& operator=(const ScriptMap&) = delete;

    static void* operator new(size_t size) { return Alloc(size, AllocKind::ScriptInst); }
    static void operator delete(void* block) { Free(block); }

    const ScriptTypeDesc& ValueType() const { return m_valueType; }
    int32_t Count() const { return m_entries.Count(); }

    // The value word of the key, or 0 when it has none; inserts and allocates nothing.
    ScriptWord Find(const String& key) const;
    // The slot of the key's value, made with the value type's default when the key is new.
    ScriptWord* GetOrCreate(const String& key);
    // Makes this map a copy of the other: its entries, and its value type when the two differ. Nothing
    // when the other is this map.
    void Assign(const ScriptMap& other);
    // Adds a copy of each entry of the other map whose key is not here yet. Nothing when the two value
    // types differ: a value is only ever read as the type it was made as.
    void CopyEntries(const ScriptMap& other);
    // Destroys every value and removes every entry.
    void Clear();

    const Map<String, ScriptWord>& Entries() const { return m_entries; }

private:
    // A value type wider than a word (an array of several elements) has no place in an entry; such a
    // map keeps its entries at 0 and makes or destroys nothing.
    bool ValuesFit() const { return m_valueType.Size() <= sizeof(ScriptWord); }

    ScriptTypeDesc m_valueType;
    Map<String, ScriptWord> m_entries;
};

} // namespace vyk
