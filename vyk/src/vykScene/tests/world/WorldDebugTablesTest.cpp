/*
 * Checks the debug tables for terrains, portals and lights, and the printed draw statistics,
 * against small hand-built worlds. The table tests build cells and groups where they need them,
 * construct a table over one of the manager's registries, and flatten it through Listed into rows
 * of text that are compared in order. The statistics test builds on the same fixture: it sets
 * debug flags, fills matching counters in a terrain group and a recording device, and compares the
 * lines the device recorded. The flags are static state, so that fixture clears them before and
 * after.
 */
#include "vykScene/world/WorldDebugTables.h"

#include "tests/support/RecordingRenderDevice.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykRender/model/Model.h"
#include "vykScene/tests/world/CellWorldFixture.h"
#include "vykScene/world/Light.h"
#include "vykScene/world/Terrain.h"
#include "vykScene/world/TerrainGroup.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/math/Matrix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace celltest;
using vyk::Debug::Table;
using vyk::Debug::TableCell;
using Rows = std::vector<std::vector<std::string>>;

// Every row of the table as its cells' texts, the column titles first.
Rows Listed(Table& table)
{
    Rows rows;
    vyk::Array<vyk::Debug::TableColumn> columns{vyk::AllocKind::Debug};
    table.GetColumns(columns);
    rows.emplace_back();
    for (const vyk::Debug::TableColumn& column : columns)
        rows.back().push_back(column.title.CText());
    // First moves to the first row and Next to the one after; each returns false when there is no
    // such row, so an empty table skips the loop and yields the title row alone.
    for (bool more = table.First(); more; more = table.Next()) {
        vyk::Array<TableCell> cells{vyk::AllocKind::Debug};
        table.GetRow(cells);
        rows.emplace_back();
        for (const TableCell& cell : cells)
            rows.back().push_back(cell.Text().CText());
        // A missing or surplus cell would put values under the wrong title. Being an EXPECT, the
        // check reports this and lets the listing go on.
        EXPECT_EQ(rows.back().size(), columns.Count());
    }
    // Asked again after it has returned false, or after First found nothing, Next must still
    // return false.
    EXPECT_FALSE(table.Next()) << "nothing after the last row";
    return rows;
}

class WorldDebugTablesTest : public CellWorldFixture {
protected:
    // Builds a group of the given cells and registers the cells and the group with the manager
    // whose registries the tables read. Each cell is added and registered before the group gets
    // its space and is registered itself. An empty list gives a registered group without cells.
    RefCountPtr<CellGroup> Group(const char* name, std::initializer_list<Cell*> cells)
    {
        RefCountPtr<CellGroup> group = new CellGroup(Name(name));
        for (Cell* cell : cells) {
            group->AddCell(cell);
            cell->Register(manager.Get());
        }
        group->SetSpace(&space);
        group->Register(manager.Get());
        return group;
    }
};

} // namespace

TEST_F(WorldDebugTablesTest, WithoutGroupsTheTablesHaveNoRows)
{
    vyk::TerrainDebugTable terrains(manager->GetGroupRegistry());
    vyk::PortalDebugTable portals(manager->GetCellRegistry());
    vyk::LightDebugTable lights(manager->GetGroupRegistry());
    // One row means the titles alone, since Listed adds them even for an empty table.
    EXPECT_EQ(Listed(terrains).size(), 1u);
    EXPECT_EQ(Listed(portals).size(), 1u);
    EXPECT_EQ(Listed(lights).size(), 1u);
    EXPECT_STREQ(terrains.Name(), "terrain");
    EXPECT_STREQ(portals.Name(), "portals");
}

TEST_F(WorldDebugTablesTest, ThePortalsTableListsEveryCellsPortalsSkippingCellsWithoutAny)
{
    // The attic has no portals and so gets no row, yet it counts as loaded for the hall's north
    // portal.
    RefCountPtr<Cell> bare = MakeCell("attic", Around({0, 0, 30}));
    RefCountPtr<Cell> hall = MakeCell("hall", Around({0, 0, 0}), {{"", "yard"}, {"north", "attic"}});
    RefCountPtr<Cell> yard = MakeCell("yard", Around({0, 0, 10}), {{"back", "hall"}});
    RefCountPtr<CellGroup> group = Group("house", {bare.Get(), hall.Get(), yard.Get()});
    // This portal is closed but seen, while the hall's other one keeps its initial state, so the
    // two columns must differ in opposite ways: drawn and enabled read true, false for north and
    // false, true for the portal to the yard.
    hall->GetPortal(1)->SetOpen(false);
    hall->GetPortal(1)->SetSeen(true);
    // Without an owner there is no cell to name, so the row reads ERROR under "from cell" while
    // the target, hall, is still found.
    yard->GetPortal(0)->SetOwner(nullptr);
    // No cell called street is made here, so the gate's row ends in false. The garden belongs to a
    // second group, which shows that the table is not bound to one group.
    RefCountPtr<Cell> away = MakeCell("garden", Around({0, 0, 50}), {{"gate", "street"}});
    RefCountPtr<CellGroup> other = Group("outside", {away.Get()});

    // In the registry's order, which is the order the names were made in.
    vyk::PortalDebugTable portals(manager->GetCellRegistry());
    const Rows expected = {
        {"name", "drawn", "enabled", "from cell", "to cell", "other cell loaded"},
        {"???", "false", "true", "hall", "yard", "true"},
        {"north", "true", "false", "hall", "attic", "true"},
        {"back", "false", "true", "ERROR", "hall", "true"},
        {"gate", "false", "true", "garden", "street", "false"},
    };
    EXPECT_EQ(Listed(portals), expected);
}

