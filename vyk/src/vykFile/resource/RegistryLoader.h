#pragma once

#include "vykFile/resource/ResourceLoader.h"
#include "vykFile/resource/ResourceRegistry.h"

#include <cstdint>

namespace vyk {

// A resource loader that keeps the records it loaded by name in a registry, without references: Find
// answers from it, a record adds itself when it is made and removes itself when it dies, and the records
// nothing holds go with the loader.
template <class T>
class RegistryLoader : public ResourceLoader {
public:
    RefCount* Find(const Symbol& name) override { return m_registry.Find(name); }
    void Add(const Symbol& name, T* record) { m_registry.Add(name, record); }
    // Leaves a newer record of the name where it is.
    void Remove(const Symbol& name, T* record) { m_registry.Remove(name, record); }
    int32_t Count() const { return m_registry.Count(); }
    const Map<Symbol, T*>& Records() const { return m_registry.Records(); }

protected:
    RegistryLoader(const char* typeId, AllocKind kind) : ResourceLoader(typeId), m_registry(kind) {}
    ~RegistryLoader() override { m_registry.Close(); }
    // The end of the registry, for a loader whose records must go before what else it owns.
    void CloseRegistry() { m_registry.Close(); }

private:
    ResourceRegistry<T> m_registry;
};

} // namespace vyk
