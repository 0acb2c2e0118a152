/*
 * Exercises cells, the portals that join them, the groups that hold them and the manager that
 * files them by name, against a recording render device and a captured log. Most tests build cells
 * with the fixture's helpers, register them, then drop a reference and look at what the remaining
 * objects still point to. Registration is what links portals to neighbouring cells, and
 * destruction is what undoes the links, so the order of these steps is the subject of many tests.
 * Others fill an output array beforehand or compare exact sequences, because appending and result
 * order are part of what the queries promise.
 */
#include "vykScene/world/Cell.h"

#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykRender/device/RenderItem.h"
#include "vykRender/device/RenderObject.h"
#include "vykRender/model/Model.h"
#include "vykRender/placement/Drawable.h"
#include "vykRender/placement/StaticModelInst.h"
#include "vykScene/tests/world/CellWorldFixture.h"
#include "vykScene/world/CellBSP.h"
#include "vykScene/world/CellMarker.h"
#include "vykScene/world/Terrain.h"
#include "vykScene/world/TerrainGroup.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/time/DeferredDeleter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace celltest;
using vyk::Array;
using vyk::Terrain;

using Log = std::vector<std::string>;

// Copies the names out in array order, so a comparison checks the order as well as the members and
// a failure prints readable text.
std::vector<std::string> NamesOf(const Array<Cell*>& cells)
{
    std::vector<std::string> names;
    for (const Cell* cell : cells)
        names.push_back(cell->GetName().CText());
    return names;
}

// A drawable that notes each draw.
class CountingDrawable final : public vyk::Drawable {
public:
    // Keeps the key of each call rather than a count, so a test sees both how often the drawable
    // was drawn and which key the cell handed on.
    void Draw(int32_t key) override { keys.push_back(key); }
    std::vector<int32_t> keys;
};

// A cell and a terrain group that note their own end, for the order a group is taken down in.
class NotedCell final : public Cell {
public:
    NotedCell(const char* name, Log& log) : Cell(Name(name)), m_log(log) {}
    // The name can still be read here because the base part of the cell is destroyed only after
    // this body has run.
    ~NotedCell() override { m_log.push_back(std::string("cell ") + GetName().CText()); }

private:
    // A reference into the test, so the log has to be declared before whatever holds the cell and
    // outlive it.
    Log& m_log;
};

// Carries a label of its own, since a terrain group's GetName is built from the names of its cells
// and these groups have none.
class NotedTerrainGroup final : public vyk::TerrainGroup {
public:
    NotedTerrainGroup(const char* name, Log& log) : m_name(name), m_log(log) {}
    ~NotedTerrainGroup() override { m_log.push_back(std::string("terrain group ") + m_name); }

private:
    // Only the pointer is kept, so the text must outlive the group; the tests pass string
    // literals.
    const char* m_name;
    Log& m_log;
};

// A drawn terrain item that counts its draws.
struct CountingItem final : vyk::RenderItem {
    void Draw() override { ++draws; }
    int32_t draws = 0;
};

class CellTest : public CellWorldFixture {
protected:
    // This body runs before the members and the base fixture are destroyed, so the deleter is
    // already gone when the terrains and the manager are released.
    ~CellTest() override { DeferredDeleter::Destroy(); }

    // A group of the cells, in the test's space, registered with its cells.
    RefCountPtr<CellGroup> Group(const char* name, std::initializer_list<RefCountPtr<Cell>> cells)
    {
        // The cells are added and registered first, then the group gets its space and is
        // registered. The references in the list end with the caller's full expression, so a cell
        // made inside the call lives on only through the group.
        RefCountPtr<CellGroup> group = new CellGroup(Name(name));
        for (const RefCountPtr<Cell>& cell : cells) {
            group->AddCell(cell.Get());
            cell->Register(manager.Get());
        }
        group->SetSpace(&space);
        group->Register(manager.Get());
        return group;
    }

    // A terrain whose box is the unit cube around the point.
    RefCountPtr<Terrain> TerrainAt(const char* name, const Vec3& at) { return terrains.At(name, at); }

    // Declared ahead of the terrains so that the deleter exists before they are constructed. The
    // pointer is not owning; the destructor ends the deleter through the class.
    DeferredDeleter* deleter = DeferredDeleter::Create();
    BoxTerrains terrains;
};

} // namespace

