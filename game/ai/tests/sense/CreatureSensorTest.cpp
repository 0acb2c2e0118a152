#include "game/ai/sense/CreatureSensor.h"
#include "game/ai/MobMgr.h"
#include "tests/support/MsgTypeScope.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/LineOfSight.h"
#include "vykScene/query/CreatureQueries.h"

#include <gtest/gtest.h>

#include <new>

namespace {

using vyk::Vec3;

class CreatureSensorTest : public ::testing::Test {
protected:
    CreatureSensorTest() { vyk::RegisterCommonMsgTypes(); }
    ~CreatureSensorTest() override
    {
        tick->DeleteScheduledCreatures();
        tick->ClearAllCreatures();
        vyk::LosDatabase::Global().Clear();
    }

    Creature* At(const Vec3& position)
    {
        CreatureCreateInfo info;
        info.position = &position;
        return ::new (vyk::AllocKind::Creature) Creature(info);
    }

    SymbolScope symbols;
    MsgTypeScope msgTypes;
    vyktest::ScopedService<vyk::CollisionManager> collision;
    vyktest::ScopedService<CommonSpaceManager> spaces;
    vyktest::ScopedService<vyk::CreatureTick> tick;
};

TEST_F(CreatureSensorTest, TheSensorListsTheRegisteredCreaturesWithinItsRangeEachPeriod)
{
    Creature* owner = At(Vec3());
    Creature* near = At(Vec3{30.0f, 0.0f, 0.0f});
    Creature* far = At(Vec3{300.0f, 0.0f, 0.0f});
    SensedCreatures::Register(owner, 1);
    SensedCreatures::Register(near, 4);
    SensedCreatures::Register(far, 5);
    SensedCreatures::Register(near, 6);
    EXPECT_EQ(SensedCreatures::Entries().Count(), 3) << "registered again: one entry";
    const float block[4] = {50.0f, 1.0f, 2.0f, 3.0f};
    CreatureSensor sensor(owner, block, 100.0f, 3, 0.25f);
    EXPECT_EQ(sensor.SenseValue(3), 3.0f);
    sensor.Update(0.0f);
    ASSERT_EQ(sensor.InRange().Count(), 1);
    EXPECT_EQ(sensor.InRange()[0].creature.Get(), near);
    EXPECT_EQ(sensor.InRange()[0].kind, 6);
    EXPECT_TRUE(sensor.InRange()[0].inSight) << "nothing stands between them";
    EXPECT_EQ(sensor.InRange()[0].state, vyk::kUnansweredCreatureState);

    far->SetPosition(Vec3{0.0f, 90.0f, 0.0f});
    sensor.Update(0.1f);
    EXPECT_EQ(sensor.InRange().Count(), 1) << "the period has not passed";
    sensor.Update(0.15f);
    EXPECT_EQ(sensor.InRange().Count(), 2);

    tick->ScheduleCreatureForDeletion(near);
    tick->DeleteScheduledCreatures();
    sensor.Update(0.25f);
    ASSERT_EQ(sensor.InRange().Count(), 1);
    EXPECT_EQ(sensor.InRange()[0].creature.Get(), far);
    SensedCreatures::Unregister(far);
    SensedCreatures::Unregister(owner);
    EXPECT_TRUE(SensedCreatures::Entries().IsEmpty()) << "a deleted creature's entry went with the next change";
}

// The creatures of the kinds in the mask, or of the included kind, within the radius of the centre.
TEST_F(CreatureSensorTest, CollectingInARadiusTakesTheMaskedKindsAndTheIncludedOne)
{
    Creature* owner = At(Vec3());
    Creature* masked = At(Vec3{50.0f, 0.0f, 0.0f});
    Creature* included = At(Vec3{0.0f, 90.0f, 0.0f});
    Creature* otherKind = At(Vec3{10.0f, 0.0f, 0.0f});
    Creature* outside = At(Vec3{0.0f, -97.0f, 0.0f});
    SensedCreatures::Register(masked, 3);
    SensedCreatures::Register(included, 25);
    SensedCreatures::Register(otherKind, 4);
    SensedCreatures::Register(outside, 3);
    const float block[4] = {};
    CreatureSensor sensor(owner, block, 200.0f, 1, 1.0f);
    sensor.Update(0.0f);
    vyk::Array<Creature*> found(vyk::AllocKind::Game);
    found.Add(owner);
    sensor.CollectInRadius(found, 1u << 3, Vec3(), 96.0f, 25);
    ASSERT_EQ(found.Count(), 3) << "appended to what the list held";
    EXPECT_EQ(found[1], masked);
    EXPECT_EQ(found[2], included);
    for (Creature* creature : {masked, included, otherKind, outside})
        SensedCreatures::Unregister(creature);
}

TEST_F(CreatureSensorTest, EachTargetHasOneMobRecordMadeWhenFirstAskedFor)
{
    Creature* target = At(Vec3());
    const int32_t before = MobMgr::RecordCount();
    vyk::RefCountPtr<MobRecord> record = MobMgr::ForTarget(target);
    EXPECT_EQ(record->enabled, 1);
    record->enabled = 0;
    EXPECT_EQ(MobMgr::ForTarget(target).Get(), record.Get());
    EXPECT_EQ(MobMgr::RecordCount(), before + 1);
    MobMgr::Unregister(target);
    EXPECT_EQ(MobMgr::RecordCount(), before);
    EXPECT_EQ(record->enabled, 0) << "the holder keeps its record";
    EXPECT_NE(MobMgr::ForTarget(target).Get(), record.Get());
    MobMgr::Unregister(target);
}

} // namespace
