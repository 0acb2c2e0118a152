/*
 * Checks Map first on small cases with known answers, then against std::map under thousands of
 * random operations. Both maps get the same calls, and their answers and contents have to agree.
 * CheckSubtree walks the nodes themselves, since a badly balanced tree can still iterate in the
 * right order. The random generators have fixed seeds, so a failure comes back the same on each
 * run with the same code.
 */
#include "vykSys/containers/Map.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using vyk::Map;

TEST(MapTest, IteratesInKeyOrder)
{
    Map<int, std::string> map;
    for (int key : {5, 1, 9, 3, 7})
        map.Insert(key, std::to_string(key * 10));
    std::vector<int> keys;
    for (const auto& [key, value] : map) {
        keys.push_back(key);
        EXPECT_EQ(value, std::to_string(key * 10));
    }
    EXPECT_EQ(keys, (std::vector<int>{1, 3, 5, 7, 9}));
    auto last = map.end();
    // Stepping back from the end has to find the largest key.
    --last;
    EXPECT_EQ(last->first, 9);
}

TEST(MapTest, InsertKeepsTheFirstValueAndIndexingAddsDefaults)
{
    Map<int, int> map;
    EXPECT_TRUE(map.Insert(1, 10).second);
    auto [position, added] = map.Insert(1, 20);
    EXPECT_FALSE(added);
    // The refused insertion answers the entry already there, with its value untouched.
    EXPECT_EQ(position->second, 10);
    // Indexing a missing key adds it with the value 0, which makes the count 2 below; Find adds
    // nothing for 3.
    EXPECT_EQ(map[2], 0);
    map[2] = 5;
    EXPECT_EQ(map.Find(2)->second, 5);
    EXPECT_EQ(map.Count(), 2);
    EXPECT_TRUE(map.Find(3) == map.end());
}

TEST(MapTest, FindValueAnswersADefaultForAMissingKey)
{
    int first = 1;
    Map<int, int*> map;
    map.Insert(1, &first);
    EXPECT_EQ(map.FindValue(1), &first);
    // The default of a pointer value is null, so a caller cannot tell a missing key from a stored
    // null.
    EXPECT_EQ(map.FindValue(2), nullptr);
}

TEST(MapTest, EraseIfValueKeepsAnEntryThatHoldsAnotherValue)
{
    int first = 1;
    int second = 2;
    Map<int, int*> map;
    map[1] = &second;
    // Key and value both have to match: the entry holds the other pointer and stays.
    EXPECT_FALSE(map.EraseIfValue(1, &first));
    EXPECT_EQ(map.FindValue(1), &second);
    EXPECT_FALSE(map.EraseIfValue(2, &second));
    EXPECT_TRUE(map.EraseIfValue(1, &second));
    EXPECT_TRUE(map.IsEmpty());
}

TEST(MapTest, NodesComeFromTheGivenAllocatorOrThePoolForTheirSize)
{
    Map<int, int> pooled;
    // No allocator is chosen before the first insertion needs a node.
    EXPECT_EQ(pooled.NodeAllocator(), nullptr);
    pooled.Insert(1, 1);
    // A node is the tree links followed by the entry, here two 4-byte integers, hence the 8.
    EXPECT_EQ(pooled.NodeAllocator(), vyk::Allocator::ForSize(sizeof(vyk::TreeNode) + 8));

    Map<int, int> given(vyk::Allocator::Default());
    given.Insert(1, 1);
    EXPECT_EQ(given.NodeAllocator(), vyk::Allocator::Default());
}

TEST(MapTest, CopyAndMoveKeepTheEntries)
{
    Map<int, std::string> map;
    for (int i = 0; i < 20; ++i)
        map.Insert(i, std::string(i, 'x'));
    Map<int, std::string> copy(map);
    Map<int, std::string> moved(std::move(map));
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(copy.Count(), 20);
    EXPECT_EQ(moved.Count(), 20);
    // Indexing would add a missing key, so the counts are checked before this loop.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(copy[i], std::string(i, 'x'));
        EXPECT_EQ(moved[i], std::string(i, 'x'));
    }
    map = moved;
    // Clearing the source of the assignment shows that map received nodes of its own.
    moved.Clear();
    EXPECT_EQ(map.Count(), 20);
    EXPECT_EQ(map.begin()->first, 0);
}

