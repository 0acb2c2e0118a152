/*
 * Checks what CreatureSensor tracks, using creatures announced with a kind through the static
 * SensedCreatures registry. A sensor looks at them in Update, which makes a pass once its period
 * has run out and leaves the results in InRange, IntoSight, OutOfSight and Changed. The tests step
 * time by hand and move creatures between updates. The registry is not part of the fixture, so
 * each test takes its own entries out before it ends, while teardown clears the creatures.
 */
#include "game/ai/sense/CreatureSensor.h"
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
#include <vector>

namespace {

using vyk::Vec3;

// A view all around to 1000.
vyk::SenseSettings AllAround()
{
    vyk::SenseSettings settings{};
    settings.normal = {1000.0f, 180.0f, 90.0f, 90.0f};
    return settings;
}

// Keeps the order of the set, so comparing the result with an expected list checks order as well
// as membership.
std::vector<const Creature*> CreaturesOf(const vyk::Array<CreatureSensor::Sensed>& set)
{
    std::vector<const Creature*> creatures;
    for (const CreatureSensor::Sensed& sensed : set)
        creatures.push_back(sensed.creature.Get());
    return creatures;
}

class CreatureSensorTest : public ::testing::Test {
protected:
    CreatureSensorTest() { vyk::RegisterCommonMsgTypes(); }
    ~CreatureSensorTest() override
    {
        // Runs before the members are destroyed, so the tick service still exists. The
        // line-of-sight database is global and would carry its contents into the next test.
        tick->DeleteScheduledCreatures();
        tick->ClearAllCreatures();
        vyk::LosDatabase::Global().Clear();
    }

    // The create info takes only the address of the position, which must live until the
    // constructor returns; a temporary passed to At does. Tests do not delete the result, as
    // teardown clears it through the tick.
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
    // Registering again replaces the kind in place: near goes from 4 to 6, and the sensor reports
    // 6 below.
    SensedCreatures::Register(near, 6);
    EXPECT_EQ(SensedCreatures::Entries().Count(), 3) << "registered again: one entry";
    CreatureSensor sensor(owner, AllAround(), 100.0f, vyk::kTargetTypeMask, CreatureSensor::kSight, 0.25f);
    // The first update makes a pass even with no time elapsed. At a range of 100, near at 30 is
    // listed and far at 300 is not.
    sensor.Update(0.0f);
    ASSERT_EQ(sensor.InRange().Count(), 1);
    EXPECT_EQ(sensor.InRange()[0].creature.Get(), near);
    EXPECT_EQ(sensor.InRange()[0].kind, 6);
    EXPECT_TRUE(sensor.InRange()[0].inSight) << "nothing stands between them";
    EXPECT_EQ(sensor.InRange()[0].state, vyk::kUnansweredCreatureState);
    EXPECT_EQ(sensor.InRange()[0].distance, 30.0f);
    EXPECT_EQ(sensor.InRange()[0].other.Get(), nullptr);

    // far now stands 90 away, inside the 100, but only a pass can list it: 0.1 falls short of the
    // 0.25 period, and 0.1 + 0.15 completes it.
    far->SetPosition(Vec3{0.0f, 90.0f, 0.0f});
    sensor.Update(0.1f);
    EXPECT_EQ(sensor.InRange().Count(), 1) << "the period has not passed";
    sensor.Update(0.15f);
    EXPECT_EQ(sensor.InRange().Count(), 2);