TEST_F(CellTest, ANewCellHasTheDefaultEnvironment)
{
    RefCountPtr<Cell> cell = new Cell(Name("hall"));
    const vyk::FogSettings& fog = cell->GetFogRecord();
    EXPECT_FALSE(fog.enabled);
    EXPECT_EQ(fog.start, 100.0f);
    EXPECT_EQ(fog.end, 500.0f);
    EXPECT_EQ(fog.density, 0.5f);
    EXPECT_EQ(fog.color, (vyk::Vec4{0, 0, 0, 1}));
    float ambient[4];
    cell->GetAmbient(ambient);
    EXPECT_EQ(std::vector<float>(ambient, ambient + 4), (std::vector<float>{0.3f, 0.3f, 0.3f, 1.0f}));
    // A cell has no volume until it is given one, and its bounds say so with a flag instead of a
    // box of size zero at the origin.
    EXPECT_TRUE(cell->GetBounds().empty);
    EXPECT_EQ(cell->GetBackgroundColor(), (vyk::Vec4{0, 0, 0, 1}));
    EXPECT_EQ(cell->GetManager(), nullptr);
}

// Separates a lookup that cannot work, which is logged, from a name that simply is not there,
// which returns null in silence.
TEST_F(CellTest, PortalLookupsSayWhyTheyFindNothing)
{
    RefCountPtr<Cell> bare = MakeCell("cellar", Around({0, 0, 0}));
    RefCountPtr<Cell> old = MakeCell("attic", Around({0, 0, 0}), {{"", "hall"}});
    RefCountPtr<Cell> named = MakeCell("hall", Around({0, 0, 0}), {{"door", "yard"}, {"gate", "attic"}});
    LogCapture log;
    EXPECT_EQ(bare->GetPortalByName(Name("door")), nullptr);
    EXPECT_EQ(bare->GetPortalToCell(Name("hall")), nullptr);
    // Two, because the lookup by portal name and the lookup by adjacent cell each log the same
    // message once.
    EXPECT_EQ(log.Count("Failed to get portal from cell cellar: cell has no portals."), 2);
    EXPECT_EQ(old->GetPortalByName(Name("door")), nullptr);
    EXPECT_TRUE(log.Has({"Failed to get portal from cell attic: portals have no names.\nRe-export from max"}));
    // Taken after the expected messages, so the later comparison sees only lines added by the
    // lookups on the hall.
    const size_t before = log.lines.size();
    // Portals keep the order they were given in: "gate" is the second, index 1, while the one
    // leading to the yard is "door", index 0.
    EXPECT_EQ(named->GetPortalByName(Name("gate")), named->GetPortal(1));
    EXPECT_EQ(named->GetPortalToCell(Name("yard")), named->GetPortal(0));
    EXPECT_EQ(named->GetPortalByName(Name("window")), nullptr);
    EXPECT_EQ(log.lines.size(), before) << "a name that is not there is no fault";
    EXPECT_EQ(named->GetPortal(0)->GetOwner(), named.Get());
}

