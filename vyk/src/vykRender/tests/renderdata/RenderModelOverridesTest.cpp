/*
 * Checks changes to material layers made through instance data that lie over one shared model
 * data. Colour and control writes go to the element in effect, which is the model's until
 * OverrideMaterialLayer gives the instance copies; texture frames and transforms make the
 * instance's own element on the first write. Calls choose material entries by key, and the
 * expectations rest on entries 0 to 3 having the ids 7, 9, 7 and 11, with key 0 meaning all of
 * them. The colour and failure tables build a fresh model for each row, because a write may land
 * in it.
 */
#include "vykRender/tests/renderdata/ModelFakes.h"

#include "tests/support/LogCapture.h"
#include "vykRender/tests/TestValues.h"
#include "vykSys/math/Vec4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using rendertest::FakeAnimationInst;
using rendertest::kEntryCount;
using rendertest::SharedModel;
using rendertest::Slot;
using vyk::MatLyrControls;
using vyk::RefCountPtr;
using vyk::RenderModelData;
using vyk::Vec4;

namespace {

const Vec4 kBlue{0.0f, 0.0f, 1.0f, 1.0f};

// The kind-2 colour of every entry of a colour element.
std::vector<Vec4> FirstColors(const vyk::RME_matlyr_colors& colors)
{
    std::vector<Vec4> out;
    for (const vyk::MatLyrColor& record : colors.records)
        out.push_back(record.colors[0]);
    return out;
}

// A model's data shared by two instances, each with a data of its own over the model's.
class RenderModelOverridesTest : public ::testing::Test {
protected:
    // Has to stand before the two instances: members are initialised in this order, and both
    // initialisers call model.
    SharedModel model;
    RefCountPtr<RenderModelData> first = model.NewInstance();
    RefCountPtr<RenderModelData> second = model.NewInstance();

