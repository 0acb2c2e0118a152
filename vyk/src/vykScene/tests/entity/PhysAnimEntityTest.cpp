/*
 * Checks PhysAnimEntity from making to destruction: its velocities, joint lookups, bounds, place
 * in the world's cells, effects and drawing. The fixture builds one model and gives the entities
 * made by Make an animation instance from the fake source; a test sets that instance's tables,
 * calls the entity, then reads back the answer and the log. The log is shared by the instance, the
 * effects and, in one test, a cell, so its order shows which step came first. Making an entity
 * already writes to it, so tests that compare later steps clear it beforehand.
 */
#include "vykScene/entity/PhysAnimEntity.h"

#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/tests/collision/CollisionFixtures.h"
#include "vykScene/tests/entity/EntityFakes.h"
#include "vykSys/math/Box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using entitytest::FakeAnimation;
using entitytest::Log;
using entitytest::TestCreature;
using vyk::Matrix;
using vyk::PhysAnimEntity;
using vyk::RefCountPtr;
using vyk::Vec3;

constexpr float kQuarterTurn = 1.5707964f;
// The skeleton's two joints: ids 5 and 7, the hand first; a key holds the joint's place in the skeleton.
constexpr int16_t kHand = 5;
constexpr uint32_t kHandKey = vyk::MakeBoneKey(0, kHand);
constexpr int16_t kFoot = 7;
constexpr int16_t kNoSuchJoint = 9;

// The turn goes in before the translation, so it leaves the position alone: the point (2, 0, 0)
// under a quarter turn at (10, 0, 0) lands at (10, 2, 0).
Matrix At(const Vec3& position, float turnAboutZ = 0.0f)
{
    Matrix transform;
    transform.RotateZ(turnAboutZ);
    transform.SetTranslation(position);
    return transform;
}

// An animated model whose skeleton has two joints and whose bounding sphere has its centre at (2, 0, 0)
// and radius 1, with the render device that makes its instances' contexts.
class PhysAnimEntityTest : public ::testing::Test {
protected:
    PhysAnimEntityTest()
    {
        vyk::RenderDevice::SetInstance(&device);
        vyk::Array<vyk::BoneData> joints(2, vyk::BoneData());
        joints[0].currentMatrixIndex = kHand;
        joints[1].currentMatrixIndex = kFoot;
        joints[1].boneIdx = 1;
        model = new vyk::AnimModel(vyk::Symbol::FromText("walker"), nullptr, joints,
                                   new entitytest::SphereRenderModel({2, 0, 0}, 1.0f), nullptr);
    }
    ~PhysAnimEntityTest() override { vyk::RenderDevice::SetInstance(nullptr); }

    // Leaves `animation` pointing at the newest entity's instance. That pointer owns nothing and
    // goes stale when the instance is deleted, by Detach or with the entity.
    RefCountPtr<TestCreature> Make(const Matrix& transform = Matrix())
    {
        RefCountPtr<TestCreature> entity = new TestCreature(transform, model.Get(), &source);
        animation = source.made;
        return entity;
    }

    // Declared first and so destroyed last: the model's name is a symbol made within this scope.
    SymbolScope symbols;
    vyk::RecordingRenderDevice device;
    RefCountPtr<vyk::Model> model;
    // Has to come before source, which keeps a reference to it and passes it on to the instances
    // it makes.
    Log log;
    entitytest::FakeSource source{log};
    FakeAnimation* animation = nullptr;
};

