/*
 * Drives the debug manager as a user of the console does: open the "Debug tables..." entry, choose
 * a subsystem, choose a table, and compare the text that lands in the log with what FormatTable
 * returns. Registrations and tables take numbered slots from the manager, and the same numbers are
 * the ids of their console entries. A registration has to come before its tables, because a table
 * is constructed with its subsystem's slot as its group. Further tests cover the numbering of
 * slots up to its limit and the layout of a dump.
 */
#include "vykSys/debug/DebugManager.h"

#include "tests/support/LogCapture.h"
#include "vykSys/debug/ConsoleUI.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/DebugTable.h"
#include "vykSys/debug/MemoryStats.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/time/TimeDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vyk::ConsoleUIActionItem;
using vyk::ConsoleUIGroup;
using vyk::ConsoleUIStack;
using vyk::DebugManager;
using vyk::DebugRegistration;
using vyk::String;
using vyk::Debug::TableCell;
using vyk::Debug::TableColumn;

// A table of fixed rows: each row a list of cells.
class FixedTable : public vyk::Debug::Table {
public:
    FixedTable(const char* name, uint8_t group) : Table(name, group) {}

    void GetColumns(vyk::Array<TableColumn>& columns) override
    {
        for (const char* title : titles) {
            TableColumn column;
            column.title = String::FromText(title);
            column.width = 8;
            columns.Add(column);
        }
    }
    bool First() override
    {
        m_row = 0;
        return !rows.empty();
    }
    // Steps first and then compares, so on the last row it returns false with m_row one past the
    // end. GetRow may be called only after First or Next has returned true.
    bool Next() override { return ++m_row < rows.size(); }
    void GetRow(vyk::Array<TableCell>& cells) override
    {
        for (const TableCell& cell : rows[m_row])
            cells.Add(cell);
    }

    std::vector<const char*> titles;
    std::vector<std::vector<TableCell>> rows;

private:
    size_t m_row = 0;
};

std::vector<std::string> TitlesOf(const ConsoleUIGroup* group)
{
    std::vector<std::string> titles;
    for (const ConsoleUIGroup* child : group->Children())
        titles.push_back(child->Title().CText());
    return titles;
}

// Each test starts the console with its "Debug" menu and then the debug manager, as the application
// frame does, and takes the debug log's lines.
class DebugManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stack = ConsoleUIStack::Create();
        stack->AppendEntry(new vyk::ConsoleUIMenuBar(1));
        // Startup puts its tables entry into the debug menu, so the menu has to exist by then.
        CreateDebugMenu();
        manager = DebugManager::Startup();
        stack->SetActive(true);
    }
    void TearDown() override
    {
        ConsoleUIStack::Destroy();
        DebugManager::Shutdown();
    }

    // Looks for the id among the children of the topmost entry, so the list that holds it must be
    // open already. The cast isn't checked: the id must belong to an action item. Returns whatever
    // is on top afterwards, which is a new list if the item opened one.
    ConsoleUIGroup* Activate(int32_t id)
    {
        auto* item = static_cast<ConsoleUIActionItem*>(stack->Top()->FindChild(id));
        EXPECT_NE(item, nullptr) << "no entry " << id;
        if (item)
            item->Activate();
        return stack->Top();
    }

    LogCapture log;
    ConsoleUIStack* stack = nullptr;
    DebugManager* manager = nullptr;
};

