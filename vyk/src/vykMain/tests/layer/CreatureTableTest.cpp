/*
 * Checks that a debug table over a creature list shows the list's current content on each pass.
 * The column and row routines are handed to the creature tick, and the view draws on them when it
 * is read. Pass flattens one whole reading into a string, so each expectation compares titles and
 * rows together.
 */
#include "vykMain/layer/CreatureTable.h"

#include "vykScene/creature/CreatureTick.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vyk::Debug::TableCell;
using vyk::Debug::TableColumn;

void Columns(vyk::Array<TableColumn>& columns)
{
    for (const char* title : {"name", "class", "pos.x"})
        columns.Add(TableColumn{vyk::String::FromText(title), 8});
}

// The row holds the creature's address, which the test gave it as a small number.
void Row(Creature* creature, vyk::Array<TableCell>& cells)
{
    // Row converts the pointer and never follows it, so the made-up addresses 1, 2 and 3 need no
    // creature behind them.
    cells.Add(TableCell::FromInt(static_cast<int32_t>(reinterpret_cast<intptr_t>(creature))));
}

// The viewer's protocol: the columns once, then first, row, next, row ... until next answers false.
std::string Pass(vyk::Debug::Table& table)
{
    vyk::Array<TableColumn> columns;
    table.GetColumns(columns);
    std::string out;
    for (const TableColumn& column : columns)
        out += std::string(column.title.CText()) + " ";
    out += "|";
    for (bool more = table.First(); more; more = table.Next()) {
        // Row only appends, so a fresh array per row keeps cells[0] the current row's cell.
        vyk::Array<TableCell> cells;
        table.GetRow(cells);
        out += Cat(" ", cells[0].Text().CText());
    }
    return out;
}

TEST(CreatureTableTest, OneRowPerCreatureOfTheListAsItIsAtEachPass)
{
    vyk::CreatureTick::Create()->SetTableRoutines(Columns, Row);
    vyk::List<Creature*> creatures;
    // Built once, while the list is empty; the later passes must pick up the pushed entries
    // through this same view.
    vyk::Debug::CollectionView<vyk::List<Creature*>> view(creatures, "creatures", 0);
    EXPECT_EQ(Pass(view), "name class pos.x |");
    creatures.PushBack(reinterpret_cast<Creature*>(intptr_t{1}));
    creatures.PushBack(reinterpret_cast<Creature*>(intptr_t{2}));
    EXPECT_EQ(Pass(view), "name class pos.x | 1 2");
    creatures.PushBack(reinterpret_cast<Creature*>(intptr_t{3}));
    EXPECT_EQ(Pass(view), "name class pos.x | 1 2 3");
    vyk::CreatureTick::Destroy();
}

} // namespace
