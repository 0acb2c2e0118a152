/*
 * Walks the script types with a cursor. First gathers the type pointers and puts the cursor on row
 * 0, Next advances it, and GetRow reads the type under it, so GetRow needs a First or Next that
 * has just returned true. The rows are plain pointers, so the types must outlive the walk.
 */
#include "vykScript/runtime/ScriptTypeTable.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptType.h"

namespace vyk {

namespace {

constexpr const char* kColumnTitles[] = {"Package",     "Kind",        "Type",        "Mem.Total  ",
                                         "Mem.Type   ", "Mem.States ", "Mem.Enums  ", "Mem.Data   ",
                                         "Mem.Methods", "Mem.Code   ", "Mem.VTable "};

const char* KindText(const ScriptType& type)
{
    // Tested first, so a type carrying both flags shows as "Type", not "Native".
    if (type.Flags() & ScriptType::kValueType)
        return "Type";
    return type.Flags() & ScriptType::kNativeScript ? "Native" : "Script";
}

} // namespace

ScriptTypeTable::ScriptTypeTable(uint8_t group) : Table("Script Types", group) {}

void ScriptTypeTable::GetColumns(Array<Debug::TableColumn>& columns)
{
    for (const char* title : kColumnTitles)
        columns.Add({String::FromText(title), 0});
}

bool ScriptTypeTable::First()
{
    m_rows.Clear();
    m_row = 0;
    if (const ScriptManager* manager = ScriptManager::Instance()) {
        for (const auto& package : manager->Packages()) {
            for (const auto& type : package.second->Types())
                m_rows.Add(type.second.Get());
        }
    }
    return !m_rows.IsEmpty();
}

// With two rows the cursor goes from 0 to 1 (true), then to 2 (false), which is no longer a row.
bool ScriptTypeTable::Next() { return ++m_row < m_rows.Count(); }

void ScriptTypeTable::GetRow(Array<Debug::TableCell>& cells)
{
    const ScriptManager* manager = ScriptManager::Instance();
    const ScriptType& type = *m_rows[m_row];
    const Package* package = type.GetPackage();
    // A type without a package still gets an empty cell, so that the later cells keep their
    // columns.
    cells.Add(Debug::TableCell::FromString(package && manager ? manager->GetName(package->Name()) : String()));
    cells.Add(Debug::TableCell::FromText(KindText(type)));
    cells.Add(Debug::TableCell::FromString(manager ? manager->GetName(type.Name().spelled) : String()));
    const ScriptTypeMemory memory = type.GetMemory();
    // The order must match kColumnTitles: three text cells and these eight figures fill its eleven
    // columns.
    for (int32_t figure : {memory.total, memory.type, memory.states, memory.enums, memory.data, memory.methods,
                           memory.code, memory.vtable})
        cells.Add(Debug::TableCell::FromInt(figure));
}

} // namespace vyk