// Registering b first leaves its portal to a unlinked, as there is no a yet. When a registers,
// both directions are joined: its own portal finds b, and b's waiting portal finds a.
TEST_F(CellTest, CellsLinkTheirPortalsInEitherOrderAndUnlinkWhenDestroyed)
{
    RefCountPtr<Cell> a = MakeCell("a", Around({0, 0, 0}), {{"ab", "b"}});
    // The second portal names a cell that is never made, which shows that a portal without a
    // target stays null while its sibling is linked.
    RefCountPtr<Cell> b = MakeCell("b", Around({2, 0, 0}), {{"ba", "a"}, {"bx", "nowhere"}});
    b->Register(manager.Get());
    EXPECT_EQ(b->GetPortal(0)->GetAdjacentCell(), nullptr);
    a->Register(manager.Get());
    EXPECT_EQ(a->GetPortal(0)->GetAdjacentCell(), b.Get());
    EXPECT_EQ(b->GetPortal(0)->GetAdjacentCell(), a.Get());
    EXPECT_EQ(b->GetPortal(1)->GetAdjacentCell(), nullptr);
    EXPECT_EQ(manager->FindPortalByName(Name("b"), Name("ba")), b->GetPortal(0));
    EXPECT_EQ(manager->FindPortalToCell(Name("a"), Name("b")), a->GetPortal(0));
    EXPECT_EQ(manager->FindPortalByName(Name("c"), Name("ba")), nullptr);

    // These free functions take only names and report success as a bool. One picks the portal by
    // its own name, the other by the cell it leads to, and both calls here reach portal 0 of b.
    EXPECT_TRUE(vyk::EnablePortal(Name("b"), Name("ba"), false));
    EXPECT_FALSE(b->GetPortal(0)->IsOpen());
    EXPECT_TRUE(vyk::EnablePortalByAdjacentCellName(Name("b"), Name("a"), true));
    EXPECT_TRUE(b->GetPortal(0)->IsOpen());
    // A portal or cell that is not there is reported and nothing changes.
    EXPECT_FALSE(vyk::EnablePortal(Name("b"), Name("bc"), false));
    // Passes false, so a call that wrongly fell back to another portal would close the open one
    // and fail the next check.
    EXPECT_FALSE(vyk::EnablePortalByAdjacentCellName(Name("b"), Name("c"), false));
    EXPECT_TRUE(b->GetPortal(0)->IsOpen());

    // This drops the last reference and destroys b at once, which shows that neither the registry
    // nor the link from a keeps a cell alive.
    b = nullptr;
    EXPECT_EQ(a->GetPortal(0)->GetAdjacentCell(), nullptr);
    EXPECT_EQ(manager->FindCell(Name("b")), nullptr);
}

// The registry finds the portals that name a cell by their adjacent names as they are now: a portal a
// registered cell takes later is linked when its cell comes, and a renamed one follows its new name.
TEST_F(CellTest, PortalsAddedOrRenamedAfterRegisteringLinkByTheirNamesOfNow)
{
    RefCountPtr<Cell> a = MakeCell("a", Around({0, 0, 0}));
    a->Register(manager.Get());
    // The temporary reference ends with this statement, so the portal survives only because the
    // cell takes a reference of its own.
    a->AddPortal(SquarePortal("ab", "b").Get());
    CellPortal* door = a->GetPortal(0);
    RefCountPtr<Cell> b = MakeCell("b", Around({2, 0, 0}));
    b->Register(manager.Get());
    EXPECT_EQ(door->GetAdjacentCell(), b.Get());

    // Renaming alone does not touch the link. Until c registers, the door carries the name "c"
    // while still pointing at b.
    door->SetAdjacentName(Name("c"));
    EXPECT_EQ(door->GetAdjacentCell(), b.Get()) << "linked again only when a cell of the new name comes";
    RefCountPtr<Cell> c = MakeCell("c", Around({4, 0, 0}));
    c->Register(manager.Get());
    EXPECT_EQ(door->GetAdjacentCell(), c.Get());
    // By now the door points at c, so the end of b must leave it alone. Clearing links by what a
    // portal used to name would break the next check.
    b = nullptr;
    EXPECT_EQ(door->GetAdjacentCell(), c.Get()) << "the door no longer names b";
    c = nullptr;
    EXPECT_EQ(door->GetAdjacentCell(), nullptr);
}

TEST_F(CellTest, ADuplicateNameKeepsTheFirstCellAndItsLinks)
{
    RefCountPtr<Cell> a = MakeCell("a", Around({0, 0, 0}), {{"ab", "b"}});
    RefCountPtr<Cell> b = MakeCell("b", Around({2, 0, 0}), {{"ba", "a"}});
    // Its portal names a, which is registered by then, so a null link later can only come from the
    // refused registration and not from a missing target.
    RefCountPtr<Cell> second = MakeCell("b", Around({4, 0, 0}), {{"ba2", "a"}});
    a->Register(manager.Get());
    b->Register(manager.Get());
    {
        // The capture covers this one registration, which lets the whole log be compared with a
        // single line.
        LogCapture log;
        second->Register(manager.Get());
        EXPECT_EQ(log.All(), "Duplicate Cell Name: b\n");
    }
    EXPECT_EQ(manager->FindCell(Name("b")), b.Get());
    EXPECT_EQ(second->GetPortal(0)->GetAdjacentCell(), nullptr) << "the newcomer's portals are not linked";
    EXPECT_EQ(a->GetPortal(0)->GetAdjacentCell(), b.Get());
    // The newcomer going takes nothing from the cell filed under its name.
    second = nullptr;
    // The portal "ab" looks for the name "b", which the newcomer also bore. Unlinking by name
    // alone, without asking which cell is filed under it, would have cleared this link.
    EXPECT_EQ(a->GetPortal(0)->GetAdjacentCell(), b.Get());
    EXPECT_EQ(manager->FindCell(Name("b")), b.Get());
}

