/*
 * Runs the function states that drive bones, boneOrient and boneControl, on the machines of an
 * animation instance. A factory creates an entity for a machine; once it is the machine's
 * funcState, an animation step goes through its Update to a callback if one is set, and a
 * boneOrient entity's map blends bones from the manager of another machine. BoneOrientHandle packs
 * this up and acts as its entity's callback. The tests start entities directly or through a
 * handle, step or change the machines, and check what is left on them.
 */
#include "vykScene/bone/BoneFuncStates.h"

#include "vykScene/bone/BoneOrientHandle.h"
#include "vykScene/tests/bone/BoneTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace bonetest;

// Writes down the steps it is called with and consumes what it is told to leave.
class RecordingCallback : public vyk::updateCallbackBase {
public:
    // The step is passed in and out: the value left in it is the time not used up. The default of
    // 0.125 is exact in a float, so a test can compare it for equality.
    int32_t Update(float* step, void* extra) override
    {
        steps.push_back(*step);
        extras.push_back(extra);
        *step = leave;
        return 0;
    }
    void EntityDestroyed() override { ++destroyed; }

    std::vector<float> steps;
    std::vector<void*> extras;
    float leave = 0.125f;
    int32_t destroyed = 0;
};

// A boneOrient entity that writes down the priorities it reports while it sets itself up.
class ObservedOrientEntity : public vyk::boneOrientAFSEntity {
public:
    using boneOrientAFSEntity::boneOrientAFSEntity;

    // The flag is raised around the base's work so that GetBonePriority can tell the calls made
    // during setup from later ones.
    void Rebind() override
    {
        settingUp = true;
        boneOrientAFSEntity::Rebind();
        settingUp = false;
    }
    int32_t GetBonePriority(vyk::BoneKey key) const override
    {
        const int32_t priority = boneOrientAFSEntity::GetBonePriority(key);
        if (settingUp)
            duringSetup.push_back(priority);
        return priority;
    }

    bool settingUp = false;
    mutable std::vector<int32_t> duringSetup;
};

class BoneFuncStatesTest : public BoneHandleTest {
protected:
    void TearDown() override
    {
        // The default orientation is set through a free function and outlives the fixture, so a
        // test that tilts it would otherwise affect the next.
        vyk::SetBoneOrientDefault(Quat());
        BoneHandleTest::TearDown();
    }

    // The factory's entity started on the machine, as a handle starts it.
    template <class Entity>
    Entity* Start(vyk::AnimFuncStateFactory& factory, int32_t machine)
    {
        vyk::AnimStateMachine* record = instance->GetMachine(machine);
        // The cast is unchecked, so Entity has to be the type that the factory makes. The entity
        // gets a pointer to state, whose priority table the tests set before calling this.
        auto* entity = static_cast<Entity*>(factory.Create(&state, record, nullptr, nullptr));
        record->funcState = entity;
        return entity;
    }

    BonePriorityTable table{Everywhere()};
    vyk::AnimFuncState state{};
};

TEST_F(BoneFuncStatesTest, TheFactoriesMakeTheirEntitiesWithTheirMapsAndInstallThem)
{
    state.priority = table.get();
    auto* orient = Start<vyk::boneOrientAFSEntity>(vyk::g_boneOrientAFSFactory, 1);
    ASSERT_NE(orient->GetBlendMap(), nullptr);
    EXPECT_EQ(ManagerOf(1)->GetKind(), vyk::AnimFilterMgr::kFunction);
    auto* control = Start<vyk::boneControlAFSEntity>(vyk::g_boneControlAFSFactory, 2);
    ASSERT_NE(control->GetWorldMap(), nullptr);
    EXPECT_EQ(ManagerOf(2)->GetKind(), vyk::AnimFilterMgr::kFunction);
    EXPECT_STREQ(vyk::g_boneAFSFactories[0]->Name(), "boneOrient");
    EXPECT_STREQ(vyk::g_boneAFSFactories[1]->Name(), "boneControl");
}

TEST_F(BoneFuncStatesTest, UpdateGoesToTheCallbackOrConsumesTheStepWithoutOne)
{
    state.priority = table.get();
    auto* entity = Start<vyk::boneControlAFSEntity>(vyk::g_boneControlAFSFactory, 1);
    vyk::AnimMotion motion;
    motion.translation = Vec3{1, 2, 3};
    float dt = 0.5f;
    EXPECT_EQ(entity->Update(Machine(1), dt, &motion, nullptr), 0);
    // With no callback the whole step is consumed, 0.5 down to 0, and the translation of the
    // motion is cleared.
    EXPECT_EQ(dt, 0.0f);
    bonetest::ExpectNear(motion.translation, Vec3{});

    RecordingCallback callback;
    entity->SetCallback(&callback);
    int owner = 0;
    dt = 0.5f;
    EXPECT_EQ(entity->Update(Machine(1), dt, nullptr, &owner), 0);
    EXPECT_EQ(dt, 0.125f) << "what the callback left";
    ASSERT_EQ(callback.steps.size(), 1u);
    EXPECT_EQ(callback.steps[0], 0.5f);
    EXPECT_EQ(callback.extras[0], &owner);

    // The animation update calls it too; the entity that goes tells it.
    Step(0.25f);
    EXPECT_EQ(callback.steps.size(), 2u);
    // Requesting a state replaces the machine's function state. The entity tells its callback as
    // it goes, so the callback has to live at least until then.
    instance->RequestState(standing, nullptr, 1);
    EXPECT_EQ(Machine(1)->funcState, nullptr);
    EXPECT_EQ(callback.destroyed, 1);
}

