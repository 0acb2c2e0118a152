/*
 * Tests for the collision manager: how it registers bodies as records, tracks which ones are in
 * the broadphase, and gathers static records into trees. The fixture gives each test a fresh
 * manager service and a shared solid sphere; tests add bodies, then read the resulting records
 * directly. Calls go either through the manager object or through the free functions in vyk, and
 * both act on the same records. A static tree follows a fixed order: begin a batch, add records,
 * end it under an owner's address, walk the tree, then remove the group by that same address.
 */
#include "vykScene/collision/CollisionManager.h"

#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykRender/renderdata/ModelKeywords.h"
#include "vykScene/collision/CollisionAttr.h"
#include "vykScene/collision/StaticCollideableTree.h"
#include "vykScene/tests/collision/CollisionFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using collisiontest::Body;
using vyk::CollideableData;
using vyk::CollisionManager;
using vyk::CollisionModel;
using vyk::Vec3;

using Model = std::unique_ptr<CollisionModel>;

constexpr uint32_t kStatic = vyk::kCategoryStatic;
constexpr uint32_t kDynamic = vyk::kCategoryDynamic;

// The records of a collideable in the manager's order (newest first).
std::vector<CollideableData*> RecordsOf(const CollisionManager& manager, const vyk::Collideable& owner)
{
    // Owners are compared by address, and a collideable may own several records, since a chained
    // model gives one for each of its models.
    std::vector<CollideableData*> found;
    for (CollideableData* record : manager.AllRecords()) {
        if (record->owner == &owner)
            found.push_back(record);
    }
    return found;
}

bool InList(const vyk::List<CollideableData*>& list, const CollideableData* record)
{
    for (const CollideableData* entry : list) {
        if (entry == record)
            return true;
    }
    return false;
}

// The active records the tree's walk finds over the box.
std::vector<CollideableData*> Walk(const vyk::StaticTreeNode* tree, const vyk::Box& box)
{
    // Records are kept in the order the walk reaches them, and the tests compare whole vectors, so
    // a change in tree layout or visiting order fails them even when the same records are found.
    std::vector<CollideableData*> found;
    vyk::StaticCollideableTree::ForEachOverlapping(tree, box, [&](CollideableData* record) { found.push_back(record); });
    return found;
}

// Reaches a million units each way from the origin, while the farthest body in these tests stands
// at x = 101, so a walk with it meets every active record of a tree.
const vyk::Box kEverywhere{{-1e6f, -1e6f, -1e6f}, {1e6f, 1e6f, 1e6f}};

// The manager's dummy record stands at the origin, where it pairs with what touches it: bodies whose pairs
// are counted stand away from it.
class CollisionManagerTest : public ::testing::Test {
protected:
    CollisionManager& Manager() { return *manager; }
    CollideableData* AddStatic(Body& body, CollisionModel* model = nullptr)
    {
        // A mask of 0 is accepted here because the categories are not 0; Add refuses a body only
        // when both words are 0.
        return Manager().Add(&body, model ? model : solid.get(), kStatic | 0x20, 0, "ground", 0);
    }

    // Members are built top to bottom and destroyed in reverse, so the manager is already up when
    // the sphere model is built and still up when that model is freed. Keep this order.
    SymbolScope symbols;
    vyktest::ScopedService<CollisionManager> manager;
    Model solid{collisiontest::SphereModel(1, vyk::kCollisionSolid)};
};

