/*
 * Exercises the record shared by the attackers of one target: how it is found and let go, how it
 * counts attackers and engaged marks, and which way it tells an attacker to circle. ForTarget
 * hands out a counted reference, and a registry set up anew for each test lets two asks for one
 * target meet at the same record. Circling answers come from attacker angles sorted at a query and
 * kept for that clock value, so the tests move creatures, advance the clock or add attackers to
 * see when the angles are read again.
 */
#include "game/ai/combat/MobMgr.h"

#include "game/ai/tests/ActorFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace aitest {

namespace {

class MobMgrTest : public ActorFixture {
protected:
    // The base fixture is built before the registry and torn down after it; references held by a
    // test body are gone before the registry is destroyed.
    MobMgrTest() { MobMgr::CreateRegistry(); }
    ~MobMgrTest() override { MobMgr::DestroyRegistry(); }

    // A creature on the circle of radius 50 around the origin, at the angle.
    Creature* OnCircle(const char* name, float angle)
    {
        return MakeCreature(name, {50.0f * std::cos(angle), 50.0f * std::sin(angle), 0.0f});
    }
};

TEST_F(MobMgrTest, OneRecordPerTargetLivesWhileHeldAndANewOneStartsClean)
{
    Creature* target = MakeCreature("player");
    EXPECT_EQ(MobMgr::ForTarget(nullptr).Get(), nullptr);
    vyk::RefCountPtr<MobMgr> mob = MobMgr::ForTarget(target);
    ASSERT_NE(mob.Get(), nullptr);
    EXPECT_EQ(mob->Target(), target);
    EXPECT_EQ(mob->attackerCount, 0u);
    EXPECT_EQ(mob->engagedCount, 0u);
    EXPECT_TRUE(mob->attacksAllowed);
    EXPECT_EQ(mob->lastSortTime, -3.4028235e38f);
    EXPECT_EQ(MobMgr::ForTarget(target).Get(), mob.Get());
    // The reference returned by the second ForTarget died with its statement, and the registry's
    // own entry is not counted, so the 1 is mob alone.
    EXPECT_EQ(mob->GetRefCount(), 1) << "the second answer was let go";
    EXPECT_EQ(MobMgr::RegisteredCount(), 1);

    mob->attacksAllowed = false;
    mob = nullptr;
    EXPECT_EQ(MobMgr::RegisteredCount(), 0) << "the last release unregisters";
    mob = MobMgr::ForTarget(target);
    EXPECT_TRUE(mob->attacksAllowed);
}

TEST_F(MobMgrTest, ARecordWhoseTargetIsGoneMatchesNoNewCreature)
{
    // Made directly because the test deletes it while its record is still held. With old kept
    // alive past the delete, a lookup by bare address could hand that stale record to second.
    auto* first = ::new (vyk::AllocKind::Creature) Creature(CreatureCreateInfo{});
    vyk::RefCountPtr<MobMgr> old = MobMgr::ForTarget(first);
    old->attacksAllowed = false;
    delete first;
    // Often at the very same address.
    auto* second = ::new (vyk::AllocKind::Creature) Creature(CreatureCreateInfo{});
    vyk::RefCountPtr<MobMgr> fresh = MobMgr::ForTarget(second);
    EXPECT_NE(fresh.Get(), old.Get());
    EXPECT_TRUE(fresh->attacksAllowed);
    EXPECT_EQ(old->Target(), nullptr);
    fresh = nullptr;
    delete second;
}

TEST_F(MobMgrTest, WithoutARegistryEachAskGetsItsOwnRecord)
{
    MobMgr::DestroyRegistry();
    Creature* target = MakeCreature("player");
    vyk::RefCountPtr<MobMgr> mob = MobMgr::ForTarget(target);
    EXPECT_NE(MobMgr::ForTarget(target).Get(), mob.Get());
    MobMgr::AdvanceClock(1.0f);
    EXPECT_EQ(MobMgr::Clock(), 0.0f);
    EXPECT_EQ(MobMgr::RegisteredCount(), 0);
    // Gives the fixture's destructor a registry to destroy again. mob, made without one, is
    // released after this line, at the end of the body.
    MobMgr::CreateRegistry();
}

TEST_F(MobMgrTest, CirclingDirectionsFollowTheGapsToTheNeighbours)
{
    const float pi = 3.1415927f;
    struct Case {
        const char* name;
        std::vector<float> angles; // of the attackers, in the order added
        // By index of the attacker: 0 keeps still, 1 circles left, 2 circles right.
        std::vector<int32_t> expected;
    };
    // An attacker heads for the larger of its two gaps when they differ enough. In the last case
    // the one at 0 has 0.3 and 3.14 beside it and gets 1, the one at 0.3 has 0.3 and 2.84 and gets
    // 2, while 2.84 against 3.14 leaves the third still. Across the wrap the pair is 0.4 apart,
    // not 5.88.
    const Case cases[] = {
        {"one attacker", {1.0f}, {0}},
        {"two opposite: gaps pi and pi, share pi/2", {0.0f, pi}, {0, 0}},
        {"two 0.5 apart: the one behind circles left, the one ahead right", {0.0f, 0.5f}, {1, 2}},
        {"added out of order, sorted by angle", {0.5f, 0.0f}, {2, 1}},
        {"across the wrap at pi", {pi - 0.2f, -pi + 0.2f}, {1, 2}},
        {"three spread by 2pi/3 keep still", {0.0f, 2.0944f, -2.0944f}, {0, 0, 0}},
        {"a crowded pair beside a lone one", {0.0f, 0.3f, pi}, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Creature* target = MakeCreature("target");
        // The clock stands still through the loop; a new target brings a record not yet sorted, so
        // the first query sorts it.
        vyk::RefCountPtr<MobMgr> mob = MobMgr::ForTarget(target);
        std::vector<Creature*> attackers;
        for (float angle : c.angles) {
            attackers.push_back(OnCircle("attacker", angle));
            mob->AddAttacker(attackers.back());
        }
        for (size_t i = 0; i < attackers.size(); ++i)
            EXPECT_EQ(mob->GetCircleDirection(attackers[i]), c.expected[i]) << i;
        EXPECT_EQ(mob->GetCircleDirection(MakeCreature("stranger")), 0);
    }
}

TEST_F(MobMgrTest, TheCircleIsSortedOncePerClockValueAndAgainAfterAnAddition)
{
    Creature* target = MakeCreature("target");
    vyk::RefCountPtr<MobMgr> mob = MobMgr::ForTarget(target);
    Creature* a = OnCircle("a", 0.0f);
    Creature* b = OnCircle("b", 0.5f);
    mob->AddAttacker(a);
    mob->AddAttacker(b);
    mob->AddAttacker(a);
    EXPECT_EQ(mob->attackerCount, 2u);
    EXPECT_EQ(mob->GetCircleDirection(a), 1);
    EXPECT_EQ(mob->lastSortTime, MobMgr::Clock());

    // b moves opposite: the angles are those of the frame's sort until the clock moves on.
    b->SetPosition({-50.0f, 0.0f, 0.0f});
    EXPECT_EQ(mob->GetCircleDirection(a), 1);
    MobMgr::AdvanceClock(0.25f);
    // Now b is read at pi, which leaves a with two equal gaps.
    EXPECT_EQ(mob->GetCircleDirection(a), 0);

    // Back close, then a third attacker in the same frame: sorted again at once.
    b->SetPosition({50.0f * std::cos(0.5f), 50.0f * std::sin(0.5f), 0.0f});
    EXPECT_EQ(mob->GetCircleDirection(a), 0);
    mob->AddAttacker(OnCircle("c", -1.5707964f));
    // The lowest float differs from the clock, so the next query sorts. It reads b at 0.5 and c at
    // -1.57: gaps of 0.5 and 1.57 turn a left again.
    EXPECT_EQ(mob->lastSortTime, -3.4028235e38f);
    EXPECT_EQ(mob->GetCircleDirection(a), 1);
}

TEST_F(MobMgrTest, EngagedMarksAreCountedOnceAndLeaveWithTheirAttacker)
{
    Creature* target = MakeCreature("target");
    vyk::RefCountPtr<MobMgr> mob = MobMgr::ForTarget(target);
    Creature* a = OnCircle("a", 0.0f);
    Creature* b = OnCircle("b", 1.0f);
    mob->SetEngaged(a);
    EXPECT_EQ(mob->engagedCount, 0u) << "not listed";
    mob->AddAttacker(a);
    mob->AddAttacker(b);
    mob->SetEngaged(a);
    mob->SetEngaged(a);
    mob->SetEngaged(b);
    EXPECT_EQ(mob->engagedCount, 2u);
    mob->ClearEngaged(b);
    mob->ClearEngaged(b);
    EXPECT_EQ(mob->engagedCount, 1u);

    // An engaged attacker that leaves takes its mark along.
    mob->RemoveAttacker(a);
    EXPECT_FALSE(mob->HasAttacker(a));
    EXPECT_EQ(mob->attackerCount, 1u);
    EXPECT_EQ(mob->engagedCount, 0u);
    mob->RemoveAttacker(a);
    EXPECT_EQ(mob->attackerCount, 1u);
}

TEST_F(MobMgrTest, AnAttackerDeletedElsewhereIsDroppedAtTheNextQuery)
{
    Creature* target = MakeCreature("target");
    vyk::RefCountPtr<MobMgr> mob = MobMgr::ForTarget(target);
    Creature* stays = OnCircle("stays", 0.0f);
    auto* goes = ::new (vyk::AllocKind::Creature) Creature(CreatureCreateInfo{});
    mob->AddAttacker(stays);
    mob->AddAttacker(goes);
    mob->SetEngaged(goes);
    delete goes;
    // This query has to precede the counts, since it is what drops the deleted attacker and its
    // engaged mark.
    EXPECT_EQ(mob->GetCircleDirection(stays), 0) << "alone now";
    EXPECT_EQ(mob->attackerCount, 1u);
    EXPECT_EQ(mob->engagedCount, 0u);
    EXPECT_EQ(mob->Attackers().Count(), 1);
}

} // namespace

} // namespace aitest
