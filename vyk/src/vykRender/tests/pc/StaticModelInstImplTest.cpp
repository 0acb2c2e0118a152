/*
 * Checks static model placements made by CreateInstance over one shared RigidRenderModelImpl. The
 * fixture builds a one-triangle model and converts it once; each test then places it one or more
 * times and looks at the placement, the shared object and what the recording device received. Two
 * kinds of state meet here: geometry and model data, which placements share, and the render data
 * each placement owns. A change to the shared side, such as the sky scaling or the release of
 * source elements, shows up in other placements, while vertex lighting must stay with the
 * placement it was built for.
 */
#include "vykRender/pc/StaticModelInstImpl.h"

#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/SymbolScope.h"
#include "vykRender/pc/DeviceGeometry.h"
#include "vykRender/pc/DeviceVertex.h"
#include "vykRender/pc/RenderObjectImpl.h"
#include "vykRender/placement/StaticLightingData.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/tests/renderdata/DeviceModelFixtures.h"
#include "vykRender/tests/renderdata/ModelFakes.h"
#include "vykSys/math/Box.h"

#include <gtest/gtest.h>

#include <memory>

using vyk::StaticModelInst;
using vyk::StaticModelInstImpl;
using vyk::Vec3;

namespace {

using Slot = vyk::RenderModelElementIndex;

// The colour channels differ from each other and from the pure red of the lighting test, so a
// model colour cannot pass for a lit one.
constexpr uint32_t kModelColor = 0xFF336699;

class StaticModelInstImplTest : public ::testing::Test {
protected:
    // The triangle spans (0,0,0) to (2,2,0); the box and vertex expectations in the tests are
    // worked out from those corners.
    StaticModelInstImplTest()
    {
        rendertest::MaterialSetup material;
        material.pixmap = new rendertest::KeyedPixmap(3);
        modelData = rendertest::RenderDataBuilder()
                        .Positions({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}})
                        .Records<vyk::RME_Vectors>(Slot::normals, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}})
                        .Records<vyk::RME_texcoords>(Slot::uvs0, {{0, 0}, {1, 0}, {0, 1}})
                        .Colors(Slot::diffuse, {kModelColor, kModelColor, kModelColor})
                        .Material(material)
                        .Triangles(0, {0, 1, 2})
                        .Data();
        object = std::make_unique<vyk::RigidRenderModelImpl>(device, *modelData);
    }

    // The caller owns the result and must let it go before the fixture's render object, which a
    // local in the test body does.
    std::unique_ptr<StaticModelInst> Place(uint8_t sky = 0, const Vec3& at = {})
    {
        vyk::StaticModelInstRecord record;
        record.transform.SetTranslation(at);
        record.sky = sky;
        record.lightingMode = StaticModelInst::kVertexLighting;
        return std::unique_ptr<StaticModelInst>(object->CreateInstance(record));
    }

    // The colours of the vertices drawn this frame, as the device received them.
    std::vector<uint32_t> DrawnColors() const
    {
        std::vector<uint32_t> colors;
        for (int32_t i = 0; i < device.TexturedVertexCount(); ++i)
            colors.push_back(device.TexturedVertices()[i].color);
        return colors;
    }

    // Members are destroyed in reverse order, so the render object goes before the model data and
    // the device it was built from.
    SymbolScope symbols;
    vyk::RecordingRenderDevice device;
    vyk::RefCountPtr<vyk::RenderModelData> modelData;
    std::unique_ptr<vyk::RigidRenderModelImpl> object;
};

