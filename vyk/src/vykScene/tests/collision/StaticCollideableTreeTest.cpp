/*
 * Builds box trees over hand-placed collision records and checks their shape, their boxes and the
 * links between records and leaves. The fixture gathers records in a batch, builds a tree from it
 * on request and destroys the tree at the end. It also owns the records; nodes and records merely
 * point to each other.
 */
#include "vykScene/collision/StaticCollideableTree.h"

#include "vykScene/collision/CollisionModel.h"
#include "vykScene/tests/collision/CollisionFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using vyk::CollideableData;
using vyk::StaticCollideableTree;
using vyk::StaticTreeNode;
using vyk::Vec3;

// Counts by recursion: a node with a record is a leaf and gives 1, another node gives the sum of
// its two sides.
int32_t Leaves(const StaticTreeNode* node)
{
    if (!node)
        return 0;
    return node->record ? 1 : Leaves(node->left) + Leaves(node->right);
}

// Static records of a sphere model of radius 1, placed by hand.
class StaticTreeTest : public ::testing::Test {
protected:
    // This runs before the members are destroyed, so the records still exist when the tree clears
    // their leaf pointers.
    ~StaticTreeTest() override { StaticCollideableTree::Destroy(root); }

    CollideableData* Add(const vyk::Matrix& transform)
    {
        // Each record has its own allocation, so the raw pointers in the batch stay valid when the
        // vector grows.
        records.push_back(std::make_unique<CollideableData>(&owner, model.get(), transform, vyk::kCategoryStatic, 0,
                                                            vyk::Symbol(), 0));
        batch.Add(records.back().get());
        return records.back().get();
    }
    CollideableData* At(const Vec3& position)
    {
        vyk::Matrix transform;
        transform.SetTranslation(position);
        return Add(transform);
    }
    // Overwrites root, so a second call in one test needs the first to have given null.
    void Build() { root = StaticCollideableTree::Build(batch); }

    collisiontest::Body owner;
    std::unique_ptr<vyk::CollisionModel> model{collisiontest::SphereModel(1, vyk::kCollisionSolid)};
    std::vector<std::unique_ptr<CollideableData>> records;
    vyk::Array<CollideableData*> batch;
    StaticTreeNode* root = nullptr;
};

TEST_F(StaticTreeTest, NoRecordGivesNoTreeAndOneRecordASingleLeafOfItsWorldBox)
{
    Build();
    EXPECT_EQ(root, nullptr);

    vyk::Matrix turned;
    turned.RotateZ(0.7853982f);
    turned.SetTranslation({5, 0, 0});
    CollideableData* record = Add(turned);
    Build();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->record, record);
    EXPECT_EQ(record->leaf, root);
    EXPECT_EQ(root->left, nullptr);
    // The eight corners of the unit cube turned by 45 degrees reach sqrt(2) from the centre.
    EXPECT_NEAR(root->box.min.x, 5.0f - 1.4142135f, 1e-5f);
    EXPECT_NEAR(root->box.max.y, 1.4142135f, 1e-5f);
    EXPECT_FLOAT_EQ(root->box.max.z, 1.0f);
}

TEST_F(StaticTreeTest, TwoRecordsAlongXSplitWithTheSmallerCentreLeft)
{
    // The right one is added first, so the order of the leaves cannot come from the order of
    // adding.
    CollideableData* right = At({10, 0, 0});
    CollideableData* left = At({-10, 0, 0});
    Build();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->record, nullptr);
    ASSERT_TRUE(root->left && root->right);
    EXPECT_EQ(root->left->record, left);
    EXPECT_EQ(root->right->record, right);
    // The union of two spheres of radius 1: from -10 - 1 to 10 + 1 along x.
    EXPECT_EQ(root->box.min, (Vec3{-11, -1, -1}));
    EXPECT_EQ(root->box.max, (Vec3{11, 1, 1}));
}

TEST_F(StaticTreeTest, XIsTheKeyAxisOnlyWhenItsSpreadBeatsBothOthers)
{
    // Equal spreads on x and y: the split is on y.
    CollideableData* high = At({0, 10, 0});
    CollideableData* low = At({10, 0, 0});
    Build();
    ASSERT_TRUE(root && root->left && root->right);
    // On y, 0 comes before 10. A split on x would swap the two, as low has the larger x.
    EXPECT_EQ(root->left->record, low);
    EXPECT_EQ(root->right->record, high);
}

TEST_F(StaticTreeTest, CoincidingCentresStillSplitByCount)
{
    for (int32_t i = 0; i < 5; ++i)
        At({3, 3, 3});
    Build();
    ASSERT_TRUE(root && root->left && root->right);
    EXPECT_EQ(Leaves(root->left), 2) << "n / 2 to the left";
    EXPECT_EQ(Leaves(root->right), 3);
    EXPECT_EQ(Leaves(root), 5);
    for (const auto& record : records)
        EXPECT_NE(record->leaf, nullptr);
}

TEST_F(StaticTreeTest, DestroyingTheTreeMakesItsRecordsForgetTheirLeaves)
{
    CollideableData* a = At({0, 0, 0});
    CollideableData* b = At({4, 0, 0});
    Build();
    std::vector<CollideableData*> found;
    // The box is flat at x = 3, just where the sphere at 4 begins; the one at 0 ends at 1.
    StaticCollideableTree::ForEachOverlapping(root, {{3, -1, -1}, {3, 1, 1}},
                                             [&](CollideableData* record) { found.push_back(record); });
    EXPECT_EQ(found, (std::vector<CollideableData*>{b})) << "touching boxes overlap";
    StaticCollideableTree::Destroy(root);
    // Keeps the fixture's destructor from destroying the tree a second time.
    root = nullptr;
    EXPECT_EQ(a->leaf, nullptr);
    EXPECT_EQ(b->leaf, nullptr);
}

} // namespace
