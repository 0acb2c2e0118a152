/*
 * Runs sweeps, line probes, overlap tests and edge lookups against a small world with a floor at z
 * = 0 facing up and a wall at x = 10 facing negative x. A probe takes its end by pointer, moves it
 * to the first contact and fills a ProbeResult; on a miss the end stays and the result names no
 * collideable. A query travels through the broadphase as the manager's dummy record or as a clone
 * of the prober's own, and some tests read the dummy's box afterwards. The CollisionProbeTest
 * cases are repeated for each placement of the static geometry.
 */
#include "vykScene/collision/CollisionManager.h"

#include "vykRender/renderdata/ModelKeywords.h"
#include "vykScene/collision/CollisionAttr.h"
#include "vykScene/collision/RecordSweep.h"
#include "vykScene/tests/collision/CollisionFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using collisiontest::Body;
using collisiontest::ExpectNear;
using collisiontest::CollisionWorld;
using collisiontest::RecordingBody;
using vyk::CollideableData;
using vyk::ProbeResult;
using vyk::Vec3;

// The flag chooses the kinds a probe meets, solid or detector, and the mask chooses the
// categories. A body is hit when both let it through.
constexpr uint32_t kSolid = vyk::kProbeSolid;
constexpr uint32_t kGeometry = vyk::kCategoryStaticGeometry;

// Every probe test runs with the world's static geometry in a static group and in the broadphase.
class CollisionProbeTest : public ::testing::TestWithParam<CollisionWorld::Placement> {
protected:
    // The end goes in as the point aimed at and comes out as the sphere's centre at the contact,
    // so a caller that probes again must set it again.
    bool Probe(const Vec3& start, Vec3* end, float radius, const vyk::Collideable* ignore, ProbeResult* result,
               uint32_t mask, uint32_t flags)
    {
        return vyk::ProbeSweptSphere(start, end, radius, ignore, result, mask, flags);
    }

