/*
 * Turns small models into animated and rigid render objects and checks which source elements stay
 * in the model data, what a context gets bound to, and what reaches the device. SourceModel
 * supplies the data, a builder makes the object, AttachContext binds its geometry to a context,
 * and Draw then sends vertices and batches to a recording device whose counts are read back.
 * Creating an object and calling ReleaseSourceElements both change the shared data, so the
 * presence masks have to be read between those steps. The last test takes the same path with a
 * creature model and a pose that counts its calls.
 */
#include "vykRender/pc/RenderObjectImpl.h"

#include "tests/support/RecordingRenderDevice.h"
#include "vykRender/model/EditModel.h"
#include "vykRender/pc/RenderContextImpl.h"
#include "vykRender/tests/model/ModelFileFixtures.h"
#include "vykRender/tests/pc/TestRenderContext.h"
#include "vykRender/tests/renderdata/DeviceModelFixtures.h"
#include "vykRender/tests/renderdata/ModelFakes.h"
#include "vykSys/math/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using rendertest::Bit;
using rendertest::Context;
using rendertest::KeyedPixmap;
using rendertest::MaterialSetup;
using rendertest::RenderDataBuilder;
using vyk::AnimRenderModel;
using vyk::Matrix;
using vyk::RefCountPtr;
using vyk::RenderContextImpl;
using vyk::RenderModelData;
using vyk::RigidRenderModel;
using vyk::Vec3;
using Slot = vyk::RenderModelElementIndex;

namespace {

// A textured triangle at (0, 0, 0), (1, 0, 0), (0, 1, 0) with a source element in most slots the objects
// consume (normals, texture indices, a colour set, uvs, the VMO position copy), a curve, and when skinned a
// skeleton of two joints with weights and joint indices.
RenderDataBuilder SourceModel(bool skinned = true)
{
    MaterialSetup material;
    material.pixmap = new KeyedPixmap(3);
    RenderDataBuilder builder;
    builder.Positions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
        .Records<vyk::RME_Vectors>(Slot::normals, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}})
        .Records<vyk::RME_uint16s>(Slot::textures, {0, 1, 2})
        .Colors(Slot::diffuse + 1, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu})
        .Records<vyk::RME_texcoords>(Slot::uvs0, {{0, 0}, {1, 0}, {0, 1}})
        .Material(material)
        .Triangles(0, {0, 1, 2})
        .Records<vyk::RME_Vectors>(Slot::vmoposbase, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
        .Records<vyk::RME_floats>(Slot::vmoposcurve, {0.5f});
    // The first joint covers vertices 0 to 2 and the second starts at 3 and covers none. The joint
    // indices name the second joint for each vertex, but with weight 0, so the first joint alone
    // places them.
    if (skinned)
        builder.Skeleton({rendertest::Joint(0, 3), rendertest::Joint(3, 0)})
            .Records<vyk::RME_floats>(Slot::vtxweigh, {0, 0, 0})
            .Records<vyk::RME_uint16s>(Slot::jointidx, {1, 1, 1});
    return builder;
}

class RenderObjectTest : public ::testing::Test {
protected:
    // The builder keeps drawing to this device, so the device is declared first: members are
    // constructed in declaration order and destroyed in reverse.
    vyk::RecordingRenderDevice device;
    vyk::RenderModelBuilderImpl builder{device};
};

TEST_F(RenderObjectTest, ConvertedObjectsDropWhatTheGeometryReplacedFromTheDataAndItsParent)
{
    struct Case {
        const char* name;
        bool animated;
        // Kept after construction, then after ReleaseSourceElements.
        uint64_t keptAtFirst;
        uint64_t keptAtLast;
    };
    // PresentMask has one bit per filled slot. The tests compare whole masks, so a slot that is
    // kept by mistake fails just as one that is dropped by mistake does.
    const uint64_t positions = Bit(Slot::position), prims = Bit(Slot::prims), skeleton = Bit(Slot::skeleton);
    // These four slots are what the single textured material leaves in the data. They are expected
    // in both columns because neither the conversion nor the release takes them away.
    const uint64_t materials = Bit(Slot::mtlctrl) | Bit(Slot::mlyrcolr0) | Bit(Slot::mlyrctrl0) | Bit(Slot::texture0);
    const uint64_t curve = Bit(Slot::vmoposcurve);
    const Case cases[] = {
        {"animated: positions, prims and skeleton stay until released", true,
         positions | prims | skeleton | materials | curve, materials | curve},
        {"rigid: only the materials and curves stay", false, materials | curve, materials | curve},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The model's shared data holds everything; the converted data, the model's child, has a colour set.
        RefCountPtr<RenderModelData> parent = SourceModel().Data();
        // The child has nothing but its own colour set, so positions, triangles and materials must
        // be found through the parent. This also shows that conversion removes elements from
        // whichever of the two holds them: the child ends up empty and the parent loses its
        // normals, uvs and other converted slots.
        RefCountPtr<RenderModelData> data = RenderDataBuilder().Colors(Slot::diffuse, {0, 0, 0}).Data();
        data->SetParent(parent.Get());
        std::unique_ptr<AnimRenderModel> animated;
        std::unique_ptr<RigidRenderModel> rigid;
        if (c.animated)
            animated.reset(builder.CreateAnimRenderModel(data.Get()));
        else
            rigid.reset(builder.CreateRigidRenderModel(data.Get()));
        EXPECT_EQ(data->PresentMask(), 0u);
        EXPECT_EQ(parent->PresentMask(), c.keptAtFirst);
        // Exactly one of the two pointers is set, so testing it tells which kind of object this
        // round has built.
        if (animated) {
            animated->ReleaseSourceElements();
            // Releasing the sources empties slots but does not detach the data: the object still
            // answers with the same pointer.
            EXPECT_EQ(animated->GetRenderData(), data.Get());
        } else {
            rigid->ReleaseSourceElements();
            EXPECT_EQ(rigid->GetRenderData(), data.Get());
        }
        EXPECT_EQ(parent->PresentMask(), c.keptAtLast);
    }
}

