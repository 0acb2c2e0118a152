/*
 * Exercises the actor table of a region in memory: adding, naming, finding, renaming, editing and
 * removing actors, with no creatures made from them. Actors are kept by type and then by name, and
 * adding returns the name used, or an empty one when the actor is refused. Changes set the
 * region's modified flag, which the tests clear beforehand to see it set again. Later tests cover
 * waypoints, which are stored as indexed values under a field named by the type's header, the
 * chunk made for a single actor, and the loading of cell groups by name.
 */
#include "vykScene/creature/RegionDBase.h"

#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "tests/support/TestText.h"
#include "vykScene/tests/region/RegionFixture.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/Space.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using regiontest::RegionFixture;
using vyk::ActorData;
using vyk::ActorRecord;
using vyk::String;
using vyk::Vec3;

// Passes on what AddActor answers: the given name, a made-up one when the name is empty, or an
// empty string on refusal.
String Add(RegionDBase& region, const char* type, const char* name, Vec3 position = {})
{
    ActorRecord record{std::make_unique<ActorData>(), S(type), S(name)};
    record.data->position = position;
    return region.AddActor(std::move(record));
}

std::string Names(const RegionDBase& region)
{
    // Each actor gives "type:name" and a space, so a lone gate reads "gate:door002 " with the
    // space at the end.
    std::string out;
    for (const auto& group : region.Types()) {
        for (const auto& actor : *group.second)
            out += std::string(group.first.CText()) + ":" + actor.first.CText() + " ";
    }
    return out;
}

class RegionActorsTest : public RegionFixture {
protected:
    // A guard's intro header with a waypoint array of points.
    void WriteGuardHeader()
    {
        // The value paths come from this text in lower case: the struct GuardIntro and its field
        // route give "guardintro.route", and y of the point at index 10 gives
        // "guardintro.route.10.y".
        memory.backEnd->files["src/etemplates/guardIntro.h"] =
            "struct Point\n{\nfloat x;\nfloat y;\nfloat z;\n};\n"
            "struct GuardIntro\n{\nint32 speed;\nPoint* route; // flag=waypoint\nint32 routeCount; // sizeof=route\n};\n";
    }

    // It has no name, so messages about it say region ''.
    RegionDBase region;
};

TEST_F(RegionActorsTest, MadeUpNamesAreUniqueAcrossTypesAndAGivenNameIsNotTakenTwice)
{
    // This gate holds a name of the pattern made up for doors, so it blocks that number although
    // its type is another.
    Add(region, "gate", "door002");
    region.modified = false;
    // With an empty type the name still comes back and the region is still marked modified, but no
    // actor is stored.
    EXPECT_EQ(Add(region, "", "ignored"), S("ignored"));
    EXPECT_TRUE(region.modified);
    EXPECT_EQ(Names(region), "gate:door002 ") << "an empty type adds nothing";

    std::vector<std::string> made;
    for (int i = 0; i < 3; ++i)
        made.push_back(Add(region, "door", "").CText());
    // 001 is free, 002 belongs to the gate, so the doors go on with 003 and 004.
    EXPECT_EQ(made, (std::vector<std::string>{"door001", "door003", "door004"}));

    // The position differs from that of the first door003, so an overwrite by the refused record
    // would show below.
    ActorRecord again{std::make_unique<ActorData>(), S("door"), S("door003")};
    again.data->position = {9, 9, 9};
    EXPECT_TRUE(region.AddActor(std::move(again)).IsEmpty());
    EXPECT_TRUE(log.Has({"region '' has an actor 'door003' of type 'door' already"}));
    EXPECT_EQ(region.FindActorData(S("door003"))->position, Vec3()) << "the first data stays";
    // Made-up names are unique over the whole region, while a given name need only be free within
    // its own type.
    EXPECT_EQ(Add(region, "rock", "door003"), S("door003")) << "another type may take a given name";
}

TEST_F(RegionActorsTest, AnActorIsRefusedWhenEveryMadeUpNameIsTaken)
{
    char name[16];
    // Takes bat001 to bat999, all the three-digit numbers, with actors of type rock, since made-up
    // names must avoid those of other types too.
    for (int i = 1; i <= 999; ++i) {
        std::snprintf(name, sizeof name, "bat%03d", i);
        Add(region, "rock", name);
    }
    EXPECT_TRUE(region.UniqueActorName(S("bat")).IsEmpty());
    EXPECT_TRUE(Add(region, "bat", "").IsEmpty());
    const auto bats = region.Types().Find(S("bat"));
    // Either outcome will do: no entry for the type at all, or an entry that holds no actors.
    EXPECT_TRUE(bats == region.Types().end() || bats->second->IsEmpty()) << "nothing stored under the empty name";
    EXPECT_TRUE(log.Has({"every name for another actor of type 'bat' is taken"}));
}