TEST_F(StaticModelInstImplTest, FreshPlacementHasItsOwnEmptyDataOverTheModels)
{
    vyk::StaticModelInstRecord record;
    record.transform.SetTranslation({5, 0, 0});
    record.renderData = new vyk::RenderModelData;
    record.renderData->SetElementMarked(Slot::texforms0, new vyk::RME_texforms);
    std::unique_ptr<StaticModelInst> inst(object->CreateInstance(record));
    ASSERT_NE(inst, nullptr);
    // Creation empties the record's pointer, so the same record no longer carries this data into a
    // second placement.
    EXPECT_EQ(record.renderData, nullptr);

    auto* impl = static_cast<StaticModelInstImpl*>(inst.get());
    vyk::RenderModelData* own = inst->GetRenderData();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own, impl->Context().OwnRenderData());
    EXPECT_EQ(own->GetParent(), object->GetRenderData());
    // Only the placement's own data was taken in.
    EXPECT_EQ(own->PresentMask(), uint64_t{1} << Slot::texforms0);
    EXPECT_EQ(impl->Context().BoundGeometry(), &object->Geometry());
    EXPECT_EQ(impl->Context().DrawFlags(), 0xFFFF);
    EXPECT_EQ(&impl->RenderModel(), object.get());
    Vec3 translation;
    inst->GetTransform().GetTranslation(&translation);
    EXPECT_EQ(translation, (Vec3{5, 0, 0}));
    // A pure translation moves the centre by 5 in x and leaves the radius as it was.
    EXPECT_EQ(inst->Centre(), (object->Geometry().centre + Vec3{5, 0, 0}));
    EXPECT_EQ(inst->Radius(), object->Geometry().radius);
}

TEST_F(StaticModelInstImplTest, SkyGeometryPlacedTwiceIsScaledOnce)
{
    // Read before any sky placement, because the scaling changes the geometry that all placements
    // of this object share.
    const float radius = object->Geometry().radius;
    ASSERT_GT(radius, 0.0f);
    std::unique_ptr<StaticModelInst> ground = Place();
    EXPECT_EQ(object->Geometry().geometryFlags & vyk::DeviceGeometry::kSkySphere, 0u);

    std::unique_ptr<StaticModelInst> first = Place(1);
    std::unique_ptr<StaticModelInst> second = Place(1);
    // Had the second sky placement scaled again, the radius would carry the factor squared.
    EXPECT_FLOAT_EQ(object->Geometry().radius, radius * StaticModelInstImpl::kSkyRadiusScale);
    EXPECT_NE(object->Geometry().geometryFlags & vyk::DeviceGeometry::kSkySphere, 0u);
    EXPECT_FLOAT_EQ(first->Radius(), radius * StaticModelInstImpl::kSkyRadiusScale);
    EXPECT_FLOAT_EQ(second->Radius(), first->Radius());
    EXPECT_NE(second->Flags() & StaticModelInst::kSkySphere, 0u);

    // The geometry's sky bit follows bit 0 of the placement's sky byte.
    std::unique_ptr<StaticModelInst> third = Place(2);
    EXPECT_EQ(object->Geometry().geometryFlags & vyk::DeviceGeometry::kSkySphere, 0u);
    // Clearing the bit does not undo the scaling: the radius stays enlarged.
    EXPECT_FLOAT_EQ(object->Geometry().radius, radius * StaticModelInstImpl::kSkyRadiusScale);
}

// The rigid render object drops the model's positions once converted, so a placement's world box comes
// from the geometry's box under the placement's transform: without it every placement would count as
// small and none would ask for lightmaps.
TEST_F(StaticModelInstImplTest, PlacementsOfAConvertedModelTakeTheirWorldBoxFromTheGeometry)
{
    ASSERT_EQ(modelData->GetEffectiveElement(Slot::position), nullptr) << "the render object took the positions";
    std::unique_ptr<StaticModelInst> near = Place(0, {10, 0, 0});
    vyk::Box box;
    ASSERT_TRUE(near->GetWorldBox(&box));
    // The triangle's box moved by 10 in x: 0 to 2 becomes 10 to 12, with y and z untouched.
    EXPECT_EQ(box.min, (Vec3{10, 0, 0}));
    EXPECT_EQ(box.max, (Vec3{12, 2, 0}));
    EXPECT_TRUE(near->IsSmall());

    vyk::StaticModelInstRecord record;
    // Scaling by 100 turns the extent of 2 into 200, which puts this placement on the other side
    // of the size limit from the one above.
    record.transform.SetRows({100, 0, 0}, {0, 100, 0}, {0, 0, 100});
    record.lightingMode = StaticModelInst::kLightmaps;
    std::unique_ptr<StaticModelInst> large(object->CreateInstance(record));
    ASSERT_TRUE(large->GetWorldBox(&box));
    EXPECT_EQ(box.max, (Vec3{200, 200, 0}));
    EXPECT_FALSE(large->IsSmall());
    EXPECT_TRUE(large->NeedsLightmaps());
}