    // Reads what an instance shows, its own colour or the model's. There is no check, so a colour
    // element and the entry must exist.
    static const Vec4& Color(const RenderModelData& data, int32_t entry, int32_t index = 0)
    {
        return data.GetEffectiveElementAs<vyk::RME_matlyr_colors>(Slot::mlyrcolr0)->records[entry].colors[index];
    }
};

TEST_F(RenderModelOverridesTest, ColourChangeIsSharedUntilAnInstanceOverridesTheLayer)
{
    ASSERT_TRUE(first->SetMaterialLayerColor(2, kRed, 9, 0));
    // Without an own copy the write lands in the model's element: both instances show it.
    EXPECT_EQ(Color(*first, 1), kRed);
    EXPECT_EQ(Color(*second, 1), kRed);
    EXPECT_EQ(first->PresentMask(), 0u);
    // The dirty bit is set on the data the call went through, although the changed element belongs
    // to the model and no slot of the instance is present.
    EXPECT_EQ(first->DirtyMask(), uint64_t{1} << Slot::mlyrcolr0);
    EXPECT_TRUE(model.Controls().records[1].flags & MatLyrControls::kColorInForce);

    // Colours and controls are copied together, as a colour write touches both: the colour itself
    // and the bit that puts it in force.
    ASSERT_TRUE(first->OverrideMaterialLayer(9, 0));
    EXPECT_EQ(first->OverrideMask(), (uint64_t{1} << Slot::mlyrcolr0) | (uint64_t{1} << Slot::mlyrctrl0));
    ASSERT_TRUE(first->SetMaterialLayerColor(2, kBlue, 9, 0));
    EXPECT_EQ(Color(*first, 1), kBlue);
    EXPECT_EQ(Color(*second, 1), kRed);
    EXPECT_EQ(model.Colors().records[1].colors[0], kRed);
    // The other entries came along unchanged.
    EXPECT_EQ(Color(*first, 3), model.Colors().records[3].colors[0]);
}

TEST_F(RenderModelOverridesTest, OverrideStartsAgainFromTheModel)
{
    ASSERT_TRUE(first->OverrideMaterialLayer(0, 0));
    // Key 11 changes the control of entry 3 and the next call the second colour of each entry, so
    // both copies differ from the model before the override is repeated.
    ASSERT_TRUE(first->SetMaterialLayerControl(true, 11, 0));
    ASSERT_TRUE(first->SetMaterialLayerColor(1, kBlue, 0, 0));
    // Cleared so that the zero mask below shows that overriding itself marks nothing dirty.
    first->ClearDirtyMask();
    ASSERT_TRUE(first->OverrideMaterialLayer(0, 0));
    EXPECT_EQ(FirstColors(*first->GetElementAs<vyk::RME_matlyr_colors>(Slot::mlyrcolr0)),
              FirstColors(model.Colors()));
    EXPECT_EQ(Color(*first, 0, 1), vyk::ColorBlack);
    EXPECT_EQ(first->GetElementAs<vyk::RME_matlyr_controls>(Slot::mlyrctrl0)->records[3].flags, 0);
    EXPECT_EQ(first->DirtyMask(), 0u);

    // Restoring copies the model's records back into the own copies; dropping lets the model show.
    ASSERT_TRUE(first->SetMaterialLayerColor(2, kBlue, 7, 0));
    ASSERT_TRUE(first->RestoreMaterialLayer(7, 0));
    EXPECT_EQ(Color(*first, 2), model.Colors().records[2].colors[0]);
    ASSERT_TRUE(first->DropMaterialLayerOverrides());
    EXPECT_EQ(first->PresentMask(), 0u);
    EXPECT_FALSE(model.data->DropMaterialLayerOverrides()); // no parent
}

struct ColorCase {
    const char* name;
    int32_t kind;
    int32_t key;
    bool result;
    int32_t colorIndex;               // the colour written, -1 for none
    std::vector<int32_t> changed;     // the entries whose colour and control bit change
};

// Kind 8 maps to colour index 2, kind 2 to 0 and kind 1 to 1. Kind 4 has no colour, yet the call
// succeeds and sets the control bit of entry 1, so success does not mean that a colour was
// written. Key 5 matches no id, which is the failing case.
const ColorCase kColorCases[] = {
    {"key 0 with kind 8 writes the third colour of every entry", 8, 0, true, 2, {0, 1, 2, 3}},
    {"a key selects every entry of that id", 2, 7, true, 0, {0, 2}},
    {"kind 1 writes the second colour", 1, 11, true, 1, {3}},
    {"another kind writes no colour but puts the entry's colour in force", 4, 9, true, -1, {1}},
    {"a key that selects nothing fails", 2, 5, false, -1, {}},
};

TEST_F(RenderModelOverridesTest, ColourWritesSelectEntriesByKey)
{
    for (const ColorCase& c : kColorCases) {
        SCOPED_TRACE(c.name);
        // The instance has no copies, so the write lands in the model; a model kept for the next
        // row would still be red.
        SharedModel fresh;
        RefCountPtr<RenderModelData> instance = fresh.NewInstance();
        EXPECT_EQ(instance->SetMaterialLayerColor(c.kind, kRed, c.key, 0), c.result);
        for (int32_t entry = 0; entry < kEntryCount; ++entry) {
            bool changed = std::find(c.changed.begin(), c.changed.end(), entry) != c.changed.end();
            EXPECT_EQ((fresh.Controls().records[entry].flags & MatLyrControls::kColorInForce) != 0, changed)
                << "entry " << entry;
            for (int32_t index = 0; index < vyk::MatLyrColor::kColorCount; ++index) {
                bool written = changed && index == c.colorIndex;
                EXPECT_EQ(fresh.Colors().records[entry].colors[index] == kRed, written)
                    << "entry " << entry << " colour " << index;
            }
        }
    }
}

TEST_F(RenderModelOverridesTest, ResettingColoursWritesOpaqueBlackForEveryKind)
{
    ASSERT_TRUE(first->OverrideMaterialLayer(0, 0));
    // The three kinds together cover the three colours of a record, so a reset that missed one
    // would leave red behind.
    for (int32_t kind : {1, 2, 8})
        first->SetMaterialLayerColor(kind, kRed, 0, 0);
    // The result does not depend on a match: below, key 5 selects nothing and still gives true,
    // where SetMaterialLayerColor gives false.
    EXPECT_TRUE(first->ResetMaterialLayerColors(0, 0));
    for (int32_t entry = 0; entry < kEntryCount; ++entry) {
        for (int32_t index = 0; index < vyk::MatLyrColor::kColorCount; ++index)
            EXPECT_EQ(Color(*first, entry, index), vyk::ColorBlack);
    }
    // Also when nothing could be written.
    EXPECT_TRUE(first->ResetMaterialLayerColors(5, 0));
}

TEST_F(RenderModelOverridesTest, TextureFrameIsReadOwnButCountedThroughTheModel)
{
    // The model already shows frame 0, but only an own texture element is asked, so -1 here means
    // that the instance has none. The frame count does fall back on the model: 3 for entry 0 of
    // key 7, and 0 both for an entry without frames and for an unknown key.
    EXPECT_EQ(first->GetTextureFrame(7, 0), -1);
    EXPECT_EQ(first->GetTextureFrameCount(7, 0), 3);
    EXPECT_EQ(first->GetTextureFrameCount(9, 0), 0);
    EXPECT_EQ(first->GetTextureFrameCount(5, 0), 0);

    // Key 7 selects entries 0 (3 frames) and 2 (2 frames): frame 2 is out of range for entry 2.
    ASSERT_TRUE(first->SetTextureFrame(7, 2, 0));
    // Taken once and read again after the second SetTextureFrame, which writes into the copy
    // already there instead of making another.
    const auto* own = first->GetElementAs<vyk::RME_pixmaps>(Slot::texture0);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, &model.Textures());
    EXPECT_EQ(first->DirtyMask(), uint64_t{1} << Slot::texture0);
    // Entries 0 and 2 now show frames 2 and 0; the first entry that matches gives the answer.
    EXPECT_EQ(first->GetTextureFrame(7, 0), 2);
    EXPECT_EQ(own->records[0].currentPixmap, own->records[0].frames[2]);
    EXPECT_EQ(own->records[2].currentFrame, 0);
    // The copy shares the model's pixmaps; the model still shows frame 0.
    EXPECT_EQ(own->records[0].frames[1], model.Textures().records[0].frames[1]);
    EXPECT_EQ(model.Textures().records[0].currentFrame, 0);
    EXPECT_EQ(second->GetTextureFrame(7, 0), -1);