TEST_F(PhysAnimEntityTest, VelocitiesFollowTheTurnAsEulerAnglesWhenSmallElseAsAxisAndAngle)
{
    const Vec3 diagonal = Vec3{1, 1, 0}.Normalized();
    struct Case {
        const char* name;
        Matrix current;
        Vec3 velocity;
        Vec3 angularVelocity;
    };
    const Matrix small = At({1, 2, 3}, 0.02f);
    Matrix large;
    large.SetAxisAngle(diagonal, 0.5f);
    // The previous matrix is the identity and the step 0.5, so a rate is twice the change: (1, 2,
    // 3) gives (2, 4, 6), 0.02 radians gives 0.04, and 0.5 radians about the diagonal gives the
    // diagonal at length 1.
    const Case cases[] = {
        {"no motion", Matrix(), {0, 0, 0}, {0, 0, 0}},
        {"0.02 radians about z", small, {2, 4, 6}, {0, 0, 0.04f}},
        // Its Euler angles have a z part; the rotation vector has none.
        {"0.5 radians about a diagonal", large, {0, 0, 0}, diagonal * 1.0f},
    };
    for (const Case& c : cases) {
        // Starting from 9 shows that both outputs are written even when there is no motion.
        Vec3 velocity{9, 9, 9};
        Vec3 angularVelocity{9, 9, 9};
        vyk::PhysEntity::ComputeVelocities(&velocity, &angularVelocity, c.current, Matrix(), 0.5f);
        collisiontest::ExpectNear(velocity, c.velocity, 1e-4f, c.name);
        collisiontest::ExpectNear(angularVelocity, c.angularVelocity, 1e-4f, c.name);
    }
}

TEST_F(PhysAnimEntityTest, BoneKeysUpTo0xFFFFMeanTheWholeEntityAndLargerOnesAJoint)
{
    RefCountPtr<TestCreature> entity = Make(At({4, 0, 0}));
    animation->bones[0x10000] = At({0, 0, 2});
    Vec3 velocity;
    Vec3 angularVelocity;
    // 0xFFFF is the last key that means the entity: its own move from the origin to (4, 0, 0) over
    // a step of 1, with the animation not asked for a matrix.
    entity->GetVelocities(0xFFFF, &velocity, &angularVelocity, Matrix(), 1.0f);
    EXPECT_EQ(velocity, (Vec3{4, 0, 0}));
    EXPECT_TRUE(animation->asked.empty());
    entity->GetVelocities(0x10000, &velocity, &angularVelocity, Matrix(), 1.0f);
    EXPECT_EQ(velocity, (Vec3{0, 0, 2}));
    EXPECT_EQ(animation->asked, (std::vector<uint32_t>{0x10000}));
}

TEST_F(PhysAnimEntityTest, JointQueriesGoToTheAnimationForJointsOfTheSkeletonAlone)
{
    RefCountPtr<TestCreature> entity = Make(At({1, 1, 1}));
    animation->bones[kHandKey] = At({10, 0, 0});
    animation->pivots[kHandKey] = {0, 1, 0};
    log.clear();

    Matrix hand;
    entity->GetTransform(&hand, kHand);
    EXPECT_EQ(hand, At({10, 0, 0}));
    EXPECT_EQ(log, (Log{"refresh"})) << "the instance is brought up to date first";
    Matrix unknown;
    // An id the skeleton lacks falls back to the entity's own transform, without asking the
    // animation.
    entity->GetTransform(&unknown, kNoSuchJoint);
    EXPECT_EQ(unknown, At({1, 1, 1}));

    // With true the answer is the pivot as stored; with false it is taken through the joint's
    // matrix, so (0, 1, 0) moved by (10, 0, 0) gives (10, 1, 0). An unknown joint gives zero with
    // true and the entity's position with false.
    EXPECT_EQ(entity->GetBonePosition(kHand, true), (Vec3{0, 1, 0}));
    EXPECT_EQ(entity->GetBonePosition(kHand, false), (Vec3{10, 1, 0}));
    EXPECT_EQ(entity->GetBonePosition(kNoSuchJoint, true), Vec3());
    EXPECT_EQ(entity->GetBonePosition(kNoSuchJoint, false), (Vec3{1, 1, 1}));
    EXPECT_EQ(animation->asked, (std::vector<uint32_t>{kHandKey, kHandKey}));
}