TEST_F(DebugManagerTest, StartupMakesTheTimeDatabaseTheMemoryTablesAndTheConsoleEntry)
{
    EXPECT_NE(Debug::TimeDatabase::Get(), nullptr);
    ASSERT_NE(vyk::MemoryStats::Get(), nullptr);
    EXPECT_NE(vyk::MemoryStats::Get()->Group(), 0);
    EXPECT_EQ(std::string(manager->RegistrationAt(vyk::MemoryStats::Get()->Group())->Name()), "Memory");
    ConsoleUIGroup* entry = DebugFlags::DebugMenu()->FindChild(DebugManager::kTablesEntryId);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Title(), "Debug tables...");
    // A second Startup hands back the running manager instead of making another.
    EXPECT_EQ(DebugManager::Startup(), manager);

    // TearDown calls Shutdown once more after this, so a repeated call has to be harmless.
    DebugManager::Shutdown();
    EXPECT_EQ(DebugManager::Get(), nullptr);
    EXPECT_EQ(vyk::MemoryStats::Get(), nullptr);
    EXPECT_EQ(Debug::TimeDatabase::Get(), nullptr);
}

TEST_F(DebugManagerTest, TheConsoleListsSubsystemsWithTablesThenTheirTablesThenDumpsOne)
{
    DebugRegistration idle;
    idle.Register("Idle System");
    DebugRegistration owner;
    owner.Register("Script System");
    FixedTable types("Script types", owner.Slot());
    types.titles = {"Name", "Count"};
    types.rows = {{TableCell::FromText("gamecamera"), TableCell::FromInt(3)}};
    FixedTable other("Other types", owner.Slot());
    { FixedTable gone("Gone", owner.Slot()); }
    { FixedTable destroyed("Destroyed", idle.Slot()); }

    stack->FindGroup(DebugManager::kTablesEntryId)->Activate();
    ConsoleUIGroup* subsystems = stack->Top();
    EXPECT_EQ(subsystems->Title(), "Subsystems");
    // "Misc" always comes first, even with no table in group 0; "Idle System" has no live table.
    EXPECT_EQ(TitlesOf(subsystems), (std::vector<std::string>{"Misc", "Memory", "Script System"}));

    // The entry's id is the registration's slot, and in the list it opens the ids are the tables'
    // slots. The table named "Gone" has been destroyed and must not be listed.
    ConsoleUIGroup* tables = Activate(owner.Slot());
    EXPECT_EQ(tables->Title(), "Tables");
    EXPECT_EQ(TitlesOf(tables), (std::vector<std::string>{"Script types", "Other types"}));

    Activate(types.Slot());
    EXPECT_EQ(log.All(), DebugManager::FormatTable(types).CText());
    EXPECT_NE(log.All().find("gamecamera\t3\n"), std::string::npos);

    // The lists are rebuilt from what is live when they open, and vanish when closed.
    stack->Back();
    EXPECT_EQ(stack->Top(), subsystems);
    ConsoleUIGroup* misc = Activate(0);
    EXPECT_TRUE(TitlesOf(misc).empty());
}

TEST_F(DebugManagerTest, ADumpLongerThanOnePrintComesOutWhole)
{
    FixedTable table("Long", 0);
    table.titles = {"Name", "Count"};
    for (int32_t i = 0; i < 100; ++i)
        table.rows.push_back({TableCell::FromText("some row of the table"), TableCell::FromInt(i)});
    table.rows.push_back({TableCell::FromString(String::FromFill(1500, 'x')), TableCell::FromInt(100)});

    stack->FindGroup(DebugManager::kTablesEntryId)->Activate();
    Activate(0);
    Activate(table.Slot());

    const std::string dump = DebugManager::FormatTable(table).CText();
    // A single print is cut at kLineSize, so the dump must be longer than two of them for this
    // test to show that it is sent in pieces with nothing lost between them.
    ASSERT_GT(dump.size(), 2 * vyk::DebugLog::kLineSize);
    EXPECT_EQ(log.All(), dump);
}