TEST_F(CellTest, DrawDrawsTheDrawablesAndTheTerrainsInOneCall)
{
    vyk::RecordingRenderDevice device;
    // The instance is a global pointer to a local device, so it is set back to null before the
    // test returns.
    vyk::RenderDevice::SetInstance(&device);
    RefCountPtr<Cell> cell = MakeCell("hall", Around({0, 0, 0}));
    CountingDrawable drawable;
    // The call is made on the drawable, yet the cell's Draw reaches it afterwards: the two record
    // each other.
    drawable.AddCell(cell.Get());
    cell->Draw(5);
    EXPECT_TRUE(cell->IsDrawn());
    // IsDrawing holds only while Draw is running, whereas IsDrawn stays set until ResetDrawn.
    EXPECT_FALSE(cell->IsDrawing());
    EXPECT_EQ(drawable.keys, (std::vector<int32_t>{5}));
    EXPECT_TRUE(device.CallsOf(vyk::RenderOp::DrawVisibleItems).IsEmpty()) << "no terrains, no terrain draw";
    EXPECT_EQ(device.Counters().terrainCount, 0);

    CountingItem items[2];
    vyk::RenderItem* pointers[] = {&items[0], &items[1]};
    cell->SetTerrainDrawables(pointers, 2);
    cell->Draw(6);
    // Still one call after two draws, as the first had no terrain items and the second passes both
    // items together. The counter below goes up by the number of items, 2, and not by the number
    // of calls.
    ASSERT_EQ(device.CallsOf(vyk::RenderOp::DrawVisibleItems).Count(), 1);
    EXPECT_EQ(device.Counters().terrainCount, 2);
    cell->ResetDrawn();
    EXPECT_FALSE(cell->IsDrawn());
    vyk::RenderDevice::SetInstance(nullptr);
}

// The cell goes first here while its drawables live on, so it must take itself out of each
// drawable's list or leave them with a dangling pointer.
TEST_F(CellTest, ADestroyedCellLeavesItsDrawables)
{
    RefCountPtr<Cell> hall = MakeCell("hall", Around({0, 0, 0}));
    RefCountPtr<Cell> yard = MakeCell("yard", Around({2, 0, 0}), {{"out", "hall"}});
    hall->Register(manager.Get());
    yard->Register(manager.Get());
    CountingDrawable first;
    CountingDrawable second;
    first.AddCell(hall.Get());
    second.AddCell(yard.Get());
    // The second drawable lies in two cells, so that the end of the hall can be seen to remove one
    // entry and keep the yard's.
    second.AddCell(hall.Get());
    EXPECT_EQ(hall->GetDrawables().Count(), 2);
    hall = nullptr;
    EXPECT_TRUE(first.Cells().IsEmpty());
    ASSERT_EQ(second.Cells().Count(), 1);
    EXPECT_EQ(second.Cells().Front(), static_cast<vyk::PlacementCell*>(yard.Get()));
    EXPECT_EQ(yard->GetPortal(0)->GetAdjacentCell(), nullptr);
}

// The drawable is never added to a cell: constructing it is enough to enter it in the manager's
// list, and destroying it takes it out.
TEST_F(CellTest, DrawablesRegisterWithTheManagerForTheirWholeLife)
{
    {
        CountingDrawable drawable;
        EXPECT_EQ(manager->GetDrawables().Count(), 1);
        EXPECT_EQ(manager->GetDrawables().Front(), &drawable);
    }
    EXPECT_TRUE(manager->GetDrawables().IsEmpty());
}

