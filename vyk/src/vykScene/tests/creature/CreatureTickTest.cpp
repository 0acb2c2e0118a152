#include "vykScene/creature/CreatureTick.h"

#include "tests/support/ScopedService.h"
#include "vykApp/frame/GameBase.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/tests/collision/CollisionFixtures.h"
#include "vykScene/tests/collision/FakeCollision.h"
#include "vykScene/tests/hook/RecordingSceneHook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vyk::Creature;
using vyk::CreatureTick;
using vyk::Vec3;
using vyk::Vec4;

namespace {

// Counts the creatures deleted.
class CountedCreature : public Creature {
public:
    explicit CountedCreature(int* deleted) : m_deleted(deleted) {}
    ~CountedCreature() override { ++*m_deleted; }

private:
    int* m_deleted;
};

// A shadow that keeps what the tick did with it, and asks for the probe the test gives it.
class RecordingShadow : public vyk::CreatureShadow {
public:
    explicit RecordingShadow(bool drawsWithCreature)
        : CreatureShadow(ModelShadow), m_drawsWithCreature(drawsWithCreature)
    {
    }

    bool DrawsWithCreature() const override { return m_drawsWithCreature; }
    bool GroundProbeWanted(const vyk::CreatureRenderState&, vyk::GroundProbe* probe) const override
    {
        if (!wantsProbe)
            return false;
        *probe = wanted;
        return true;
    }
    void SetProbedGround(const vyk::GroundProbe& answered) override { answers.push_back(answered); }
    void Update(vyk::CreatureRenderState&) override { ++updates; }

    bool wantsProbe = false;
    vyk::GroundProbe wanted;
    std::vector<vyk::GroundProbe> answers;
    int updates = 0;

private:
    bool m_drawsWithCreature;
};

class CreatureTickTest : public ::testing::Test {
protected:
    ~CreatureTickTest() override
    {
        tick.ClearCreatureLists();
        CreatureTick::Destroy();
    }

