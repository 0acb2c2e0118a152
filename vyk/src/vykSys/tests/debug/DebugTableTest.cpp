/*
 * Checks table cells as values and a table that reads its rows from a registry. A cell is made
 * from a bool, number, text, record or object and can be shown as text, copied, moved and
 * compared; a reference-counted object that reports its destruction shows when cells let go of it.
 * The registry test walks a table through First, GetRow and Next, as a reader of tables must.
 */
#include "vykSys/debug/DebugTable.h"

#include "tests/support/SymbolScope.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vyk::String;
using vyk::Symbol;
using vyk::Debug::TableCell;

class Named : public vyk::Debug::TableObject {
public:
    // The counter is written in the destructor, so it must outlive the object.
    explicit Named(int* destroyed) : m_destroyed(destroyed) {}
    ~Named() override { ++*m_destroyed; }
    String TableText() const override { return String::FromText("named object"); }

private:
    int* m_destroyed;
};

TEST(DebugTableTest, CellsShowTheirValuesAsText)
{
    int destroyed = 0;
    // The cell in the array below holds the object and releases it when the array goes. The
    // counter is declared first, so it is still there at that moment.
    auto* object = new Named(&destroyed);
    const struct {
        TableCell cell;
        const char* text;
    } cases[] = {
        {TableCell::FromBool(true), "true"},
        {TableCell::FromBool(false), "false"},
        {TableCell::FromInt(-42), "-42"},
        {TableCell::FromFloat(0.5f), "0.5"},
        {TableCell::FromFloat(1e20f), "1e+20"},
        {TableCell::FromText("  padded "), "  padded "},
        {TableCell::FromRecord(String::FromText("record"), 1, 2), "record"},
        {TableCell::FromObject(nullptr), "<null>"},
        {TableCell::FromObject(object), "named object"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.cell.Text(), c.text);
    EXPECT_EQ(destroyed, 0);
}

TEST(DebugTableTest, CopiesOwnTheirTextsAndShareTheirObjects)
{
    int destroyed = 0;
    auto* object = new Named(&destroyed);
    {
        TableCell original = TableCell::FromObject(object);
        TableCell copy = original;
        // A new object starts uncounted, so two cells make a count of 2. The move hands the copy's
        // reference on and leaves the count at 2, and overwriting the original drops it to 1. The
        // moved cell gives up the last one at the end of the block.
        EXPECT_EQ(object->GetRefCount(), 2);
        TableCell moved = std::move(copy);
        EXPECT_EQ(object->GetRefCount(), 2);
        original = TableCell::FromInt(1);
        EXPECT_EQ(object->GetRefCount(), 1);
    }
    EXPECT_EQ(destroyed, 1); // the last cell released it

    String text = String::FromText("shared");
    TableCell first = TableCell::FromString(text);
    TableCell second = first;
    first = TableCell::FromBool(true);
    EXPECT_EQ(second.Text(), "shared");
    // The same buffer address shows that copying a cell shares the text's storage, which must
    // survive the first cell's change to a bool.
    EXPECT_EQ(second.Text().BufferAddress(), text.BufferAddress());
    TableCell record = TableCell::FromRecord(text, 3, 4);
    TableCell recordCopy = record;
    record = TableCell();
    EXPECT_EQ(recordCopy.Text(), "shared");
}

TEST(DebugTableTest, CellsOrderNumbersAsNumbersAndTextsWithoutCase)
{
    // Bools, ints and floats compare by value across kinds, so true equals 1 and 1.5 is less than
    // 2. Once a text is involved both sides compare as text: 10 comes before "9" because '1' sorts
    // before '9'.
    const struct {
        TableCell left;
        TableCell right;
        bool less;
        bool equal;
    } cases[] = {
        {TableCell::FromInt(2), TableCell::FromInt(10), true, false},
        {TableCell::FromBool(false), TableCell::FromBool(true), true, false},
        {TableCell::FromBool(true), TableCell::FromInt(1), false, true},
        {TableCell::FromFloat(1.5f), TableCell::FromFloat(1.25f), false, false},
        {TableCell::FromFloat(1.5f), TableCell::FromInt(2), true, false},
        // "apple" < "BANANA" once case is folded, although 'B' < 'a' in ASCII.
        {TableCell::FromText("apple"), TableCell::FromText("BANANA"), true, false},
        {TableCell::FromText("Heap"), TableCell::FromText("hEAP"), false, true},
        {TableCell::FromText("10"), TableCell::FromText("9"), true, false},
        // A number against a text compares their texts.
        {TableCell::FromInt(10), TableCell::FromText("9"), true, false},
        {TableCell::FromObject(nullptr), TableCell::FromText("<NULL>"), false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.left < c.right, c.less) << c.left.Text().CText() << " < " << c.right.Text().CText();
        EXPECT_EQ(c.left == c.right, c.equal) << c.left.Text().CText() << " == " << c.right.Text().CText();
    }
}

struct Entry {
    int32_t size = 0;
};

// Called for each record of the registry. The cells must be added in the order of the column
// titles, here name and then size.
void AddEntryRow(const Symbol& name, Entry& entry, vyk::Array<TableCell>& cells)
{
    cells.Add(TableCell::FromText(name.CText()));
    cells.Add(TableCell::FromInt(entry.size));
}

// Every row of the table, its cells' texts joined by blanks.
std::vector<std::string> RowsOf(vyk::Debug::Table& table)
{
    std::vector<std::string> rows;
    if (!table.First())
        return rows;
    // First already stands on the first row, so the row is read before Next moves on. Each row
    // gets a new array because the cells are appended to it.
    do {
        vyk::Array<TableCell> cells(vyk::AllocKind::Debug);
        table.GetRow(cells);
        std::string row;
        for (const TableCell& cell : cells)
            row += Cat(row.empty() ? "" : " ", cell.Text().CText());
        rows.push_back(row);
    } while (table.Next());
    return rows;
}

TEST(DebugTableTest, ARegistryTableShowsARowPerRecordInRegistryOrder)
{
    SymbolScope symbols;
    Entry small{3};
    Entry large{70};
    vyk::Map<Symbol, Entry*> registry;
    // The table refers to the registry and takes no copy, so the map must outlive it. It is still
    // empty here, and First then returns false.
    vyk::Debug::RegistryTable<Entry> table("Entries", 0, registry, {"Name", "Size"}, AddEntryRow);

    vyk::Array<vyk::Debug::TableColumn> columns(vyk::AllocKind::Debug);
    table.GetColumns(columns);
    ASSERT_EQ(columns.Count(), 2);
    EXPECT_EQ(columns[1].title, "Size");
    EXPECT_TRUE(RowsOf(table).empty());

    // Interned before "large", so it comes first in the rows although the alphabet would put it
    // last.
    registry[Symbol::FromText("small")] = &small;
    registry[Symbol::FromText("large")] = &large;
    // Read when the table is walked: records added after it was made show, in interning order.
    EXPECT_EQ(RowsOf(table), (std::vector<std::string>{"small 3", "large 70"}));
}

} // namespace
