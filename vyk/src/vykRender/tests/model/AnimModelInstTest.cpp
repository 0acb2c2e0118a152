/*
 * Drives AnimModelInst over models whose render objects are fakes and judges it by what those
 * fakes note down. The fixture builds animated models whose levels of detail write attachments,
 * draws and pose hooks to separate records, so records[i] tells what happened to level i. An
 * instance places the model with a matrix, and its draw picks a level from the distance to the
 * device's view position. The level switches and the view are read at draw time, so a test sets
 * them before it draws.
 */
#include "vykRender/model/AnimModelInst.h"

#include "vykRender/model/Model.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykRender/tests/model/ModelFileFixtures.h"
#include "vykRender/tests/model/RenderObjectFakes.h"
#include "vykRender/tests/renderdata/ModelFakes.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/math/Box.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <deque>
#include <initializer_list>
#include <memory>
#include <vector>

using rendertest::FakeAnimRenderModel;
using rendertest::FakeAnimationInst;
using rendertest::FakeRigidRenderModel;
using rendertest::RenderObjectRecord;
using vyk::AnimModel;
using vyk::AnimModelInst;
using vyk::Matrix;
using vyk::Model;
using vyk::RefCountPtr;
using vyk::Vec3;

namespace {

// Hands out skeleton instances and keeps the skeletons it was asked for.
class FakeSource : public vyk::AnimationSource {
public:
    vyk::AnimationInst* CreateSkeletonInstance(const vyk::Skeleton* skeleton) override
    {
        // A null skeleton is kept too, so a rigid model shows as one null entry and not as an
        // empty list.
        asked.push_back(skeleton);
        // The test can still reach the instance through made after the caller has taken it.
        // Nothing here deletes it, so made may be used only while that instance lives.
        return made = new FakeAnimationInst;
    }

    std::vector<const vyk::Skeleton*> asked;
    FakeAnimationInst* made = nullptr;
};

Matrix At(float x, float y, float z)
{
    Matrix transform;
    transform.m[3][0] = x;
    transform.m[3][1] = y;
    transform.m[3][2] = z;
    // The kind must go with the row: SetTransform copies by kind, and under kLinear it would leave
    // row 3 out.
    transform.kind = Matrix::kAffine;
    return transform;
}

// The symbol manager, the device with the fake builder (view at the origin), and both level-of-detail
// switches off after each test.
class AnimModelInstTest : public modeltest::ModelFileTest {
protected:
    void SetUp() override
    {
        ModelFileTest::SetUp();
        vyk::RenderDevice::SetInstance(&device);
    }
    void TearDown() override
    {
        ::LodEnabled = 0;
        vyk::ScriptLodSwitch = 0;
        // The device is a member of the fixture, so the global pointer to it has to be dropped
        // before the fixture is destroyed.
        vyk::RenderDevice::SetInstance(nullptr);
        ModelFileTest::TearDown();
    }

    // An animated model over render data of its own, recorded in a new record.
    RefCountPtr<Model> Animated(const char* name)
    {
        // The record is made before the model, so back() is the one this render object writes to.
        records.emplace_back();
        vyk::Array<vyk::BoneData> joints(3, vyk::BoneData());
        return new AnimModel(vyk::Symbol::FromText(name), nullptr, joints,
                             new FakeAnimRenderModel(new vyk::RenderModelData, &records.back()), nullptr);
    }
    // An animated model with levels switched at the distances; its own level is records[first].
    RefCountPtr<Model> WithLevels(std::initializer_list<float> distances)
    {
        // The base model comes first and the levels follow in order. In a test's first call, {10,
        // 20} gives records[0] to the base, records[1] to the level at 10 and records[2] to the
        // level at 20.
        RefCountPtr<Model> model = Animated("base");
        for (float distance : distances)
            model->AddLOD(Animated("level"), distance);
        return model;
    }
    int32_t Draws(size_t record) const { return int32_t(records[record].draws.size()); }