TEST_F(CellTest, TerrainsInAVolumePassTheFilterByPresence)
{
    RefCountPtr<Cell> cell = MakeCell("hall", Around({0, 0, 0}));
    RefCountPtr<Terrain> near = TerrainAt("near", {0, 0, 0});
    // The unit cube around x = 2 starts at x = 1.5, exactly where the volume below ends, so bounds
    // that merely touch count as inside. The one at x = 10 is well outside.
    RefCountPtr<Terrain> touching = TerrainAt("touching", {2, 0, 0});
    RefCountPtr<Terrain> far = TerrainAt("far", {10, 0, 0});
    cell->AddTerrain(near.Get());
    cell->AddTerrain(touching.Get());
    cell->AddTerrain(far.Get());
    EXPECT_EQ(cell->FindTerrain(Name("touching")), touching.Get());
    EXPECT_EQ(cell->FindTerrain(Name("none")), nullptr);

    Array<Terrain*> filter;
    filter.Add(touching.Get());
    const Box volume{{-1, -1, -1}, {1.5f, 1, 1}};
    struct Case {
        bool include;
        std::vector<Terrain*> expected;
    };
    // With true, the result keeps terrains of the volume that are in the filter; with false, those
    // that are not. The volume holds "near" and "touching" and the filter names only "touching",
    // so each case leaves one.
    const Case cases[] = {{true, {touching.Get()}}, {false, {near.Get()}}};
    for (const Case& c : cases) {
        Array<Terrain*> out;
        // Filled beforehand with a terrain the query would not return, to show that results are
        // appended and earlier entries stay.
        out.Add(far.Get());
        cell->CollectTerrainsInVolume(volume, out, filter, c.include);
        std::vector<Terrain*> expected{far.Get()};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(std::vector<Terrain*>(out.begin(), out.end()), expected) << c.include;
    }
}

// Without a tree the group compares the volume with the bounds of its cells; with one it relies on
// the cells the tree marks. Either way the results follow the order in which the cells were added.
TEST_F(CellTest, GroupQueriesAppendInCellOrderWithAndWithoutATree)
{
    RefCountPtr<Cell> west = MakeCell("west", Around({-4, 0, 0}));
    RefCountPtr<Cell> middle = MakeCell("middle", Around({0, 0, 0}));
    RefCountPtr<Cell> east = MakeCell("east", Around({4, 0, 0}));
    RefCountPtr<CellGroup> group = Group("level", {west, middle, east});

    struct Case {
        const char* what;
        Vec3 centre;
        float radius;
        std::vector<std::string> expected;
    };
    // In the second case the sphere covers x from -3 to -1 and so reaches the cells around -4 and
    // 0 but not the one around 4. A radius of 0 asks about a point.
    const Case cases[] = {
        {"a point in one cell", {4, 0, 0}, 0, {"kept", "east"}},
        {"touching two", {-2, 0, 0}, 1, {"kept", "west", "middle"}},
        {"outside the group", {0, 20, 0}, 1, {"kept"}},
    };
    RefCountPtr<Cell> kept = MakeCell("kept", Around({0, 0, 0}));
    for (const Case& c : cases) {
        Array<Cell*> out;
        out.Add(kept.Get());
        group->CollectCellsInSphere(c.centre, c.radius, out);
        EXPECT_EQ(NamesOf(out), c.expected) << c.what;
    }

    // A tree whose leaves name the cells back to front: the order is still the cells'. The tree marks the
    // east cell for a box it does not touch, and misses the middle one.
    auto* tree = new vyk::CellBSP(
        new vyk::CellBSPNonLeaf({1, 0, 0}, 0, new vyk::CellBSPLeaf(2), new vyk::CellBSPLeaf(0)));
    // The box from x = -1 to 1 straddles the tree's plane at x = 0, so both leaves are visited and
    // cells 2 and 0 are marked. They come out as west, east because the mask is read by rising
    // index, and the middle cell, index 1, is in no leaf.
    group->SetBSP(tree);
    Array<Cell*> out;
    group->CollectCellsInBox(Box{{-1, -1, -1}, {1, 1, 1}}, out);
    EXPECT_EQ(NamesOf(out), (std::vector<std::string>{"west", "east"}));
    out.Clear();
    // The sphere also straddles x = 0, so the tree alone would mark two cells. It lies at y = 20,
    // outside the group's bounds, and is turned away before the tree is asked.
    group->CollectCellsInSphere({0, 20, 0}, 1, out);
    EXPECT_TRUE(out.IsEmpty()) << "the group's bounds come first";

    // The two halves of the box query.
    vyk::CellMask mask;
    // A bit stands for a cell's index in the group, so bit 1 selects the middle cell whatever its
    // bounds.
    mask.Set(1);
    group->CollectCellsFromMask(mask, out);
    group->CollectCellsTouchingBox(Box{{3, 0, 0}, {3, 0, 0}}, out);
    EXPECT_EQ(NamesOf(out), (std::vector<std::string>{"middle", "east"}));
}

