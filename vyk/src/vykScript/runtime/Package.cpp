/*
 * Keeps a package's script types and imports and finds types across them. Construction enters the
 * package in the script manager when there is one; destruction detaches the types first, then
 * drops them, the imports, the registration and finally the source. A lookup tries the package's
 * own map and then walks the packages reachable through imports. The size functions read the same
 * containers and feed the debug table's row.
 */
#include "vykScript/runtime/Package.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/source/PackageSource.h"
#include "vykSys/log/DebugLog.h"

namespace vyk {

namespace {

// The bytes of one entry of the type map.
constexpr int32_t kTypeEntrySize = int32_t(sizeof(TreeNode) + sizeof(std::pair<const uint16_t, RefCountPtr<ScriptType>>));

} // namespace

Package::Package(int32_t nameId) : m_name(nameId)
{
    if (ScriptManager* manager = ScriptManager::Instance())
        manager->RegisterPackage(this);
}

Package::~Package()
{
    ScriptManager* manager = ScriptManager::Instance();
    // Every type is detached before the first is released, so a type that lives on keeps no
    // pointer to the dying package.
    for (auto& entry : m_types) {
        entry.second->Invalidate();
        entry.second->SetPackage(nullptr);
    }
    for (auto& entry : m_types) {
        // The map still holds one reference here, so a count of 2 already means another holder.
        if (entry.second->GetRefCount() > 1 && manager) {
            DebugTrace("Warning: Script '%s/%s' still referenced after package destruction!\n",
                       manager->GetName(m_name).CText(), manager->GetName(entry.first).CText());
        }
    }
    m_types.Clear();
    m_imports.Clear();
    if (manager)
        manager->UnregisterPackage(this);
    m_source.Release();
}

PackageSource* Package::GetSource() const { return m_source.Get(); }
void Package::SetSource(PackageSource* source) { m_source = source; }
void Package::ReleaseSource() { m_source.Release(); }

void Package::AddType(ScriptType* type)
{
    m_types[type->Name().canonical] = type;
    type->SetPackage(this);
}

void Package::RemoveType(ScriptType* type)
{
    auto found = m_types.Find(type->Name().canonical);
    // A later type of the same name may have taken the entry; it then stays.
    if (found == m_types.end() || found->second.Get() != type)
        return;
    // Erase drops the map's reference, which may be the last; this one keeps the type alive until
    // the entry is gone.
    RefCountPtr<ScriptType> held(type);
    type->Invalidate();
    type->SetPackage(nullptr);
    m_types.Erase(found);
}

void Package::AddImport(Package* package)
{
    if (package)
        m_imports.Add(package);
}

void Package::RemoveImport(Package* package)
{
    for (int32_t i = 0; i < m_imports.Count(); ++i) {
        if (m_imports[i].Get() == package) {
            m_imports.RemoveAt(i);
            return;
        }
    }
}

ScriptType* Package::FindType(uint16_t key) const
{
    auto own = m_types.Find(key);
    if (own != m_types.end())
        return own->second.Get();
    // The queue keeps every package met, so it is also the record of those already searched.
    Array<const Package*> queue(AllocKind::ScriptType);
    queue.Add(this);
    // The queue grows during the walk, hence the index. If A imports B and C, and B imports A and
    // C, the queue becomes A, B, C and the walk ends after three packages.
    for (int32_t next = 0; next < queue.Count(); ++next) {
        const Package* package = queue[next];
        // Entry 0 is this package, whose map was tried above.
        if (next > 0) {
            auto found = package->m_types.Find(key);
            if (found != package->m_types.end())
                return found->second.Get();
        }
        for (const RefCountPtr<Package>& import : package->m_imports) {
            bool met = false;
            for (const Package* seen : queue)
                met = met || seen == import.Get();
            if (!met)
                queue.Add(import.Get());
        }
    }
    return nullptr;
}

int32_t Package::OwnMemSize() const
{
    // Imports count by capacity, so reserved but unused slots are included.
    return int32_t(sizeof(Package)) + m_types.Count() * kTypeEntrySize +
           m_imports.Capacity() * int32_t(sizeof(RefCountPtr<Package>));
}

int32_t Package::MemSize() const
{
    int32_t total = OwnMemSize();
    for (const auto& entry : m_types)
        total += entry.second->GetMemoryTotal();
    return total;
}

void Package::GetTableColumns(Array<Debug::TableColumn>& columns)
{
    for (const char* title : {"Package", "Scripts", "Mem.Total  ", "Mem.Package"})
        columns.Add({String::FromText(title), 0});
}

void Package::GetTableRow(Array<Debug::TableCell>& cells) const
{
    const ScriptManager* manager = ScriptManager::Instance();
    cells.Add(Debug::TableCell::FromString(manager ? manager->GetName(m_name) : String()));
    cells.Add(Debug::TableCell::FromInt(TypeCount()));
    cells.Add(Debug::TableCell::FromInt(MemSize()));
    cells.Add(Debug::TableCell::FromInt(OwnMemSize()));
}

} // namespace vyk