    rendertest::ModelDevice device;
    // A deque, because the fakes hold addresses of its elements: emplace_back leaves the existing
    // elements in place, while a growing vector would move them.
    std::deque<RenderObjectRecord> records;
};

TEST_F(AnimModelInstTest, ConstructionGivesEachKindItsContext)
{
    RefCountPtr<Model> animated = WithLevels({10.0f, 20.0f});
    FakeSource source;
    AnimModelInst instance(At(1, 2, 3), animated.Get(), &source);
    ASSERT_NE(instance.GetRenderContext(), nullptr);
    EXPECT_EQ(instance.GetDrawFlags(), 0xFFFFu);
    EXPECT_EQ(source.asked, (std::vector<const vyk::Skeleton*>{animated->GetSkeleton()}));
    EXPECT_EQ(instance.GetSkeletonInstance(), source.made);
    EXPECT_EQ(instance.GetAnimationInst(), source.made);
    EXPECT_EQ(instance.GetSkeleton(), animated->GetSkeleton());
    EXPECT_EQ(instance.GetTransform().m[3][1], 2.0f);
    // Each level's render object is attached once, under the index of its own level, so records[2]
    // holds just {2}.
    for (int32_t level = 0; level < 3; ++level)
        EXPECT_EQ(records[size_t(level)].attachedLevels, (std::vector<int32_t>{level}));

    // Declared before the model that holds its address, so that it is destroyed after it.
    RenderObjectRecord rigidRecord;
    RefCountPtr<Model> rigid = new vyk::RigidModel(vyk::Symbol::FromText("crate"), nullptr,
                                                   new FakeRigidRenderModel(nullptr, &rigidRecord), nullptr,
                                                   vyk::KeywordTable());
    FakeSource rigidSource;
    AnimModelInst rigidInstance(Matrix(), rigid.Get(), &rigidSource);
    EXPECT_EQ(rigidSource.asked, (std::vector<const vyk::Skeleton*>{nullptr}));
    EXPECT_EQ(rigidInstance.GetSkeleton(), nullptr);
    EXPECT_EQ(rigidRecord.attachedLevels, (std::vector<int32_t>{0}));
    // A rigid model counts no levels at all, although its render object was attached as level 0.
    // An animated model counts its own level as well.
    EXPECT_EQ(rigidInstance.LODCount(), 0);

    // Neither a model nor a source is required; the flags still start at 0xFFFF, and drawing
    // reports false.
    AnimModelInst empty(Matrix(), nullptr, nullptr);
    EXPECT_EQ(empty.GetDrawFlags(), 0xFFFFu);
    EXPECT_EQ(empty.GetSkeletonInstance(), nullptr);
    EXPECT_FALSE(empty.Draw());
}

TEST_F(AnimModelInstTest, SelectLODTakesTheLastDistanceStrictlyBelow)
{
    RefCountPtr<Model> model = WithLevels({10.0f, 20.0f});
    AnimModelInst instance(Matrix(), model.Get(), nullptr);
    // Squared, the distances 10 and 20 are 100 and 400. So 100 itself still gives level 0, 101
    // passes the first and 401 passes both. The closing 0 shows that an earlier far choice does
    // not stick.
    const struct {
        float distanceSquared;
        int32_t level;
    } cases[] = {{50.0f, 0}, {100.0f, 0}, {101.0f, 1}, {401.0f, 2}, {0.0f, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(instance.SelectLOD(c.distanceSquared), c.level) << c.distanceSquared;
        EXPECT_EQ(instance.GetLODRenderObject(c.distanceSquared), model->AsAnimModel()->LodRenderObjects()[c.level]);
    }
}

TEST_F(AnimModelInstTest, LevelsAreChosenOnlyWhenASwitchIsOn)
{
    RefCountPtr<Model> model = WithLevels({10.0f, 20.0f});
    // At x 30 with the view at the origin the squared distance is 900, beyond 400, so level 2 is
    // due as soon as levels are chosen.
    AnimModelInst instance(At(30, 0, 0), model.Get(), nullptr);
    EXPECT_TRUE(instance.Draw());
    EXPECT_EQ(Draws(0), 1);
    EXPECT_EQ(instance.GetRenderContext()->LodIndex(), 0);

    ::LodEnabled = 1;
    EXPECT_TRUE(instance.Draw());
    EXPECT_EQ(Draws(2), 1);
    EXPECT_EQ(instance.GetRenderContext()->LodIndex(), 2);

    ::LodEnabled = 0;
    vyk::ScriptLodSwitch = 1;
    // The instance is now 5 units from the view, and 25 is below 100, so level 0 draws again and
    // the context's index goes back from 2 to 0.
    device.view = {25.0f, 0.0f, 0.0f};
    EXPECT_TRUE(instance.Draw());
    EXPECT_EQ(Draws(0), 2);
    EXPECT_EQ(instance.GetRenderContext()->LodIndex(), 0);
}

TEST_F(AnimModelInstTest, TheNearFlagFollowsTheNearDistance)
{
    ::LodEnabled = 1;
    RefCountPtr<Model> model = WithLevels({100.0f});
    AnimModelInst byDefault(At(50, 0, 0), model.Get(), nullptr);
    // A new instance starts with all sixteen low bits set, the near flag among them. Clearing them
    // first shows that the draw itself sets the flag.
    byDefault.SetDrawFlags(0);
    byDefault.Draw();
    EXPECT_EQ(byDefault.GetDrawFlags(), AnimModelInst::kNearFlag);

    model->SetLODDistance(5.0f);
    // With the near distance at 5, x 4 is inside and x 6 outside. Both are well below 100, so both
    // draws land in records[0].
    const struct {
        float x;
        bool near;
    } cases[] = {{4.0f, true}, {6.0f, false}};
    for (const auto& c : cases) {
        AnimModelInst instance(At(c.x, 0, 0), model.Get(), nullptr);
        instance.Draw();
        EXPECT_EQ((instance.GetDrawFlags() & AnimModelInst::kNearFlag) != 0, c.near) << c.x;
        // Only the near bit may change: the other bits of the starting 0xFFFF stay, which leaves
        // 0xFFFD once the near flag is masked out.
        EXPECT_EQ(instance.GetDrawFlags() & ~uint32_t(AnimModelInst::kNearFlag), 0xFFFDu) << c.x;
        // The render object receives the updated flag, so the flag has to be settled before the
        // draw is passed on.
        EXPECT_EQ((records[0].draws.back().drawFlags & AnimModelInst::kNearFlag) != 0, c.near) << c.x;
    }
}

TEST_F(AnimModelInstTest, LevelsAddedAfterTheInstanceAreSeenAtItsNextDraw)
{
    ::LodEnabled = 1;
    RefCountPtr<Model> model = Animated("base");
    // Made while the model has a single level. The instance must therefore look the lists up again
    // at each use, since a pointer or count taken here would be stale after the additions below.
    AnimModelInst instance(At(1000, 0, 0), model.Get(), nullptr);
    // Enough levels to make the model's lists grow several times.
    for (int32_t i = 1; i <= 9; ++i)
        model->AddLOD(Animated("level"), float(i * 10));
    // Nine added levels and the model's own make ten. At distance 1000 even the last switch at 90
    // is passed, so level 9 draws.
    EXPECT_EQ(instance.LODCount(), 10);
    EXPECT_TRUE(instance.Draw());
    EXPECT_EQ(Draws(9), 1);
    EXPECT_EQ(instance.GetRenderContext()->LodIndex(), 9);
    EXPECT_NE(instance.GetLODRenderData(9), nullptr);
    // Valid levels are 0 to 9; one past the end answers null.
    EXPECT_EQ(instance.GetLODRenderData(10), nullptr);
}

TEST_F(AnimModelInstTest, ARigidInstanceDrawsThroughTheModel)
{
    ::LodEnabled = 1;
    RenderObjectRecord record;
    RefCountPtr<Model> rigid = new vyk::RigidModel(vyk::Symbol::FromText("crate"), nullptr,
                                                   new FakeRigidRenderModel(nullptr, &record), nullptr,
                                                   vyk::KeywordTable());
    AnimModelInst instance(At(100, 0, 0), rigid.Get(), nullptr);
    // An index the draw would not choose by itself. It is still 5 afterwards, so a rigid draw
    // leaves the context's level alone even with the switch on.
    instance.GetRenderContext()->SetLodIndex(5);
    EXPECT_TRUE(instance.Draw());
    ASSERT_EQ(record.draws.size(), 1u);
    EXPECT_EQ(record.draws[0].context, instance.GetRenderContext());
    EXPECT_EQ(instance.GetRenderContext()->LodIndex(), 5);

    RefCountPtr<Model> bare =
        new vyk::RigidModel(vyk::Symbol::FromText("bare"), nullptr, nullptr, nullptr, vyk::KeywordTable());
    AnimModelInst bareInstance(Matrix(), bare.Get(), nullptr);
    EXPECT_FALSE(bareInstance.Draw());
}

TEST_F(AnimModelInstTest, OffsetDataCommitsTheContextBeforeDrawing)
{
    RefCountPtr<Model> model = Animated("ghoul");
    // Each pass uses a new instance, so the context of the second pass carries nothing over from
    // the first.
    for (bool offsets : {false, true}) {
        FakeSource source;
        AnimModelInst instance(Matrix(), model.Get(), &source);
        // Set after construction and before Draw, because the draw is what looks at the offsets.
        if (offsets)
            source.made->offsets[1] = Vec3{1.0f, 0.0f, 0.0f};
        instance.Draw();
        auto& context = *static_cast<vyk::RecordingRenderContext*>(instance.GetRenderContext());
        // A commit gives the instance data of its own and applies it.
        EXPECT_EQ(context.Applications() > 0, offsets);
        EXPECT_EQ(context.OwnData() != nullptr, offsets);
    }
}

TEST_F(AnimModelInstTest, SetTransformCopiesWhatTheKindMeans)
{
    RefCountPtr<Model> model = Animated("ghoul");
    AnimModelInst instance(At(7, 8, 9), model.Get(), nullptr);
    Matrix rotation;
    rotation.m[0][0] = 0.0f;
    rotation.m[0][1] = 1.0f;
    rotation.m[3][0] = 55.0f; // not meant by kind 2
    rotation.m[0][3] = 0.5f;  // nor this
    rotation.kind = Matrix::kLinear;
    // A linear matrix replaces the rotation only: row 3 keeps 7, 8, 9 from construction, and the
    // 0.5 in column 3 is not taken over.
    instance.SetTransform(rotation);
    const Matrix& world = instance.GetTransform();
    EXPECT_EQ(world.kind, Matrix::kLinear);
    EXPECT_EQ(world.m[0][1], 1.0f);
    EXPECT_EQ(world.m[3][0], 7.0f);
    EXPECT_EQ(world.m[0][3], 0.0f);
    // The bounds go by the kind as well. The stored position is still (7, 8, 9), but under kLinear
    // it is not applied, so the box of this model without vertices lies at the origin.
    vyk::Box box;
    ASSERT_TRUE(instance.GetBounds(&box));
    EXPECT_EQ(box.min, (Vec3{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(box.max, (Vec3{0.0f, 0.0f, 0.0f}));

    instance.SetTransform(At(1, 2, 3));
    EXPECT_EQ(instance.GetTransform().m[0][1], 0.0f);
    ASSERT_TRUE(instance.GetBounds(&box));
    EXPECT_EQ(box.min, (Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(box.max, (Vec3{1.0f, 2.0f, 3.0f}));

    // The full kind takes all of the matrix, so the 55 and the 0.5 that were ignored above now
    // arrive.
    rotation.kind = Matrix::kFull;
    instance.SetTransform(rotation);
    EXPECT_EQ(instance.GetTransform().m[0][3], 0.5f);
    EXPECT_EQ(instance.GetTransform().m[3][0], 55.0f);
}

TEST_F(AnimModelInstTest, AfterReleaseResourcesEveryQueryAnswersNone)
{
    RefCountPtr<Model> model = WithLevels({10.0f});
    FakeSource source;
    AnimModelInst instance(At(1, 1, 1), model.Get(), &source);
    instance.UpdatePose(4);
    EXPECT_EQ(records[0].hooks, (std::vector<int32_t>{4}));
    // One reference is the test's and one the instance's; ReleaseResources must give up the
    // second.
    EXPECT_EQ(model->GetRefCount(), 2);

    instance.ReleaseResources();
    EXPECT_EQ(model->GetRefCount(), 1);
    EXPECT_EQ(instance.GetModel(), nullptr);
    EXPECT_EQ(instance.GetRenderContext(), nullptr);
    EXPECT_EQ(instance.GetDrawFlags(), 0u);
    EXPECT_EQ(instance.GetSkeletonInstance(), nullptr);
    EXPECT_EQ(instance.GetSkeleton(), nullptr);
    // With the model still there, 1000 would pass the squared distance of 100 and give level 1.
    EXPECT_EQ(instance.SelectLOD(1000.0f), 0);
    EXPECT_EQ(instance.LODCount(), 0);
    EXPECT_EQ(instance.GetLODRenderObject(1000.0f), nullptr);
    EXPECT_EQ(instance.GetRenderData(), nullptr);
    vyk::Box box;
    EXPECT_FALSE(instance.GetBounds(&box));
    EXPECT_FALSE(instance.Draw());
    // Must do nothing once the model is gone: the hook list keeps the single entry from the first
    // call.
    instance.UpdatePose(5);
    EXPECT_EQ(records[0].hooks.size(), 1u);
}

} // namespace