TEST_F(CollisionManagerTest, TheManagerStartsWithTheDummyRecordOfTheEmptyModel)
{
    const CollideableData* dummy = Manager().DummyRecord();
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->owner, &Manager().Dummy());
    EXPECT_EQ(dummy->model, &Manager().EmptyModel());
    EXPECT_EQ(Manager().EmptyModel().KindWord(), 11);
    EXPECT_EQ(dummy->categories, kDynamic);
    // With every mask bit set the dummy accepts any category, which is why a body touching the
    // origin would add to the pair counts.
    EXPECT_EQ(dummy->mask, 0xFFFFFFFFu);
    EXPECT_STREQ(dummy->name.CText(), "m_dummycd");
    EXPECT_EQ(dummy->haltWord, 1u);
    EXPECT_TRUE(InList(Manager().DynamicRecords(), dummy));
    // Extents are the sign of being in the broadphase: the tests below expect null for records
    // that are disabled, in an open batch or held by a tree.
    ASSERT_NE(dummy->extents, nullptr);
    for (int32_t axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(dummy->extents->low.value[axis], 0.0f) << "the empty model's box is the origin";
        EXPECT_EQ(dummy->extents->high.value[axis], 0.0f);
    }
    EXPECT_STREQ(Manager().ProbeCloneName().CText(), "newcd clone for probe");
}