    // A frame equal to the frame count shows frame 0; an entry without frames stays as it was.
    ASSERT_TRUE(first->SetTextureFrame(0, 3, 0));
    EXPECT_EQ(own->records[0].currentFrame, 0);
    EXPECT_EQ(own->records[1].currentFrame, -1);
    EXPECT_FALSE(own->records[1].currentPixmap);
}

TEST_F(RenderModelOverridesTest, FirstTextureTransformMakesOneIdentityPerEntry)
{
    // The model's transforms are never read: the instance starts from identities.
    auto* shared = new vyk::RME_texforms;
    vyk::Matrix scaled;
    // Differs from the identity, so a copy of the model's transforms would show in the entries the
    // call did not select.
    scaled.SetDiagonal(2.0f, 2.0f, 2.0f);
    for (int32_t i = 0; i < kEntryCount; ++i)
        shared->records.Add(scaled);
    model.data->SetElementMarked(Slot::texforms0, shared);

    vyk::Matrix moved;
    moved.SetTranslation({0.5f, 0.25f, 0.0f});
    ASSERT_TRUE(first->SetTextureTransform(9, moved, 0));
    const auto* own = first->GetElementAs<vyk::RME_texforms>(Slot::texforms0);
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->Count(), kEntryCount);
    for (int32_t i = 0; i < kEntryCount; ++i)
        EXPECT_EQ(own->records[i], i == 1 ? moved : vyk::Matrix()) << "entry " << i;
    EXPECT_EQ(first->DirtyMask(), uint64_t{1} << Slot::texforms0);
    EXPECT_FALSE(first->SetTextureTransform(5, moved, 0));
}

