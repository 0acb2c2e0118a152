/*
 * Lists debug tables by subsystem in the console and prints the chosen one as text. Registrations
 * and tables get slot numbers in two separate lists, and these numbers travel as the ids of
 * console rows: ShowSubsystems offers the groups, ShowTables the tables of the chosen group, and
 * DumpTable prints the chosen table. The three actions need the manager made by Startup and return
 * at once when there is none.
 */
#include "vykSys/debug/DebugManager.h"

#include "vykSys/debug/ConsoleUI.h"
#include "vykSys/debug/DebugTable.h"
#include "vykSys/debug/MemoryStats.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/time/TimeDatabase.h"

namespace vyk {

namespace {

DebugManager* g_manager = nullptr;

// Must equal DebugFlags::kDebugMenuId, or Startup would not find the "Debug" menu. The entry of
// flag group 0 also has id 200, but the search reaches the menu before its children.
constexpr int32_t kDebugMenuId = 200;
constexpr const char* kTrimmed = " \t\r\n";

// Builds a list of action items that is destroyed when it closes, and opens it.
void OpenList(ConsoleUIScrollList* list)
{
    list->AddFlags(ConsoleUIGroup::kDeleteOnClose);
    list->Open();
}

// Appends the texts separated by tabs, the last one followed by a line end.
void AppendLine(String& out, const Array<String>& texts)
{
    for (int32_t i = 0; i < texts.Count(); ++i) {
        out += texts[i];
        out.AppendCText(i + 1 < texts.Count() ? "\t" : "\n");
    }
}

// A dump runs to far more text than one print carries (a print is cut to the line buffer): it goes
// out a line at a time, and a line longer than the buffer in pieces that fit.
void PrintInLines(const String& text)
{
    const uint32_t longest = static_cast<uint32_t>(DebugLog::kLineSize - 1);
    // Each piece ends just after a line end, at the end of the text or at the size limit. If
    // longest were 255, a line of 600 characters would go out as 255, 255 and 90.
    for (uint32_t start = 0; start < text.Length();) {
        uint32_t end = text.FindFirstOfCText("\n", start);
        end = end == String::kNotFound ? text.Length() : end + 1;
        if (end - start > longest)
            end = start + longest;
        DebugPrintString(String::Substring(text, start, end - start));
        start = end;
    }
}

} // namespace

void DebugRegistration::Register(const char* name)
{
    Unregister();
    m_name = name;
    if (DebugManager* manager = DebugManager::Get())
        m_slot = manager->AddRegistration(this);
}

void DebugRegistration::Unregister()
{
    DebugManager* manager = DebugManager::Get();
    // The slot must still hold this registration: after a Shutdown and a new Startup, the
    // remembered number may belong to another one, whose entry has to stay.
    if (manager && m_slot != 0 && manager->RegistrationAt(m_slot) == this)
        manager->RemoveRegistration(m_slot);
    m_slot = 0;
}

DebugManager::DebugManager()
{
    // A null entry takes slot 0 in both lists, so real entries start at 1 and 0 can mean no slot,
    // or the "Misc" group.
    m_subsystems.Add(nullptr);
    m_tables.Add(nullptr);
}

DebugManager::~DebugManager() = default;

DebugManager* DebugManager::Startup()
{
    if (g_manager)
        return g_manager;
    g_manager = new (AllocKind::Debug) DebugManager();
    ::Debug::TimeDatabase::Create();
    MemoryStats::Create();
    // The entry is added only when the console and its "Debug" menu already exist, so
    // CreateDebugMenu has to run first.
    if (ConsoleUIStack* stack = ConsoleUIStack::Get()) {
        if (ConsoleUIGroup* menu = stack->FindGroup(kDebugMenuId)) {
            menu->AddChild(
                new ConsoleUIActionItem(kTablesEntryId, String::FromText("Debug tables..."), &ShowSubsystems));
        }
    }
    return g_manager;
}

void DebugManager::Shutdown()
{
    // Reverse order of Startup: the manager goes last, so Get still answers it while the other two
    // are destroyed.
    MemoryStats::Destroy();
    ::Debug::TimeDatabase::Destroy();
    delete g_manager;
    g_manager = nullptr;
}

DebugManager* DebugManager::Get()
{
    return g_manager;
}

uint8_t DebugManager::AddRegistration(DebugRegistration* registration)
{
    int32_t slot = m_subsystems.Count();
    // Slots are handed out in rising order and not reused, since removal only nulls an entry and
    // the others keep their numbers. The result is a uint8_t, so kMaxSlot must not pass 255.
    if (slot > kMaxSlot) {
        DebugPrint("DebugRegistration::Register: no slot left for '%s'\n",
                   registration->Name() ? registration->Name() : "");
        return 0;
    }
    m_subsystems.Add(registration);
    return static_cast<uint8_t>(slot);
}

uint8_t DebugManager::AddTable(Debug::Table* table)
{
    int32_t slot = m_tables.Count();
    if (slot > kMaxSlot) {
        DebugPrint("Debug::Table::Table: no slot left for '%s'\n", table->Name() ? table->Name() : "");
        return 0;
    }
    m_tables.Add(table);
    return static_cast<uint8_t>(slot);
}

void DebugManager::RemoveRegistration(uint8_t slot)
{
    if (slot < m_subsystems.Count())
        m_subsystems[slot] = nullptr;
}

void DebugManager::RemoveTable(uint8_t slot)
{
    if (slot < m_tables.Count())
        m_tables[slot] = nullptr;
}

DebugRegistration* DebugManager::RegistrationAt(int32_t slot) const
{
    return slot >= 0 && slot < m_subsystems.Count() ? m_subsystems[slot] : nullptr;
}

Debug::Table* DebugManager::TableAt(int32_t slot) const
{
    return slot >= 0 && slot < m_tables.Count() ? m_tables[slot] : nullptr;
}

bool DebugManager::HasTables(uint8_t group) const
{
    for (const Debug::Table* table : m_tables) {
        if (table && table->Group() == group)
            return true;
    }
    return false;
}

void DebugManager::ShowSubsystems(ConsoleUIActionItem*)
{
    if (!g_manager)
        return;
    auto* list = new ConsoleUIScrollList(0, String::FromText("Subsystems"));
    list->AddChild(new ConsoleUIActionItem(0, String::FromText("Misc"), &ShowTables));
    for (int32_t slot = 1; slot < g_manager->m_subsystems.Count(); ++slot) {
        const DebugRegistration* registration = g_manager->m_subsystems[slot];
        if (registration && g_manager->HasTables(static_cast<uint8_t>(slot)))
            list->AddChild(new ConsoleUIActionItem(slot, String::FromText(registration->Name()), &ShowTables));
    }
    OpenList(list);
}

void DebugManager::ShowTables(ConsoleUIActionItem* item)
{
    if (!g_manager)
        return;
    auto* list = new ConsoleUIScrollList(0, String::FromText("Tables"));
    for (int32_t slot = 1; slot < g_manager->m_tables.Count(); ++slot) {
        const Debug::Table* table = g_manager->m_tables[slot];
        // The activated row's id is the group, while the new rows carry table slots: row 3 lists
        // the tables whose Group() is 3, and a table in slot 7 gets id 7 for DumpTable.
        if (table && table->Group() == item->Id())
            list->AddChild(new ConsoleUIActionItem(slot, String::FromText(table->Name()), &DumpTable));
    }
    OpenList(list);
}

void DebugManager::DumpTable(ConsoleUIActionItem* item)
{
    if (!g_manager)
        return;
    // Looked up by slot only now, since the table may have been removed while the list was open;
    // then nothing is printed.
    if (Debug::Table* table = g_manager->TableAt(item->Id()))
        PrintInLines(FormatTable(*table));
}

String DebugManager::FormatTable(Debug::Table& table)
{
    String ruler = String::FromFill(kRulerLength, '=');
    ruler.AppendCText("\n");

    String out = ruler;
    out.AppendCText("Debug table: ");
    out.AppendCText(table.Name());
    out.AppendCText("\n");
    out += ruler;

    Array<Debug::TableColumn> columns(AllocKind::Debug);
    table.GetColumns(columns);
    Array<String> texts(AllocKind::Debug);
    for (const Debug::TableColumn& column : columns)
        texts.Add(column.title);
    AppendLine(out, texts);

    if (table.First()) {
        Array<Debug::TableCell> cells(AllocKind::Debug);
        do {
            cells.Clear();
            // Without this the first row would repeat the column titles, which are still in texts.
            texts.Clear();
            table.GetRow(cells);
            for (const Debug::TableCell& cell : cells) {
                String text = cell.Text();
                // A tab or line end at the edge of a cell would break up the tab-separated row: "
                // 12\n" becomes "12".
                text.TrimLeft(kTrimmed);
                text.TrimRight(kTrimmed);
                texts.Add(text);
            }
            AppendLine(out, texts);
        } while (table.Next());
    }
    out += ruler;
    return out;
}

} // namespace vyk
