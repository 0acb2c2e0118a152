/*
 * Checks the sorted endpoint lists that find pairs of overlapping boxes. The fixture makes records
 * by hand and inserts them; tests then move boxes with SetExtents and read the result from the
 * pair lists the records carry. A pair is held on both of its records, so many checks look from
 * either side. The first tests fix the box arithmetic and the rules for pairing, and the last
 * compares the lists with a brute-force search over random moves. Records have to leave the lists
 * before they are destroyed, which Drop and the fixture's destructor see to.
 */
#include "vykScene/collision/ExtentsOrderedLists.h"

#include "tests/support/LogCapture.h"
#include "vykScene/collision/CollideableData.h"
#include "vykScene/tests/collision/CollisionFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using collisiontest::Body;
using vyk::Box;
using vyk::CollideableData;
using vyk::CollisionModel;
using vyk::Vec3;

using Pair = std::pair<const CollideableData*, const CollideableData*>;
using Pairs = std::set<Pair>;

// Puts the lower address first, so a pair met from either side gives the same set entry. HeldPairs
// and the brute-force loop both use it, which is what makes their sets comparable.
Pair Ordered(const CollideableData* a, const CollideableData* b)
{
    return a < b ? Pair{a, b} : Pair{b, a};
}

Box Cube(const Vec3& centre, float half)
{
    return {centre - Vec3{half, half, half}, centre + Vec3{half, half, half}};
}

// A broadphase with records made by hand: unit spheres of every kind, static or dynamic, each of its own
// body unless given one.
class BroadphaseTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so records are unlinked while they and the lists
    // still exist. A record already dropped passes a null here, so Remove has to accept one.
    ~BroadphaseTest() override
    {
        for (const auto& record : records)
            lists.Remove(record->extents);
    }

    CollideableData* Add(CollisionModel* model, const Vec3& position, bool dynamic = true, Body* owner = nullptr)
    {
        if (!owner) {
            bodies.push_back(std::make_unique<Body>(position));
            owner = bodies.back().get();
        }
        vyk::Matrix transform;
        transform.SetTranslation(position);
        const uint32_t categories = dynamic ? vyk::kCategoryDynamic : vyk::kCategoryStatic;
        std::unique_ptr<CollideableData> record;
        if (dynamic)
            record = std::make_unique<vyk::DynamicCollideableData>(owner, model, transform, categories, ~0u,
                                                                   vyk::Symbol(), 0);
        else
            record = std::make_unique<CollideableData>(owner, model, transform, categories, ~0u, vyk::Symbol(), 0);
        lists.Insert(record.get(), transform);
        records.push_back(std::move(record));
        return records.back().get();
    }

    // Takes a record out of the lists but keeps it alive in records, so its pair list can still be
    // examined. Clearing extents stops the destructor from removing the same endpoints a second
    // time.
    void Drop(CollideableData* record)
    {
        lists.Remove(record->extents);
        record->extents = nullptr;
    }

    // A set hides a pair that is held twice; where that matters, the test checks the count as
    // well.
    static std::set<const CollideableData*> Others(const CollideableData* record)
    {
        std::set<const CollideableData*> others;
        for (const vyk::PairRecord* pair : record->pairs)
            others.insert(pair->other);
        return others;
    }

    // Every pair as the records' lists hold it; each side must find its mirror on the other.
    Pairs HeldPairs() const
    {
        Pairs held;
        for (const auto& record : records) {
            for (const vyk::PairRecord* pair : record->pairs) {
                // partner leads to a link that holds the mirrored record, hence the two
                // dereferences. Each pair is met twice, once from each side, and Ordered folds the
                // two into one entry.
                EXPECT_EQ((*pair->partner)->other, record.get()) << "a pair's partner holds the mirrored side";
                held.insert(Ordered(record.get(), pair->other));
            }
        }
        return held;
    }

    // Declared first so that it is destroyed last: lists is built on the pools and has to go
    // before them. Models and bodies likewise outlive the records that point at them.
    vyk::BroadphasePools pools;
    vyk::ExtentsOrderedLists lists{pools};
    std::unique_ptr<CollisionModel> solid{collisiontest::SphereModel(1, vyk::kCollisionSolid)};
    std::unique_ptr<CollisionModel> detector{collisiontest::SphereModel(1, vyk::kCollisionDetector)};
    std::unique_ptr<CollisionModel> signal{collisiontest::SphereModel(1, vyk::kCollisionSignal)};
    std::unique_ptr<CollisionModel> fourth{collisiontest::SphereModel(1, vyk::kCollisionFourthKind)};
    std::vector<std::unique_ptr<Body>> bodies;
    std::vector<std::unique_ptr<CollideableData>> records;
};