TEST_F(PhysAnimEntityTest, SettingTheTransformResetsTheAnimationsWorldMatrix)
{
    RefCountPtr<TestCreature> entity = Make(At({1, 0, 0}));
    EXPECT_EQ(log, (Log{"reset world"}));
    EXPECT_EQ(animation->world, At({1, 0, 0}));
    entity->SetTransformFromAnimation(At({2, 0, 0}));
    EXPECT_EQ(*entity->GetTransform(), At({2, 0, 0}));
    EXPECT_EQ(animation->world, At({2, 0, 0}));
}

// The sphere's centre is placed by the whole transform: a turned entity's box turns with it.
TEST_F(PhysAnimEntityTest, BoundsPlaceTheSphereByTheWholeTransform)
{
    struct Case {
        const char* name;
        float turn;
        Vec3 centre;
    };
    // The quarter turn takes the sphere's centre (2, 0, 0) to (0, 2, 0), and the entity's position
    // makes that (10, 2, 0). The box then reaches 1, the radius, to either side on each axis.
    const Case cases[] = {{"unturned", 0.0f, {12, 0, 0}}, {"turned a quarter", kQuarterTurn, {10, 2, 0}}};
    for (const Case& c : cases) {
        RefCountPtr<TestCreature> entity = Make(At({10, 0, 0}, c.turn));
        vyk::Box box;
        ASSERT_TRUE(entity->GetBounds(&box)) << c.name;
        collisiontest::ExpectNear(box.min, c.centre - Vec3{1, 1, 1}, 1e-4f, c.name);
        collisiontest::ExpectNear(box.max, c.centre + Vec3{1, 1, 1}, 1e-4f, c.name);
    }
    RefCountPtr<TestCreature> bare = new TestCreature(Matrix(), nullptr, nullptr);
    vyk::Box box;
    EXPECT_FALSE(bare->GetBounds(&box));
}

TEST_F(PhysAnimEntityTest, UpdateCellsPlacesTheDrawableInTheCellsTheSphereTouchesOrInItsSpace)
{
    // Declared before the world so as to outlive it, since the cells write here through a
    // reference.
    Log moves;
    entitytest::CellWorld world;
    // The sphere at (10, 2, 0) with radius 1 overlaps both boxes: the hall spans x 9 to 11 and y 1
    // to 3, the stair x 10 to 12 and y 2 to 4.
    world.group->AddCell(new entitytest::ObservedCell("hall", moves, {{9, 1, -1}, {11, 3, 1}}));
    world.group->AddCell(new entitytest::ObservedCell("stair", moves, {{10, 2, -1}, {12, 4, 1}}));
    world.Register();
    // The model's sphere, centre (2, 0, 0) and radius 1, turned a quarter: its world centre is (x, 2, 0).
    RefCountPtr<TestCreature> entity = Make(At({10, 0, 0}, kQuarterTurn));
    entity->space = &world.space;
    vyk::Drawable& drawable = entity->GetDrawable();
    // The creature hides itself with the low bit; placing it in its cells clears every flag.
    drawable.flags = vyk::Drawable::kHidden | PhysAnimEntity::kBoundsFromAnimation;

    entity->UpdateCells();
    EXPECT_EQ(moves, (Log{"enter hall", "enter stair"}));
    EXPECT_EQ(drawable.flags, 0);
    // The drawable points at the entity's matrix and holds no copy, so later moves show through
    // it.
    EXPECT_EQ(drawable.boundsTransform, entity->GetTransform());
    EXPECT_EQ(drawable.boundsCentre, (Vec3{2, 0, 0})) << "the culling sphere stays in the model's space";
    EXPECT_EQ(drawable.boundsRadius, 1.0f);
    EXPECT_TRUE(world.space.Drawables().IsEmpty());

    entity->SetTransform(At({100, 0, 0}, kQuarterTurn));
    entity->UpdateCells();
    EXPECT_EQ(std::vector<vyk::Drawable*>(world.space.Drawables().begin(), world.space.Drawables().end()),
              (std::vector<vyk::Drawable*>{&drawable}))
        << "in no cell: on the space's list";
    // Touching the stair's bounds at x = 12 is enough.
    entity->SetTransform(At({13, 0, 0}, kQuarterTurn));
    // The centre is now (13, 2, 0), and the radius of 1 reaches x = 12 exactly; the hall ends at
    // 11 and is not entered.
    entity->UpdateCells();
    EXPECT_TRUE(world.space.Drawables().IsEmpty());
    entity->LeaveCells();
    EXPECT_TRUE(drawable.Cells().IsEmpty());
    EXPECT_EQ(moves, (Log{"enter hall", "enter stair", "leave hall", "leave stair", "enter stair", "leave stair"}));
}