TEST_F(WorldDebugTablesTest, TheTerrainTableListsEachGroupsTerrainsWithTheirPlaceAndModel)
{
    // Both terrains share this model, and the name column shows its name, rock, rather than first
    // or second. Built from null parts, it gives 0 faces and 0 vertices.
    RefCountPtr<vyk::Model> model =
        new vyk::RigidModel(Name("rock"), nullptr, nullptr, nullptr, vyk::KeywordTable());
    vyk::Matrix placed;
    placed.SetTranslation({1, 2.5f, -3});
    vyk::Matrix turned;
    turned.m[3][0] = 7;  // not part of a rotation: ignored
    // Marked as linear, the matrix counts as having no translation, so the 7 written above must
    // come out as x 0 in the second row.
    turned.kind = vyk::Matrix::kLinear;
    // A group without terrains adds no row and must not end the listing.
    RefCountPtr<CellGroup> empty = Group("empty", {});
    RefCountPtr<CellGroup> rocks = Group("rocks", {});
    rocks->AddTerrain(new vyk::Terrain(Name("first"), placed, placed, nullptr, model.Get(), nullptr, 0));
    rocks->AddTerrain(new vyk::Terrain(Name("second"), turned, turned, nullptr, model.Get(), nullptr, 0));

    vyk::TerrainDebugTable terrains(manager->GetGroupRegistry());
    const Rows expected = {
        {"name", "Num Faces", "Num Vertices", "x", "y", "z", "Tri-Stripped", "Registered VMO", "Has VMO Data (RMD)"},
        {"rock", "0", "0", "1", "2.5", "-3", "false", "false", "false"},
        {"rock", "0", "0", "0", "0", "0", "false", "false", "false"},
    };
    EXPECT_EQ(Listed(terrains), expected);
}

// A light of a kind the table does not name.
class OtherLight final : public vyk::DirectedLight {
public:
    // The table must fall back to Other for this value and print zeros for the position, as it
    // does for a plain directed light.
    int32_t GetType() const override { return 7; }
};

TEST_F(WorldDebugTablesTest, TheLightsTableListsEachGroupsLightsAndPlacesOnlyOmniAndSpotLights)
{
    RefCountPtr<CellGroup> dark = Group("dark", {});
    RefCountPtr<CellGroup> lit = Group("lit", {});
    RefCountPtr<vyk::DirectedLight> moon = new vyk::DirectedLight;
    // The fourth component has no column in the table; r, g and b are listed.
    moon->SetColor({0.25f, 0.5f, 1, 1});
    moon->SetCastShadow(true);
    RefCountPtr<vyk::OmniLight> torch = new vyk::OmniLight;
    torch->SetPosition(1, 2, 3);
    torch->SetColor({1, 0.5f, 0, 1});
    RefCountPtr<vyk::SpotLight> lamp = new vyk::SpotLight;
    lamp->SetPosition(-4, 5, 6);
    RefCountPtr<OtherLight> other = new OtherLight;
    // The lights are added in the order in which their rows are expected.
    for (vyk::Light* light : std::initializer_list<vyk::Light*>{moon.Get(), torch.Get(), lamp.Get(), other.Get()})
        lit->GetLightSet().Add(light);

    vyk::LightDebugTable lights(manager->GetGroupRegistry());
    // The lamp was given no colour, so its row shows the zeros of a new spot light beside the
    // position that was set.
    const Rows expected = {
        {"type", "pos.x", "pos.y", "pos.z", "color.r", "color.g", "color.b", "CastShadow"},
        {"Directed", "0", "0", "0", "0.25", "0.5", "1", "true"},
        {"Omni", "1", "2", "3", "1", "0.5", "0", "false"},
        {"Spot", "-4", "5", "6", "0", "0", "0", "false"},
        {"Other", "0", "0", "0", "0", "0", "0", "false"},
    };
    EXPECT_EQ(Listed(lights), expected);
    EXPECT_STREQ(lights.Name(), "lights");
}