// One filled vmopdir slot is enough to stop the conversion from dropping anything. The kinds
// differ afterwards: a release on the rigid object changes nothing, while one on the animated
// object still clears positions, prims and skeleton.
TEST_F(RenderObjectTest, DataHoldingVMOElementsKeepsEverySourceElement)
{
    for (bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animated" : "rigid");
        RefCountPtr<RenderModelData> data =
            SourceModel().Records<vyk::RME_Vectors>(Slot::vmopdir, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}).Data();
        // Taken before an object is created, since creation is the first step that could clear a
        // slot.
        const uint64_t before = data->PresentMask();
        std::unique_ptr<AnimRenderModel> anim;
        std::unique_ptr<RigidRenderModel> rigid;
        if (animated)
            anim.reset(builder.CreateAnimRenderModel(data.Get()));
        else
            rigid.reset(builder.CreateRigidRenderModel(data.Get()));
        EXPECT_EQ(data->PresentMask(), before);
        if (rigid) {
            rigid->ReleaseSourceElements();
            EXPECT_EQ(data->PresentMask(), before) << "the rigid object keeps them when released too";
        } else {
            anim->ReleaseSourceElements();
            EXPECT_EQ(data->PresentMask(), before & ~(Bit(Slot::position) | Bit(Slot::prims) | Bit(Slot::skeleton)))
                << "the animated object always releases its sources";
        }
    }
}

TEST_F(RenderObjectTest, AttachingAContextBindsItAtLevelZeroOnly)
{
    RefCountPtr<RenderModelData> data = SourceModel().Data();
    std::unique_ptr<AnimRenderModel> animated(builder.CreateAnimRenderModel(data.Get()));
    auto context = Context();
    // Gives the context an own data to begin with, so that the checks below can tell "left as it
    // was" from "replaced".
    context->ResetRenderData(nullptr);
    RenderModelData* earlier = context->OwnRenderData();

    // Any effect at level 1 would show here: the context must have no geometry and still have the
    // own data it started with.
    animated->AttachContext(context.get(), 1);
    EXPECT_EQ(context->BoundGeometry(), nullptr);
    EXPECT_EQ(context->OwnRenderData(), earlier);

    animated->AttachContext(context.get(), 0);
    // Geometry() belongs to the implementation class, hence the cast. The address is compared, so
    // the context must point at the object's own geometry and not at a copy.
    const auto& geometry = static_cast<vyk::AnimRenderModelImpl&>(*animated).Geometry();
    EXPECT_EQ(context->BoundGeometry(), &geometry);
    ASSERT_NE(context->OwnRenderData(), nullptr);
    EXPECT_NE(context->OwnRenderData(), earlier) << "a fresh own data replaces the earlier one";
    EXPECT_EQ(context->OwnRenderData()->PresentMask(), 0u);
    // The fresh data is empty and has the model's data as its parent. Lookups fall through to the
    // model, while anything set for this context stays out of the shared data.
    EXPECT_EQ(context->OwnRenderData()->GetParent(), data.Get());

    // A rigid object binds and leaves the data alone.
    std::unique_ptr<RigidRenderModel> rigid(builder.CreateRigidRenderModel(SourceModel().Data().Get()));
    auto plain = Context();
    rigid->AttachContext(plain.get());
    EXPECT_EQ(plain->BoundGeometry(), &static_cast<vyk::RigidRenderModelImpl&>(*rigid).Geometry());
    EXPECT_EQ(plain->OwnRenderData(), nullptr);
}