// Each nameless actor searched the made-up names from the first again (over a set of every name of the
// region, built anew for it): twice the nameless actors made four times the names.
TEST_F(RegionActorsTest, NamelessActorsAreNamedInWorkLinearInTheirNumber)
{
    // Characters made for strings on this thread stand for the work, so the result does not hang
    // on the machine's speed.
    uint64_t work[2];
    for (int size = 0; size < 2; ++size) {
        // A new region for each size, 400 and then 800 actors, so that both start from the first
        // number.
        RegionDBase bats;
        const int count = 400 << size;
        const uint64_t before = String::CharactersMadeOnThisThread();
        for (int i = 0; i < count; ++i)
            Add(bats, "bat", "");
        work[size] = String::CharactersMadeOnThisThread() - before;
        char last[16];
        // The last name is bat400 and then bat800, which shows that no number was skipped. Both
        // have three digits, so names are equally long at either size and the work per actor can
        // be compared.
        std::snprintf(last, sizeof last, "bat%03d", count);
        EXPECT_EQ(bats.FindActorType(S(last)), S("bat"));
    }
    RecordProperty("characters", std::to_string(work[0]) + " then " + std::to_string(work[1]));
    // Twice the actors may cost at most twice the characters. A search from the first number for
    // each actor would come to about four times and fail.
    EXPECT_LE(work[1], 2 * work[0]) << work[0] << " then " << work[1];
}

TEST_F(RegionActorsTest, AMadeUpNameThatComesFreeIsMadeUpAgain)
{
    for (int i = 0; i < 4; ++i)
        Add(region, "bat", "");
    // Of bat001 to bat004 this frees 002, and the rename on the next line frees 003.
    ASSERT_TRUE(region.RemoveActor(S("bat002")));
    ASSERT_TRUE(region.RenameActor(S("bat003"), S("owl")));
    std::vector<std::string> made;
    for (int i = 0; i < 3; ++i)
        made.push_back(Add(region, "bat", "").CText());
    // The two freed numbers are filled from the lowest up; 004 is still taken, so the third name
    // is bat005.
    EXPECT_EQ(made, (std::vector<std::string>{"bat002", "bat003", "bat005"}));
    EXPECT_TRUE(region.ActorExists(S("owl")));
    EXPECT_FALSE(region.ActorExists(S("")));
}

TEST_F(RegionActorsTest, LookupsAndRemovalsAnswerForTypeAndName)
{
    Add(region, "rock", "stone");
    Add(region, "gate", "exit");
    struct Case {
        const char* type;
        const char* name;
        bool found;
    };
    // Type and name must both fit. An existing name under another type, an unknown type, and an
    // empty type or name all find nothing.
    const Case cases[] = {{"rock", "stone", true}, {"gate", "stone", false}, {"", "stone", false},
                          {"rock", "", false},     {"tree", "stone", false}, {"gate", "exit", true}};
    for (const Case& c : cases)
        EXPECT_EQ(region.FindActorData(S(c.type), S(c.name)) != nullptr, c.found) << c.type << "/" << c.name;
    EXPECT_EQ(region.FindActorType(S("exit")), S("gate"));
    EXPECT_TRUE(region.FindActorType(S("")).IsEmpty());
    EXPECT_TRUE(region.ActorExists(S("stone")));
    EXPECT_EQ(region.AllActorNames().Count(), 2);
    vyk::Array<String> types;
    region.ListActorTypes(types);
    ASSERT_EQ(types.Count(), 2);
    // The rock was added first, so the list does not follow the order of adding.
    EXPECT_EQ(types[0], S("gate"));

    // The name exists but belongs to a rock, so removal by the wrong type must leave it alone.
    EXPECT_FALSE(region.RemoveActor(S("gate"), S("stone")));
    EXPECT_FALSE(region.RemoveActor(S("nobody")));
    // Cleared after the two refused removals, so that only the successful one can set it.
    region.modified = false;
    EXPECT_TRUE(region.RemoveActor(S("stone")));
    EXPECT_TRUE(region.modified);
    EXPECT_FALSE(region.ActorExists(S("stone")));
}

