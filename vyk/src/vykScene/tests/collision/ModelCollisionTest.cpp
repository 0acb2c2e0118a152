/*
 * Checks how collision data travels with a model: written into a source record, cooked, loaded
 * back, built into one model per joint and drawn for debugging. The fixture creates the collision
 * service before each test and destroys it afterwards. Reading and cooking a model reach that
 * service through a hook, without the test passing it along. The tests share one small shape, two
 * triangles and a sphere, so the expected counts can be worked out by hand.
 */
#include "vykScene/collision/ModelCollision.h"

#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/SymbolScope.h"
#include "vykRender/model/CookedModel.h"
#include "vykRender/model/EditModel.h"
#include "vykRender/renderdata/ModelKeywords.h"
#include "vykScene/collision/CollisionAttr.h"
#include "vykScene/collision/CollisionData.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykScene/tests/collision/CollisionFixtures.h"
#include "vykSys/math/Matrix.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using collisiontest::Stored;
using vyk::ChunkOutput;
using vyk::CollisionModel;
using vyk::Vec3;
using vyk::Vec4;

class ModelCollisionTest : public ::testing::Test {
protected:
    ModelCollisionTest() { vyk::ModelCollision::Create(); }
    ~ModelCollisionTest() override { vyk::ModelCollision::Destroy(); }

    // Two triangles sharing an edge, and a solid detecting sphere.
    static vyk::CollisionData* Square()
    {
        // The caller owns the result; the tests hand it to a model source or wrap it in a
        // unique_ptr.
        auto* data = new vyk::CollisionData;
        for (const Vec3& v : {Vec3{0, 0, 0}, Vec3{10, 0, 0}, Vec3{10, 10, 0}, Vec3{0, 10, 0}})
            data->Vertices().Add(v);
        // The triangles come first, so the sphere is primitive 2. The joint test picks it by that
        // index, and another triangle added here would shift it.
        data->AddTriangle(0, 1, 2, -1, 0, 0);
        data->AddTriangle(0, 2, 3, -1, 0, 1);
        data->AddSphere({5, 5, 5}, 2, vyk::CollisionPrimFlags::Pack(vyk::kCollisionSolid | vyk::kCollisionDetector, 0), 2);
        return data;
    }

    SymbolScope symbols;
};

TEST_F(ModelCollisionTest, TheServiceIsTheModelFilesHookWhileItExists)
{
    EXPECT_EQ(vyk::ModelCollisionHook::Instance(), vyk::ModelCollision::Instance());
    vyk::ModelCollision::Destroy();
    EXPECT_EQ(vyk::ModelCollisionHook::Instance(), nullptr);
    // The fixture's destructor destroys the service once more, so one has to exist again by then.
    vyk::ModelCollision::Create();
}

// A model source with collision data is read, cooked and read back as a cooked model, all through the hook.
TEST_F(ModelCollisionTest, ASourcesCollisionCooksAndReadsBackThroughTheHook)
{
    vyk::RefCountPtr<vyk::EditModel> source = new vyk::EditModel;
    source->collisionData.reset(Square());
    // NoDraw is set on the model and not on its collision data, so finding it there after reading
    // shows that it was carried over.
    source->attributes.SetBool(vyk::ModelKeyword::NoDraw, true);
    Stored record([&](ChunkOutput& out) { vyk::WriteModelRecord(*source, out); });
    vyk::RefCountPtr<vyk::EditModel> read = vyk::EditModel::Read(record.Input(), -1, "square.chn");
    ASSERT_TRUE(read && read->collisionData);
    EXPECT_EQ(read->collisionData->PrimitiveCount(), 3);
    EXPECT_TRUE(read->collisionData->DefaultAttributes().GetBool(vyk::ModelKeyword::NoDraw))
        << "the source's collision data takes the model's attributes";

    Stored cooked([&](ChunkOutput& out) { read->WriteCooked(out, 0); });
    std::unique_ptr<vyk::CookedModel> back(vyk::CookedModel::Load(cooked.Input(), "square.cooked"));
    ASSERT_TRUE(back && back->collisionModels);
    // The cast is unchecked and relies on the hook having made a CollisionModel.
    const auto& model = static_cast<const CollisionModel&>(*back->collisionModels);
    EXPECT_EQ(model.TriangleCount(), 2);
    EXPECT_EQ(model.Spheres().Count(), 1);
    EXPECT_TRUE(model.IsPrimary());
    EXPECT_EQ(model.Category(), 0x10002Cu) << "NoDraw keeps the category's draw bits clear";
    ASSERT_NE(model.ModelAttribute(), nullptr);
    EXPECT_TRUE(model.ModelAttribute()->GetBool(vyk::ModelKeyword::NoDraw));
}

