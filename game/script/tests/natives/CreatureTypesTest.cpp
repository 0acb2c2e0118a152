/*
 * Drives the natives that move, turn and orbit creatures, and the group and list values that refer
 * to them, by calling them as a script would, through words that hold floats, pointers or values.
 * A timed motion returns a sequence, which the tests step by hand, comparing the number of steps
 * and the final place. Others delete creatures midway and check that controllers, groups and lists
 * then read null. The fixture has a single controller, which has to be pointed at a creature
 * before it is used.
 */
#include "game/script/natives/CreatureTypes.h"
#include "game/script/classes/Screaturescript.h"
#include "game/script/tests/ShippedScriptClasses.h"
#include "tests/support/CreatureServices.h"
#include "vykRender/model/Model.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/hook/GameSpecificSceneBase.h"
#include "vykFile/tables/KeywordTable.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

namespace creaturetypestest {

using vyk::Vec3;

const char* const kPackage = R"(
script Idler : CreatureScript
{
}
)";

// A game whose controller checks are on; it keeps the texts drawn over creatures.
class CheckingHook final : public GameSpecificSceneBase {
public:
    // The hook is installed for its own lifetime and leaves none behind, so the checks apply just
    // to the test that declares one.
    CheckingHook() { SetGameSpecific(this); }
    ~CheckingHook() override { SetGameSpecific(nullptr); }
    void AddAssetPaths() override {}
    void RegisterStartup() override {}
    bool ControllerChecksEnabled() const override { return true; }
    void DrawTextInCamViews(const Vec3&, const vyk::Vec4&, const char* text) override { texts.push_back(text); }

    std::vector<std::string> texts;
};

// Script words carry a float by its bits: 0.25 becomes 0x3E800000. A numeric conversion would turn
// it into 0 and the sequence would not advance.
vyk::ScriptWord Seconds(float dt) { return vyk::ScriptWord(std::bit_cast<uint32_t>(dt)); }

class CreatureTypesTest : public ::testing::Test, public vyktest::CreatureServices {
protected:
    void SetUp() override { ASSERT_EQ(shipped.Load("test", kPackage), ""); }
    void TearDown() override
    {
        controller.DestroyValue(&controllerWord);
        tick->ClearAllCreatures();
    }

    Creature* Make(const char* name, const Vec3& at, vyk::Model* model = nullptr)
    {
        const vyk::String text = vyk::String::FromText(name);
        const vyk::String path = vyk::String::FromText("test/idler");
        // Holds the addresses of the caller's position and of the local strings, which have to
        // live until the constructor returns.
        CreatureCreateInfo info;
        info.name = &text;
        info.position = &at;
        info.scriptName = &path;
        info.model = model;
        return ::new (vyk::AllocKind::Creature) Creature(info);
    }
    // The controller, set to the creature's script.
    NTcreaturecontroller::Slot Control(Creature* creature)
    {
        // The fixture has one controller word, so a second call also retargets the slot returned
        // by the first.
        NTcreaturecontroller::SetCreature(Controller(), dynamic_cast<Sbasecreaturescript*>(creature->Script()));
        return Controller();
    }
    NTcreaturecontroller::Slot Controller() { return {&controllerWord}; }
    // The word receives the address of the caller's vector, not a copy, and the next call
    // overwrites it, so the vector has to outlive the native call.
    NTcreaturecontroller::PositionSlot Position(Vec3& value)
    {
        positionWord = vyk::ScriptWord(&value);
        return {&positionWord};
    }
    // Steps the move by dt until it ends, at most the count; the steps taken.
    static int32_t Run(vyk::Sequence* move, float dt, int32_t most)
    {
        int32_t steps = 0;
        // A result equal to the limit doesn't say whether the move ended; that takes IsRunning or
        // a higher limit.
        while (move->IsRunning() && steps < most) {
            move->Update(Seconds(dt));
            ++steps;
        }
        return steps;
    }
    static vyk::RefCountPtr<vyk::Model> SolidModel()
    {
        // The collision model is empty, but its presence is enough for the object to count as
        // solid.
        return vyk::RefCountPtr<vyk::Model>(
            new vyk::RigidModel(vyk::Symbol(), nullptr, nullptr, vyk::CollisionModel::CreateEmpty(0), vyk::KeywordTable()));
    }

    ShippedScriptPackages shipped;
    NTcreaturecontroller controller;
    vyk::ScriptWord controllerWord = 0;
    vyk::ScriptWord positionWord = 0;
};