    // Each test gets a new world, built for the placement it runs with, so the bodies one test
    // adds are not there in the next.
    CollisionWorld world{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Placements, CollisionProbeTest, ::testing::ValuesIn(CollisionWorld::kPlacements),
                         ::testing::PrintToStringParamName());

TEST_P(CollisionProbeTest, ProbesReportTheFirstContactAndMoveTheEndThere)
{
    enum Hit { kNothing, kWall, kFloor };
    // stop is where the sphere's centre comes to rest, not the point it touches. Neither stop nor
    // normal is looked at when hit is kNothing.
    struct Case {
        const char* name;
        Vec3 start;
        Vec3 end;
        float radius;
        bool ignoreWall;
        uint32_t mask;
        uint32_t flags;
        Hit hit;
        Vec3 stop;
        Vec3 normal;
    };
    // A sphere of radius 1 stops at 10 - 1 = 9 before the wall. At 9.05 it starts 0.05 too deep:
    // moving out it goes free, moving in it is held where it started. At x = 8 a radius of 1.5
    // reaches 9.5, so the sphere going down passes the wall and rests on the floor at z = 1.5.
    const Case cases[] = {
        {"line at the wall", {0, 0, 5}, {20, 0, 5}, 0, false, kGeometry, kSolid, kWall, {10, 0, 5}, {-1, 0, 0}},
        {"sphere at the wall", {0, 0, 5}, {20, 0, 5}, 1, false, kGeometry, kSolid, kWall, {9, 0, 5}, {-1, 0, 0}},
        {"line down to the floor", {0, 0, 5}, {0, 0, -5}, 0, false, kGeometry, kSolid, kFloor, {0, 0, 0}, {0, 0, 1}},
        {"sphere down beside the wall", {8, 0, 9}, {8, 0, -1}, 1.5f, false, kGeometry, kSolid, kFloor, {8, 0, 1.5f},
         {0, 0, 1}},
        {"sphere starting 0.05 into the wall", {9.05f, 0, 5}, {0, 0, 5}, 1, false, kGeometry, kSolid, kNothing, {},
         {}},
        {"sphere starting 0.05 into the wall, moving in", {9.05f, 0, 5}, {20, 0, 5}, 1, false, kGeometry, kSolid,
         kWall, {9.05f, 0, 5}, {-1, 0, 0}},
        {"behind the wall moving away", {12, 0, 5}, {20, 0, 5}, 0, false, kGeometry, kSolid, kNothing, {}, {}},
        {"wall ignored", {0, 0, 5}, {20, 0, 5}, 0, true, kGeometry, kSolid, kNothing, {}, {}},
        {"mask of another category", {0, 0, 5}, {20, 0, 5}, 0, false, 0x8, kSolid, kNothing, {}, {}},
        {"static-geometry probe bit", {0, 0, 5}, {20, 0, 5}, 0, false, 0x200000, kSolid, kWall, {10, 0, 5},
         {-1, 0, 0}},
        {"a detector passes solid walls", {0, 0, 5}, {20, 0, 5}, 0, false, kGeometry, vyk::kProbeDetector, kNothing,
         {}, {}},
    };
    for (const Case& c : cases) {
        Vec3 end = c.end;
        ProbeResult result;
        result.collideable = &world.floor; // the probe nulls it first
        const bool hit = Probe(c.start, &end, c.radius, c.ignoreWall ? &world.wall : nullptr, &result, c.mask,
                               c.flags);
        ASSERT_EQ(hit, c.hit != kNothing) << c.name;
        if (!hit) {
            // A miss must leave the end exactly as it was, so there is no tolerance here.
            EXPECT_EQ(end, c.end) << c.name;
            EXPECT_EQ(result.collideable, nullptr) << c.name;
            continue;
        }
        ExpectNear(end, c.stop, 1e-4f, c.name);
        EXPECT_EQ(result.collideable, c.hit == kWall ? &world.wall : &world.floor) << c.name;
        ExpectNear(result.normal, c.normal, 1e-4f, c.name);
        EXPECT_EQ(result.featureKind, ProbeResult::kTriangle) << c.name;
    }
}

TEST_P(CollisionProbeTest, AHitNamesTheTriangleJointWordsAndAttributes)
{
    Vec3 end{20, 0, 5};
    ProbeResult result;
    ASSERT_TRUE(Probe({0, 0, 5}, &end, 0, nullptr, &result, kGeometry, kSolid));
    EXPECT_EQ(result.jointId, 7);
    EXPECT_EQ(result.jointIndex, 2);
    EXPECT_EQ(result.kindWord, vyk::kCollisionSolid);
    // The attributes are pointers to the model's own tables, not copies, so a result must not be
    // used after the model is gone.
    EXPECT_EQ(result.modelAttribute, world.wallModel->ModelAttribute());
    ASSERT_NE(result.primAttribute, nullptr);
    EXPECT_EQ(result.primAttribute, world.wallModel->PrimAttributes()[0]);
    EXPECT_TRUE(result.primAttribute->GetBool(vyk::ModelKeyword::Sand));

    const vyk::CollisionTriangle& triangle = result.triangle;
    EXPECT_EQ(triangle.owner, &world.wall);
    const uint32_t* words = world.wallModel->TriangleWords();
    ASSERT_TRUE(triangle.primWord >= words && triangle.primWord < words + world.wallModel->TriangleBytes() / 4);
    ExpectNear(triangle.normal, {-1, 0, 0}, 1e-4f, "triangle normal");
    // The corners are in world space. The wall's body does not shift them, which is why they can
    // also be compared exactly with the mesh's vertices below.
    for (const Vec3& corner : {triangle.p0, triangle.p1, triangle.p2})
        EXPECT_EQ(corner.x, 10.0f);
    // The corners in the packed word's order: the first from bits 18-26 of a compact word.
    vyk::CollisionPrimWord packed;
    packed.Unpack(triangle.primWord);
    const std::vector<Vec3>& vertices = collisiontest::Wall().vertices;
    EXPECT_EQ(triangle.p0, vertices[packed.vertex[0]]);
    EXPECT_EQ(triangle.p1, vertices[packed.vertex[1]]);
    EXPECT_EQ(triangle.p2, vertices[packed.vertex[2]]);
}

TEST_P(CollisionProbeTest, ASphereHitNamesTheSphereAndItsKindBits)
{
    RecordingBody ball({0, 10, 5});
    collisiontest::Mesh mesh;
    mesh.AddSphere({0, 0, 0}, 2, vyk::kCollisionSolid | vyk::kCollisionSignal, 1);
    std::unique_ptr<vyk::CollisionModel> model(mesh.Build());
    // The ball gets the static-geometry bit beside the dynamic one, so that a probe with the
    // kGeometry mask finds it.
    world.Manager().Add(&ball, model.get(), vyk::kCategoryDynamic | kGeometry, 0x20, "ball", 0);

    // The ball's centre is at y = 10 and its radius is 2, so the line meets it at y = 8.
    Vec3 end{0, 20, 5};
    ProbeResult result;
    ASSERT_TRUE(Probe({0, 0, 5}, &end, 0, nullptr, &result, kGeometry, kSolid));
    ExpectNear(end, {0, 8, 5}, 1e-4f, "end");
    EXPECT_EQ(result.collideable, &ball);
    EXPECT_EQ(result.featureKind, ProbeResult::kSphere);
    EXPECT_EQ(result.sphereCentre, (Vec3{0, 10, 5}));
    EXPECT_EQ(result.sphereRadius, 2.0f);
    EXPECT_EQ(result.sphereAttribute, 1);
    EXPECT_EQ(result.kindWord, vyk::kCollisionSolid | vyk::kCollisionSignal);
    EXPECT_EQ(result.primAttribute, nullptr);
    ExpectNear(result.normal, {0, -1, 0}, 1e-4f, "normal");
}

TEST_P(CollisionProbeTest, ATurnedRecordIsProbedInItsOwnSpace)
{
    // The wall turned a quarter about z: it stands at y = 10 facing -y.
    Body turned;
    // A quarter turn takes the wall from x = 10 to y = 10 and its normal from (-1, 0, 0) to (0,
    // -1, 0). The contact and both normals have to be turned back to world space for the checks
    // below to hold.
    turned.transform.SetEuler({0, 0, 1.5707964f});
    world.Manager().Add(&turned, world.wallModel.get(), vyk::kCategoryStatic | kGeometry, 0, "turned", 0);
    Vec3 end{0, 20, 5};
    ProbeResult result;
    // Probed past the wall, a static collideable whose box overlaps the turned one's.
    ASSERT_TRUE(Probe({0, 0, 5}, &end, 1, &world.wall, &result, kGeometry, kSolid));
    EXPECT_EQ(result.collideable, &turned);
    ExpectNear(end, {0, 9, 5}, 1e-4f, "end");
    ExpectNear(result.normal, {0, -1, 0}, 1e-4f, "normal");
    ExpectNear(result.triangle.normal, {0, -1, 0}, 1e-4f, "triangle normal");
}

// Both orders of adding are tried, because a probe that kept the first wall it came across could
// pass one of them by luck.
TEST_P(CollisionProbeTest, TheNearestOfTwoWallsWinsWhateverTheirOrder)
{
    vyk::CollisionManager& manager = world.Manager();
    const bool grouped = GetParam() == CollisionWorld::kStaticGroup;
    // The bodies shift the wall model from x = 10 to 6 and 14. The world's own wall stands between
    // them, and ProbeLine is told to ignore it.
    Body nearWall({-4, 0, 0});
    Body farWall({4, 0, 0});
    for (bool nearFirst : {true, false}) {
        // In the grouped placement the walls are added between BeginStaticBatch and
        // EndStaticBatch. The body passed at the end is the one the group is removed by later.
        if (grouped)
            manager.BeginStaticBatch();
        for (Body* wall : nearFirst ? std::vector<Body*>{&nearWall, &farWall} : std::vector<Body*>{&farWall, &nearWall})
            manager.Add(wall, world.wallModel.get(), vyk::kCategoryStatic | kGeometry, 0, "wall", 0);
        if (grouped)
            manager.EndStaticBatch(&nearWall);

        Vec3 end{20, 0, 5};
        ProbeResult result;
        ASSERT_TRUE(vyk::ProbeLine({0, 0, 5}, &end, &world.wall, &result, kGeometry, kSolid));
        EXPECT_EQ(result.collideable, &nearWall) << nearFirst;
        ExpectNear(end, {6, 0, 5}, 1e-4f, "end");
        // The quick test answers that something is in the way, whichever it found first.
        EXPECT_TRUE(vyk::ProbeLineAny({0, 0, 5}, {20, 0, 5}, kGeometry, kSolid)) << nearFirst;
        EXPECT_FALSE(vyk::ProbeLineAny({0, 0, 5}, {5, 0, 5}, kGeometry, kSolid)) << nearFirst;

        // The same two bodies are added again in the other order, so the walls of the first round
        // must be gone by then. Both kinds of removal run in either placement.
        manager.RemoveStaticGroup(&nearWall);
        manager.Remove(&nearWall);
        manager.Remove(&farWall);
    }
}

TEST_P(CollisionProbeTest, TheEntryPointsShareOneProbe)
{
    struct Case {
        const char* name;
        // One signature covers all four functions. The lambdas hold start by reference, so it must
        // outlive the table.
        std::function<bool(Vec3* end, ProbeResult* result)> probe;
        Vec3 end;
        Vec3 stop;
    };
    const Vec3 start{0, 0, 5};
    // The delta forms take the motion separately and use end for output alone: it goes in as (99,
    // 99, 99), while the aim is start + (20, 0, 0). The sphere forms stop a radius before the
    // wall, at 9, and the line forms at 10.
    const Case cases[] = {
        {"ProbeSweptSphere", [&](Vec3* end, ProbeResult* r) { return vyk::ProbeSweptSphere(start, end, 1, nullptr, r, kGeometry, kSolid); },
         {20, 0, 5}, {9, 0, 5}},
        {"ProbeSweptSphereDelta", [&](Vec3* end, ProbeResult* r) { return vyk::ProbeSweptSphereDelta(start, {20, 0, 0}, end, 1, nullptr, r, kGeometry, kSolid); },
         {99, 99, 99}, {9, 0, 5}},
        {"ProbeLine", [&](Vec3* end, ProbeResult* r) { return vyk::ProbeLine(start, end, nullptr, r, kGeometry, kSolid); },
         {20, 0, 5}, {10, 0, 5}},
        {"ProbeLineDelta", [&](Vec3* end, ProbeResult* r) { return vyk::ProbeLineDelta(start, {20, 0, 0}, end, nullptr, r, kGeometry, kSolid); },
         {99, 99, 99}, {10, 0, 5}},
    };
    for (const Case& c : cases) {
        Vec3 end = c.end;
        ProbeResult result;
        ASSERT_TRUE(c.probe(&end, &result)) << c.name;
        ExpectNear(end, c.stop, 1e-4f, c.name);
        EXPECT_EQ(result.collideable, &world.wall) << c.name;
    }
    // There is no motion here: from 9.5 a radius of 1 reaches 10.5, past the wall, and from 8 it
    // reaches 9, short of it.
    EXPECT_TRUE(vyk::ProbeSphere({9.5f, 0, 5}, 1, nullptr, kGeometry));
    EXPECT_FALSE(vyk::ProbeSphere({8, 0, 5}, 1, nullptr, kGeometry));
}

// The broadphase as records and pairs: each record's box and the records it pairs with.
std::map<const CollideableData*, std::pair<std::vector<float>, std::set<const CollideableData*>>>
Snapshot(const vyk::CollisionManager& manager, const CollideableData* skip)
{
    // The box is kept as six floats, low then high for each axis. The partners go into a set, so
    // two snapshots are equal even when the pairs are listed in another order.
    std::map<const CollideableData*, std::pair<std::vector<float>, std::set<const CollideableData*>>> snapshot;
    for (const CollideableData* record : manager.AllRecords()) {
        // The skipped record is one whose box a query is free to move, and its pairs are left out
        // below for the same reason. A record without extents has no box to read.
        if (record == skip || !record->extents)
            continue;
        auto& entry = snapshot[record];
        for (int32_t axis = 0; axis < 3; ++axis) {
            entry.first.push_back(record->extents->low.value[axis]);
            entry.first.push_back(record->extents->high.value[axis]);
        }
        for (const vyk::PairRecord* pair : record->pairs) {
            if (pair->other != skip)
                entry.second.insert(pair->other);
        }
    }
    return snapshot;
}

TEST_P(CollisionProbeTest, AProberWithARecordProbesWithACloneAndLeavesTheBroadphaseAsItWas)
{
    RecordingBody prober({0, 0, 5});
    RecordingBody other({3, 0, 5});
    world.AddSphere(prober, 1);
    world.AddSphere(other, 1);
    vyk::CollisionManager& manager = world.Manager();
    const CollideableData* dummy = manager.DummyRecord();
    const auto before = Snapshot(manager, dummy);
    // The snapshot leaves out the dummy, so its x range is kept apart to show afterwards which
    // record did the sweeping.
    const std::vector<float> dummyBox = {dummy->extents->low.value[0], dummy->extents->high.value[0]};
    const int32_t records = manager.AllRecords().Count();

    // Two spheres of radius 1 touch when their centres are 2 apart, so the sweep towards the one
    // at x = 3 stops at x = 1.
    Vec3 end{20, 0, 5};
    ProbeResult result;
    ASSERT_TRUE(Probe({0, 0, 5}, &end, 1, &prober, &result, kGeometry, kSolid));
    EXPECT_EQ(result.collideable, &other) << "the prober's own record is passed by";
    ExpectNear(end, {1, 0, 5}, 1e-4f, "end");
    // A clone left behind would show in the count of records, and a box or pair it had disturbed
    // would show in the snapshot.
    EXPECT_EQ(Snapshot(manager, dummy), before);
    EXPECT_EQ(manager.AllRecords().Count(), records);
    EXPECT_EQ((std::vector<float>{dummy->extents->low.value[0], dummy->extents->high.value[0]}), dummyBox)
        << "the clone stood in for the dummy";
    EXPECT_TRUE(manager.ValidateBroadphase());

    // A detector probe does not meet the prober's solid kind: the dummy sweeps, and stays where it went.
    end = {0, 20, 5};
    EXPECT_FALSE(Probe({0, 0, 5}, &end, 1, &prober, &result, kGeometry, vyk::kProbeDetector));
    EXPECT_EQ(Snapshot(manager, dummy), before);
    // A sweep from y = 0 to 20 with radius 1 covers -1 to 21. The dummy keeps that box after the
    // probe returns.
    EXPECT_EQ(dummy->extents->low.value[1], -1.0f);
    EXPECT_EQ(dummy->extents->high.value[1], 21.0f);
}

TEST_P(CollisionProbeTest, ADetectorProbeMeetsSignalGeometryAndPassesSolidGeometry)
{
    vyk::KeywordTable signal;
    signal.SetBool(vyk::ModelKeyword::SignalObject, true);
    std::unique_ptr<vyk::CollisionModel> areaModel(collisiontest::Wall().Build(nullptr, &signal));
    ASSERT_EQ(areaModel->KindWord(), vyk::kCollisionSignal);
    // The area stands at x = 10 - 4 = 6, in front of the wall, so a line along x crosses both and
    // the flag decides which of them counts.
    Body area({-4, 0, 0});
    world.Manager().Add(&area, areaModel.get(), vyk::kCategoryStatic | kGeometry, 0, "area", 0);
    RecordingBody beacon({0, 10, 5});
    world.AddSphere(beacon, 1, vyk::kCollisionSignal);

    struct Case {
        const char* name;
        Vec3 end;
        uint32_t flags;
        // Null stands for a miss, so this one field gives both the expected return value and the
        // expected collideable.
        const vyk::Collideable* hit;
    };
    const Case cases[] = {
        {"detector through the signal area", {20, 0, 5}, vyk::kProbeDetector, &area},
        {"solid through the signal area", {20, 0, 5}, kSolid, &world.wall},
        {"detector at the signal sphere", {0, 20, 5}, vyk::kProbeDetector, &beacon},
        {"solid through the signal sphere", {0, 20, 5}, kSolid, nullptr},
    };
    for (const Case& c : cases) {
        Vec3 end = c.end;
        ProbeResult result;
        EXPECT_EQ(vyk::ProbeLine({0, 0, 5}, &end, nullptr, &result, kGeometry, c.flags), c.hit != nullptr) << c.name;
        EXPECT_EQ(result.collideable, c.hit) << c.name;
    }
}

TEST_P(CollisionProbeTest, SphereOverlapsTouchSolidTrianglesAndSpheres)
{
    RecordingBody ball({0, 10, 5});
    world.AddSphere(ball, 2);
    RecordingBody sensor({0, -10, 5});
    world.AddSphere(sensor, 2, vyk::kCollisionDetector);
    vyk::CollisionManager& manager = world.Manager();
    struct Case {
        const char* name;
        Vec3 centre;
        float radius;
        const vyk::Collideable* ignore;
        uint32_t mask;
        bool overlaps;
    };
    // The ball has radius 2 at y = 10. From y = 7.5 the centres are 2.5 apart, less than 1 + 2,
    // and overlap; from y = 7 they are exactly 3 apart, which does not count. A triangle differs:
    // a query of radius 0 lying on the wall does count.
    const Case cases[] = {
        {"touching the wall", {9.5f, 0, 5}, 1, nullptr, kGeometry, true},
        {"short of the wall", {8.5f, 0, 5}, 1, nullptr, kGeometry, false},
        {"touching the floor's edge from outside", {20.5f, 0, 0}, 1, nullptr, kGeometry, true},
        {"a point on the wall", {10, 0, 5}, 0, nullptr, kGeometry, true},
        {"the wall ignored", {9.5f, 0, 5}, 1, &world.wall, kGeometry, false},
        {"another mask", {9.5f, 0, 5}, 1, nullptr, 0x8, false},
        {"overlapping the ball", {0, 7.5f, 5}, 1, nullptr, kGeometry, true},
        {"touching the ball only", {0, 7, 5}, 1, nullptr, kGeometry, false},
        {"inside the detector sphere", {0, -10, 5}, 1, nullptr, kGeometry, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager.OverlapSphere(c.centre, c.radius, c.ignore, c.mask), c.overlaps) << c.name;

    // A point's query box still reaches 0.01 around it.
    manager.OverlapSphere({1, 2, 3}, 0, nullptr, kGeometry);
    // The query leaves its box in the dummy record, where it can be read afterwards: 1 - 0.01 =
    // 0.99 and 3 + 0.01 = 3.01.
    const vyk::ExtentsRecord& box = *manager.DummyRecord()->extents;
    EXPECT_FLOAT_EQ(box.low.value[0], 0.99f);
    EXPECT_FLOAT_EQ(box.high.value[2], 3.01f);
}

TEST_P(CollisionProbeTest, AdjacencyFindsTheFirstTriangleAcrossAnEdge)
{
    // Four triangles: two halves of a square and two fins on its diagonal 0-2.
    collisiontest::Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {5, 5, 10}, {5, 5, -10}};
    mesh.Triangle(0, 1, 2);
    mesh.Triangle(0, 2, 4);
    mesh.Triangle(0, 2, 3);
    mesh.Triangle(2, 0, 5);
    std::unique_ptr<vyk::CollisionModel> model(mesh.Build());
    // The owner stands at x = 100 so that a neighbour returned in model space would not pass for
    // one in world space.
    Body owner({100, 0, 0});
    world.Manager().Add(&owner, model.get(), vyk::kCategoryStatic | kGeometry, 0, "fins", 0);

    const uint32_t* first = model->TriangleWords();
    const std::vector<vyk::CollisionPrimWord> triangles = collisiontest::Triangles(*model);
    ASSERT_EQ(triangles.size(), 4u);
    // The words in order; each triangle by its corners.
    std::vector<const uint32_t*> words;
    // Compact triangles take one word and wide ones two, so the step to the next triangle depends
    // on the current word.
    for (const uint32_t* word = first; words.size() < triangles.size(); word += vyk::CollisionPrimWord::WordCountAt(word))
        words.push_back(word);
    // A triangle is looked up by its set of corners, so neither the order of the stored triangles
    // nor that of their corners matters. The four sets differ, which makes the answer unique; -1
    // means not found.
    auto indexOf = [&](std::set<uint16_t> corners) {
        for (size_t i = 0; i < triangles.size(); ++i) {
            if (std::set<uint16_t>(triangles[i].vertex, triangles[i].vertex + 3) == corners)
                return int32_t(i);
        }
        return -1;
    };
    const int32_t square = indexOf({0, 1, 2});
    ASSERT_GE(square, 0);
    const vyk::CollideableData& record = *owner.Registration();
    const vyk::CollisionTriangle triangle = vyk::CollisionTriangle::FromPrimWord(record, words[square]);

    // The edge of the square's corners 0 and 2, wherever the packing put them.
    int32_t diagonal = -1;
    int32_t outer = -1;
    // Edge e runs from corner e to corner (e + 1) % 3. Two of the three edges are not the
    // diagonal, and outer ends up as the later one; either would do, since neither has a
    // neighbour.
    for (int32_t edge = 0; edge < 3; ++edge) {
        const std::set<uint16_t> ends{triangles[square].vertex[edge], triangles[square].vertex[(edge + 1) % 3]};
        (ends == std::set<uint16_t>{0, 2} ? diagonal : outer) = edge;
    }
    vyk::CollisionTriangle across;
    EXPECT_FALSE(vyk::FindAdjacentPrim(triangle, &across, outer));
    ASSERT_TRUE(vyk::FindAdjacentPrim(triangle, &across, diagonal));
    // Three triangles share the diagonal with this one. The lookup must return the first of them
    // in storage order, and the loop works that out independently.
    int32_t expected = -1;
    for (size_t i = 0; i < triangles.size() && expected < 0; ++i) {
        const std::set<uint16_t> corners(triangles[i].vertex, triangles[i].vertex + 3);
        if (int32_t(i) != square && corners.count(0) && corners.count(2))
            expected = int32_t(i);
    }
    EXPECT_EQ(across.primWord, words[expected]);
    EXPECT_EQ(across.owner, &owner);
    EXPECT_EQ(across.p0.x, record.transform.m[3][0] + mesh.vertices[triangles[expected].vertex[0]].x);

    // The stranger was not added to the manager, so the lookup must refuse it although the
    // triangle's word is a good one.
    Body stranger;
    vyk::CollisionTriangle unregistered = triangle;
    unregistered.owner = &stranger;
    EXPECT_FALSE(vyk::FindAdjacentPrim(unregistered, &across, diagonal));
}

TEST_P(CollisionProbeTest, AdjacencyRefusesAWordOutsideTheModelAtEitherEnd)
{
    const vyk::CollideableData& record = *world.floor.Registration();
    const uint32_t* first = world.floorModel->TriangleWords();
    vyk::CollisionTriangle triangle = vyk::CollisionTriangle::FromPrimWord(record, first);
    vyk::CollisionTriangle across;
    // Edge 2 is shown to have a neighbour first, so that the two refusals below come from the
    // moved pointer and not from an open edge.
    ASSERT_TRUE(vyk::FindAdjacentPrim(triangle, &across, 2));
    triangle.primWord = first + world.floorModel->TriangleBytes() / 4;
    EXPECT_FALSE(vyk::FindAdjacentPrim(triangle, &across, 2)) << "one past the last word";
    triangle.primWord = first - 1;
    EXPECT_FALSE(vyk::FindAdjacentPrim(triangle, &across, 2)) << "one before the first word";
}

TEST(RotationalDisplacementTest, SmallTurnsGiveTheCrossProductAndLargeOnesTheChord)
{
    const Vec3 w{0, 0, 1};
    const Vec3 p{1, 0, 0};
    // The turn is 0.001 about z, and z cross x is y. The chord would have an x of about -0.0005,
    // beyond the tolerance of 0.0001, so the check tells the two formulas apart.
    ExpectNear(vyk::RotationalDisplacement(w, p, {}, 0.001f), {0, 1, 0}, 1e-4f, "small");
    const float quarter = 1.5707964f;
    // A quarter turn takes (1, 0, 0) to (0, 1, 0), a shift of (-1, 1, 0). The function returns the
    // shift divided by the time, hence the factor.
    ExpectNear(vyk::RotationalDisplacement(w, p, {}, quarter), Vec3{-1, 1, 0} * (1.0f / quarter), 1e-4f, "quarter turn");
    // The point's own motion is turned with it.
    ExpectNear(vyk::RotationalDisplacement(w, p, {1.0f / quarter, 0, 0}, quarter), Vec3{-1, 2, 0} * (1.0f / quarter), 1e-4f,
               "moving point");
}

} // namespace