TEST_F(CollisionManagerTest, AddingTwiceGivesTheFirstMainRecordAndMakesNothingMore)
{
    Body body;
    CollideableData* first = Manager().Add(&body, solid.get(), kDynamic, 0x20, "walker", 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(body.Registration(), first);
    const int32_t records = Manager().AllRecords().Count();
    // Different categories, mask and name are passed on purpose: a body already registered gets
    // its first record back and the record count stays the same.
    EXPECT_EQ(Manager().Add(&body, solid.get(), kStatic, 0, "again", 0), first);
    EXPECT_EQ(Manager().AllRecords().Count(), records);

    Body nothing;
    EXPECT_EQ(Manager().Add(&nothing, solid.get(), 0, 0, "none", 0), nullptr) << "categories and mask both 0";
    EXPECT_EQ(nothing.Registration(), nullptr);
    EXPECT_EQ(Manager().Add(nullptr, solid.get(), kDynamic, 0, "", 0), nullptr);
    EXPECT_EQ(Manager().Add(&nothing, nullptr, kDynamic, 0, "", 0), nullptr);
    EXPECT_EQ(Manager().AllRecords().Count(), records);
}

TEST_F(CollisionManagerTest, AChainGivesOneRecordPerModelWithThePrimaryOneAsMain)
{
    collisiontest::Mesh mesh;
    mesh.AddSphere({0, 0, 0}, 1, vyk::kCollisionDetector);
    mesh.AddSphere({0, 0, 5}, 1, vyk::kCollisionSolid);
    mesh.AddSphere({0, 0, 9}, 1, vyk::kCollisionSolid);
    vyk::Array<vyk::CollisionBoneGroup> joints;
    // One group per sphere, {10, 0, 0, 1}, {11, 1, 1, 1} and {12, 2, 2, 1}, so the build yields a
    // chain of three models.
    for (int16_t i = 0; i < 3; ++i)
        joints.Add({int16_t(10 + i), i, i, 1});
    Model chain(mesh.Build(&joints));
    // Stops the test here if the chain is shorter than three, since the lines below follow its
    // links without checking them.
    ASSERT_TRUE(chain && chain->Next() && chain->Next()->Next());
    CollisionModel* second = chain->Next();
    ASSERT_TRUE(second->IsPrimary());

    Body body;
    CollideableData* main = Manager().Add(&body, chain.get(), kDynamic, 0x20, "chain", 0);
    ASSERT_NE(main, nullptr);
    // The first model is a detector, so the main record goes to the second, which is the primary
    // one. Numbering the models 0, 1, 2, the records are made in the order 1, 0, 2 and therefore
    // listed as 2, 0, 1.
    EXPECT_EQ(main->model, second);
    const std::vector<CollideableData*> records = RecordsOf(Manager(), body);
    ASSERT_EQ(records.size(), 3u);
    // Newest first: the main record was made first, then the others in chain order.
    EXPECT_EQ(records[0]->model, second->Next());
    EXPECT_EQ(records[1]->model, chain.get());
    EXPECT_EQ(records[2], main);
    Manager().Remove(&body);
}

TEST_F(CollisionManagerTest, SetMasksKeepsTheTwoLowBitsOfBothWords)
{
    Body body;
    CollideableData* record = Manager().Add(&body, solid.get(), kDynamic | 0x1000, 0x20, "walker", 0);
    // Clearing both words drops 0x1000 from the categories and 0x20 from the mask, but the dynamic
    // bit is one of the two low bits and stays.
    Manager().SetMasks(&body, 0, 0);
    EXPECT_EQ(record->categories, kDynamic);
    EXPECT_EQ(record->mask, 0u);
    // The static bit passed here is ignored, so a record cannot change from dynamic to static this
    // way. In the mask, 0x31 loses its lowest bit and becomes 0x30.
    Manager().SetMasks(&body, 0xF0 | kStatic, 0x31);
    EXPECT_EQ(record->categories, kDynamic | 0xF0);
    EXPECT_EQ(record->mask, 0x30u) << "a low bit given is not taken either";

    // Adding keeps the bits already set: 0xF0 with 0x100 gives 0x1F0, and 0x30 with 0x400 gives
    // 0x430.
    vyk::AddCollisionFlags(&body, 0x100, 0x400);
    uint32_t categories;
    uint32_t mask;
    vyk::GetCollisionFlags(&body, &categories, &mask);
    EXPECT_EQ(categories, kDynamic | 0x1F0);
    EXPECT_EQ(mask, 0x430u);
}

TEST_F(CollisionManagerTest, DisableThenEnableRestartsADynamicRecordFromItsOwnersPlace)
{
    Body body({0, 0, 0});
    Body other({40, 0, 0});
    auto* record = static_cast<vyk::DynamicCollideableData*>(
        Manager().Add(&body, solid.get(), kDynamic, 0x20, "walker", 0));
    Manager().Add(&other, solid.get(), kDynamic, 0x20, "other", 0);
    // Motion is set to values that differ from the rest state, so the checks after Enable prove a
    // reset and not just untouched defaults.
    record->velocity = {1, 2, 3};
    record->angularVelocity = {0, 0, 1};
    record->resting = false;

    Manager().Disable(&body);
    // Disabling does not count its calls: after two of them, the single Enable below makes the
    // record active again.
    Manager().Disable(&body);
    EXPECT_EQ(record->state, CollideableData::kDisabled);
    EXPECT_EQ(record->extents, nullptr);
    EXPECT_FALSE(InList(Manager().DynamicRecords(), record));

    // The body moves while its record is disabled. At x = 39 a sphere of radius 1 spans 38 to 40
    // and meets the other body, which spans 39 to 41; it is also clear of the dummy at the origin,
    // so exactly one pair is expected.
    body.transform.SetTranslation({39, 0, 0});
    Manager().Enable(&body);
    EXPECT_EQ(record->state, CollideableData::kActive);
    // Enable puts the record at the front of the dynamic list, not back at its former place.
    EXPECT_EQ(Manager().DynamicRecords().Front(), record);
    EXPECT_EQ(record->velocity, Vec3());
    EXPECT_EQ(record->angularVelocity, Vec3());
    EXPECT_TRUE(record->resting);
    EXPECT_EQ(record->transform, body.transform);
    EXPECT_EQ(record->previousTransform, body.transform);
    ASSERT_NE(record->extents, nullptr);
    EXPECT_EQ(record->pairs.Count(), 1) << "back in the broadphase, beside the other body";
    EXPECT_TRUE(Manager().ValidateBroadphase());
}

TEST_F(CollisionManagerTest, RemoveDestroysEveryRecordOfTheCollideableAndOnlyThose)
{
    Body a({100, 0, 0});
    Body b({101, 0, 0});
    Manager().Add(&a, solid.get(), kDynamic, 0x20, "a", 0);
    CollideableData* recordB = Manager().Add(&b, solid.get(), kDynamic, 0x20, "b", 0);
    ASSERT_EQ(recordB->pairs.Count(), 1);
    // Disabled first, so that Remove is tested on a record that has already left the broadphase;
    // the neighbour must not keep a pair with it.
    Manager().Disable(&a);
    Manager().Remove(&a);
    EXPECT_EQ(a.Registration(), nullptr);
    EXPECT_TRUE(RecordsOf(Manager(), a).empty());
    EXPECT_EQ(recordB->pairs.Count(), 0);
    // A second Remove finds no registration and must leave the other body's record alone.
    Manager().Remove(&a);
    EXPECT_EQ(RecordsOf(Manager(), b).size(), 1u);
}

TEST_F(CollisionManagerTest, AddCollideableFromDataTakesTheModelsWordsAsTheRulesSay)
{
    namespace K = vyk::ModelKeyword;
    struct Case {
        const char* name;
        std::vector<const vyk::StaticSymbol*> keywords;
        bool dynamic;
        uint32_t categories;
        uint32_t mask;
    };
    // Expected words are written as the base word plus the bits added to it. Static geometry comes
    // to 0x30042D. Water has 0x40 in place of 0x20, so it gets neither 0x400 nor 0x200000 and ends
    // as 0x10004D. The dynamic model loses 0x4 and gains 0x2, giving 0x10002A, and it alone has a
    // mask, 0x20, the static geometry bit. The shadow caster keeps only 0x2, which is still enough
    // for a record to be made.
    const Case cases[] = {
        // 0x10002C: static geometry (0x20) also gets the obstacle bit and the static-geometry probe bit.
        {"static geometry", {&K::NoDraw}, false, 0x10002C | 0x1 | 0x400 | 0x200000, 0},
        {"a barrier", {&K::EnemyBarrier, &K::NoDraw}, false, 0x80000 | 0x1 | 0x400, 0},
        {"water", {&K::Water, &K::NoDraw}, false, 0x10004C | 0x1, 0},
        {"a dynamic model", {&K::NoDraw}, true, (0x10002C & ~0x4u) | 0x2, 0x20},
        {"a dynamic shadow caster", {&K::ShadowcastOnly}, true, 0x2, 0},
    };
    for (const Case& c : cases) {
        vyk::KeywordTable table;
        for (const vyk::StaticSymbol* keyword : c.keywords)
            table.SetBool(*keyword, true);
        collisiontest::Mesh sphere;
        sphere.AddSphere({0, 0, 0}, 1, vyk::kCollisionSolid);
        Model model(sphere.Build(nullptr, &table));
        Body body;
        const CollideableData* record = vyk::AddCollideableFromData(&body, model.get(), c.dynamic, "terrain", 0);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->categories, c.categories) << c.name;
        EXPECT_EQ(record->mask, c.mask) << c.name;
        EXPECT_STREQ(record->name.CText(), "terrain") << c.name;
        // The record points at this round's body and model, which both die at the end of the loop
        // body, so it has to go first.
        Manager().Remove(&body);
    }
    Body body;
    EXPECT_EQ(vyk::AddCollideableFromData(&body, nullptr, false, "none", 0), nullptr);
}

