/*
 * Holds a package's scripts by canonical name id and its references to other packages by name id,
 * and resolves a script name across both. CreateScript and AddScript both end in StoreScript,
 * which makes this package the owner; paths that let a script go clear the owner only if it still
 * points here. References are plain ids, looked up through the script manager at search time.
 */
#include "vykScript/source/PackageSource.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/source/ScriptSource.h"
#include "vykSys/containers/Array.h"

namespace vyk {

PackageSource::PackageSource(int32_t nameId) : m_name(nameId) {}

PackageSource::~PackageSource()
{
    // Scripts held elsewhere survive this package without a dangling owner.
    for (auto& entry : m_scripts) {
        if (entry.second->Owner() == this)
            entry.second->SetOwner(nullptr);
    }
}

void PackageSource::AddReference(int32_t packageNameId)
{
    // The second value tells whether the id was new, so repeating a reference leaves the unchanged
    // flag as it was.
    if (m_references.Insert(packageNameId).second)
        m_unchanged = 0;
}

void PackageSource::RemoveReference(int32_t packageNameId)
{
    if (m_references.Erase(packageNameId))
        m_unchanged = 0;
}

void PackageSource::StoreScript(ScriptSource* script)
{
    RefCountPtr<ScriptSource>& slot = m_scripts[script->Name().canonical];
    // A new name gives an empty slot, hence the null test. The old script's owner is cleared
    // before the assignment below, which may free that script.
    if (slot && slot != script && slot->Owner() == this)
        slot->SetOwner(nullptr);
    script->SetOwner(this);
    slot = script;
    m_unchanged = 0;
}

ScriptSource* PackageSource::CreateScript(ScriptName name)
{
    ScriptSource* script = new ScriptSource(name);
    StoreScript(script);
    return script;
}

ScriptSource* PackageSource::MakeScript(ScriptName name)
{
    auto found = m_scripts.Find(name.canonical);
    return found != m_scripts.end() ? found->second.Get() : CreateScript(name);
}

void PackageSource::AddScript(ScriptSource* script)
{
    StoreScript(script);
}

void PackageSource::RemoveScript(uint16_t canonicalId)
{
    auto found = m_scripts.Find(canonicalId);
    if (found == m_scripts.end())
        return;
    if (found->second->Owner() == this)
        found->second->SetOwner(nullptr);
    m_scripts.Erase(found);
}

ScriptSource* PackageSource::FindScript(uint16_t canonicalId) const
{
    ScriptManager* manager = ScriptManager::Instance();
    Array<const PackageSource*> queue(AllocKind::VykScript);
    // Packages may refer to each other: each is queued once, which keeps the breadth-first order.
    Set<const PackageSource*> queued;
    queue.Add(this);
    queued.Insert(this);
    // Count is read on each pass because the body grows the queue. If A refers to B and C, and B
    // to D, the order is A, B, C, D.
    for (int32_t next = 0; next < queue.Count(); ++next) {
        const PackageSource* package = queue[next];
        auto found = package->m_scripts.Find(canonicalId);
        if (found != package->m_scripts.end())
            return found->second.Get();
        // Without a manager, ids cannot be resolved and only this package is searched.
        if (!manager)
            continue;
        for (int32_t reference : package->m_references) {
            const PackageSource* source = manager->FindPackageSource(reference);
            if (source && queued.Insert(source).second)
                queue.Add(source);
        }
    }
    return nullptr;
}

int32_t PackageSource::MemSize() const
{
    int32_t total = static_cast<int32_t>(sizeof(*this));
    for (const auto& entry : m_scripts)
        total += entry.second->MemSize();
    return total;
}

} // namespace vyk