// Checks the red-black rules and the header links below the tree and returns the black height.
int CheckSubtree(const vyk::TreeNode* node, const vyk::TreeNode* parent)
{
    // A missing child counts as a black leaf of height 1.
    if (!node)
        return 1;
    EXPECT_EQ(node->parent, parent);
    const vyk::TreeNode* leftChild = node->child[vyk::TreeNode::kLeft];
    const vyk::TreeNode* rightChild = node->child[vyk::TreeNode::kRight];
    // A red node may not have a red child.
    if (node->red) {
        EXPECT_FALSE(leftChild && leftChild->red);
        EXPECT_FALSE(rightChild && rightChild->red);
    }
    int left = CheckSubtree(leftChild, node);
    int right = CheckSubtree(rightChild, node);
    // Every path down from a node has to pass the same number of black nodes.
    EXPECT_EQ(left, right);
    // Red nodes add nothing: a black node without children gives 2, a red one 1.
    return left + (node->red ? 0 : 1);
}

TEST(MapTest, RandomInsertsAndErasesMatchAStandardMapAndKeepTheTreeBalanced)
{
    std::mt19937 random(1234);
    Map<int, int> map;
    std::map<int, int> model;
    for (int step = 0; step < 20000; ++step) {
        // With only 500 keys over 20000 steps, insertions often meet an existing key and erasures
        // often find one.
        int key = static_cast<int>(random() % 500);
        switch (random() % 3) {
        case 0:
            // The value is the step number, so an insertion that wrongly replaced an existing
            // value would show in the comparison below.
            EXPECT_EQ(map.Insert(key, step).second, model.emplace(key, step).second);
            break;
        case 1:
            EXPECT_EQ(map.Erase(key), model.erase(key) == 1);
            break;
        default: {
            // Erases through an iterator, at the first key not below the drawn one, and compares
            // the entry that follows in both maps.
            auto position = map.LowerBound(key);
            if (position != map.end()) {
                auto next = map.Erase(position);
                auto expected = model.erase(model.lower_bound(key));
                EXPECT_EQ(next == map.end(), expected == model.end());
                if (next != map.end()) {
                    EXPECT_EQ(next->first, expected->first);
                }
            }
        }
        }
        // The full walk is costly beside a single operation, so it runs at every thousandth step
        // only.
        if (step % 1000 == 0) {
            ASSERT_EQ(map.Count(), static_cast<int32_t>(model.size()));
            const vyk::TreeNode* root = map.Root();
            EXPECT_TRUE(!root || !root->red);
            // The root's parent is the header, which ties the tree to the map.
            CheckSubtree(root, map.Header());
            auto expected = model.begin();
            for (const auto& [key, value] : map) {
                ASSERT_NE(expected, model.end());
                EXPECT_EQ(key, expected->first);
                EXPECT_EQ(value, expected->second);
                ++expected;
            }
            EXPECT_EQ(expected, model.end());
            auto reverse = model.rbegin();
            // Walking backwards tests the step to the previous entry, the first one starting from
            // the end.
            for (auto position = map.end(); position != map.begin();) {
                --position;
                EXPECT_EQ(position->first, reverse->first);
                ++reverse;
            }
        }
    }
}

TEST(MapTest, HintedInsertsTakeTheKeyWhereverTheHintPointsAndKeepExistingKeys)
{
    std::mt19937 random(99);
    Map<int, int> map;
    std::map<int, int> model;
    // Ascending keys with the end as hint, each right after the last insertion, and random hints.
    for (int key = 0; key < 300; key += 3)
        EXPECT_TRUE(map.InsertNear(map.end(), key, key).second);
    auto previous = map.end();
    // The first key has no earlier insertion to follow and takes the end as its hint; std::next
    // may not be called on the end.
    for (int key = 1000; key < 1300; key += 2)
        previous = map.InsertNear(previous == map.end() ? map.end() : std::next(previous), key, key).first;
    for (int key = 0; key < 300; key += 3)
        model.emplace(key, key);
    for (int key = 1000; key < 1300; key += 2)
        model.emplace(key, key);
    for (int step = 0; step < 5000; ++step) {
        const int key = static_cast<int>(random() % 1500);
        // The hint is drawn independently of the key and is mostly wrong; it must not change where
        // the key goes.
        auto hint = map.LowerBound(static_cast<int>(random() % 1500));
        auto [position, added] = map.InsertNear(hint, key, step);
        EXPECT_EQ(added, model.emplace(key, step).second);
        EXPECT_EQ(position->first, key);
        // Both maps keep the value of the first insertion, so a key already there still answers
        // its old value.
        EXPECT_EQ(position->second, model[key]);
    }
    ASSERT_EQ(map.Count(), static_cast<int32_t>(model.size()));
    EXPECT_FALSE(map.Root()->red);
    CheckSubtree(map.Root(), map.Header());
    auto expected = model.begin();
    for (const auto& [key, value] : map) {
        EXPECT_EQ(key, expected->first);
        EXPECT_EQ(value, expected->second);
        ++expected;
    }
}

} // namespace
