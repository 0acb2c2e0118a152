/*
 * Gives a region's script access to its hint table, its name and its super-jump paths. When the
 * script starts, the table named after the creature's home region is loaded and wrapped in a
 * script object, and both are held here; until then GetHintTable returns null. Paths take two
 * steps: a script gets a new one from NewSuperJumpPath, then hands it to AddSuperJumpPath, which
 * passes a copy to the creature's top behaviour.
 */
#include "game/scriptclasses/region/Sregionkeeper.h"

#include "game/script/classes/Sstringtable.h"
#include "game/scriptclasses/world/Sabcsuperjumppath.h"
#include "vykFile/tables/StringTableManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScript/core/ScriptManager.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/Symbol.h"

#include <string>

Sregionkeeper::Sregionkeeper(vyk::ScriptType* type) : _Sregionkeeper(type) {}

Sregionkeeper::~Sregionkeeper()
{
    m_hintTableScript = nullptr;
    m_hintTable = nullptr;
}

void Sregionkeeper::StartObject()
{
    // The table is loaded before the base class starts the script, so it is there for the start
    // code. Without a region the script still starts, just with no hints.
    const Creature* creature = GetCreatureOf();
    if (creature && creature->HomeRegion())
        LoadHintTable();
    else
        DebugPrint("RegionKeeper.Start: has no associated region\n");
    _Sregionkeeper::StartObject();
}

// Needs a creature with a home region, which StartObject has checked; neither is tested here.
void Sregionkeeper::LoadHintTable()
{
    Creature* creature = GetCreatureOf();
    // A region named "harbor" looks for the table "harbor_hints".
    const std::string name = std::string(creature->HomeRegion()->Name().CText()) + kHintSuffix;
    vyk::RefCountPtr<vyk::StringTable> table;
    if (vyk::StringTableManager* tables = vyk::StringTableManager::Instance())
        tables->Get(table, vyk::Symbol::FromText(name.c_str()));
    m_hintTable = table;
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    if (!m_hintTable || !scripts) {
        m_hintTableScript = nullptr;
        return;
    }
    m_hintTableScript = vyk::RefCountPtr<vyk::ScriptObject>(scripts->CreateObject(vyk::String::FromText(kStringTableClass)));
    auto* wrapper = dynamic_cast<Sstringtable*>(m_hintTableScript.Get());
    if (!wrapper) {
        // From here on the table stays held although no script object wraps it, so HintTable and
        // GetHintTable can differ.
        m_hintTableScript = nullptr;
        return;
    }
    if (CreatureFactory* factory = creature->GetClass())
        factory->HoldResource(vyk::RefCountPtr<vyk::RefCount>(wrapper));
    AddToScope(wrapper);
    wrapper->SetTable(m_hintTable.Get());
}

vyk::String Sregionkeeper::GetRegionName()
{
    const Creature* creature = GetCreatureOf();
    if (!creature || !creature->HomeRegion()) {
        DebugPrint("RegionKeeper.GetRegionName: has no associated region\n");
        return vyk::String();
    }
    return creature->HomeRegion()->Name();
}

Sstringtable* Sregionkeeper::GetHintTable()
{
    return dynamic_cast<Sstringtable*>(m_hintTableScript.Get());
}

void Sregionkeeper::AddSuperJumpPath(Sabcsuperjumppath* path)
{
    if (!path) {
        DebugPrint("RegionKeeper.AddSuperJumpPath(ABCSuperJumpPath path): path == Null\n");
        return;
    }
    // The keeper holds a copy of its own: a new object, with no holders yet.
    vyk::RefCountPtr<vyk::SuperJumpPathInfo> copy(new vyk::SuperJumpPathInfo(*path->Path()));
    // If the top behaviour is not a region keeper, nothing takes the copy and it is released on
    // return.
    const Creature* creature = GetCreatureOf();
    auto* keeper = creature ? dynamic_cast<vyk::RegionKeeperBehavior*>(creature->TopBehavior()) : nullptr;
    if (keeper)
        keeper->AddSuperJumpPath(copy.Get());
}

Sabcsuperjumppath* Sregionkeeper::NewSuperJumpPath(const vyk::String& source, const vyk::String& destination,
                                                   const vyk::String& viewer)
{
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    vyk::RefCountPtr<vyk::ScriptObject> made(
        scripts ? scripts->CreateObject(vyk::String::FromText(kSuperJumpPathClass)) : nullptr);
    auto* path = dynamic_cast<Sabcsuperjumppath*>(made.Get());
    if (!path)
        return nullptr;
    path->Path()->SrcAreaCreatureName = source;
    path->Path()->DstAreaCreatureName = destination;
    path->Path()->ViewerCreatureName = viewer;
    // The local pointer drops its reference on return, so the object is given to the scope before
    // the bare pointer goes out.
    AddToScope(path);
    return path;
}
