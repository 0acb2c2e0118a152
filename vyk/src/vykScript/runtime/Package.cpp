#include "vykScript/runtime/Package.h"

#include "vykScript/runtime/ScriptManager.h"
#include "vykScript/source/PackageSource.h"

namespace vyk {

Package::Package(int32_t nameId) : m_name(nameId)
{
    if (ScriptManager* manager = ScriptManager::Instance())
        manager->RegisterPackage(this);
}

Package::~Package()
{
    if (ScriptManager* manager = ScriptManager::Instance())
        manager->UnregisterPackage(this);
}

PackageSource* Package::GetSource() const { return m_source.Get(); }
void Package::SetSource(PackageSource* source) { m_source = source; }
void Package::ReleaseSource() { m_source.Release(); }

} // namespace vyk