    CreatureTick& tick = *CreatureTick::Create();
};

TEST_F(CreatureTickTest, ClearAllCreaturesDeletesTheListedCreaturesAndClearingTheListsDeletesNone)
{
    int deleted = 0;
    Creature kept;
    tick.GlobalCreatureList().PushBack(&kept);
    tick.ClearCreatureLists();
    EXPECT_TRUE(tick.GlobalCreatureList().IsEmpty());

    for (int i = 0; i < 3; ++i)
        tick.GlobalCreatureList().PushBack(new (vyk::AllocKind::Creature) CountedCreature(&deleted));
    tick.ClearAllCreatures();
    EXPECT_EQ(deleted, 3);
    EXPECT_TRUE(tick.GlobalCreatureList().IsEmpty());
}

TEST_F(CreatureTickTest, TimeScalesStartAtOneAndAreSetTogether)
{
    for (float scale : tick.CreatureTimeScales())
        EXPECT_EQ(scale, 1.0f);
    tick.SetAllTimeScales(0.25f);
    for (float scale : tick.CreatureTimeScales())
        EXPECT_EQ(scale, 0.25f);
}

TEST_F(CreatureTickTest, TheEndOfTickUpdatesShadowsThatDoNotDrawWithTheCreatureOnTheirAnsweredGround)
{
    scenetest::FakeCollision collision;
    collision.normal = {0, 0.6f, 0.8f};
    Creature walker;
    Creature volumed;
    auto* shadow = new RecordingShadow(false);
    auto* volume = new RecordingShadow(true);
    walker.RenderState().shadow.reset(shadow);
    volumed.RenderState().shadow.reset(volume);
    tick.GlobalCreatureList().PushBack(&walker);
    tick.GlobalCreatureList().PushBack(&volumed);

    vyk::CreatureShadow::Timing().build = 99;
    tick.EndOfTickProcessCreatures();
    EXPECT_EQ(shadow->updates, 1);
    EXPECT_TRUE(shadow->answers.empty()) << "it wanted no probe";
    EXPECT_EQ(volume->updates, 0) << "drawn with its creature instead";
    EXPECT_EQ(vyk::CreatureShadow::Timing().build, 0u);

    shadow->wantsProbe = true;
    shadow->wanted.start = {5, 5, 40};
    shadow->wanted.end = {5, 5, -60};
    shadow->wanted.mask = 0x400;
    shadow->wanted.options = 2;
    tick.EndOfTickProcessCreatures();
    ASSERT_EQ(collision.probes.size(), 1u);
    EXPECT_EQ(collision.probes[0].ignore, &walker) << "the creature does not stand on itself";
    EXPECT_EQ(collision.probes[0].mask, 0x400u);
    EXPECT_EQ(collision.probes[0].options, 2u);
    ASSERT_EQ(shadow->answers.size(), 1u);
    EXPECT_TRUE(shadow->answers[0].hit);
    EXPECT_EQ(shadow->answers[0].end, (Vec3{5, 5, 0}));
    EXPECT_EQ(shadow->answers[0].normal, (Vec3{0, 0.6f, 0.8f}));

    collision.hasGround = false;
    tick.EndOfTickProcessCreatures();
    ASSERT_EQ(shadow->answers.size(), 2u);
    EXPECT_FALSE(shadow->answers[1].hit);
    EXPECT_EQ(shadow->answers[1].end, (Vec3{5, 5, -60}));
}

TEST_F(CreatureTickTest, ShadowProbesMeetTheCollisionWorld)
{
    collisiontest::CollisionWorld world(collisiontest::CollisionWorld::kStaticGroup);
    Creature walker;
    auto* shadow = new RecordingShadow(false);
    walker.RenderState().shadow.reset(shadow);
    tick.GlobalCreatureList().PushBack(&walker);
    shadow->wantsProbe = true;
    shadow->wanted.start = {5, 5, 40};
    shadow->wanted.end = {5, 5, -60};
    shadow->wanted.mask = vyk::kCategoryStaticGeometry;
    shadow->wanted.options = vyk::kProbeSolid;
    tick.EndOfTickProcessCreatures();
    ASSERT_EQ(shadow->answers.size(), 1u);
    EXPECT_TRUE(shadow->answers[0].hit);
    EXPECT_EQ(shadow->answers[0].end, (Vec3{5, 5, 0})) << "on the floor";
    EXPECT_EQ(shadow->answers[0].normal, (Vec3{0, 0, 1}));
}

TEST_F(CreatureTickTest, TheDebugTableTakesTheInstalledRoutines)
{
    vyk::Array<vyk::Debug::TableColumn> columns;
    vyk::Array<vyk::Debug::TableCell> cells;
    tick.AddTableColumns(columns);
    tick.AddTableRow(nullptr, cells);
    EXPECT_TRUE(columns.IsEmpty());
    EXPECT_TRUE(cells.IsEmpty());

    tick.SetTableRoutines([](vyk::Array<vyk::Debug::TableColumn>& out) { out.Add({vyk::String::FromText("name"), 8}); },
                          [](Creature*, vyk::Array<vyk::Debug::TableCell>& out) { out.Add(vyk::Debug::TableCell::FromInt(7)); });
    tick.AddTableColumns(columns);
    tick.AddTableRow(nullptr, cells);
    tick.SetTableRoutines(nullptr, nullptr);
    ASSERT_EQ(columns.Count(), 1);
    EXPECT_EQ(columns[0].title, "name");
    ASSERT_EQ(cells.Count(), 1);
    EXPECT_EQ(cells[0].Text(), "7");
}

TEST(CreatureDebugTextTest, DrawnAtTheBoneInTheGamesCameraViewsAndCutAt255Characters)
{
    Creature creature;
    creature.RenderState().position = {1, 2, 3};
    creature.RenderState().bonePositions.Add({4, 5, 6});
    const Vec4 white{1, 1, 1, 1};
    vyk::DrawCreatureDebugTextAtBone(&creature, white, 0, "no hook, %s", "no views");

    vyktest::ScopedService<GameSpecificBase, scenetest::RecordingSceneHook> hook;
    vyk::DrawCreatureDebugTextAtBone(&creature, white, 0, "state %d", 4);
    vyk::DrawCreatureDebugTextAtBone(&creature, white, 9, "%s", std::string(600, 'x').c_str());
    vyk::DrawCreatureDebugTextAtBone(nullptr, white, 0, "nobody");
    ASSERT_EQ(hook->viewTexts.size(), 2u);
    EXPECT_EQ(hook->viewTexts[0].point, (Vec3{4, 5, 6}));
    EXPECT_EQ(hook->viewTexts[0].colour, white);
    EXPECT_EQ(hook->viewTexts[0].text, "state 4");
    EXPECT_EQ(hook->viewTexts[1].point, (Vec3{1, 2, 3})) << "a bone it has no position for is where it stands";
    EXPECT_EQ(hook->viewTexts[1].text, std::string(255, 'x'));
}

} // namespace