TEST_F(RegionActorsTest, RenamingRefusesAUsedOrMissingNameAndMovesTheData)
{
    Add(region, "rock", "stone", {1, 2, 3});
    Add(region, "gate", "exit");
    // Renaming is stricter than adding: "exit" belongs to a gate, yet a rock may not take it.
    EXPECT_FALSE(region.RenameActor(S("stone"), S("exit")));
    EXPECT_TRUE(log.Has({"Can not rename stone to exit, because an actor \n named exit already exists"}));
    EXPECT_FALSE(region.RenameActor(S("pebble"), S("boulder")));
    EXPECT_TRUE(log.Has({"Can not find actor pebble in the region."}));

    region.modified = false;
    EXPECT_TRUE(region.RenameActor(S("stone"), S("boulder")));
    EXPECT_TRUE(region.modified);
    // The actor is found under its old type and new name with its position unchanged, so the data
    // went along with the rename.
    EXPECT_EQ(region.FindActorData(S("rock"), S("boulder"))->position, (Vec3{1, 2, 3}));
    EXPECT_FALSE(region.ActorExists(S("stone")));
}

TEST_F(RegionActorsTest, EditingCopiesValuesAndPlacesActors)
{
    Add(region, "rock", "a", {1, 1, 1});
    Add(region, "rock", "b", {2, 2, 2});
    region.FindActorData(S("a"))->values[vyk::Symbol::FromText("rockintro.mass")] = vyk::TemplateValue(S("7"), 2);
    EXPECT_TRUE(region.CopyActorValues(S("a"), S("b")));
    // Values are copied by path, so b gains a mass that it did not have before.
    EXPECT_EQ(region.FindActorData(S("b"))->values.FindQuietly(S("rockintro.mass"))->IntValue(), 7);
    EXPECT_EQ(region.FindActorData(S("b"))->position, (Vec3{2, 2, 2})) << "positions stay";
    EXPECT_FALSE(region.CopyActorValues(S("a"), S("nobody")));

    region.SetActorPosition(S("a"), {5, 6, 7});
    EXPECT_EQ(region.FindActorData(S("a"))->position, (Vec3{5, 6, 7}));
    vyk::TemplateValues values;
    // Rotation travels among the values under reserved paths. Only y is given here, so x and z
    // come out as 0.
    values[vyk::Symbol::FromText("reserved.rot.y")] = vyk::TemplateValue(S("1.5"), 3);
    EXPECT_EQ(region.AddActorFromParts(S("c"), S("rock"), {3, 3, 3}, values), S("c"));
    EXPECT_EQ(region.FindActorData(S("c"))->GetRotation(), (Vec3{0, 1.5f, 0}));
}

TEST_F(RegionActorsTest, WaypointsAreStoredByIndexUnderTheTypesWaypointField)
{
    // The header must be there before waypoints are set: it names the field they go under. A type
    // without one, such as the rock at the end, has no waypoints.
    WriteGuardHeader();
    Add(region, "guard", "g");
    vyk::Array<Vec3> points;
    // Twelve points take the indices to two digits, where text order puts 10 before 2. Reading
    // must go by number for point 10 to come back as {10, 20, -1}.
    for (int i = 0; i < 12; ++i)
        points.Add({float(i), float(i) * 2, -1});
    region.SetActorWaypoints(S("g"), points.Count(), points.begin());
    // The reference is used again after the second SetActorWaypoints, so the values must be
    // changed in place and the actor's data not replaced.
    const ActorData& data = *region.FindActorData(S("g"));
    ASSERT_NE(data.values.FindQuietly(S("guardintro.route")), nullptr);
    // The field's own value is the number of points; the coordinates lie below it by index.
    EXPECT_EQ(data.values.FindQuietly(S("guardintro.route"))->IntValue(), 12);
    EXPECT_EQ(data.values.FindQuietly(S("guardintro.route.10.y"))->FloatValue(), 20.0f);

    vyk::Array<Vec3> read;
    region.GetActorWaypoints(S("g"), read);
    ASSERT_EQ(read.Count(), 12);
    EXPECT_EQ(read[10], (Vec3{10, 20, -1})) << "the eleventh from the values of index 10";

    const Vec3 three[3] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    // A shorter route must also remove the values of indices 3 to 11, or they would linger in the
    // actor's data.
    region.SetActorWaypoints(S("g"), 3, three);
    EXPECT_EQ(data.values.FindQuietly(S("guardintro.route.10.y")), nullptr) << "the old points are gone";
    // Puts back a value at index 5 while the count says 3, to show that the count decides how many
    // points are read.
    region.FindActorData(S("g"))->values[vyk::Symbol::FromText("guardintro.route.5.x")] = vyk::TemplateValue(S("9"), 3);
    region.GetActorWaypoints(S("g"), read);
    ASSERT_EQ(read.Count(), 3) << "a value beyond the count is ignored";
    EXPECT_EQ(read[2], (Vec3{3, 3, 3}));

    Add(region, "rock", "r");
    vyk::Array<Vec3> none;
    region.GetActorWaypoints(S("r"), none);
    EXPECT_TRUE(none.IsEmpty()) << "a type without a waypoint field has none";
}

