#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

// The records a resource loader has loaded, by name, kept without references: a record enters when it is
// made and leaves when it dies. When the loader ends, the records that nothing holds are its to delete;
// held ones live on without it and must no longer reach back into it.
template <class T>
class ResourceRegistry {
public:
    explicit ResourceRegistry(AllocKind kind) : m_kind(kind) {}
    ResourceRegistry(const ResourceRegistry&) = delete;
    ResourceRegistry& operator=(const ResourceRegistry&) = delete;

    T* Find(const Symbol& name) const { return m_records.FindValue(name); }
    void Add(const Symbol& name, T* record) { m_records[name] = record; }
    // Leaves a newer record registered under the same name where it is.
    void Remove(const Symbol& name, T* record) { m_records.EraseIfValue(name, record); }
    int32_t Count() const { return m_records.Count(); }
    const Map<Symbol, T*>& Records() const { return m_records; }

    // Lets every record go (letGo(record) cuts what it holds of the loader), deletes those that nothing
    // holds and empties the registry. The unheld are gathered first: a record's end may touch the map.
    template <class LetGo>
    void Close(LetGo letGo)
    {
        Array<T*> unheld(m_kind);
        for (const auto& [name, record] : m_records) {
            letGo(record);
            if (record->GetRefCount() == 0)
                unheld.Add(record);
        }
        for (T* record : unheld)
            delete record;
        m_records.Clear();
    }
    void Close()
    {
        Close([](T*) {});
    }

private:
    AllocKind m_kind;
    Map<Symbol, T*> m_records;
};

} // namespace vyk
