/*
 * Tests how a region follows the markers in its cell groups. SyncMarkerActors brings marker actors
 * in step with their markers and lets the region's own origin marker carry the remaining actors
 * and waypoints. ApplyOriginMarkers moves plain actors that lie in the old box of an origin that
 * has moved. The tests fill groups with Mark and Origin, place actors with Actor, run one of these
 * calls and compare places, flags and log. Several repeat the call to show that a second run finds
 * nothing left to do.
 */
#include "vykScene/region/OriginTable.h"
#include "vykScene/region/RegionDemoData.h"
#include "vykScene/region/RegionScripts.h"

#include "tests/support/TestText.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykScene/tests/region/RegionFixture.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellMarker.h"

#include <cstring>
#include <numbers>
#include <string>

namespace {

using regiontest::RegionFixture;
using vyk::ActorData;
using vyk::String;
using vyk::Vec3;

// One waypoint list as a script writes it: count 1, then the point (1, 2, 3).
constexpr char kRouteLiteral[] = "\"010000000000803f0000004000004040\"";

// The position comes first here so that callers can leave out the rotation, while
// SetEulerTranslation takes the rotation first.
vyk::Matrix Placed(Vec3 position, Vec3 rotation = {})
{
    vyk::Matrix m;
    m.SetEulerTranslation(rotation, position);
    return m;
}

// Finds the route by its size: a 4-byte count and one point of three 4-byte floats make 16 bytes.
// A list with another number of points would not be found.
Vec3 RouteIn(const vyk::ScriptSource& script)
{
    for (const auto& data : script.Data()) {
        if (data->InitBytes().Count() == 16) {
            Vec3 point;
            // Copied from behind the count byte by byte, because the buffer need not be aligned
            // for a Vec3.
            std::memcpy(&point, data->InitBytes().begin() + 4, 12);
            return point;
        }
    }
    // A place that no test expects, so a script without a route fails the comparison.
    return {-1, -1, -1};
}

class RegionMarkersTest : public RegionFixture {
protected:
    RegionMarkersTest()
    {
        // Describes the data of guard actors. The waypoint flag is what makes route a list of
        // points that move with the actor, and sizeof ties routeCount to its length.
        memory.backEnd->files["src/etemplates/guardIntro.h"] =
            "struct Point\n{\nfloat x;\nfloat y;\nfloat z;\n};\n"
            "struct GuardIntro\n{\nPoint* route; // flag=waypoint\nint32 routeCount; // sizeof=route\n};\n";
    }

    // The region's list shares ownership of the group, so the returned reference stays good for as
    // long as the entry remains in cellGroups.
    vyk::CellGroup& Group(const char* name)
    {
        vyk::RefCountPtr<vyk::CellGroup> group(new vyk::CellGroup(vyk::Symbol::FromText(name)));
        region.cellGroups.Add({S(name), group});
        return *group;
    }
    static void Mark(vyk::CellGroup& group, const char* name, const char* type, const vyk::Matrix& transform,
                     bool noRegionActor = false)
    {
        group.AddMarker(new vyk::CellMarker(transform, nullptr, nullptr, S(name), S(type), noRegionActor, 0, 0.0f));
    }
    // The size is the full extent, so the default box reaches 2 units from its centre along each
    // axis.
    static void Origin(vyk::CellGroup& group, const char* name, Vec3 position, Vec3 size = {4, 4, 4})
    {
        group.AddOriginMarker(new vyk::CellOriginMarker(Placed(position), S(name), size));
    }
    ActorData& Actor(const char* type, const char* name, Vec3 position, bool marker = false)
    {
        vyk::ActorRecord record{std::make_unique<ActorData>(), S(type), S(name)};
        record.data->position = position;
        if (marker)
            record.data->SetMarker();
        region.AddActor(std::move(record));
        // The record was moved into the region, so the data is looked up again there by name.
        return *region.FindActorData(S(name));
    }
    // The named actor has to be in the region, as its data is read straight away.
    Vec3 At(const char* name) const { return region.FindActorData(S(name))->position; }
    vyk::Array<Vec3> Waypoints(const char* name)
    {
        vyk::Array<Vec3> points;
        region.GetActorWaypoints(S(name), points);
        return points;
    }

