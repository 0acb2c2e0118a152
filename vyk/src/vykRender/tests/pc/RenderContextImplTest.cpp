/*
 * Checks how a render context lays one instance's own data over a shared model. A context is bound
 * to a converted geometry; data and material overrides given to it collect in its own render data,
 * whose parent is the model's. From that the context builds vertex data of its own, which
 * VertexDataFor then answers in place of the geometry's. The model must never change, and
 * rebuilding depends on the dirty mask, on Commit and on which geometry is bound.
 */
#include "vykRender/pc/RenderContextImpl.h"

#include "vykRender/pc/DeviceGeometry.h"
#include "vykRender/tests/renderdata/DeviceModelFixtures.h"
#include "vykRender/tests/renderdata/ModelFakes.h"

#include <gtest/gtest.h>

#include <memory>

using rendertest::FakeAnimationInst;
using rendertest::FakeSkeleton;
using rendertest::KeyedPixmap;
using rendertest::RenderDataBuilder;
using vyk::DeviceGeometry;
using vyk::DeviceVertexData;
using vyk::RefCountPtr;
using vyk::RenderContextImpl;
using vyk::RenderModelData;
using Slot = vyk::RenderModelElementIndex;

namespace {

// A converted unlit model of three vertices and two materials, and a context made by the device's call.
struct BoundModel {
    // The second material has no triangles; it gives the override test a material 1 to colour. The
    // conversion must come last, as it fills the geometry from the finished model.
    BoundModel()
    {
        RenderDataBuilder builder;
        builder.Positions(3)
            .Material({new KeyedPixmap(1)})
            .Material({new KeyedPixmap(2)})
            .Triangles(0, {0, 1, 2});
        model = builder.Data();
        ConvertRenderModel(geometry, *model, "bound");
    }

    // The new context is not bound, so a test calls Bind itself. It is then tied to this object's
    // geometry, so the BoundModel has to be declared before the context and outlive it.
    std::unique_ptr<RenderContextImpl> NewContext()
    {
        return std::unique_ptr<RenderContextImpl>(vyk::CreateRenderContextImpl(vyk::Matrix(), 0xFFFF, nullptr, nullptr));
    }

    RefCountPtr<RenderModelData> model;
    DeviceGeometry geometry;
};

// A data holding vertex colours of one colour, and the colour as a device vertex colour.
RefCountPtr<RenderModelData> VertexColours(uint32_t rgba)
{
    // One colour for each of the bound model's three vertices. Red is the low byte here and the
    // third byte in a device colour, so 0xFF0000FF comes out as 0xFFFF0000.
    return RenderDataBuilder().Colors(Slot::diffuse, {rgba, rgba, rgba}).Data();
}

// Answers 0 if there is no vertex data or it has no coloured vertices. No test expects 0, so a
// missing record fails as a wrong colour.
uint32_t FirstColour(const DeviceVertexData* vertexData)
{
    return vertexData && vertexData->ColoredVertices() ? vertexData->ColoredVertices()[0].color : 0;
}

TEST(RenderContextImplTest, CreationCopiesTheTransformKeepsSixteenFlagBitsAndOwnsTheSkeletonInstance)
{
    vyk::Matrix moved;
    moved.SetTranslation({1.0f, 2.0f, 3.0f});
    bool deleted = false;
    // Declared outside the block so that the skeletons outlive the contexts. A context counts as
    // skinned only with more than one joint, even if it has an animation instance.
    FakeSkeleton oneJoint(1), twoJoints(2);
    {
        std::unique_ptr<RenderContextImpl> context(
            vyk::CreateRenderContextImpl(moved, 0x1FF7F, new FakeAnimationInst(&deleted), &oneJoint));
        EXPECT_EQ(context->WorldTransform(), moved);
        EXPECT_EQ(context->DrawFlags(), 0xFF7F);
        EXPECT_EQ(context->LodIndex(), 0);
        EXPECT_FALSE(context->IsSkinned()) << "a one-joint skeleton";
        EXPECT_EQ(context->GetRenderData().Get(), nullptr) << "unbound, no own data";
        EXPECT_EQ(context->BoundGeometry(), nullptr);
        EXPECT_EQ(context->OwnVertexData(), nullptr);
    }
    EXPECT_TRUE(deleted);
    std::unique_ptr<RenderContextImpl> skinned(
        vyk::CreateRenderContextImpl(moved, 0, new FakeAnimationInst, &twoJoints));
    EXPECT_TRUE(skinned->IsSkinned());
}

TEST(RenderContextImplTest, SuccessiveDataMergeOverTheBoundGeometrysData)
{
    BoundModel bound;
    auto context = bound.NewContext();
    context->Bind(&bound.geometry);
    EXPECT_EQ(context->GetRenderData(), bound.model) << "bound, no own data: the geometry's";

    RefCountPtr<RenderModelData> first = VertexColours(0xFF0000FF);
    auto* uvs = new vyk::RME_texcoords;
    uvs->records.Add({0.5f, 0.5f});
    first->SetElementMarked(Slot::uvs0, uvs);
    // While a geometry is bound, the data takes effect at once: the own vertex data exists without
    // a Commit.
    context->SetRenderData(first.Get());
    RenderModelData* own = context->OwnRenderData();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetParent(), bound.model.Get());
    EXPECT_EQ(context->GetRenderData().Get(), own);
    EXPECT_EQ(FirstColour(context->OwnVertexData()), 0xFFFF0000u);