TEST_F(BoneFuncStatesTest, WhileSettingUpEveryBoneReportsMinus127AndGetsTheManagerBeneath)
{
    state.priority = table.get();
    vyk::AnimStateMachine* machine = instance->GetMachine(1);
    auto* entity = new (vyk::AllocKind::AnimationInst) ObservedOrientEntity(&state, machine);
    machine->funcState = entity;
    // Install runs after construction, when virtual calls reach the overrides of the observing
    // class, so the priorities asked for during Rebind are written down.
    entity->Install();
    // An empty list would let the loop below pass without testing anything.
    ASSERT_FALSE(entity->duringSetup.empty());
    for (int32_t priority : entity->duringSetup)
        EXPECT_EQ(priority, vyk::BoneFuncStateEntity::kRebindingPriority);
    EXPECT_EQ(entity->GetBonePriority(bonetest::KeyOf(kBody)), 10) << "the table's, once set up";
    const vyk::WorldOrientBlendMatrixMap* map = entity->GetBlendMap();
    for (posetest::JointId joint : {posetest::kRoot, kBody, kHead, kArm}) {
        ASSERT_NE(map->FindBlend(joint), nullptr) << joint;
        // During setup the entity reports -127 and not the table's 10, and the source found is
        // machine 0's manager, not the entity's own on machine 1.
        EXPECT_EQ(map->FindBlend(joint)->source, ManagerOf(0)) << joint;
        EXPECT_EQ(map->FindBlend(joint)->weight, 1.0f) << joint;
    }
}

TEST_F(BoneFuncStatesTest, SetupKeepsEachBonesWeightAndGivesNewBonesTheDefaultOrientation)
{
    // With no callback to set another, the bones take the default orientation at once.
    const Quat tilted = Turn(Vec3{0.0f, 0.0f, 0.7f});
    vyk::SetBoneOrientDefault(tilted);
    state.priority = table.get();
    auto* entity = Start<vyk::boneOrientAFSEntity>(vyk::g_boneOrientAFSFactory, 1);
    Step(0.1f);
    EXPECT_NEAR(QuatAngle(BoneOrientation(kHead), tilted), 0.0f, 1e-4f);

    // Another machine's clip rebinds the blend: the weights stay, the sources follow.
    entity->GetBlendMap()->SetWeight(kArm, 0.5f);
    instance->RequestState(standing, nullptr, 2);
    const vyk::WorldOrientBlendMatrixMap* map = entity->GetBlendMap();
    EXPECT_EQ(map->FindBlend(kArm)->weight, 0.5f);
    EXPECT_EQ(map->FindBlend(kBody)->weight, 1.0f);
    EXPECT_NE(map->FindBlend(kArm)->source, nullptr);
    // The source may change with the rebinding, but it must not become the entity's own manager on
    // machine 1.
    EXPECT_NE(map->FindBlend(kArm)->source, ManagerOf(1));
}

TEST_F(BoneFuncStatesTest, DeletingAHandleTakesItsFunctionStateOffTheMachine)
{
    auto handle = std::make_unique<BoneOrientHandle>(nullptr, 0, 1, instance.get(), Everywhere());
    ASSERT_EQ(Machine(1)->funcState, handle->GetEntity());
    EXPECT_EQ(handle->GetEntity()->GetCallback(), handle.get());
    EXPECT_EQ(handle->GetEntity()->GetFuncState(), &handle->GetFuncState());
    handle.reset();
    EXPECT_EQ(Machine(1)->funcState, nullptr);
    EXPECT_EQ(ManagerOf(1), nullptr);
    Step(0.1f);

    // A machine that leaves the function state first, or an instance that goes first, leaves the handle
    // nothing to take off.
    handle = std::make_unique<BoneOrientHandle>(nullptr, 0, 1, instance.get(), Everywhere());
    instance->RequestState(standing, nullptr, 1);
    EXPECT_EQ(handle->GetEntity(), nullptr);
    // With its entity gone, the handle must still take calls and let itself be deleted.
    handle->SetOrientation(Quat());
    handle.reset();
    handle = std::make_unique<BoneOrientHandle>(nullptr, 0, 2, instance.get(), Everywhere());
    // The instance goes before the handle here, so the handle's destructor has no machine left to
    // reach and must not try.
    instance.reset();
    EXPECT_EQ(handle->GetEntity(), nullptr);
    handle.reset();

    // A second handle on the same machine replaces the first's function state.
    instance = MakeInstance(&skeleton);
    instance->RequestState(standing, nullptr, 0);
    auto first = std::make_unique<BoneOrientHandle>(nullptr, 0, 1, instance.get(), Everywhere());
    auto second = std::make_unique<BoneOrientHandle>(nullptr, 0, 1, instance.get(), Everywhere());
    // A machine holds one function state, so the second handle displaces the first's entity, and
    // the first handle is left empty while still alive.
    EXPECT_EQ(first->GetEntity(), nullptr);
    EXPECT_EQ(Machine(1)->funcState, second->GetEntity());
}

} // namespace