TEST_F(CreatureTypesTest, MoveByArrivesExactlyOnTimeAndAZeroOffsetOrSpeedTakesOneSecond)
{
    struct Case {
        Vec3 offset;
        float speed;
        int32_t steps; // of 0.25 s
    };
    // 10 units at 5 a second take 2 seconds, 8 steps of 0.25. Without a distance or a positive
    // speed the move takes one second, 4 steps, and still covers its offset.
    const Case cases[] = {
        {{10.0f, 0.0f, 0.0f}, 5.0f, 8},
        {{0.0f, 0.0f, 0.0f}, 5.0f, 4},
        {{6.0f, 0.0f, 0.0f}, 0.0f, 4},
        {{6.0f, 0.0f, 0.0f}, -3.0f, 4},
    };
    const Vec3 start{1.0f, 2.0f, 3.0f};
    for (const Case& c : cases) {
        Creature* box = Make("box", start);
        Vec3 offset = c.offset;
        vyk::Sequence* move = NTcreaturecontroller::MoveBy(Control(box), Position(offset), c.speed);
        ASSERT_NE(move, nullptr);
        // Running one step short and then needing exactly one more pins the duration from both
        // sides. 0.25 is exact in binary, so the steps add up without rounding.
        EXPECT_EQ(Run(move, 0.25f, c.steps - 1), c.steps - 1);
        EXPECT_TRUE(move->IsRunning()) << c.speed;
        EXPECT_EQ(Run(move, 0.25f, 10), 1) << c.speed;
        EXPECT_EQ(box->Position().x, start.x + c.offset.x) << "exactly the end";
        EXPECT_EQ(box->Position().y, start.y);
        move->Stop();
        tick->ClearAllCreatures();
    }
}

TEST_F(CreatureTypesTest, TurnsTakeTheirSecondsAboutTheirAxisAndAZeroAxisStartsNothing)
{
    Creature* box = Make("box", {});
    vyk::Sequence* turn = NTcreaturecontroller::RotateZ(Control(box), 90.0f, 0.0f);
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(Run(turn, 0.25f, 10), 4) << "no seconds: one";
    // The angle is given in degrees but the rotation is kept in radians: 90 degrees is 1.5707964.
    EXPECT_NEAR(box->Rotation().z, 1.5707964f, 1e-5f);
    turn->Stop();

    Vec3 axis{0.0f, 2.0f, 0.0f};
    turn = NTcreaturecontroller::RotateAxis(Controller(), Position(axis), 45.0f, 2.0f);
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(Run(turn, 0.5f, 10), 4);
    turn->Stop();

    Vec3 none;
    // A zero vector gives no direction to turn about, so the result is null and a caller has to
    // check it before use.
    EXPECT_EQ(NTcreaturecontroller::RotateAxis(Controller(), Position(none), 90.0f, 1.0f), nullptr);
}

TEST_F(CreatureTypesTest, OrbitZCarriesACreatureFromEastOfTheCentreToItsWestInHalfATurn)
{
    Creature* box = Make("box", {14.0f, 5.0f, 7.0f});
    Vec3 centre{10.0f, 5.0f, 0.0f};
    vyk::Sequence* orbit = NTcreaturecontroller::OrbitZ(Control(box), 180.0f, 2.0f, Position(centre));
    ASSERT_NE(orbit, nullptr);
    // The radius is 14 - 10 = 4 and half a turn takes 2 seconds, so two steps of 0.5 make 90
    // degrees: x = 10, y = 5 + 4 = 9.
    Run(orbit, 0.5f, 2);
    EXPECT_NEAR(box->Position().x, 10.0f, 1e-4f) << "a quarter turn: north of the centre";
    EXPECT_NEAR(box->Position().y, 9.0f, 1e-4f);
    EXPECT_EQ(Run(orbit, 0.5f, 10), 2);
    EXPECT_NEAR(box->Position().x, 6.0f, 1e-4f);
    EXPECT_NEAR(box->Position().y, 5.0f, 1e-4f);
    EXPECT_EQ(box->Position().z, 7.0f);
    // Half a turn can read as pi or -pi, the same heading, hence the absolute value.
    EXPECT_NEAR(std::fabs(box->Rotation().z), 3.1415927f, 1e-4f);
    orbit->Stop();
}

TEST_F(CreatureTypesTest, TheGameRefusesToMoveSolidObjectsButACrateAndTheRefusedMoveStillEndsOnTime)
{
    CheckingHook hook;
    vyk::RefCountPtr<vyk::Model> solid = SolidModel();
    Creature* pillar = Make("pillar", {}, solid.Get());
    Vec3 offset{4.0f, 0.0f, 0.0f};
    vyk::Sequence* move = NTcreaturecontroller::MoveBy(Control(pillar), Position(offset), 4.0f);
    ASSERT_NE(move, nullptr);
    // 4 units at 4 a second last one second, two steps of 0.5. The refusal blocks the change of
    // position but not the clock, so the move still comes to its end.
    EXPECT_EQ(Run(move, 0.5f, 10), 2);
    EXPECT_EQ(pillar->Position().x, 0.0f);
    ASSERT_EQ(hook.texts.size(), 2u) << "said on each refused step";
    EXPECT_EQ(hook.texts[0], "creature controller doesnt work on object with collision geom\n");
    move->Stop();
    NTcreaturecontroller::SetPosition(Controller(), Position(offset));
    EXPECT_EQ(pillar->Position().x, 0.0f);

    // The same solid model as the pillar's, so the name sets the crate apart. The count stays at
    // 3: two refused steps and one refused SetPosition.
    Creature* crate = Make("m_crate", {}, solid.Get());
    NTcreaturecontroller::SetPosition(Control(crate), Position(offset));
    EXPECT_EQ(crate->Position().x, 4.0f);
    EXPECT_EQ(hook.texts.size(), 3u);
}