    // near is deleted while still registered. The next pass has to skip it, and its entry is
    // dropped when the registry next changes, here by Unregister(far).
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
    // With a radius of 96, the distances 50, 90 and 10 are inside and 97 is outside. Of those
    // inside, kind 3 matches the mask 1 << 3, kind 25 is the included one, and kind 4 is neither.
    Creature* owner = At(Vec3());
    Creature* masked = At(Vec3{50.0f, 0.0f, 0.0f});
    Creature* included = At(Vec3{0.0f, 90.0f, 0.0f});
    Creature* otherKind = At(Vec3{10.0f, 0.0f, 0.0f});
    Creature* outside = At(Vec3{0.0f, -97.0f, 0.0f});
    SensedCreatures::Register(masked, 3);
    SensedCreatures::Register(included, 25);
    SensedCreatures::Register(otherKind, 4);
    SensedCreatures::Register(outside, 3);
    CreatureSensor sensor(owner, AllAround(), 200.0f, ~0u, CreatureSensor::kBands, 1.0f);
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

TEST_F(CreatureSensorTest, OnlyTheKindsOfTheMaskAreTracked)
{
    Creature* owner = At(Vec3());
    Creature* player = At(Vec3{30.0f, 0.0f, 0.0f});
    Creature* stranger = At(Vec3{40.0f, 0.0f, 0.0f});
    // Both stand within the range of 100, so the kind alone decides: 0 is in kTargetTypeMask, 16
    // is not.
    SensedCreatures::Register(player, 0);
    SensedCreatures::Register(stranger, 16);
    CreatureSensor sensor(owner, AllAround(), 100.0f, vyk::kTargetTypeMask, CreatureSensor::kSight, 0.25f);
    sensor.Update(0.0f);
    EXPECT_EQ(CreaturesOf(sensor.InRange()), std::vector<const Creature*>{player});
    for (Creature* creature : {player, stranger})
        SensedCreatures::Unregister(creature);
}

// Each pass sorts what changed into the three sets: into sight, out of sight, band or state changed (a
// newly tracked creature counting as changed).
TEST_F(CreatureSensorTest, EachPassSortsTheChangesIntoTheThreeSets)
{
    Creature* owner = At(Vec3());
    Creature* player = At(Vec3{50.0f, 0.0f, 0.0f});
    SensedCreatures::Register(player, 0);
    vyk::SenseSettings ahead{};
    ahead.normal = {1000.0f, 45.0f, 45.0f, 45.0f};
    CreatureSensor sensor(owner, ahead, 500.0f, vyk::kTargetTypeMask, CreatureSensor::kBands | CreatureSensor::kSight,
                          0.25f);
    // Marks split the distance into bands counted from 0: with 100 and 200, distance 50 is band 0,
    // 150 is band 1 and 250 is band 2.
    sensor.AddMark(200.0f);
    sensor.AddMark(100.0f);
    sensor.AddMark(200.0f);
    EXPECT_EQ(sensor.Marks().Count(), 2) << "marks are unique";
    EXPECT_EQ(sensor.Marks()[0], 100.0f) << "and ascending";
    const std::vector<const Creature*> none;
    const std::vector<const Creature*> it{player};
    // Each row expects the difference from the row before, so none can be moved or dropped alone.
    // Going from -250 to 250, for example, brings the creature into sight while its band stays 2,
    // so only the first set holds it.
    const struct {
        Vec3 at;
        std::vector<const Creature*> into;
        std::vector<const Creature*> out;
        std::vector<const Creature*> changed;
        int32_t band;
    } steps[] = {
        {{50.0f, 0.0f, 0.0f}, it, none, it, 0},    // found in sight: new, so changed too
        {{60.0f, 0.0f, 0.0f}, none, none, none, 0}, // nothing changed
        {{150.0f, 0.0f, 0.0f}, none, none, it, 1},  // past the first mark
        {{-150.0f, 0.0f, 0.0f}, none, it, none, 1}, // behind: out of sight, same band
        {{-250.0f, 0.0f, 0.0f}, none, none, it, 2},
        {{250.0f, 0.0f, 0.0f}, it, none, none, 2},
        {{600.0f, 0.0f, 0.0f}, none, it, none, 0}, // out of range while seen
    };
    for (const auto& step : steps) {
        player->SetPosition(step.at);
        sensor.Update(0.25f);
        EXPECT_EQ(CreaturesOf(sensor.IntoSight()), step.into) << step.at.x;
        EXPECT_EQ(CreaturesOf(sensor.OutOfSight()), step.out) << step.at.x;
        EXPECT_EQ(CreaturesOf(sensor.Changed()), step.changed) << step.at.x;
        // In the last row the player is beyond the range of 500 and may have no entry, so the band
        // is compared only when Find returns one.
        if (const CreatureSensor::Sensed* sensed = sensor.Find(player)) {
            EXPECT_EQ(sensed->band, step.band) << step.at.x;
        }
    }
    EXPECT_EQ(sensor.OutOfSight()[0].distance, 250.0f) << "the distance kept from the last pass";

    // A reset reports every tracked creature anew at the next update, at once.
    player->SetPosition(Vec3{60.0f, 0.0f, 0.0f});
    sensor.Update(0.25f);
    // Emptied by hand, so whatever the sets hold after the reset comes from the update that
    // follows it.
    sensor.IntoSight().Clear();
    sensor.Changed().Clear();
    sensor.ResetEvents();
    sensor.Update(0.0f);
    EXPECT_EQ(CreaturesOf(sensor.IntoSight()), it);
    EXPECT_EQ(CreaturesOf(sensor.Changed()), it);
    sensor.IntoSight().Clear();
    sensor.Update(0.1f);
    EXPECT_TRUE(sensor.IntoSight().IsEmpty()) << "the period runs again";
    sensor.ClearMarks();
    EXPECT_TRUE(sensor.Marks().IsEmpty());
    // The player stands at 60, so narrowing the range to 50 drops it at the next pass.
    sensor.SetRange(50.0f);
    sensor.Update(0.25f);
    EXPECT_TRUE(sensor.InRange().IsEmpty());
    SensedCreatures::Unregister(player);
}

TEST_F(CreatureSensorTest, ATrackedCreatureIsFoundByItsName)
{
    Creature* owner = At(Vec3());
    const vyk::String name = vyk::String::FromText("malrek");
    const Vec3 at{20.0f, 0.0f, 0.0f};
    CreatureCreateInfo info;
    // Position and name are both passed by address, so the two locals must outlive the constructor
    // call.
    info.position = &at;
    info.name = &name;
    Creature* named = ::new (vyk::AllocKind::Creature) Creature(info);
    SensedCreatures::Register(named, 0);
    CreatureSensor sensor(owner, AllAround(), 100.0f, vyk::kTargetTypeMask, CreatureSensor::kSight, 0.25f);
    EXPECT_EQ(sensor.Find(name), nullptr) << "nothing tracked before the first pass";
    sensor.Update(0.0f);
    ASSERT_NE(sensor.Find(name), nullptr);
    EXPECT_EQ(sensor.Find(name)->creature.Get(), named);
    EXPECT_EQ(sensor.Find(vyk::String::FromText("nobody")), nullptr);
    SensedCreatures::Unregister(named);
}

} // namespace
