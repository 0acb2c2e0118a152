/*
 * Ties a package's registration to its lifetime: the constructor registers it with the script
 * manager and the destructor unregisters it, each step being skipped while no manager exists.
 */
#include "vykScript/Package.h"

#include "vykScript/PackageSource.h"
#include "vykScript/ScriptManager.h"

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