TEST_F(CollisionManagerTest, AStaticBatchGivesItsRecordsOneTreeFiledUnderItsOwner)
{
    // Only the address of this variable is used, as the key under which the tree is filed and
    // later removed; its value plays no part.
    const int owner = 0;
    Manager().BeginStaticBatch();
    Manager().EndStaticBatch(&owner);
    EXPECT_EQ(Manager().StaticGroupCount(), 0) << "an empty batch builds no tree";
    EXPECT_FALSE(Manager().IsStaticBatchOpen());

    Body ground({0, 0, 0});
    Body wall({10, 0, 0});
    // At z = 1.5 the walker's sphere of radius 1 starts at z = 0.5. That overlaps the ground,
    // which reaches z = 1, but misses the dummy at z = 0, so a pair count of 0 shows that the
    // ground is absent from the broadphase.
    Body walker({0, 0, 1.5f});
    Manager().BeginStaticBatch();
    CollideableData* groundRecord = AddStatic(ground);
    CollideableData* wallRecord = AddStatic(wall);
    CollideableData* walkerRecord = Manager().Add(&walker, solid.get(), kDynamic, 0x20, "walker", 0);
    EXPECT_EQ(groundRecord->extents, nullptr) << "static records of a batch stay out of the broadphase";
    EXPECT_NE(walkerRecord->extents, nullptr);
    EXPECT_EQ(walkerRecord->pairs.Count(), 0) << "the ground under it is in no broadphase";
    Manager().EndStaticBatch(&owner);

    ASSERT_EQ(Manager().StaticGroupCount(), 1);
    const vyk::StaticTreeNode* tree = Manager().StaticGroupTree(&owner);
    EXPECT_EQ(Walk(tree, kEverywhere), (std::vector<CollideableData*>{groundRecord, wallRecord}));
    // The wall at x = 10 reaches back to x = 9 and so meets this box; the ground ends at x = 1 and
    // must be left out.
    EXPECT_EQ(Walk(tree, {{9, -1, -1}, {9.5f, 1, 1}}), (std::vector<CollideableData*>{wallRecord}));

    Manager().RemoveStaticGroup(&owner);
    EXPECT_EQ(Manager().StaticGroupCount(), 0);
    EXPECT_EQ(groundRecord->leaf, nullptr) << "the records forget the tree that is gone";
    Manager().Remove(&ground);
    // The key is no longer known by now, and removing its group again must do nothing.
    Manager().RemoveStaticGroup(&owner);
}