    RegionDBase region;
};

TEST_F(RegionMarkersTest, MarkerActorsAreAddedMovedReplacedAndRemovedWithTheirMarkers)
{
    vyk::CellGroup& group = Group("hall");
    // No actor of this name exists beforehand, so the sync has to create one with the marker's
    // place and rotation.
    Mark(group, "lamp", "light", Placed({1, 2, 3}, {0, 0.5f, 0}));
    // This marker and the next sit on either side of the limit: an offset of 0.01 from the actor
    // at zero counts as no move, 0.011 does.
    Mark(group, "still", "light", Placed({0.01f, 0, 0}));
    Mark(group, "nudged", "light", Placed({0.011f, 0, 0}));
    vyk::Matrix turnOnly;
    turnOnly.SetEuler({0.3f, 0, 0});
    Mark(group, "turned", "light", turnOnly);
    Mark(group, "swap", "gate", Placed({4, 4, 4}));
    Mark(group, "hidden", "light", Placed({7, 7, 7}), true);
    Mark(group, "prop", "", Placed({8, 8, 8}));
    Actor("light", "still", {}, true);
    Actor("light", "nudged", {}, true);
    // Set on the old rock actor, so that its absence afterwards shows that the gate replacing it
    // starts with fresh values.
    Actor("rock", "swap", {4, 4, 4}, true).values[vyk::Symbol::FromText("rockintro.mass")] =
        vyk::TemplateValue(S("3"), 2);
    Actor("light", "hidden", {1, 1, 1}, true);
    Actor("light", "gone", {}, true);
    Actor("light", "prop", {}, false);
    Actor("rock", "kept", {}, false);

    region.SyncMarkerActors();
    EXPECT_EQ(At("lamp"), (Vec3{1, 2, 3}));
    EXPECT_NEAR(region.FindActorData(S("lamp"))->GetRotation().y, 0.5f, 1e-6f);
    EXPECT_TRUE(region.IsMarkerActor(S("lamp")));
    EXPECT_EQ(At("still"), Vec3()) << "0.01 away is no move";
    EXPECT_EQ(At("nudged"), (Vec3{0.011f, 0, 0}));
    EXPECT_EQ(At("turned"), Vec3()) << "a transform without translation places at the origin";
    EXPECT_NEAR(region.FindActorData(S("turned"))->GetRotation().x, 0.3f, 1e-6f);
    EXPECT_EQ(region.FindActorType(S("swap")), S("gate")) << "a type change replaces the actor";
    // The values of the old type must not pass to the new actor.
    EXPECT_EQ(region.FindActorData(S("swap"))->values.FindQuietly(S("rockintro.mass")), nullptr);
    EXPECT_EQ(At("hidden"), (Vec3{1, 1, 1})) << "a marker without region actor leaves its actor as it is";
    EXPECT_FALSE(region.ActorExists(S("gone"))) << "a marker actor without its marker goes";
    EXPECT_TRUE(region.ActorExists(S("prop"))) << "an untyped marker's name keeps a plain actor";
    EXPECT_TRUE(region.ActorExists(S("kept")));
    EXPECT_TRUE(region.modified);

    // The first sync set the flag. Clearing it lets the second sync prove that it writes nothing,
    // even though "still" remains 0.01 away from its marker.
    region.modified = false;
    region.SyncMarkerActors();
    EXPECT_FALSE(region.modified) << "a second sync finds everything in step";
}

TEST_F(RegionMarkersTest, UnnamedMarkersAndNamesOfCreaturesScriptsAreDroppedWithTheirMessages)
{
    vyk::CellGroup& group = Group("hall");
    Mark(group, "", "light", Placed({1, 2, 3}));
    // The message below shows that a script named door already exists in creatures.pkg, so the
    // marker is refused.
    Mark(group, "door", "light", Placed({}));
    Mark(group, "lamp", "light", Placed({}));
    region.CheckMarkers();
    EXPECT_TRUE(log.Has({"Error - found marker with no name\nat coordinates x=1.000000, y=2.000000, z=3.000000\n"
                         "Please fix this in the Max file and export again."}));
    EXPECT_TRUE(log.Has({"Error - marker object named \"door\" has the same name as a script in \ncreatures.pkg"}));
    EXPECT_EQ(region.Markers().Count(), 1);

    // Keeps the group and its markers alive after the list is cleared, because the region's marker
    // map still holds an entry from it.
    const vyk::RefCountPtr<vyk::CellGroup> held = region.cellGroups[0].group;
    region.cellGroups.Clear();
    region.CheckMarkers();
    EXPECT_EQ(region.Markers().Count(), 1) << "the map is not emptied";
}

TEST_F(RegionMarkersTest, TheOriginMarkerCarriesTheRegionAndItsOwnScriptsWaypoints)
{
    region.InitNew(S("yard"));
    vyk::CellGroup& group = Group("yard");
    // The origin actor stands at zero and its marker at (5, 0, 0), so the sync shifts the rest of
    // the region by 5 along x.
    Mark(group, "origin", "originmarker", Placed({5, 0, 0}));
    Actor("originmarker", "origin", {}, true);
    Actor("guard", "walker", {1, 1, 1});
    const Vec3 route[2] = {{1, 0, 0}, {2, 0, 0}};
    region.SetActorWaypoints(S("walker"), 2, route);
    Actor("light", "lamp", {1, 0, 0}, true);
    // Sits exactly where its actor is, so the lamp would leave its place only if the origin's
    // shift were wrongly applied to it.
    Mark(group, "lamp", "light", Placed({1, 0, 0}));
    Actor("gate", "Patrol", {});
    ASSERT_TRUE(packages.Add("shared", std::string("script Route { data waypoints path = ") + kRouteLiteral + "; }"));
    ASSERT_TRUE(ImportScriptText(*region.PackageSource(),
                                 (std::string("script Patrol : door { data waypoints path = ") + kRouteLiteral + "; }").c_str(),
                                 -1));
    // Cleared after the setup, so that the check below sees the sync's own change.
    region.modified = false;

    region.SyncMarkerActors();
    // The actor goes from (1, 1, 1) to (6, 1, 1) and its second waypoint from (2, 0, 0) to (7, 0,
    // 0).
    EXPECT_EQ(At("walker"), (Vec3{6, 1, 1}));
    const vyk::Array<Vec3> moved = Waypoints("walker");
    ASSERT_EQ(moved.Count(), 2);
    EXPECT_EQ(moved[1], (Vec3{7, 0, 0}));
    EXPECT_EQ(At("lamp"), (Vec3{1, 0, 0})) << "marker actors follow their own markers";
    EXPECT_EQ(At("origin"), (Vec3{5, 0, 0}));
    EXPECT_TRUE(region.modified);
    // The region's own script moves as well: its point (1, 2, 3) becomes (6, 2, 3).
    EXPECT_EQ(RouteIn(*Script(region, "patrol")), (Vec3{6, 2, 3}));
    const vyk::PackageSource* shared = scripts->FindPackageSource(Id("shared"));
    EXPECT_EQ(RouteIn(*shared->Scripts().FindValue(uint16_t(Id("route")))), (Vec3{1, 2, 3}))
        << "another package's waypoints stay where they are";

    // Turning it about its own place moves the others on a circle and adds the turn to their angles.
    // A later group's marker of the same name takes the earlier one's place.
    vyk::CellGroup& turned = Group("yard2");
    const float quarter = std::numbers::pi_v<float> / 2;
    Mark(turned, "origin", "originmarker", Placed({5, 0, 0}, {0, 0, quarter}));
    region.SyncMarkerActors();
    // The walker stands at (6, 1, 1), which is (1, 1, 1) from the pivot. A turn about z keeps that
    // distance and the height, so both checks hold whichever way the turn goes.
    EXPECT_NEAR((At("walker") - Vec3{5, 0, 0}).Length(), (Vec3{1, 1, 1}).Length(), 1e-4f);
    EXPECT_NEAR(At("walker").z, 1.0f, 1e-4f);
    EXPECT_NEAR(region.FindActorData(S("walker"))->GetRotation().z, quarter, 1e-5f);
}

TEST_F(RegionMarkersTest, AnOriginBoxHoldsThePointsOfItsOldPlaceFacesIncluded)
{
    // Half the size is 1, 0.1 and 1. The thin y side makes a test that ignores the box's rotation
    // give wrong answers.
    OriginRecord record;
    record.size = {2, 0.2f, 2};
    record.SetStored({3, 0, 0}, {0, 0, 0.7f});
    vyk::Matrix turn;
    turn.SetEuler({0, 0, 0.7f});
    struct Case {
        Vec3 local;
        bool inside;
    };
    const Case cases[] = {{{0.5f, 0, 0}, true}, {{0.99f, 0.09f, 0.99f}, true}, {{0, 0.5f, 0}, false},
                          {{1.2f, 0, 0}, false}};
    for (const Case& c : cases) {
        Vec3 turned;
        // The points are given in the box's own axes and then turned and shifted to where the box
        // was stored, so Contains has to undo both steps.
        turn.Transform(&turned, c.local);
        EXPECT_EQ(record.Contains(turned + Vec3{3, 0, 0}), c.inside) << c.local.x << "," << c.local.y;
    }
    OriginRecord square;
    square.size = {2, 2, 2};
    square.SetStored({}, {});
    EXPECT_TRUE(square.Contains({1, 1, -1})) << "a corner";
    EXPECT_FALSE(square.Contains({1.001f, 0, 0}));

    struct Move {
        Vec3 position;
        uint32_t flags;
        bool moved;
    };
    // The stored place is zero. With flags 3 the limit lies between 0.01 and 0.011, and with only
    // one of the two bits set even 5 units are no move, as there are not two places to compare.
    const Move moves[] = {{{0.01f, 0, 0}, 3, false}, {{0.011f, 0, 0}, 3, true}, {{5, 0, 0}, 1, false},
                          {{5, 0, 0}, 2, false}};
    for (const Move& m : moves) {
        OriginRecord origin;
        origin.flags = m.flags;
        origin.position = m.position;
        EXPECT_EQ(origin.HasMoved(), m.moved) << m.position.x << " flags " << m.flags;
    }
}

TEST_F(RegionMarkersTest, MovedOriginsCarryTheActorsOfTheirOldBoxOnceAndTheFirstOriginWins)
{
    vyk::CellGroup& group = Group("dock");
    Origin(group, "a", {5, 0, 0});
    Origin(group, "b", {0, 10, 0});
    Origin(group, "fresh", {50, 0, 0});
    // The old boxes of a and b both lie at zero and overlap, so an actor there could go with
    // either. "lost" has a stored place but no marker, and "fresh" has a marker but no stored
    // place.
    region.FindOrAddOrigin(S("a")).SetStored({}, {});
    region.FindOrAddOrigin(S("b")).SetStored({}, {});
    region.FindOrAddOrigin(S("lost")).SetStored({}, {});
    Actor("guard", "inner", {1, 0, 0});
    const Vec3 route[1] = {{0, 1, 0}};
    region.SetActorWaypoints(S("inner"), 1, route);
    // At 2 units it lies exactly on the face of the box, which still counts as inside. The next
    // actor, at 2.5, is outside.
    Actor("rock", "face", {2, 0, 0});
    Actor("rock", "outer", {2.5f, 0, 0});
    Actor("light", "mark", {0, 0, 0}, true);
    region.modified = false;

    region.ApplyOriginMarkers();
    // a moved by (5, 0, 0) and b by (0, 10, 0). The actor at (1, 0, 0) takes just the first shift
    // and ends at (6, 0, 0).
    EXPECT_EQ(At("inner"), (Vec3{6, 0, 0})) << "with a, the first name, not with b";
    EXPECT_EQ(Waypoints("inner")[0], (Vec3{5, 1, 0}));
    EXPECT_EQ(At("face"), (Vec3{7, 0, 0}));
    EXPECT_EQ(At("outer"), (Vec3{2.5f, 0, 0}));
    EXPECT_EQ(At("mark"), Vec3()) << "marker actors never move with origins";
    EXPECT_TRUE(region.modified);
    EXPECT_EQ(region.Origins().Count(), 3) << "an origin not found is dropped";
    EXPECT_TRUE(region.Origins().Contains(S("fresh")));

    // inner at (6, 0, 0) now lies in the new box of a. It stays there because the first call
    // stored the new places, so no origin counts as moved any more.
    region.modified = false;
    region.ApplyOriginMarkers();
    EXPECT_EQ(At("inner"), (Vec3{6, 0, 0})) << "a second check changes nothing";
    EXPECT_FALSE(region.modified);
    ASSERT_EQ(region.Origins().Count(), 3);
    for (const auto& origin : region.Origins())
        EXPECT_EQ(origin.second.flags, uint32_t(OriginRecord::kPresent | OriginRecord::kStored)) << origin.first.CText();
}

TEST_F(RegionMarkersTest, AnOriginInTwoGroupsKeepsItsSavedPlaceOrIsDropped)
{
    // Every name appears in both groups, which makes each marker a duplicate.
    for (const char* name : {"east", "west"}) {
        vyk::CellGroup& group = Group(name);
        Origin(group, "saved", {5, 0, 0});
        Origin(group, "new", {5, 0, 0});
        Mark(group, "x", "light", Placed({}));
    }
    Group("north").AddMarker(new vyk::CellMarker(Placed({}), nullptr, nullptr, S("x"), S(""), false, 0, 0.0f));
    // Gives "saved" a place from before. "new" has none to fall back on and is dropped.
    region.FindOrAddOrigin(S("saved")).SetStored({}, {});
    Actor("rock", "inner", {1, 0, 0});
    region.ApplyOriginMarkers();
    // The markers at (5, 0, 0) would carry this actor along if one of the two duplicates were
    // simply taken.
    EXPECT_EQ(At("inner"), (Vec3{1, 0, 0}));
    ASSERT_EQ(region.Origins().Count(), 1);
    EXPECT_EQ(region.Origins().FindValue(S("saved")).position, Vec3());

    region.CheckDuplicateMarkers();
    // One message names all three groups, including north, whose marker has no type.
    EXPECT_EQ(log.Count("Regions east, west, north contain a duplicate marker x"), 1);
    EXPECT_TRUE(log.Has({"duplicate marker x"}));
}

TEST_F(RegionMarkersTest, OriginTablesAndDemoDataReadBackWhatWasWritten)
{
    // Written as the current place and read back as the stored one, so the next check can compare
    // a marker with where its origin last was.
    region.FindOrAddOrigin(S("b")).position = {1, 2, 3};
    region.FindOrAddOrigin(S("a")).rotation = {0, 0.5f, 0};
    RegionDemoData demo;
    demo.flag = true;
    demo.names[1] = S("intro");
    vyk::MemChunkOutput output(vyk::ChunkOutput::kBinary, 64, vyk::AllocKind::Region);
    region.WriteOriginMarkers(output);
    demo.Write(output);

    // Both blocks share one stream and must be read in the order they were written. The demo data
    // comes out right only if reading the origins stops at their end.
    vyk::MemResourceInput input(output.Written());
    RegionDBase loaded;
    loaded.ReadOriginMarkers(input);
    RegionDemoData read;
    read.Read(input);
    ASSERT_EQ(loaded.Origins().Count(), 2);
    const OriginRecord& b = loaded.Origins().FindValue(S("b"));
    // Nothing but the stored place is known after reading, as no marker has been matched to the
    // origin yet.
    EXPECT_EQ(b.flags, uint32_t(OriginRecord::kStored));
    EXPECT_EQ(b.storedPosition, (Vec3{1, 2, 3}));
    EXPECT_EQ(loaded.Origins().FindValue(S("a")).storedRotation, (Vec3{0, 0.5f, 0}));
    EXPECT_TRUE(read.flag);
    EXPECT_EQ(read.names[1], S("intro"));
    EXPECT_TRUE(read.names[0].IsEmpty());
}

} // namespace