TEST_F(PhysAnimEntityTest, TheAnimationsAttributeChannelsGiveTheCullingSphereWhileTheyExist)
{
    RefCountPtr<TestCreature> entity = Make();
    entity->UpdateCells();
    vyk::Drawable& drawable = entity->GetDrawable();
    entity->UpdateDrawableBounds();
    EXPECT_EQ(drawable.flags, 0) << "no channels and no flag: nothing changes";

    // A word other than 0 makes the fake report its channels. The first three are the centre, and
    // the length of the last three is the radius: sqrt(0 + 9 + 16) = 5.
    animation->SetBoundsWord(1);
    const float channels[6] = {1, 2, 3, 0, 3, 4};
    std::copy(channels, channels + 6, animation->attributes);
    entity->UpdateDrawableBounds();
    EXPECT_EQ(drawable.boundsCentre, (Vec3{1, 2, 3}));
    EXPECT_EQ(drawable.boundsRadius, 5.0f);
    EXPECT_EQ(drawable.flags, PhysAnimEntity::kBoundsFromAnimation);

    // The flag left by the previous update tells this one that the sphere was replaced, so it puts
    // the model's sphere back and clears the flag. With neither channels nor flag it would change
    // nothing, as at the start.
    animation->SetBoundsWord(0);
    entity->UpdateDrawableBounds();
    EXPECT_EQ(drawable.flags, 0);
    EXPECT_EQ(drawable.boundsCentre, (Vec3{2, 0, 0}));
    EXPECT_EQ(drawable.boundsRadius, 1.0f);
}

// An effect that attaches itself on every update is attached once.
TEST_F(PhysAnimEntityTest, EffectsAttachOnceAreQueuedInOrderAndLeaveTheirList)
{
    RefCountPtr<TestCreature> entity = Make();
    // The effects are locals declared after the entity and so destroyed before it; detaching both
    // at the end leaves the entity no pointer to them.
    entitytest::FakeEffect sparks("sparks", log);
    entitytest::FakeEffect smoke("smoke", log);
    entity->UpdateAttachedEffects(0.5f);
    EXPECT_EQ(entity->AttachedEffects(), nullptr);

    // Six calls for two effects: attaching one that is already on the list adds no second entry.
    for (int32_t update = 0; update < 3; ++update) {
        entity->AttachEffect(&sparks, true);
        entity->AttachEffect(&smoke, true);
    }
    ASSERT_NE(entity->AttachedEffects(), nullptr);
    EXPECT_EQ(entity->AttachedEffects()->Count(), 2);
    log.clear();
    entity->UpdateAttachedEffects(0.01f);
    EXPECT_EQ(log, (Log{"sparks 0.010000", "smoke 0.010000"}));

    entity->AttachEffect(&sparks, false);
    EXPECT_EQ(entity->AttachedEffects()->Count(), 1);
    entity->AttachEffect(&smoke, false);
    EXPECT_EQ(entity->AttachedEffects(), nullptr) << "an empty list is freed";
}

