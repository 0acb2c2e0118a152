#include "vykScene/creature/RegionDBase.h"

#include "vykScene/creature/Creature.h"
#include "vykScript/core/ScriptManager.h"
#include "vykSys/log/DebugLog.h"

vyk::String RegionDBase::PackageName() const
{
    const vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    if (!scripts || packageNameId == 0)
        return vyk::String();
    return scripts->GetName(int32_t(packageNameId));
}

void RegionDBase::AddVisitor(Creature* creature)
{
    m_visitors.Insert(creature);
}

void RegionDBase::RemoveVisitor(Creature* creature)
{
    if (creature->CurrentRegion() != this) {
        DebugPrint("can't remove actor '%s' that is not in region '%s'\n", creature->Name().CText(), m_name.CText());
        return;
    }
    m_visitors.Erase(creature);
}

vyk::Set<vyk::String> RegionDBase::VisitorNames() const
{
    vyk::Set<vyk::String> names;
    for (const Creature* creature : m_visitors) {
        if (!creature->Name().IsEmpty())
            names.Insert(creature->Name());
    }
    return names;
}