// Each static record keeps its own halt word: setting it on one static collideable leaves the others'.
TEST_F(CollisionManagerTest, EveryRecordKeepsItsOwnHaltWord)
{
    Body a;
    Body b;
    AddStatic(a);
    AddStatic(b);
    Manager().SetFlags(&a, 7);
    EXPECT_EQ(Manager().GetFlags(&a), 7u);
    EXPECT_EQ(Manager().GetFlags(&b), 0u);
    // Written through the free function and read back through it, while the value set on the first
    // body through the manager is read the same way: both routes reach one word.
    vyk::SetCollisionHaltWord(&b, 3);
    EXPECT_EQ(vyk::GetCollisionHaltWord(&a), 7u);
    EXPECT_EQ(vyk::GetCollisionHaltWord(&b), 3u);
    Body unregistered;
    // A body that was never added reads as 0, the same as a fresh static record, so the result
    // cannot tell the two apart.
    EXPECT_EQ(Manager().GetFlags(&unregistered), 0u);
}

// Removing a record takes it out of the open batch, and out of the tree that holds it, so that no batch or
// tree points at a freed record.
TEST_F(CollisionManagerTest, RemovedRecordsLeaveTheOpenBatchAndTheirTree)
{
    const int owner = 0;
    Body gone({0, 0, 0});
    Body kept({5, 0, 0});
    Body later({10, 0, 0});
    Manager().BeginStaticBatch();
    AddStatic(gone);
    CollideableData* keptRecord = AddStatic(kept);
    CollideableData* laterRecord = AddStatic(later);
    // Removed while the batch is still open, so the tree built by EndStaticBatch must hold only
    // the two that remain.
    Manager().Remove(&gone);
    Manager().EndStaticBatch(&owner);
    const vyk::StaticTreeNode* tree = Manager().StaticGroupTree(&owner);
    EXPECT_EQ(Walk(tree, kEverywhere), (std::vector<CollideableData*>{keptRecord, laterRecord}));

    // The leaf is fetched before the removal because the record is freed by it and cannot be read
    // afterwards. The leaf belongs to the tree and lasts until the group is removed.
    vyk::StaticTreeNode* leaf = laterRecord->leaf;
    ASSERT_NE(leaf, nullptr);
    Manager().Remove(&later);
    EXPECT_EQ(leaf->record, nullptr) << "the leaf keeps its place, empty";
    EXPECT_EQ(Walk(tree, kEverywhere), (std::vector<CollideableData*>{keptRecord}));
    Manager().RemoveStaticGroup(&owner);
}