TEST_F(CellTest, TheManagerFindsCellsOfOneSpaceInRegistryOrder)
{
    RefCountPtr<CellGroup> first = Group("alpha", {MakeCell("a1", Around({0, 0, 0}))});
    RefCountPtr<CellGroup> second = Group("beta", {MakeCell("b1", Around({1, 0, 0}))});
    // Declared before the group that points to it, so that the space is destroyed after that
    // group.
    vyk::Space elsewhere;
    RefCountPtr<CellGroup> other = new CellGroup(Name("gamma"));
    RefCountPtr<Cell> c1 = MakeCell("c1", Around({0, 0, 0}));
    other->AddCell(c1.Get());
    other->SetSpace(&elsewhere);
    other->Register(manager.Get());

    Array<Cell*> out;
    // The point at x = 0.5 lies within the cells around 0 and around 1. The cell c1 covers it too,
    // but belongs to the other space and must not appear.
    manager->FindCellsIntersectingSphere({0.5f, 0, 0}, 0, &space, out);
    EXPECT_EQ(NamesOf(out), (std::vector<std::string>{"a1", "b1"}));
    out.Clear();
    manager->FindCellsIntersectingSphere({0.5f, 0, 0}, 0, &elsewhere, out);
    EXPECT_EQ(NamesOf(out), (std::vector<std::string>{"c1"}));
}

TEST_F(CellTest, TheWorldExtentIsTheDiagonalOfTheGroupsWithBounds)
{
    EXPECT_EQ(manager->WorldExtent(), 0.0f);
    RefCountPtr<CellGroup> empty = Group("empty", {});
    EXPECT_EQ(manager->WorldExtent(), 0.0f) << "a group without bounds adds nothing";
    // The box measures 1 by 2 by 2, so its diagonal is the square root of 1 + 4 + 4, which is 3.
    RefCountPtr<CellGroup> near = Group("near", {MakeCell("n", Box{{0, 0, 0}, {1, 2, 2}})});
    EXPECT_FLOAT_EQ(manager->WorldExtent(), 3.0f);
    RefCountPtr<CellGroup> far = Group("far", {MakeCell("f", Box{{-3, 0, 0}, {0, 0, 0}})});
    // The joint box runs from -3 to 1 in x and from 0 to 2 in y and z. Its diagonal is that of one
    // box around both groups, not the sum of their own diagonals.
    EXPECT_FLOAT_EQ(manager->WorldExtent(), std::sqrt(16.0f + 4.0f + 4.0f));
    // The extent shrinks again once a group is gone, so it must follow the groups registered now
    // and not a running maximum.
    far = nullptr;
    EXPECT_FLOAT_EQ(manager->WorldExtent(), 3.0f);
}

TEST_F(CellTest, ALaterGroupOfTheSameNameTakesTheEntry)
{
    RefCountPtr<CellGroup> first = Group("level", {});
    RefCountPtr<CellGroup> second = Group("level", {});
    EXPECT_EQ(manager->Find(Name("level")), second.Get());
    // The older group no longer owns the entry, so its end must not remove it. Erasing by name
    // without comparing the group would lose the second one.
    first = nullptr;
    EXPECT_EQ(manager->Find(Name("level")), second.Get());
    second = nullptr;
    EXPECT_EQ(manager->Find(Name("level")), nullptr);
}