// Sets up one registered group, house, with one cell, hall, and a terrain group that holds this
// cell, so that a listing by group has a single line to print. That line carries the name hall,
// not house.
class CellDrawStatsTest : public WorldDebugTablesTest {
protected:
    CellDrawStatsTest()
    {
        DebugFlags::Register(kDebugEngine, DebugFlags::CoreGroup(kDebugEngine));
        DebugFlags::Clear(kDebugEngine, DebugEngineFlag::ShowTerrainRenderingStats);
        DebugFlags::Clear(kDebugEngine, DebugEngineFlag::ShowRenderTotals);
        hall = MakeCell("hall", Around({0, 0, 0}));
        group = Group("house", {hall.Get()});
        terrainGroup = new vyk::TerrainGroup;
        terrainGroup->AddCell(hall.Get());
        group->AddTerrainGroup(terrainGroup.Get());
    }
    ~CellDrawStatsTest() override
    {
        // The flags outlive the test object, so one left set would change what later tests in the
        // same process see.
        DebugFlags::Clear(kDebugEngine, DebugEngineFlag::ShowTerrainRenderingStats);
        DebugFlags::Clear(kDebugEngine, DebugEngineFlag::ShowRenderTotals);
    }

    // Objects and terrain triangles in the group's counters and in the device's totals.
    void Count(uint32_t terrainTriangles)
    {
        // Both sets get the same values, so the hall line and the totals line show equal numbers,
        // and neither set starts at zero when the reset is checked.
        for (vyk::DrawStats* stats : {&terrainGroup->GetStats(), &device.GetDrawStats()}) {
            stats->counters[5] = 2;
            stats->counters[7] = terrainTriangles;
            stats->counters[9] = 4;
        }
    }
    std::vector<std::string> Printed()
    {
        // Calls recorded for earlier cases are dropped first, so the result holds just what this
        // one call printed.
        device.ClearCalls();
        vyk::PrintCellDrawStats(device);
        std::vector<std::string> lines;
        for (const vyk::RenderCall* call : device.CallsOf(vyk::RenderOp::PrintLine))
            lines.push_back(call->text.CText());
        return lines;
    }

    vyk::RecordingRenderDevice device;
    RefCountPtr<Cell> hall;
    RefCountPtr<CellGroup> group;
    RefCountPtr<vyk::TerrainGroup> terrainGroup;
};

TEST_F(CellDrawStatsTest, TheFlagsChooseTheLinesAndEveryViewStartsFromZero)
{
    const std::string header = "OBJ/TOT TERTRI ANIM  TOT   GROUP\n";
    // Built from the counts 2, 10 and 4 that Count stores: the last pair reads 4/14 because 10 and
    // 4 make 14.
    const std::string totals = "  2/2   (   10     4/14     TOTALS\n";
    const std::string hallLine = "  2/2   (   10     4/14     hall\n";
    struct Case {
        bool terrainStats;
        bool renderTotals;
        uint32_t terrainTriangles;
        std::vector<std::string> lines;
    };
    // With neither flag set nothing is printed. Terrain statistics alone give the hall line and
    // the totals; once render totals are on, the hall line goes, whatever the other flag says.
    // With 0 terrain triangles the header stands alone, although the other two counters are 2 and
    // 4.
    const std::vector<Case> cases = {
        {false, false, 10, {}},
        {true, false, 10, {header, hallLine, totals}},
        {true, true, 10, {header, totals}},
        {false, true, 10, {header, totals}},
        {false, true, 0, {header}},
    };
    // Both flags are set or cleared anew for each case, so no case depends on the one before.
    for (const Case& c : cases) {
        (c.terrainStats ? DebugFlags::Set : DebugFlags::Clear)(kDebugEngine, DebugEngineFlag::ShowTerrainRenderingStats);
        (c.renderTotals ? DebugFlags::Set : DebugFlags::Clear)(kDebugEngine, DebugEngineFlag::ShowRenderTotals);
        Count(c.terrainTriangles);
        EXPECT_EQ(Printed(), c.lines) << c.terrainStats << c.renderTotals << " " << c.terrainTriangles;
        // The counters must be back at zero even in the first case, where nothing is printed: the
        // reset does not depend on the flags. Otherwise the counts of one view would run into the
        // next.
        for (uint32_t i = 0; i < vyk::DrawStats::kCounterCount; ++i) {
            EXPECT_EQ(device.GetDrawStats().counters[i], 0u) << i;
            EXPECT_EQ(terrainGroup->GetStats().counters[i], 0u) << i;
        }
    }
}