TEST_F(CreatureTypesTest, NudgeMovesByItsOffset)
{
    Creature* box = Make("box", {1.0f, 1.0f, 1.0f});
    Vec3 offset{0.0f, 0.0f, 2.0f};
    NTcreaturecontroller::Nudge(Control(box), Position(offset));
    EXPECT_EQ(box->Position().z, 3.0f);
    vyk::Vec3 placed;
    box->GetTransform()->GetTranslation(&placed);
    EXPECT_EQ(placed.z, 3.0f) << "the transform applied";
}

TEST_F(CreatureTypesTest, AMoveWhoseCreatureIsDeletedEnds)
{
    Creature* box = Make("box", {});
    Vec3 offset{10.0f, 0.0f, 0.0f};
    vyk::Sequence* move = NTcreaturecontroller::MoveBy(Control(box), Position(offset), 1.0f);
    ASSERT_NE(move, nullptr);
    move->Update(Seconds(1.0f));
    tick->ScheduleCreatureForDeletion(box);
    tick->DeleteScheduledCreatures();
    EXPECT_FALSE(move->IsRunning());
    // The ended move still has to accept these calls although its creature is gone.
    move->Update(Seconds(1.0f));
    move->Stop();
    EXPECT_EQ(NTcreaturecontroller::Controlled(Controller()), nullptr) << "its script went with it";
}

TEST_F(CreatureTypesTest, GroupsReadNullForADeletedObjectAndListsAndGroupsAssignedIntoAnEmptySlotStayEmpty)
{
    NTcreaturegroup groupType;
    vyk::ScriptWord groupWord = 0;
    groupType.CreateValue(&groupWord, 0);
    auto* group = vyk::LoadScriptPointer<CreatureGroupValue>(&groupWord);
    Creature* first = Make("first", {});
    Creature* second = Make("second", {});
    group->Add(first->Script());
    // Null is dropped, not stored: the count is 2. A third entry would have doubled the capacity
    // to 4.
    group->Add(nullptr);
    group->Add(second->Script());
    EXPECT_EQ(group->items.Capacity(), 2) << "the storage doubles from 1";
    const NTcreaturegroup::Slot self{&groupWord};
    EXPECT_EQ(NTcreaturegroup::Count(self), 2);
    EXPECT_EQ(NTcreaturegroup::Get(self, 1), second->Script());
    tick->ScheduleCreatureForDeletion(second);
    tick->DeleteScheduledCreatures();
    // A deleted member reads null, the same answer as for an index past the end or a null slot, so
    // a script has to check what it gets.
    EXPECT_EQ(NTcreaturegroup::Get(self, 1), nullptr);
    EXPECT_EQ(NTcreaturegroup::Get(self, 0), first->Script());
    EXPECT_EQ(NTcreaturegroup::Get(self, 2), nullptr);
    EXPECT_EQ(NTcreaturegroup::Get({nullptr}, 0), nullptr);

    // A list's entries read none once their creatures are gone.
    NTcreaturelist listType;
    vyk::ScriptWord listWord = 0;
    listType.CreateValue(&listWord, 0);
    auto* list = vyk::LoadScriptPointer<CreatureListValue>(&listWord);
    Creature* third = Make("third", {});
    list->items.Add(WeakCreature(first));
    list->items.Add(WeakCreature(third));
    tick->ScheduleCreatureForDeletion(third);
    tick->DeleteScheduledCreatures();
    // The deleted creature's entry still counts and keeps its index; it just reads null.
    EXPECT_EQ(NTcreaturelist::Count({&listWord}), 2);
    EXPECT_EQ(NTcreaturelist::Get({&listWord}, 0).value, first);
    EXPECT_EQ(NTcreaturelist::Get({&listWord}, 1).value, nullptr);
    EXPECT_EQ(NTcreaturelist::Get({&listWord}, -1).value, nullptr);

    // A word of 0 holds no value. Assignment doesn't create one, so a word needs CreateValue
    // before it can take a group or list.
    vyk::ScriptWord empty = 0;
    groupType.AssignValue(&empty, groupWord);
    EXPECT_EQ(empty, 0u);
    listType.AssignValue(&empty, listWord);
    EXPECT_EQ(empty, 0u);
    groupType.DestroyValue(&groupWord);
    listType.DestroyValue(&listWord);
}

} // namespace creaturetypestest