    // This data is released at the end of the statement, so the context must have merged the
    // colours by then.
    context->SetRenderData(VertexColours(0xFFFF0000).Get());
    EXPECT_EQ(context->OwnRenderData(), own) << "merged, not replaced";
    EXPECT_EQ(own->GetElement(Slot::uvs0), uvs) << "what the second data lacks stays";
    EXPECT_EQ(FirstColour(context->OwnVertexData()), 0xFF0000FFu) << "the second data's colours";
    EXPECT_EQ(own->DirtyMask(), 0u);
    EXPECT_EQ(bound.geometry.vertexData.format, DeviceVertexData::kUnlitFormat) << "the model's stays unlit";
    EXPECT_EQ(&context->VertexDataFor(bound.geometry), context->OwnVertexData());
}

TEST(RenderContextImplTest, ACommitAppliesOverridesOnceAndAnotherCommitRebuildsNothing)
{
    BoundModel bound;
    auto context = bound.NewContext();
    context->Bind(&bound.geometry);
    ASSERT_TRUE(context->OverrideMaterialLayer(0, 0));
    ASSERT_TRUE(context->SetMaterialLayerColor(1, {0.5f, 0.25f, 0.0f, 1.0f}, 0, 0));
    context->Commit();
    const DeviceVertexData* own = context->OwnVertexData();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->materials[1].diffuse.y, 0.25f);
    EXPECT_EQ(bound.geometry.vertexData.materials[1].diffuse.y, 1.0f) << "the model's record keeps white";
    // The pointers are compared. A material override gives the instance its own material records
    // but no second copy of the vertices.
    EXPECT_EQ(own->vertices, bound.geometry.vertexData.vertices) << "colours of materials share the vertices";
    EXPECT_EQ(context->OwnRenderData()->DirtyMask(), 0u);

    // A change behind the dirty mask's back shows only if something is rebuilt.
    context->OwnRenderData()->GetElementAs<vyk::RME_matlyr_colors>(Slot::mlyrcolr0)->records[1].colors[1].y = 0.75f;
    context->Commit();
    EXPECT_EQ(context->OwnVertexData(), own);
    EXPECT_EQ(own->materials[1].diffuse.y, 0.25f);
}

TEST(RenderContextImplTest, DataGivenBeforeBindingTakesEffectOnceBoundAndCommitted)
{
    BoundModel bound;
    auto context = bound.NewContext();
    // Before binding, the data is only stored, with no parent. Bind then links it to the model,
    // and Commit builds the vertex data.
    context->SetRenderData(VertexColours(0xFF00FF00).Get());
    ASSERT_NE(context->OwnRenderData(), nullptr);
    EXPECT_EQ(context->OwnRenderData()->GetParent(), nullptr);
    EXPECT_EQ(context->OwnVertexData(), nullptr) << "nothing to apply to while unbound";

    context->Bind(&bound.geometry);
    EXPECT_EQ(context->OwnRenderData()->GetParent(), bound.model.Get());
    context->Commit();
    EXPECT_EQ(FirstColour(context->OwnVertexData()), 0xFF00FF00u);
}

TEST(RenderContextImplTest, AnotherGeometryOrFreshDataDropsTheInstancesVertexData)
{
    // Two equal models, so only the geometry's identity can tell the context that its vertex data
    // is out of date.
    BoundModel first, second;
    auto context = first.NewContext();
    context->Bind(&first.geometry);
    context->SetRenderData(VertexColours(0xFF0000FF).Get());
    ASSERT_NE(context->OwnVertexData(), nullptr);

    context->Bind(&second.geometry);
    EXPECT_EQ(context->OwnVertexData(), nullptr);
    EXPECT_EQ(&context->VertexDataFor(second.geometry), &second.geometry.vertexData);
    // The own data is clean, yet its colours reach the new geometry's record.
    context->SetRenderData(nullptr);
    EXPECT_EQ(FirstColour(context->OwnVertexData()), 0xFFFF0000u);

    // Unlike SetRenderData, this does not merge: the context gets empty data under the given
    // parent, and the vertex data built from the old colours is dropped.
    context->ResetRenderData(second.model.Get());
    EXPECT_EQ(context->OwnVertexData(), nullptr);
    ASSERT_NE(context->OwnRenderData(), nullptr);
    EXPECT_EQ(context->OwnRenderData()->PresentMask(), 0u);
    EXPECT_EQ(context->OwnRenderData()->GetParent(), second.model.Get());
}

} // namespace