TEST_F(BroadphaseTest, TheRecordsBoxIsItsModelsRootBoxPlacedByTheTransform)
{
    vyk::Matrix turned;
    // A quarter turn swaps the x and y sizes, so 8 by 2 becomes 2 by 8. The shift of 10 then gives
    // x from 9 to 11, while y runs from -4 to 4.
    turned.RotateZ(1.5707964f);
    turned.SetTranslation({10, 0, 0});
    std::unique_ptr<CollisionModel> slab(collisiontest::SphereModel(2, vyk::kCollisionSolid));
    const Box box = vyk::TransformBox({{-4, -1, -2}, {4, 1, 2}}, turned);
    EXPECT_NEAR(box.min.x, 9.0f, 1e-5f);
    EXPECT_NEAR(box.max.x, 11.0f, 1e-5f);
    EXPECT_NEAR(box.min.y, -4.0f, 1e-5f);
    EXPECT_NEAR(box.max.y, 4.0f, 1e-5f);
    EXPECT_FLOAT_EQ(box.min.z, -2.0f);

    const CollideableData* record = Add(slab.get(), {5, 6, 7});
    EXPECT_EQ(record->extents->low.value[0], 3.0f);
    EXPECT_EQ(record->extents->high.value[2], 9.0f);

    // Any turn: bit for bit the box of the eight corners as the matrix places them.
    vyk::Matrix tumbled;
    tumbled.SetAxisAngle(Vec3{0.3f, -0.8f, 0.5f}.Normalized(), 2.3f);
    tumbled.PostScale(1.5f, 0.7f, 1.0f);
    tumbled.SetTranslation({-3.25f, 0.125f, 7.5f});
    const Box local{{-1.5f, -0.25f, -3}, {2, 4.75f, 0.5f}};
    Box corners{{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
    // Bits 0, 1 and 2 of corner choose the high or low x, y and z: corner 5 takes high x, low y
    // and high z.
    for (int32_t corner = 0; corner < 8; ++corner) {
        Vec3 placed;
        tumbled.Transform(&placed, {corner & 1 ? local.max.x : local.min.x, corner & 2 ? local.max.y : local.min.y,
                                    corner & 4 ? local.max.z : local.min.z});
        corners.min.Set(std::min(corners.min.x, placed.x), std::min(corners.min.y, placed.y),
                        std::min(corners.min.z, placed.z));
        corners.max.Set(std::max(corners.max.x, placed.x), std::max(corners.max.y, placed.y),
                        std::max(corners.max.z, placed.z));
    }
    const Box fast = vyk::TransformBox(local, tumbled);
    EXPECT_EQ(fast.min, corners.min);
    EXPECT_EQ(fast.max, corners.max);
}

TEST_F(BroadphaseTest, ASweptBoxHoldsBothPlacesAndProbeBoxesGrowByAtLeastAHundredth)
{
    const CollideableData* record = Add(solid.get(), {0, 0, 0});
    vyk::Matrix at;
    const Box swept = vyk::SweptBox(*record, at, {10, 0, 0}, {}, 0.5f);
    EXPECT_EQ(swept.min, (Vec3{-1, -1, -1}));
    EXPECT_EQ(swept.max, (Vec3{6, 1, 1}));

    // A radius of 0.001 is raised to 0.01, so y runs from -2 - 0.01 to 0 + 0.01. A radius of 3 is
    // already larger and is used as given, even for a probe of no length.
    const Box thin = vyk::ProbeBox({0, 0, 0}, {5, -2, 0}, 0.001f);
    EXPECT_EQ(thin.min, (Vec3{-0.01f, -2.01f, -0.01f}));
    EXPECT_EQ(thin.max, (Vec3{5.01f, 0.01f, 0.01f}));
    const Box thick = vyk::ProbeBox({0, 0, 0}, {0, 0, 0}, 3.0f);
    EXPECT_EQ(thick.min, (Vec3{-3, -3, -3}));
}

TEST_F(BroadphaseTest, BoxesInsertedTouchingPairAndMovedUntilTouchingDoNotUntilTheyCross)
{
    CollideableData* a = Add(solid.get(), {0, 0, 0});
    CollideableData* touching = Add(solid.get(), {2, 0.5f, 0});
    EXPECT_EQ(Others(a), (std::set<const CollideableData*>{touching})) << "inserted touching: the y crossing pairs";

    CollideableData* b = Add(solid.get(), {5, 0, 0});
    // Equal ends do not change places, so they leave the pairing as it was. The box of a ends at x
    // = 1: a low end of 1 coming from the right makes no pair, 0.9 makes one, going back to 1
    // keeps it and 1.1 drops it. The checks ask only about a, because b also overlaps touching
    // here.
    lists.SetExtents(b->extents, Cube({2, 0, 0}, 1));
    EXPECT_EQ(Others(b).count(a), 0u) << "the low end stopped at the equal high end";
    lists.SetExtents(b->extents, Cube({1.9f, 0, 0}, 1));
    EXPECT_EQ(Others(b).count(a), 1u);
    lists.SetExtents(b->extents, Cube({2, 0, 0}, 1));
    EXPECT_EQ(Others(b).count(a), 1u) << "the pair is kept while the boxes touch";
    lists.SetExtents(b->extents, Cube({2.1f, 0, 0}, 1));
    EXPECT_EQ(Others(b).count(a), 0u);
    EXPECT_EQ(Others(a).count(b), 0u) << "both sides go";
    EXPECT_TRUE(lists.Validate());
}

TEST_F(BroadphaseTest, OnlyRecordsOfDifferentCollideablesWithADynamicOneAndMeetingKindsPair)
{
    struct Case {
        const char* name;
        CollisionModel* first;
        bool firstDynamic;
        CollisionModel* second;
        bool secondDynamic;
        bool sameOwner;
        bool pairs;
    };
    // The boxes overlap in every case, so only owner, kind and being static or dynamic decide.
    // Detector and signal come in both orders, and the second of these has a static detector to
    // show that one dynamic side is enough.
    const Case cases[] = {
        {"two dynamic solids", solid.get(), true, solid.get(), true, false, true},
        {"a dynamic and a static solid", solid.get(), true, solid.get(), false, false, true},
        {"two static solids", solid.get(), false, solid.get(), false, false, false},
        {"two records of one collideable", solid.get(), true, solid.get(), true, true, false},
        {"a detector and a solid", detector.get(), true, solid.get(), true, false, false},
        {"a detector then a signal", detector.get(), true, signal.get(), true, false, true},
        {"a signal then a detector", signal.get(), true, detector.get(), false, false, true},
        {"two of the fourth kind", fourth.get(), true, fourth.get(), true, false, true},
        {"the fourth kind and a solid", fourth.get(), true, solid.get(), true, false, false},
    };
    for (const Case& c : cases) {
        Body shared;
        CollideableData* first = Add(c.first, {0, 0, 0}, c.firstDynamic, c.sameOwner ? &shared : nullptr);
        CollideableData* second = Add(c.second, {0.5f, 0, 0}, c.secondDynamic, c.sameOwner ? &shared : nullptr);
        EXPECT_EQ(Others(first).count(second), c.pairs ? 1u : 0u) << c.name;
        EXPECT_EQ(Others(second).count(first), c.pairs ? 1u : 0u) << c.name;
        Drop(first);
        Drop(second);
        EXPECT_TRUE(second->pairs.IsEmpty()) << c.name;
    }
}

TEST_F(BroadphaseTest, ARecordOverlappingThreeHoldsThreeMarkedPairsAndRemovingItDropsThemAll)
{
    CollideableData* others[] = {Add(solid.get(), {-1, 0, 0}), Add(solid.get(), {1, 0, 0}),
                                 Add(solid.get(), {0, 1.5f, 0})};
    // Shares the y and z range of the first two but lies far off in x, so it must stay unpaired:
    // overlap is needed on all three axes.
    Add(solid.get(), {40, 0, 0});
    CollideableData* middle = Add(solid.get(), {0, 0, 0});
    ASSERT_EQ(middle->pairs.Count(), 3);
    EXPECT_EQ(Others(middle), (std::set<const CollideableData*>{others[0], others[1], others[2]}));
    for (const vyk::PairRecord* pair : middle->pairs)
        EXPECT_EQ(pair->mark, 1);
    EXPECT_EQ(Others(others[2]), (std::set<const CollideableData*>{middle, others[0], others[1]}));

    Drop(middle);
    for (CollideableData* other : others)
        EXPECT_EQ(Others(other).count(middle), 0u);
    EXPECT_TRUE(lists.Validate());
}

TEST_F(BroadphaseTest, AProbeCloneSharesItsSourcesPairsAndLeavesThemWhenRemoved)
{
    CollideableData* source = Add(solid.get(), {0, 0, 0});
    CollideableData* a = Add(solid.get(), {1, 0, 0});
    // Overlaps the source, but a signal and a solid do not meet, so neither the source nor its
    // clone may pair with it.
    CollideableData* b = Add(signal.get(), {-1, 0, 0});
    CollideableData* c = Add(solid.get(), {0, 0, 1.5f});
    ASSERT_EQ(Others(source), (std::set<const CollideableData*>{a, c}));

    // The caller owns the clone. It is not in records, so the fixture will not unlink it, and the
    // test has to call Remove before the pointer destroys it.
    std::unique_ptr<CollideableData> clone(lists.CloneForProbe(source));
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->owner, source->owner);
    EXPECT_EQ(clone->model, source->model);
    EXPECT_TRUE(clone->IsDynamic());
    EXPECT_EQ(Others(clone.get()), Others(source));
    EXPECT_EQ(Others(a).count(clone.get()), 1u);
    EXPECT_TRUE(lists.Validate()) << "the clone's endpoints sit right after its source's";

    lists.Remove(clone->extents);
    EXPECT_EQ(Others(source), (std::set<const CollideableData*>{a, c}));
    EXPECT_EQ(Others(a).count(clone.get()), 0u);
    EXPECT_TRUE(Others(b).empty());

    // Built from the source's data but never inserted, so it has no endpoints in the lists for a
    // clone to sit beside.
    CollideableData outside(source->owner, source->model, source->transform, vyk::kCategoryDynamic, 0,
                            vyk::Symbol(), 0);
    EXPECT_EQ(lists.CloneForProbe(&outside), nullptr) << "a record out of the broadphase has no clone";
}

TEST_F(BroadphaseTest, ValidationIsSilentOverACorrectBroadphaseAndReportsABrokenOrder)
{
    LogCapture log;
    CollideableData* a = Add(solid.get(), {0, 0, 0});
    Add(solid.get(), {3, 0, 0});
    EXPECT_TRUE(lists.Validate());
    EXPECT_TRUE(log.lines.empty());

    // Written directly, without SetExtents, so the links keep the old order while 100 lies beyond
    // the second record, whose box spans 2 to 4. The value is put back at the end so that the
    // fixture's destructor removes from an ordered list.
    a->extents->high.value[0] = 100.0f;
    EXPECT_FALSE(lists.Validate());
    EXPECT_EQ(log.Count("extents ordered lists are in an invalid state"), 1);
    a->extents->high.value[0] = 1.0f;
}

// A box reaching to an infinity, or holding a value that is not a number, stays between the sentinels on
// every axis: the walks stop there, the order holds, and the box pairs only with what it truly overlaps.
TEST_F(BroadphaseTest, BoxesOfInfinitiesOrNotANumberStayBetweenTheSentinels)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Box box;
        bool pairsWithTheWorld;
    };
    // Infinity lies beyond the FLT_MAX that ends each axis, and ordered comparisons with a NaN are
    // false, so raw values could carry a walk past a sentinel or stop it in the wrong place. A box
    // with a NaN end pairs with nothing here, although the other ends of the last box enclose the
    // world's sphere.
    const Case cases[] = {
        {"a point at +infinity", {{kInf, 0, 0}, {kInf, 0, 0}}, false},
        {"a point at -infinity", {{0, -kInf, 0}, {0, -kInf, 0}}, false},
        {"a box from -infinity to +infinity", {{-kInf, -kInf, -kInf}, {kInf, kInf, kInf}}, true},
        {"a box beyond the tail's low end", {{0, 0, 3e38f}, {0, 0, FLT_MAX}}, false},
        {"a box of not a number", {{kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}}, false},
        {"a box with one end not a number", {{-1, -1, -1}, {1, kNaN, 1}}, false},
    };
    CollideableData* world = Add(solid.get(), {0, 0, 0});
    for (const Case& c : cases) {
        CollideableData* moving = Add(solid.get(), {40, 0, 0});
        lists.SetExtents(moving->extents, c.box);
        EXPECT_EQ(Others(moving).count(world), c.pairsWithTheWorld ? 1u : 0u) << c.name;
        for (int32_t axis = 0; axis < 3; ++axis) {
            // Each sentinel has a low and a high end, and these must remain the two outermost
            // endpoints at either side. The count of 8 is two ends for each of two records and two
            // sentinels.
            const vyk::Endpoint* first = lists.First(axis);
            const vyk::Endpoint* last = first;
            int32_t count = 1;
            for (; last->next[axis]; last = last->next[axis])
                ++count;
            EXPECT_EQ(first->next[axis]->record, first->record) << c.name << ": the head sentinel starts axis " << axis;
            EXPECT_EQ(last->previous[axis]->record, last->record) << c.name << ": the tail sentinel ends axis " << axis;
            EXPECT_EQ(last->value[axis], FLT_MAX) << c.name;
            EXPECT_EQ(count, 8) << c.name << ": the two records and the sentinels are on axis " << axis;
        }
        lists.SetExtents(moving->extents, Cube({0.5f, 0, 0}, 1));
        EXPECT_EQ(Others(moving).count(world), 1u) << c.name << ": moved back into the world, it pairs again";
        EXPECT_TRUE(lists.Validate()) << c.name;
        Drop(moving);
    }
}