TEST_F(RegionActorsTest, OldWaypointListPathsAreUpgradedToTheArray)
{
    Add(region, "guard", "g");
    vyk::TemplateValues& values = region.FindActorData(S("g"))->values;
    // Only the part "waypointlist" of the path changes, to "waypointarray"; what stands before it
    // and the index and coordinate after it are kept.
    values[vyk::Symbol::FromText("toplevelaiintro.waypoints.waypointlist.0.x")] = vyk::TemplateValue(S("4"), 3);
    // A value of the same struct outside the list, which the upgrade must leave as it is.
    values[vyk::Symbol::FromText("toplevelaiintro.speed")] = vyk::TemplateValue(S("2"), 2);
    region.modified = false;
    region.UpgradeWaypointArrays();
    EXPECT_TRUE(region.modified);
    EXPECT_EQ(values.FindQuietly(S("toplevelaiintro.waypoints.waypointlist.0.x")), nullptr);
    EXPECT_EQ(values.FindQuietly(S("toplevelaiintro.waypoints.waypointarray.0.x"))->FloatValue(), 4.0f);
    EXPECT_EQ(values.FindQuietly(S("toplevelaiintro.speed"))->IntValue(), 2);
}

TEST_F(RegionActorsTest, AnActorsRecordInputHoldsOneEntityChunk)
{
    ActorRecord record{std::make_unique<ActorData>(), S("door"), S("a")};
    record.data->position = {1, 2, 3};
    std::unique_ptr<vyk::MemResourceInput> input = region.ActorRecordInput(record);
    ASSERT_NE(input, nullptr);
    vyk::ChunkHeader header;
    ASSERT_TRUE(input->ReadHeader(header));
    EXPECT_STREQ(header.id, "entity");
    EXPECT_EQ(header.version, 0u);
    // The size counts the 16 bytes of the header itself. The names "a" and "door" with their NULs
    // take 7 bytes, padded to 8, and the position takes 12; with the rest the chunk is 108 bytes
    // long.
    EXPECT_EQ(header.size, 16u + 8 + 12 + 3 * 24);
    // A record without data gives no input at all, so callers have to check for null.
    EXPECT_EQ(region.ActorRecordInput(ActorRecord{nullptr, S("door"), S("a")}), nullptr);
}

TEST_F(RegionActorsTest, CellGroupsLoadIntoTheRegionsSpaceAndAMissingOneIsReported)
{
    vyktest::ScopedService<vyk::CellManager> cells;
    vyk::RefCountPtr<vyk::CellGroup> a(new vyk::CellGroup(vyk::Symbol::FromText("a")));
    vyk::RefCountPtr<vyk::CellGroup> c(new vyk::CellGroup(vyk::Symbol::FromText("c")));
    // Only a and c are registered, so b is the name that cannot be found.
    a->Register(cells.Get());
    c->Register(cells.Get());
    EXPECT_TRUE(region.LoadCellGroup()) << "no cell groups load at once";

    vyk::Space space;
    region.space = &space;
    // The entries start with a name and no group; LoadCellGroup fills in the group.
    for (const char* name : {"a", "b", "c"})
        region.cellGroups.Add({S(name), nullptr});
    // One missing group makes the answer false but does not stop the loop: c, which comes after b,
    // is loaded and put into the region's space.
    EXPECT_FALSE(region.LoadCellGroup());
    EXPECT_EQ(log.Count("Could not load cell group b\n"), 1);
    EXPECT_EQ(region.cellGroups[0].group, a);
    EXPECT_EQ(region.cellGroups[1].group, nullptr);
    EXPECT_EQ(region.cellGroups[2].group, c);
    EXPECT_EQ(c->GetSpace(), &space);
    // The names come from the entries, so b is listed although it has no group.
    vyk::Array<String> names = region.CellGroupNames();
    ASSERT_EQ(names.Count(), 3);
    EXPECT_EQ(names[1], S("b"));

    // With the missing entry gone the same call succeeds, and the count of 1 below shows that
    // nothing was reported anew.
    region.cellGroups.RemoveAt(1);
    EXPECT_TRUE(region.LoadCellGroup());
    EXPECT_EQ(log.Count("Could not load cell group"), 1) << "loaded groups are kept";
    EXPECT_FALSE(region.TouchesSphere({0, 0, 0}, 100.0f)) << "a region outside the common space";
    // The groups leave the cell manager before it goes.
    region.cellGroups.Clear();
}

} // namespace
