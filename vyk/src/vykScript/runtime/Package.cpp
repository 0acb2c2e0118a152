#include "vykScript/runtime/Package.h"

#include "vykScript/runtime/ScriptManager.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/source/PackageSource.h"

namespace vyk {

Package::Package(int32_t nameId) : m_name(nameId)
{
    if (ScriptManager* manager = ScriptManager::Instance())
        manager->RegisterPackage(this);
}

Package::~Package()
{
    // Types that outlive the package no longer belong to it.
    for (auto& entry : m_types)
        entry.second->SetPackage(nullptr);
    if (ScriptManager* manager = ScriptManager::Instance())
        manager->UnregisterPackage(this);
}

PackageSource* Package::GetSource() const { return m_source.Get(); }
void Package::SetSource(PackageSource* source) { m_source = source; }
void Package::ReleaseSource() { m_source.Release(); }

void Package::AddType(ScriptType* type)
{
    m_types[type->Name().canonical] = type;
    type->SetPackage(this);
}

ScriptType* Package::FindType(uint16_t key) const
{
    auto found = m_types.Find(key);
    return found != m_types.end() ? found->second.Get() : nullptr;
}

} // namespace vyk