// A batch opened while one is open is reported; the open batch goes on and keeps what it had.
TEST_F(CollisionManagerTest, ASecondBatchWhileOneIsOpenIsReportedAndTheFirstGoesOn)
{
    LogCapture log;
    const int owner = 0;
    Body first;
    Body second({5, 0, 0});
    Manager().BeginStaticBatch();
    CollideableData* firstRecord = AddStatic(first);
    Manager().BeginStaticBatch();
    EXPECT_TRUE(log.Has({"CollisionManager::BeginStaticBatch", "open already"}));
    CollideableData* secondRecord = AddStatic(second);
    // Batches do not nest: one End closes the batch despite two Begins, and the tree holds the
    // records added before and after the second Begin.
    Manager().EndStaticBatch(&owner);
    EXPECT_EQ(Walk(Manager().StaticGroupTree(&owner), kEverywhere),
              (std::vector<CollideableData*>{firstRecord, secondRecord}));
    Manager().RemoveStaticGroup(&owner);
}

// Tree walks pass disabled records by, as Disable takes other records out of the broadphase; Enable
// brings them back to their tree alone.
TEST_F(CollisionManagerTest, DisabledRecordsOfATreeAreNotWalkedUntilEnabled)
{
    const int owner = 0;
    Body ground;
    Manager().BeginStaticBatch();
    CollideableData* record = AddStatic(ground);
    Manager().EndStaticBatch(&owner);
    const vyk::StaticTreeNode* tree = Manager().StaticGroupTree(&owner);

    Manager().Disable(&ground);
    EXPECT_TRUE(Walk(tree, kEverywhere).empty());
    Manager().Enable(&ground);
    EXPECT_EQ(Walk(tree, kEverywhere), (std::vector<CollideableData*>{record}));
    EXPECT_EQ(record->extents, nullptr) << "a record of a tree does not join the broadphase";
    Manager().RemoveStaticGroup(&owner);
}

TEST_F(CollisionManagerTest, AttributesAreMadeByTheManagersFactory)
{
    class CountingFactory final : public vyk::CollisionAttrFactory {
    public:
        explicit CountingFactory(int& made) : m_made(made) {}
        vyk::CollisionModelAttr* CreateModelAttr(const vyk::KeywordTable& table) override
        {
            ++m_made;
            // Forwards to the base factory so the model still gets its usual attributes; the class
            // name in front makes this the base call and not a call to itself.
            return CollisionAttrFactory::CreateModelAttr(table);
        }

    private:
        int& m_made;
    };
    // The fixture's manager has to go before another one with its own factory can take its place
    // as the service.
    CollisionManager::Destroy();
    // Declared before the manager so that it outlives the factory, which holds a reference to it.
    int made = 0;
    vyktest::ScopedService<CollisionManager> counting(new CountingFactory(made));
    vyk::KeywordTable table;
    // Build is given no factory, so a count of 1 shows that it found the one belonging to the
    // current manager.
    Model model(collisiontest::Mesh().Build(nullptr, &table));
    EXPECT_EQ(made, 1);
}

TEST_F(CollisionManagerTest, WithoutAManagerTheEntryPointsDoNothing)
{
    CollisionManager::Destroy();
    Body body;
    EXPECT_EQ(vyk::AddCollideable(&body, solid.get(), kDynamic, 0x20, "walker", 0), nullptr);
    vyk::RemoveCollideable(&body);
    vyk::SetCollisionFlags(&body, 0x100, 0x100);
    // Both start at 1, so reading 0 afterwards proves that the call writes its outputs even when
    // there is no manager.
    uint32_t categories = 1;
    uint32_t mask = 1;
    vyk::GetCollisionFlags(&body, &categories, &mask);
    EXPECT_EQ(categories, 0u);
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(vyk::GetCollisionHaltWord(&body), 0u);
    EXPECT_EQ(body.Registration(), nullptr);
}

} // namespace