TEST_F(CellTest, AGroupReleasesItsCellsBeforeItsTerrainGroupsLastToFirst)
{
    // Declared before the group, because the destructors of the cells and terrain groups write to
    // it.
    Log log;
    RefCountPtr<CellGroup> group = new CellGroup(Name("level"));
    // The group is handed the only reference, so releasing the group destroys the cell on the spot
    // and the log shows the true order.
    group->AddCell(new NotedCell("hall", log));
    group->AddCell(new NotedCell("yard", log));
    group->AddTerrainGroup(new NotedTerrainGroup("first", log));
    group->AddTerrainGroup(new NotedTerrainGroup("second", log));
    group->Register(manager.Get());
    group = nullptr;
    // Only the terrain groups go last to first; the cells go in the order they were added. The
    // order matters to whatever a cell's end still needs from a terrain group.
    EXPECT_EQ(log, (Log{"cell hall", "cell yard", "terrain group second", "terrain group first"}));
    EXPECT_TRUE(manager->GetGroupRegistry().IsEmpty());
}

TEST_F(CellTest, MarkersAreFoundByTheirExactBytes)
{
    RefCountPtr<CellGroup> group = new CellGroup(Name("level"));
    group->AddMarker(new vyk::CellMarker(vyk::Matrix(), nullptr, nullptr, vyk::String::FromText("Gate"),
                                         vyk::String::FromText("Label"), 0, 0, 0.0f));
    // The marker stores its name in lower case, but the lookup does not fold the name it is given.
    // A caller must therefore ask for "gate", and "Gate" finds nothing.
    EXPECT_EQ(group->GetMarker(0)->name, vyk::String::FromText("gate"));
    EXPECT_EQ(group->FindMarker(Name("gate")), group->GetMarker(0));
    EXPECT_EQ(group->FindMarker(Name("Gate")), nullptr);
}

TEST_F(CellTest, TerrainGroupsAreNamedAfterTheirCellsAndPrintTheirCounters)
{
    vyk::RecordingRenderDevice device;
    RefCountPtr<CellGroup> group = Group("level", {MakeCell("hall", Around({0, 0, 0})), MakeCell("stair", Around({2, 0, 0}))});
    RefCountPtr<vyk::TerrainGroup> shared = new vyk::TerrainGroup;
    shared->AddCell(group->GetCell(0));
    shared->AddCell(group->GetCell(1));
    // The name grows with each added cell, joined by commas in the order of adding.
    EXPECT_EQ(shared->GetName(), vyk::String::FromText("hall,stair"));
    group->AddTerrainGroup(shared.Get());
    // Each counter holds its own index, so the numbers in the printed line show which counters
    // they were made from; equal values would hide a mix-up.
    for (uint32_t i = 0; i < vyk::DrawStats::kCounterCount; ++i)
        shared->GetStats().counters[i] = i;
    manager->PrintDrawStats(device);
    manager->ResetDrawStats();
    manager->PrintDrawStats(device);
    const Array<const vyk::RenderCall*> lines = device.CallsOf(vyk::RenderOp::PrintLine);
    // The first print gives a heading and one line for the group, the second, after the reset,
    // only a heading: 2 + 1 = 3.
    ASSERT_EQ(lines.Count(), 3) << "a group without counts prints no line";
    EXPECT_EQ(lines[0]->text, vyk::String::FromText("OBJ/TOT TERTRI ANIM  TOT   GROUP\n"));
    EXPECT_EQ(lines[1]->text, vyk::String::FromText("  5/11  (    7     9/34     hall,stair\n"));
}

