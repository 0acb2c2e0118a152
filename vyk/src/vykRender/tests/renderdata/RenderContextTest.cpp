/*
 * Checks a render context bound to model data through fakes: when it counts as skinned, what it
 * owns and where its changes go. The first override installs data of the context's own with the
 * shared model's data as parent, and later overrides land there. Material flags are different, as
 * they change the model's own entries. The number of applications tells installing that data apart
 * from committing it. Without model data the tested operations answer failure and nothing is
 * applied.
 */
#include "vykRender/renderdata/RenderContext.h"

#include "tests/support/LogCapture.h"
#include "vykRender/tests/renderdata/ModelFakes.h"
#include "vykSys/math/Vec4.h"

#include <gtest/gtest.h>

#include <functional>

using rendertest::FakeAnimationInst;
using rendertest::FakeContext;
using rendertest::FakeSkeleton;
using rendertest::SharedModel;
using rendertest::Slot;
using vyk::RefCountPtr;
using vyk::RenderModelData;

namespace {

TEST(RenderContextTest, SkinnedNeedsAnInstanceAndMoreThanOneJoint)
{
    struct Case {
        bool instance;
        int32_t joints; // -1: no skeleton
        bool skinned;
    };
    const Case cases[] = {{false, 2, false}, {true, -1, false}, {true, 0, false}, {true, 1, false}, {true, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "instance " << c.instance << ", joints " << c.joints);
        // For -1 the fake's loop adds no joints and the context gets null instead. The skeleton is
        // declared before the context, which keeps a plain pointer to it valid until the context
        // is gone.
        FakeSkeleton skeleton(c.joints);
        FakeContext context(nullptr, c.instance ? new FakeAnimationInst : nullptr,
                            c.joints >= 0 ? &skeleton : nullptr);
        EXPECT_EQ(context.IsSkinned(), c.skinned);
    }
}

TEST(RenderContextTest, ContextOwnsItsSkeletonInstanceAndKeepsSixteenFlagBits)
{
    // Lives outside the block because the instance's destructor writes to it when the context is
    // destroyed.
    bool deleted = false;
    {
        vyk::Matrix moved;
        moved.SetTranslation({1.0f, 2.0f, 3.0f});
        // FakeContext starts with a default matrix, so a matching WorldTransform() shows that the
        // value set afterwards took its place.
        class Context : public FakeContext {
        public:
            Context(const vyk::Matrix& m, bool* deleted) : FakeContext(nullptr, new FakeAnimationInst(deleted))
            {
                SetWorldTransform(m);
            }
        } context(moved, &deleted);
        EXPECT_EQ(context.WorldTransform(), moved);
        EXPECT_EQ(context.LodIndex(), 0);
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted);
    FakeContext wide(nullptr);
    // FakeContext passes 0xFFFF, which has to come back as 65535 and not as -1 from a signed
    // 16-bit value.
    EXPECT_EQ(wide.DrawFlags(), 0xFFFF);
}

TEST(RenderContextTest, FirstOverrideGivesTheInstanceDataOverTheModels)
{
    SharedModel model;
    FakeContext context(model.data.Get());
    EXPECT_EQ(context.GetRenderData(), model.data);

    ASSERT_TRUE(context.OverrideMaterialLayer(0, 0));
    ASSERT_TRUE(context.OwnData());
    EXPECT_EQ(context.OwnData()->GetParent(), model.data.Get());
    EXPECT_EQ(context.GetWritableRenderData(), context.OwnData());
    // The frame count is the model's, the frame the instance's own (it has set none).
    EXPECT_EQ(context.GetTextureFrameCount(7, 0), 3);
    EXPECT_EQ(context.GetTextureFrame(7, 0), -1);
    // Id 7 names entries 0 and 2, with 3 and 2 frames, so frame 1 exists in both.
    ASSERT_TRUE(context.SetTextureFrame(7, 1, 0));
    EXPECT_EQ(context.GetTextureFrame(7, 0), 1);
    // Installing the empty data was the only application so far.
    EXPECT_EQ(context.Applications(), 1);
}

TEST(RenderContextTest, MaterialFlagsChangeEveryEffectiveEntry)
{
    SharedModel model;
    FakeContext context(model.data.Get());
    // The flags go from 0 to 0x10004, and clearing 0x4 leaves 0x10000, which shows that a call
    // touches just the bits it names.
    ASSERT_TRUE(context.SetMaterialFlags(0x10000 | 0x4, true));
    ASSERT_TRUE(context.SetMaterialFlags(0x4, false));
    for (const vyk::MaterialControl& entry :
         model.data->GetElementAs<vyk::RME_material_controls>(Slot::mtlctrl)->records)
        EXPECT_EQ(entry.flags, 0x10000);
    // Having no entries to change still counts as success; it is missing render data that makes
    // the call fail.
    model.data->ClearElement(Slot::mtlctrl);
    EXPECT_TRUE(context.SetMaterialFlags(0x4, true));
}

TEST(RenderContextTest, CommitAppliesTextureOffsetsAndTheData)
{
    SharedModel model;
    auto* skeleton = new FakeAnimationInst;
    skeleton->offsets[0x00090009] = {0.0f, 0.5f, 0.0f};
    FakeContext context(model.data.Get(), skeleton);
    EXPECT_TRUE(context.Commit());
    // Once to install the instance's data, once to apply it.
    EXPECT_EQ(context.Applications(), 2);
    EXPECT_EQ(context.OwnData()->DirtyMask(), 0u);
    vyk::Matrix moved;
    moved.SetTranslation({0.0f, 0.5f, 0.0f});
    // Entry 1 is the one with material id 9, so its record holds the offset as a translation.
    EXPECT_EQ(context.OwnData()->GetElementAs<vyk::RME_texforms>(Slot::texforms0)->records[1], moved);

    // Without a skeleton instance there are no offsets to apply, but the data is still applied.
    FakeContext rigid(model.data.Get());
    EXPECT_FALSE(rigid.Commit());
    EXPECT_EQ(rigid.Applications(), 2);
}

TEST(RenderContextTest, WithoutRenderDataEveryDataOperationFails)
{
    FakeContext context(nullptr);
    const vyk::Matrix identity;
    // The two getters are compared with their failure answers, 0 frames and frame -1, so that
    // false means failure throughout the list.
    const std::function<bool()> operations[] = {
        [&] { return context.OverrideMaterialLayer(0, 0); },
        [&] { return context.ResetMaterialLayerColors(0, 0); },
        [&] { return context.SetMaterialLayerColor(2, vyk::ColorRed, 0, 0); },
        [&] { return context.SetMaterialLayerControl(true, 0, 0); },
        [&] { return context.SetTextureFrame(0, 0, 0); },
        [&] { return context.SetTextureTransform(0, identity, 0); },
        [&] { return context.RestoreMaterialLayer(0, 0); },
        [&] { return context.DropMaterialLayerOverrides(); },
        [&] { return context.GetTextureFrameCount(0, 0) != 0; },
        [&] { return context.GetTextureFrame(0, 0) != -1; },
        [&] { return context.SetMaterialFlags(1, true); },
        [&] { return context.Commit(); },
    };
    LogCapture log;
    EXPECT_EQ(context.GetWritableRenderData(), nullptr);
    for (size_t i = 0; i < std::size(operations); ++i)
        EXPECT_FALSE(operations[i]()) << "operation " << i;
    EXPECT_TRUE(log.Has({"RenderContext::GetWritableRenderData", "no render data"}));
    EXPECT_EQ(context.Applications(), 0);
}

} // namespace