// 300 boxes of every kind, some sharing a collideable, wander for 500 frames; after every frame the pairs
// the lists hold are exactly those a loop over every two records finds.
TEST_F(BroadphaseTest, RandomlyMovingBoxesKeepThePairsABruteForceLoopFinds)
{
    constexpr int32_t kBoxes = 300;
    constexpr int32_t kFrames = 500;
    constexpr float kWorld = 60.0f;
    // The fixed seed repeats the same moves on every run, so a frame that fails can be reached
    // again.
    std::mt19937 random(1234);
    auto between = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    auto below = [&](int32_t n) { return int32_t(random() % uint32_t(n)); };

    CollisionModel* kinds[] = {solid.get(), solid.get(), solid.get(), detector.get(), signal.get(), fourth.get()};
    std::vector<Box> boxes;
    for (int32_t i = 0; i < kBoxes; ++i) {
        // Every tenth record takes the body made last, that of the record before it: record 9
        // shares with record 8. Every fourth record, starting with 0, is static.
        Body* shared = i % 10 == 9 ? bodies.back().get() : nullptr;
        const Vec3 centre{between(0, kWorld), between(0, kWorld), between(0, kWorld)};
        CollideableData* record = Add(kinds[below(6)], centre, i % 4 != 0, shared);
        // boxes[i] mirrors the box of records[i]. The brute-force loop reads only boxes, so the
        // two have to be changed together.
        boxes.push_back(Cube(centre, between(0.5f, 4.0f)));
        lists.SetExtents(record->extents, boxes.back());
    }

    auto bruteForce = [&] {
        Pairs found;
        for (int32_t i = 0; i < kBoxes; ++i) {
            for (int32_t j = i + 1; j < kBoxes; ++j) {
                const CollideableData* a = records[i].get();
                const CollideableData* b = records[j].get();
                const int32_t ka = a->model->KindWord();
                const int32_t kb = b->model->KindWord();
                // A shared solid or fourth-kind bit is enough, while a detector needs a signal on
                // the other side, in either order. This states the pairing rule independently of
                // the lists, so a change to the rule has to be made here too.
                const bool meet = (ka & kb & (vyk::kCollisionSolid | vyk::kCollisionFourthKind))
                                  || ((ka & vyk::kCollisionDetector) && (kb & vyk::kCollisionSignal))
                                  || ((ka & vyk::kCollisionSignal) && (kb & vyk::kCollisionDetector));
                // Whether exactly equal ends pair depends on how the boxes came to touch, which
                // this loop cannot know; random coordinates make such ties unlikely.
                if (meet && a->owner != b->owner && (a->IsDynamic() || b->IsDynamic())
                    && boxes[i].Overlaps(boxes[j]))
                    found.insert(Ordered(a, b));
            }
        }
        return found;
    };

    size_t pairsSeen = 0;
    for (int32_t frame = 0; frame < kFrames; ++frame) {
        for (int32_t i = 0; i < kBoxes; ++i) {
            if (below(3) == 0)
                continue;
            const Vec3 step{between(-1.5f, 1.5f), between(-1.5f, 1.5f), between(-1.5f, 1.5f)};
            // A reference, so the change is kept for the next frame and seen by the brute-force
            // loop. When max.y changes below, the floor of min.y + 0.25 keeps the box from turning
            // inside out.
            Box& box = boxes[i];
            box.min += step;
            box.max += step;
            // Some boxes also grow or shrink on one side.
            if (below(4) == 0)
                box.max.y = std::max(box.min.y + 0.25f, box.max.y + between(-1.0f, 1.0f));
            lists.SetExtents(records[i]->extents, box);
        }
        const Pairs held = HeldPairs();
        ASSERT_EQ(held, bruteForce()) << "frame " << frame;
        pairsSeen += held.size();
    }
    EXPECT_GT(pairsSeen, size_t(kFrames) * 20) << "the boxes meet often enough to show something";
    LogCapture log;
    EXPECT_TRUE(lists.Validate());
    EXPECT_TRUE(log.lines.empty());
}

} // namespace