TEST_F(CellTest, ChangedRenderFlagsReachEveryTerrain)
{
    EXPECT_NE(RenderFlagsChangedHook, nullptr);
    RefCountPtr<Cell> cell = MakeCell("hall", Around({0, 0, 0}));
    RefCountPtr<CellGroup> group = Group("level", {cell});
    RefCountPtr<Terrain> terrain = TerrainAt("rock", {0, 0, 0});
    group->AddTerrain(terrain.Get());
    // The same terrain is now filed twice, in the plain list and under "Rock". The single 0
    // recorded after the hook runs shows that it is still reached only once.
    group->AddNamedTerrain(Name("Rock"), terrain.Get());
    const vyk::List<Terrain*>* named = group->FindNamedList(Name("Rock"));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->Front(), terrain.Get());
    EXPECT_EQ(group->FindNamedList(Name("Stone")), nullptr);
    RenderFlagsChangedHook();
    EXPECT_EQ(static_cast<BoxPlacement*>(terrain->GetRenderInst())->renderStates, (std::vector<int32_t>{0}));
    // The state goes to the terrains of the given group and is recorded after the hook's 0, which
    // is why the list grows to 0, 3.
    manager->ApplyTerrainRenderState(3, group.Get());
    EXPECT_EQ(static_cast<BoxPlacement*>(terrain->GetRenderInst())->renderStates, (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(group->FindTerrain(Name("rock")), terrain.Get());
}

// Stands outside the fixture because the manager must be created and destroyed within the test, to
// compare the global hooks before and after its end.
TEST(CellManagerLifeTest, TheManagerInstallsAndRemovesItsHooks)
{
    // Kept outside the block so that it outlives the manager made inside it.
    SymbolScope symbols;
    {
        vyktest::ScopedService<vyk::CellManager> manager;
        EXPECT_EQ(vyk::DrawableRegistry::Instance(), manager.Get());
        EXPECT_NE(RenderFlagsChangedHook, nullptr);
    }
    EXPECT_EQ(vyk::DrawableRegistry::Instance(), nullptr);
    EXPECT_EQ(RenderFlagsChangedHook, nullptr);
}

namespace {

// A debug model that reports a sphere and counts its draws.
class SphereDebugModel final : public vyk::RigidRenderModel {
public:
    // The cell takes ownership of the model, so the count lives in the test and is reached by
    // reference.
    explicit SphereDebugModel(int32_t& draws) : m_draws(draws) {}
    // A draw without a context adds nothing, so a count of 1 proves both the call and that a
    // context was passed.
    void Draw(vyk::RenderContext* context) override { m_draws += context ? 1 : 0; }
    void AttachContext(vyk::RenderContext*) override {}
    vyk::RenderObjectState* GetState() override { return nullptr; }
    vyk::RenderModelData* GetRenderData() override { return nullptr; }
    void SetName(const char*) override {}
    bool GetFlag() override { return false; }
    vyk::StaticModelInst* CreateInstance(vyk::StaticModelInstRecord&) override { return nullptr; }
    void MarkSkySphere() override {}
    bool GetBoundingSphere(Vec3* centre, float* radius) override
    {
        *centre = {1, 2, 3};
        *radius = 4;
        return true;
    }

private:
    int32_t& m_draws;
};

} // namespace

TEST_F(CellTest, TheDebugModelIsDrawnWithAFrameContext)
{
    vyk::RecordingRenderDevice device;
    vyk::RenderDevice::SetInstance(&device);
    RefCountPtr<Cell> cell = MakeCell("hall", Around({0, 0, 0}));
    // Without a model the cell returns before it asks the device for a frame context, so not even
    // that call is recorded.
    cell->DrawDebugModel();
    EXPECT_TRUE(device.Calls().IsEmpty()) << "nothing without a model";
    int32_t draws = 0;
    cell->SetDebugModel(std::make_unique<SphereDebugModel>(draws));
    cell->DrawDebugModel();
    EXPECT_EQ(draws, 1);
    const Array<const vyk::RenderCall*> made = device.CallsOf(vyk::RenderOp::CreateFrameRenderContext);
    ASSERT_EQ(made.Count(), 1);
    // The transform's sixteen entries, then the draw flags.
    EXPECT_EQ(made[0]->values[16], double(0x0FFFFFFF));
    vyk::RenderDevice::SetInstance(nullptr);
}

TEST_F(CellTest, ResettingASpaceClearsItsCellsAndTheirPortals)
{
    RefCountPtr<Cell> hall = MakeCell("hall", Around({0, 0, 0}), {{"door", "yard"}});
    RefCountPtr<CellGroup> group = Group("level", {hall});
    vyk::Space other;
    hall->Draw(1);
    // Set by hand, as nothing here walks through the portal; the reset then has a flag on the cell
    // and one on its portal to clear.
    hall->GetPortal(0)->SetSeen(true);
    // Resetting a different space first shows that the flags are cleared by the group's space and
    // not for the whole manager.
    manager->ResetDrawnFlags(&other);
    EXPECT_TRUE(hall->IsDrawn());
    manager->ResetDrawnFlags(&space);
    EXPECT_FALSE(hall->IsDrawn());
    EXPECT_FALSE(hall->GetPortal(0)->IsSeen());
}
