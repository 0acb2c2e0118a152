/*
 * Checks how the lighting arrays of a placement become render elements: float colours are packed
 * into bytes, and a build then stores vertex colours or lightmap pixmaps in the slots of a
 * RenderModelData. The slot tests first plant elements where the build must leave nothing, so the
 * presence mask shows both what was stored and what was cleared. The lightmap test runs three
 * builds on one record and one data object, so its steps depend on their order.
 */
#include "vykRender/placement/StaticLightingData.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/tests/renderdata/DeviceModelFixtures.h"
#include "vykRender/tests/renderdata/ModelFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>

using rendertest::Bit;
using vyk::StaticLightingData;

namespace {

using Slot = vyk::RenderModelElementIndex;

TEST(StaticLightingElementsTest, ColoursAreLimitedScaledAndTruncated)
{
    struct Case {
        vyk::Vec4 colour;
        vyk::ModelColor packed;
    };
    // Components are limited to 0..1, multiplied by 255 and cut, not rounded: 0.5 gives 127.5 and
    // so 127, 0.999 gives 254.7 and so 254, 0.004 gives 1.02 and so 1. NaN must come out as 0, so
    // the limiting has to send a value that compares false with everything to the lower end.
    const Case cases[] = {
        {{1.5f, 0.5f, 0.0f, 1.0f}, {255, 127, 0, 255}},
        {{-0.5f, -2.0f, 0.999f, 0.25f}, {0, 0, 254, 63}},
        {{NAN, 1.0f, 0.004f, 2.0f}, {0, 255, 1, 255}},
    };
    vyk::Array<vyk::Vec4> colours;
    for (const Case& c : cases)
        colours.Add(c.colour);
    vyk::RefCountPtr<vyk::RME_modelcolors> element = vyk::BuildModelColors(colours);
    ASSERT_NE(element.Get(), nullptr);
    ASSERT_EQ(element->Count(), int32_t(std::size(cases)));
    for (int32_t i = 0; i < element->Count(); ++i) {
        const vyk::ModelColor& got = element->records[i];
        const vyk::ModelColor& want = cases[i].packed;
        EXPECT_EQ(got.r, want.r) << i;
        EXPECT_EQ(got.g, want.g) << i;
        EXPECT_EQ(got.b, want.b) << i;
        EXPECT_EQ(got.a, want.a) << i;
    }
    // R in the low byte of the packed word.
    uint32_t word = 0;
    static_assert(sizeof word == sizeof(vyk::ModelColor));
    std::memcpy(&word, &element->records[0], sizeof word);
    EXPECT_EQ(word, 0xFF007FFFu);
    // No colours give no element at all, not an element with zero records.
    EXPECT_EQ(vyk::BuildModelColors(vyk::Array<vyk::Vec4>()), nullptr);
}

TEST(StaticLightingElementsTest, VertexLightingFillsTheExtendedColoursOnly)
{
    vyk::RefCountPtr<vyk::RenderModelData> data = new vyk::RenderModelData;
    // Leftovers of a lightmap build: the vertex colour build has to empty both slots, or the mask
    // below would show them.
    data->SetElementMarked(Slot::lightmaps, new vyk::RME_pixmaps);
    data->SetElementMarked(Slot::diffuse, new vyk::RME_modelcolors);
    StaticLightingData record;
    record.flags = StaticLightingData::kHasVertexColours;
    record.vertexColoursDrawn.Add({1, 1, 1, 1});
    record.vertexColoursDrawn.Add({0, 0, 0, 1});
    vyk::BuildPixmapElements(*data, record);
    EXPECT_EQ(data->PresentMask(), Bit(Slot::colorext));
    ASSERT_NE(data->GetElementAs<vyk::RME_modelcolors>(Slot::colorext), nullptr);
    EXPECT_EQ(data->GetElementAs<vyk::RME_modelcolors>(Slot::colorext)->Count(), 2);
}

TEST(StaticLightingElementsTest, LightmapsGiveOneFramePerPixmapAndTheDiffuseColours)
{
    vyk::RefCountPtr<vyk::RenderModelData> data = new vyk::RenderModelData;
    data->SetElementMarked(Slot::colorext, new vyk::RME_modelcolors);
    StaticLightingData record;
    record.flags = StaticLightingData::kHasLightmaps;
    record.lightmapPixmaps.Add(new rendertest::FakePixmap);
    record.lightmapPixmaps.Add(new rendertest::FakePixmap);
    record.lightmapColoursDrawn.Add({0.5f, 0.5f, 0.5f, 1});

    vyk::BuildPixmapElements(*data, record);
    EXPECT_EQ(data->PresentMask(), Bit(Slot::lightmaps) | Bit(Slot::diffuse));
    const auto* lightmaps = data->GetElementAs<vyk::RME_pixmaps>(Slot::lightmaps);
    ASSERT_NE(lightmaps, nullptr);
    ASSERT_EQ(lightmaps->Count(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        const vyk::PixmapEntry& entry = lightmaps->records[i];
        ASSERT_EQ(entry.frames.Count(), 1) << i;
        EXPECT_EQ(entry.frames[0].Get(), record.lightmapPixmaps[i].Get()) << i;
        EXPECT_EQ(entry.currentPixmap.Get(), record.lightmapPixmaps[i].Get()) << i;
        EXPECT_EQ(entry.currentFrame, 0) << i;
    }
    EXPECT_EQ(data->GetElementAs<vyk::RME_modelcolors>(Slot::diffuse)->records[0].r, 127);

    // A second build stores new elements, each dirty again.
    data->ClearDirtyMask();
    // Holding a reference keeps the first element alive through the next build. Were it freed, the
    // new element could land at the same address and the inequality below would fail by chance.
    vyk::RefCountPtr<vyk::RenderModelElement> first = data->GetElement(Slot::lightmaps);
    vyk::BuildPixmapElements(*data, record);
    EXPECT_NE(data->GetElement(Slot::lightmaps), first.Get());
    EXPECT_EQ(data->DirtyMask(), Bit(Slot::lightmaps) | Bit(Slot::diffuse));
    EXPECT_EQ(data->OverrideMask(), 0u);

    // Lightmaps without pixmaps leave all three slots empty.
    record.lightmapPixmaps.Clear();
    // The flag and the lightmap colours are still set here, so the diffuse colours are dropped for
    // want of pixmaps alone.
    vyk::BuildPixmapElements(*data, record);
    EXPECT_EQ(data->PresentMask(), 0u);
}

} // namespace