TEST_F(StaticModelInstImplTest, ReleasingSourceElementsKeepsTheLightmaps)
{
    std::unique_ptr<StaticModelInst> inst = Place();
    vyk::RenderModelData* own = inst->GetRenderData();
    own->SetElementMarked(Slot::lightmaps, new vyk::RME_pixmaps);
    own->SetElementMarked(Slot::colorext, new vyk::RME_modelcolors);
    own->SetElementMarked(Slot::position, new vyk::RME_Vectors);
    object->GetRenderData()->SetElementMarked(Slot::normals, new vyk::RME_Vectors);
    object->GetRenderData()->SetElementMarked(Slot::lightmaps, new vyk::RME_pixmaps);
    // Taken before the release: what the model data holds outside the source slots is exactly what
    // must be left afterwards.
    const uint64_t materials = object->GetRenderData()->PresentMask() & ~StaticModelInstImpl::SourceSlots();

    inst->ReleaseSourceElements(0);
    EXPECT_EQ(own->PresentMask(), uint64_t{1} << Slot::lightmaps);
    EXPECT_EQ(object->GetRenderData()->PresentMask(), materials);
    // These two checks keep the comparison above from passing on an empty mask: both elements have
    // to be there and to count as non-source.
    EXPECT_NE(materials & (uint64_t{1} << Slot::lightmaps), 0u);
    EXPECT_NE(materials & (uint64_t{1} << Slot::mtlctrl), 0u);

    // Morph data keeps every source element.
    own->SetElementMarked(Slot::vmopdir, new vyk::RME_Vectors);
    own->SetElementMarked(Slot::colorext, new vyk::RME_modelcolors);
    inst->ReleaseSourceElements(0);
    EXPECT_NE(own->PresentMask() & (uint64_t{1} << Slot::colorext), 0u);
}

TEST_F(StaticModelInstImplTest, PlacementDrawsThroughItsRenderObjectWithItsOwnLighting)
{
    std::unique_ptr<StaticModelInst> lit = Place();
    // The empty braces are the sky byte, 0. This placement gets no lighting, so it has to fall
    // back on the model's colours.
    std::unique_ptr<StaticModelInst> plain = Place({}, {10, 0, 0});

    vyk::StaticLightingData lighting;
    lighting.flags = vyk::StaticLightingData::kHasVertexColours;
    for (int i = 0; i < 3; ++i)
        lighting.vertexColoursDrawn.Add({1, 0, 0, 1});
    vyk::BuildPixmapElements(*lit->GetRenderData(), lighting);
    // Passing null does not discard the elements just built: the draw below still shows their red.
    lit->SetRenderData(nullptr);

    ASSERT_TRUE(lit->Draw());
    // Red sits in the low byte before conversion, so the lighting colour {1, 0, 0, 1} is
    // 0xFF0000FF.
    EXPECT_EQ(DrawnColors(), std::vector<uint32_t>(3, vyk::ToDeviceColor(0xFF0000FF)));
    ASSERT_EQ(device.TexturedVertexCount(), 3);
    EXPECT_EQ(device.TexturedVertices()[1].x, 2.0f);

    // Starts a new recording; otherwise DrawnColors would return the first placement's three
    // vertices as well.
    device.EndFrame();
    ASSERT_TRUE(plain->Draw());
    EXPECT_EQ(DrawnColors(), std::vector<uint32_t>(3, vyk::ToDeviceColor(kModelColor)));
    // The model's x of 2 plus the placement's 10. The same shared vertices came out at 2 for the
    // other placement.
    EXPECT_EQ(device.TexturedVertices()[1].x, 12.0f);
}

} // namespace