TEST_F(PhysAnimEntityTest, DrawingALinkedEntityMovesItToItsAnimationsRootJoint)
{
    RefCountPtr<TestCreature> entity = Make(At({1, 0, 0}));
    EXPECT_TRUE(entity->Draw(&device));
    EXPECT_EQ(*entity->GetTransform(), At({1, 0, 0}));

    // Once linked, the entity takes the matrix of key 0 as its transform after the level of detail
    // is updated. Setting the transform resets the instance's world matrix, hence the second log
    // entry.
    animation->linked = true;
    animation->bones[0] = At({3, 0, 0});
    log.clear();
    entity->Draw(&device);
    EXPECT_EQ(log, (Log{"lod", "reset world"}));
    EXPECT_EQ(*entity->GetTransform(), At({3, 0, 0}));

    RefCountPtr<TestCreature> bare = new TestCreature(Matrix(), nullptr, nullptr);
    EXPECT_FALSE(bare->Draw(&device));
}

TEST_F(PhysAnimEntityTest, DetachLetsTheCollisionTheAnimationAndTheModelGoWhileTheEntityLives)
{
    vyktest::ScopedService<vyk::CollisionManager> collision;
    std::unique_ptr<vyk::CollisionModel> sphere(collisiontest::SphereModel(1, vyk::kCollisionSolid));
    entitytest::FakeEffect sparks("sparks", log);
    RefCountPtr<TestCreature> entity = Make();
    collision->Add(entity.Get(), sphere.get(), vyk::kCategoryDynamic, 0x20, "walker", 0);
    entity->AttachEffect(&sparks, true);
    log.clear();

    entity->Detach();
    EXPECT_EQ(log, (Log{"unlink", "animation deleted"}));
    EXPECT_EQ(entity->Registration(), nullptr);
    EXPECT_EQ(entity->GetModel(), nullptr);
    EXPECT_EQ(entity->GetAnimationInst(), nullptr);
    EXPECT_EQ(entity->AttachedEffects(), nullptr);
    EXPECT_TRUE(entity->GetHandle()->Get() == entity.Get());
}

// Destruction lets the effects, the animation and the collision go, then clears the handle, then leaves
// the cells: holders of the handle find no entity afterwards.
TEST_F(PhysAnimEntityTest, DestructionClearsTheHandleAfterTheAnimationAndBeforeLeavingTheCells)
{
    vyktest::ScopedService<vyk::CollisionManager> collision;
    std::unique_ptr<vyk::CollisionModel> sphere(collisiontest::SphereModel(1, vyk::kCollisionSolid));
    // onLeave is a plain function pointer, so its lambda cannot capture; the statics carry the log
    // and the handle to it.
    static Log* order;
    static RefCountPtr<vyk::Handle<vyk::PhysAnimEntity>>* held;
    entitytest::CellWorld world;
    auto* hall = new entitytest::ObservedCell("hall", log, {{-5, -5, -5}, {5, 5, 5}});
    hall->onLeave = [] { order->push_back((*held)->Get() ? "handle live" : "handle cleared"); };
    world.group->AddCell(hall);
    world.Register();

    RefCountPtr<TestCreature> entity = Make();
    entity->space = &world.space;
    // This reference keeps the handle alive after the entity, so it can be asked both while the
    // hall is being left and at the end.
    RefCountPtr<vyk::Handle<vyk::PhysAnimEntity>> handle = entity->GetHandle();
    order = &log;
    held = &handle;
    collision->Add(entity.Get(), sphere.get(), vyk::kCategoryDynamic, 0x20, "walker", 0);
    entity->UpdateCells();
    log.clear();

    entity = nullptr;
    EXPECT_EQ(log, (Log{"unlink", "animation deleted", "leave hall", "handle cleared"}));
    EXPECT_EQ(handle->Get(), nullptr);
    for (const vyk::CollideableData* record : collision->AllRecords())
        EXPECT_EQ(record->owner, &collision->Dummy()) << "only the dummy's record is left";
}

} // namespace