TEST_F(DebugManagerTest, SlotsAreNeverReused)
{
    auto first = std::make_unique<FixedTable>("first", 0);
    auto second = std::make_unique<FixedTable>("second", 0);
    auto third = std::make_unique<FixedTable>("third", 0);
    uint8_t secondSlot = second->Slot();
    second.reset();
    FixedTable fourth("fourth", 0);
    // The three tables before it took consecutive slots, and the second one's has been vacated.
    // The new table still gets the next fresh number, so an old slot can't come to mean a
    // different table. The check is relative because the memory tables already hold slots.
    EXPECT_EQ(fourth.Slot(), first->Slot() + 3);
    EXPECT_EQ(manager->TableAt(secondSlot), nullptr);
    EXPECT_EQ(manager->TableAt(third->Slot()), third.get());

    DebugRegistration registration;
    registration.Register("Sound System");
    uint8_t slot = registration.Slot();
    registration.Unregister();
    EXPECT_EQ(registration.Slot(), 0);
    EXPECT_EQ(manager->RegistrationAt(slot), nullptr);
    registration.Register("Sound System");
    EXPECT_EQ(registration.Slot(), slot + 1);
}

TEST_F(DebugManagerTest, RegistrationsAndTablesPastSlot255AreRefusedNotWrapped)
{
    std::vector<std::unique_ptr<FixedTable>> tables;
    // Loops on the manager's count rather than a fixed number, since Startup has already used some
    // slots. It ends with 256 slots counted, the last being 255, the highest a uint8_t can hold;
    // one more would wrap to 0.
    while (manager->TableSlots() <= DebugManager::kMaxSlot)
        tables.push_back(std::make_unique<FixedTable>("filler", 0));
    EXPECT_EQ(tables.back()->Slot(), 255);
    std::vector<std::unique_ptr<DebugRegistration>> registrations;
    while (manager->RegistrationSlots() <= DebugManager::kMaxSlot) {
        registrations.push_back(std::make_unique<DebugRegistration>());
        registrations.back()->Register("filler");
    }
    EXPECT_TRUE(log.All().empty());

    {
        // A refused table is still a usable object with slot 0. Its destruction at the end of the
        // block must leave the slots as they are, which the counts and the null at slot 0 check
        // below.
        FixedTable refused("One too many", 0);
        EXPECT_EQ(refused.Slot(), 0);
    }
    DebugRegistration refused;
    refused.Register("Effect System");
    EXPECT_EQ(refused.Slot(), 0);
    EXPECT_EQ(manager->TableSlots(), 256);
    EXPECT_EQ(manager->RegistrationSlots(), 256);
    EXPECT_EQ(manager->TableAt(0), nullptr);
    EXPECT_EQ(manager->RegistrationAt(0), nullptr);
    EXPECT_EQ(log.All(), "Debug::Table::Table: no slot left for 'One too many'\n"
                         "DebugRegistration::Register: no slot left for 'Effect System'\n");
}

TEST_F(DebugManagerTest, TheDumpTrimsCellsAndSeparatesThemWithTabs)
{
    FixedTable table("Cells", 0);
    // The blanks after the A stay, because titles are printed as given, while cells lose blanks,
    // tabs and line ends at both sides. The column width of 8 has no effect on the dump. An empty
    // last cell still has its tab in front, so the columns keep their places.
    table.titles = {"A     ", "B", "C"};
    table.rows = {{TableCell::FromText(" \t padded\r\n"), TableCell::FromBool(true), TableCell::FromObject(nullptr)},
                  {TableCell::FromFloat(2.5f), TableCell::FromInt(-1), TableCell::FromText("")}};
    const std::string ruler(83, '=');
    EXPECT_EQ(DebugManager::FormatTable(table).CText(), ruler + "\nDebug table: Cells\n" + ruler + "\n" +
                                                            "A     \tB\tC\n"
                                                            "padded\ttrue\t<null>\n"
                                                            "2.5\t-1\t\n" +
                                                            ruler + "\n");

    FixedTable empty("Empty", 0);
    // Without columns the title line is left out altogether, so two rulers follow each other.
    EXPECT_EQ(DebugManager::FormatTable(empty).CText(), ruler + "\nDebug table: Empty\n" + ruler + "\n" + ruler + "\n");
}

} // namespace