TEST_F(ModelCollisionTest, JointsWithPrimitivesBecomeTheChainsBoneGroups)
{
    std::unique_ptr<vyk::CollisionData> data(Square());
    vyk::Array<vyk::BoneData> joints;
    joints.Add(vyk::BoneData());
    joints.Add(vyk::BoneData());
    // Two different numbers show which half of the key each one fills: 3 << 16 | 12 is 0x3000C.
    joints[1].boneIdx = 3;
    joints[1].currentMatrixIndex = 12;
    // A range of one primitive starting at 2, the sphere. The triangles belong to no joint and so
    // appear nowhere in the chain.
    joints[1].firstCollidePrimIndex = 2;
    joints[1].numCollidePrim = 1;
    std::unique_ptr<vyk::CollisionModelChain> chain(vyk::ModelCollision::Instance()->BuildFromSource(*data, joints));
    ASSERT_TRUE(chain);
    const auto& model = static_cast<const CollisionModel&>(*chain);
    EXPECT_EQ(model.Next(), nullptr) << "the joint without primitives makes no model";
    EXPECT_EQ(model.BoneKey(), 3u << 16 | 12u);
    EXPECT_EQ(model.Spheres().Count(), 1);
    EXPECT_EQ(model.TriangleCount(), 0);
}

TEST_F(ModelCollisionTest, DebugDrawingColoursEdgesByClassAndSpheresByKind)
{
    vyk::RecordingRenderDevice device;
    // The device is a local, so it is installed only around the drawing and taken out again before
    // it goes out of scope.
    vyk::RenderDevice::SetInstance(&device);
    std::unique_ptr<vyk::CollisionData> data(Square());
    std::unique_ptr<CollisionModel> model(data->Build(nullptr));
    vyk::Matrix placed;
    placed.SetTranslation({1, 2, 3});
    vyk::ModelCollision::Instance()->DebugDraw(*model, placed, 0, nullptr, nullptr, 0);
    vyk::RenderDevice::SetInstance(nullptr);

    const auto transforms = device.CallsOf(vyk::RenderOp::SetWorldTransform);
    ASSERT_EQ(transforms.Count(), 2) << "placed, then back to the identity";
    const auto lines = device.CallsOf(vyk::RenderOp::DrawLine);
    // Three lines for each triangle; the shared edge is counted twice, as there are only five
    // distinct edges.
    ASSERT_EQ(lines.Count(), 6);
    for (const vyk::RenderCall* line : lines)
        EXPECT_EQ(line->ColorAt(6), (Vec4{1, 0, 0, 1})) << "open edges draw red";
    const auto spheres = device.CallsOf(vyk::RenderOp::DrawSphere);
    // The sphere has both the solid and the detector bit, hence two calls in two colours.
    ASSERT_EQ(spheres.Count(), 2) << "once per kind bit";
    EXPECT_EQ(spheres[0]->ColorAt(4), (Vec4{1, 1, 0, 0.5f}));
    EXPECT_EQ(spheres[1]->ColorAt(4), (Vec4{0.5f, 0, 1, 0.5f}));

    // Without this, index 1 below would still name a sphere of the first drawing.
    device.ClearCalls();
    vyk::RenderDevice::SetInstance(&device);
    model->DebugDraw(vyk::Matrix(), 0, nullptr, 0, true);
    vyk::RenderDevice::SetInstance(nullptr);
    EXPECT_EQ(device.CallsOf(vyk::RenderOp::DrawSphere)[1]->ColorAt(4), (Vec4{1, 0, 0, 0.5f}))
        << "a highlighted detector draws red";
}

} // namespace