TEST_F(RenderModelOverridesTest, TextureOffsetsMoveLayerZeroOfTheirMaterials)
{
    FakeAnimationInst skeleton;
    EXPECT_FALSE(first->ApplyTextureOffsets(nullptr));
    // Without a source the call fails before it asks the skeleton for a single offset.
    skeleton.source = false;
    EXPECT_FALSE(first->ApplyTextureOffsets(&skeleton));
    EXPECT_TRUE(skeleton.asked.empty());

    skeleton.source = true;
    // The question for a material carries its id in both halves: id 7 becomes 0x00070007. Entries
    // 0 and 2 share that id, so the same question comes twice and both entries move.
    skeleton.offsets[0x00070007] = {0.5f, 0.0f, 0.0f};
    ASSERT_TRUE(first->ApplyTextureOffsets(&skeleton));
    EXPECT_EQ(skeleton.asked, (std::vector<uint32_t>{0x00070007, 0x00090009, 0x00070007, 0x000B000B}));
    const auto* own = first->GetElementAs<vyk::RME_texforms>(Slot::texforms0);
    ASSERT_NE(own, nullptr);
    vyk::Matrix moved;
    moved.SetTranslation({0.5f, 0.0f, 0.0f});
    EXPECT_EQ(own->records[0], moved);
    EXPECT_EQ(own->records[1], vyk::Matrix());
    EXPECT_EQ(own->records[2], moved);

    // Only the low 16 bits of an id make the key.
    auto* entries = model.data->GetElementAs<vyk::RME_material_controls>(Slot::mtlctrl);
    // 0x2000B keeps 0x000B in its low half, so the question is the same as for id 11.
    entries->records[3].materialID = 0x2000B;
    skeleton.asked.clear();
    first->ApplyTextureOffsets(&skeleton);
    EXPECT_EQ(skeleton.asked.back(), 0x000B000Bu);
}

// An operation that must fail cleanly, with what it may have changed by then.
struct FailureCase {
    const char* name;
    std::function<void(SharedModel&)> prepare; // breaks the model's data
    std::function<bool(RenderModelData&)> run;
    const char* message;                       // a piece of the printed message, or null for none
    std::vector<int32_t> colored;              // entries whose kind-2 colour the failure left red
};

// The layer elements shrink to two records while there are four material entries.
void ShortenLayerZero(SharedModel& model)
{
    // Entries 2 and 3 lose their records. Key 7 therefore still reaches entry 0 before failing at
    // 2, and key 11 fails at once.
    model.data->GetElementAs<vyk::RME_matlyr_colors>(Slot::mlyrcolr0)->records.RemoveLast();
    model.data->GetElementAs<vyk::RME_matlyr_colors>(Slot::mlyrcolr0)->records.RemoveLast();
    model.data->GetElementAs<vyk::RME_matlyr_controls>(Slot::mlyrctrl0)->records.RemoveLast();
    model.data->GetElementAs<vyk::RME_matlyr_controls>(Slot::mlyrctrl0)->records.RemoveLast();
    model.data->GetElementAs<vyk::RME_pixmaps>(Slot::texture0)->records.RemoveLast();
    model.data->GetElementAs<vyk::RME_pixmaps>(Slot::texture0)->records.RemoveLast();
}

// For rows where the model is intact and the arguments or the instance's own data cause the
// failure.
void Noop(SharedModel&) {}