TEST_F(RenderObjectTest, RigidObjectsKeepTheirValuesAnswerTheirBoundsAndDraw)
{
    // Null data gives a null object from both create calls, so callers have to check the result
    // before using it.
    EXPECT_EQ(builder.CreateRigidRenderModel(nullptr), nullptr);
    EXPECT_EQ(builder.CreateAnimRenderModel(nullptr), nullptr);

    std::unique_ptr<RigidRenderModel> rigid(builder.CreateRigidRenderModel(SourceModel(false).Data().Get()));
    auto& impl = static_cast<vyk::RigidRenderModelImpl&>(*rigid);
    EXPECT_TRUE(rigid->IsFogged());
    EXPECT_EQ(rigid->GetUserValue(), 0);
    rigid->SetUserValue(42);
    rigid->SetFogged(0);
    // Reads the value through the implementation's own accessor, which shows that SetUserValue
    // reached the object's state.
    EXPECT_EQ(impl.ReadUserValue(), 42);
    EXPECT_FALSE(rigid->IsFogged());
    EXPECT_EQ(rigid->GetState(), nullptr);
    EXPECT_FALSE(rigid->GetFlag());
    EXPECT_EQ(rigid->DeviceQuery(7), -1);

    Vec3 centre, minimum, maximum;
    float radius = 0.0f;
    ASSERT_TRUE(rigid->GetBoundingSphere(&centre, &radius));
    // The centre is the middle of the bounding box, (0.5, 0.5, 0), and not the average of the
    // vertices, whose x would be 1/3. Each of the three vertices lies sqrt(0.25 + 0.25), about
    // 0.707, away from it.
    EXPECT_FLOAT_EQ(centre.x, 0.5f);
    EXPECT_FLOAT_EQ(radius, std::sqrt(0.5f));
    ASSERT_TRUE(rigid->GetBoundingBox(&minimum, &maximum));
    EXPECT_FLOAT_EQ(maximum.y, 1.0f);

    auto context = Context();
    rigid->AttachContext(context.get());
    rigid->Draw(context.get());
    // A null context draws nothing: the counts below are still those of one triangle, 3 vertices
    // in 1 batch.
    rigid->Draw(nullptr);
    EXPECT_EQ(device.TexturedVertexCount(), 3);
    EXPECT_EQ(device.Batches().Count(), 1);
}

// Joint matrices for every key: the bind pose.
class BindPose : public rendertest::FakeAnimationInst {
public:
    // Counts the calls instead of storing the matrix. The test uses the count to show that
    // attaching and drawing place the pose once in total.
    void SetWorldMatrix(const Matrix*) override { ++worldCalls; }
    void GetBoneMatrix(uint32_t, Matrix* out) override { out->SetIdentity(); }
    int32_t worldCalls = 0;
};

class BoxCreatureTest : public modeltest::ModelFileTest {};

TEST_F(BoxCreatureTest, TheBoxCreatureDrawsOneFrameThroughItsAnimatedObject)
{
    RefCountPtr<vyk::EditModel> model = modeltest::LoadBoxCreature(Pixmaps());
    ASSERT_NE(model.Get(), nullptr);
    ASSERT_NE(model->renderData.Get(), nullptr);

    vyk::RecordingRenderDevice device;
    vyk::RenderModelBuilderImpl builder(device);
    std::unique_ptr<AnimRenderModel> animated(builder.CreateAnimRenderModel(model->renderData.Get()));
    ASSERT_NE(animated, nullptr);
    auto* pose = new BindPose;
    // Declared ahead of the context that takes its address, so it is destroyed after the context.
    rendertest::FakeSkeleton skeleton(3);
    std::unique_ptr<RenderContextImpl> context(
        vyk::CreateRenderContextImpl(Matrix(), 0xFFFF, pose, &skeleton));
    animated->AttachContext(context.get(), 0);
    animated->Draw(context.get());

    EXPECT_EQ(pose->worldCalls, 1);
    // 24 triangles have 72 corners, so 48 vertices mean that triangles share vertices through the
    // index list.
    EXPECT_EQ(device.TexturedVertexCount(), 48);
    // A batch for the body and one for the translucent head, 24 triangles between them.
    ASSERT_EQ(device.Batches().Count(), 2);
    int32_t indices = 0, sorted = 0;
    for (const vyk::RecordedBatch& batch : device.Batches()) {
        indices += batch.indices.Count();
        // The comparison adds 1 for a batch whose state has bit 0x800 and 0 for any other. The
        // total of 1 below means that one of the two batches carries it.
        sorted += (batch.state & 0x800u) != 0;
        // Indices count from the start of the frame's 48 vertices, so one of 48 or more would
        // point past what was written.
        for (uint16_t index : batch.indices)
            EXPECT_LT(index, 48);
    }
    EXPECT_EQ(indices, 72);
    EXPECT_EQ(sorted, 1);
    device.EndFrame();
    EXPECT_EQ(device.TexturedVertexCount(), 0) << "the next frame starts empty";
}

} // namespace