// A write is not undone on failure: key 0 colours entries 0 and 1, then stops at entry 2, which
// has no record. A missing control element is noticed before a colour is written. Valid layers are
// 0 to 3, so 4 and -1 are refused with a message, while missing texture elements or material
// entries fail silently.
const FailureCase kFailureCases[] = {
    {"a colour for an entry past the layer's records fails after the entries before it", ShortenLayerZero,
     [](RenderModelData& d) { return d.SetMaterialLayerColor(2, kRed, 0, 0); }, "SetMaterialLayerColor", {0, 1}},
    {"a colour for a single entry past the records changes nothing", ShortenLayerZero,
     [](RenderModelData& d) { return d.SetMaterialLayerColor(2, kRed, 11, 0); }, "SetMaterialLayerColor", {}},
    {"a colour without a control element fails",
     [](SharedModel& m) { m.data->ClearElement(Slot::mlyrctrl0); },
     [](RenderModelData& d) { return d.SetMaterialLayerColor(2, kRed, 0, 0); }, "has no control", {}},
    {"a control for an entry past the records fails", ShortenLayerZero,
     [](RenderModelData& d) { return d.SetMaterialLayerControl(true, 11, 0); }, "SetMaterialLayerControl", {}},
    {"a restore of an entry past the records fails", ShortenLayerZero,
     [](RenderModelData& d) { return d.RestoreMaterialLayer(7, 0); }, "RestoreMaterialLayer", {}},
    {"a frame for an entry past the texture records fails", ShortenLayerZero,
     [](RenderModelData& d) { return d.SetTextureFrame(11, 0, 0); }, "SetTextureFrame", {}},
    {"a transform for an entry past an own shorter transform element fails", Noop,
     [](RenderModelData& d) {
         // One record for four entries: key 9 needs record 1. As the instance already has a
         // transform element, no full set of identities is made for it.
         auto* transforms = new vyk::RME_texforms;
         transforms->records.Add(vyk::Matrix());
         d.SetElementMarked(Slot::texforms0, transforms);
         return d.SetTextureTransform(9, vyk::Matrix(), 0);
     },
     "SetTextureTransform", {}},
    {"an override of a layer the model lacks fails", Noop,
     [](RenderModelData& d) { return d.OverrideMaterialLayer(0, 2); }, "OverrideMaterialLayer", {}},
    {"a restore of a layer the model lacks fails", Noop,
     [](RenderModelData& d) { return d.RestoreMaterialLayer(0, 1); }, "RestoreMaterialLayer", {}},
    {"a layer past 3 is refused", Noop, [](RenderModelData& d) { return d.SetMaterialLayerColor(2, kRed, 0, 4); },
     "no material layer 4", {}},
    {"a negative layer is refused", Noop, [](RenderModelData& d) { return d.OverrideMaterialLayer(0, -1); },
     "no material layer -1", {}},
    {"a frame without any texture element fails",
     [](SharedModel& m) { m.data->ClearElement(Slot::texture0); },
     [](RenderModelData& d) { return d.SetTextureFrame(0, 0, 0); }, nullptr, {}},
    {"an operation without material entries fails",
     [](SharedModel& m) { m.data->ClearElement(Slot::mtlctrl); },
     [](RenderModelData& d) { return d.SetMaterialLayerControl(true, 0, 0); }, nullptr, {}},
};

TEST_F(RenderModelOverridesTest, OutOfRangeEntriesAndMissingLayersFailCleanly)
{
    for (const FailureCase& c : kFailureCases) {
        SCOPED_TRACE(c.name);
        SharedModel broken;
        // The model is broken before the instance exists and before the log is captured, so only
        // messages of the tested call count.
        c.prepare(broken);
        RefCountPtr<RenderModelData> instance = broken.NewInstance();
        LogCapture log;
        EXPECT_FALSE(c.run(*instance));
        // A null message demands silence, not just an unchecked text.
        if (c.message)
            EXPECT_TRUE(log.Has({c.message})) << log.All();
        else
            EXPECT_TRUE(log.lines.empty()) << log.All();
        // Only the slots an operation makes its own copy in first may have appeared.
        EXPECT_EQ(instance->PresentMask() & ~((uint64_t{1} << Slot::texture0) | (uint64_t{1} << Slot::texforms0)),
                  0u);
        // Looked up in the model, since no row gives the instance a colour element of its own.
        if (const auto* colors = broken.data->GetElementAs<vyk::RME_matlyr_colors>(Slot::mlyrcolr0)) {
            // Goes by the records that are left, which are two after ShortenLayerZero, not by the
            // number of material entries.
            for (int32_t entry = 0; entry < colors->Count(); ++entry) {
                bool colored = std::find(c.colored.begin(), c.colored.end(), entry) != c.colored.end();
                EXPECT_EQ(colors->records[entry].colors[0] == kRed, colored) << "entry " << entry;
            }
        }
    }
}

} // namespace
