/*
 * Checks the cutting of triangles at the two bounds of an elevation band, and the building of that
 * band into a model instance. The first tests hand BuildClipped a primitive group and a
 * HazeBandRange, with corners placed by PointAt at chosen band parameters: 0 is the lower bound, 1
 * the upper. The later ones run the whole update on HazeModel, where bounds and colour come from
 * HazeDevice. The instance is built from shared model data, which must stay unchanged, so results
 * are read from the instance's own elements.
 */
#include "vykRender/placement/HazeBand.h"

#include "tests/support/RecordingRenderDevice.h"
#include "vykRender/placement/StaticModelInst.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/tests/renderdata/DeviceModelFixtures.h"
#include "vykRender/tests/renderdata/ModelFakes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using rendertest::OwnElement;
using rendertest::Slot;
using vyk::Array;
using vyk::RefCountPtr;
using vyk::RenderModelData;
using vyk::Vec3;

namespace {

// The band runs from elevation sine 0 to 0.25: t = 4 x the sine of a point's elevation.
constexpr float kLower = 0.0f;
constexpr float kUpper = 0.25f;

// A point of band parameter t, at the given turn about z and distance from the origin.
Vec3 PointAt(float t, float turn, float distance)
{
    // Valid for t from -4 to 4; beyond that the sine passes 1 and the root below gets a negative
    // number. t = 2 gives sine 0.5.
    float sine = kLower + t * (kUpper - kLower);
    // The cosine of the elevation: it makes the direction a unit vector, so that distance scales
    // the point without changing its t.
    float across = std::sqrt(1.0f - sine * sine);
    return Vec3{std::cos(turn) * across, std::sin(turn) * across, sine} * distance;
}

float Area(const Vec3& a, const Vec3& b, const Vec3& c)
{
    return 0.5f * (b - a).Cross(c - a).Length();
}

// Corners 0 to 2 of the input, then the new vertices 3, 4, ... as weights of the three corners.
struct ClipCase {
    const char* name;
    float t[3];
    std::vector<std::array<uint16_t, 3>> triangles;
    std::vector<std::array<float, 3>> newVertices;
};

// Cuts lie where t, taken as linear along the edge, reaches a bound. From t 2 to 0.5 the bound 1
// is reached after 1 / 1.5 = 2/3 of the edge, giving the weights 1/3 and 2/3; from -1 to 2 the
// bound 0 lies at 1/3 and the bound 1 at 2/3.
constexpr float k13 = 1.0f / 3.0f;
constexpr float k23 = 2.0f / 3.0f;

TEST(HazeBandTest, BuildClippedCutsEachTriangleAlongBothBoundsKeepingItsAreaAndWinding)
{
    // Only a triangle wholly below the band disappears; when a triangle is cut, its pieces below
    // are kept. If both bounds part one corner from the other two, vertices 3 and 4 lie on the
    // lower bound and 5 and 6 on the upper, whichever way up the triangle is. With a corner in
    // each zone, 3 and 4 lie on the edges from the inside corner to the next and to the last, and
    // the edge opposite gets 5 at the lower bound and 6 at the upper.
    const ClipCase cases[] = {
        {"wholly inside: copied", {0.2f, 0.5f, 0.9f}, {{0, 1, 2}}, {}},
        {"wholly below: dropped", {-0.1f, -0.5f, -2.0f}, {}, {}},
        {"wholly above: copied", {1.5f, 2.0f, 3.0f}, {{0, 1, 2}}, {}},
        {"one corner above: three pieces, new vertices a third of the way from the inside corners at 1",
         {2.0f, 0.5f, 0.5f},
         {{0, 3, 4}, {3, 1, 2}, {3, 2, 4}},
         {{k13, k23, 0}, {k13, 0, k23}}},
        {"one corner below: three pieces, the piece below kept",
         {-1.0f, 0.5f, 0.5f},
         {{0, 3, 4}, {3, 1, 2}, {3, 2, 4}},
         {{k13, k23, 0}, {k13, 0, k23}}},
        {"the corner alone below is the last one: the pieces start from it",
         {0.5f, 0.5f, -1.0f},
         {{2, 3, 4}, {3, 0, 1}, {3, 1, 4}},
         {{k23, 0, k13}, {0, k23, k13}}},
        {"one corner below, two above: five pieces across the band",
         {-1.0f, 2.0f, 2.0f},
         {{0, 3, 4}, {3, 6, 4}, {3, 5, 6}, {5, 1, 2}, {5, 2, 6}},
         {{k23, k13, 0}, {k23, 0, k13}, {k13, k23, 0}, {k13, 0, k23}}},
        {"one corner above, two below: five pieces from the top",
         {2.0f, -1.0f, -1.0f},
         {{0, 5, 6}, {5, 4, 6}, {5, 3, 4}, {3, 1, 2}, {3, 2, 4}},
         {{k13, k23, 0}, {k13, 0, k23}, {k23, k13, 0}, {k23, 0, k13}}},
        {"inside, below, above: five pieces fanned from the inside corner",
         {0.5f, -1.0f, 2.0f},
         {{1, 5, 3}, {0, 3, 5}, {0, 5, 6}, {0, 6, 4}, {2, 4, 6}},
         {{k23, k13, 0}, {k23, 0, k13}, {0, k23, k13}, {0, k13, k23}}},
        {"inside, above, below: five pieces the other way round",
         {0.5f, 2.0f, -1.0f},
         {{1, 6, 3}, {0, 3, 6}, {0, 6, 5}, {0, 5, 4}, {2, 4, 5}},
         {{k23, k13, 0}, {k23, 0, k13}, {0, k13, k23}, {0, k23, k13}}},
    };
    // With the axes as corner normals, an interpolated normal is simply its three weights. It is
    // expected as it stands, not scaled to unit length: {1/3, 2/3, 0} stays so.
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    vyk::HazeBandRange range{vyk::Matrix(), kLower, 1.0f / (kUpper - kLower)};
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        Array<Vec3> positions, normals;
        for (int j = 0; j < 3; ++j) {
            positions.Add(PointAt(c.t[j], 2.0944f * float(j), 1.0f + float(j)));
            normals.Add(axes[j]);
        }
        vyk::PrimGroup in, out;
        for (uint16_t i : {0, 1, 2})
            in.indices.Add(i);
        in.NTris = 1;
        out.NStrips = 2;
        BuildClipped(out, in, positions, &normals, range);

        EXPECT_EQ(out.NStrips, 0);
        ASSERT_EQ(out.NTris, c.triangles.size());
        ASSERT_EQ(out.indices.Count(), int32_t(3 * c.triangles.size()));
        ASSERT_EQ(positions.Count(), int32_t(3 + c.newVertices.size()));
        ASSERT_EQ(normals.Count(), positions.Count());
        for (size_t v = 0; v < c.newVertices.size(); ++v) {
            const auto& w = c.newVertices[v];
            Vec3 expected = positions[0] * w[0] + positions[1] * w[1] + positions[2] * w[2];
            EXPECT_LT((positions[3 + v] - expected).Length(), 1e-5f) << "vertex " << 3 + v;
            EXPECT_LT((normals[3 + v] - Vec3{w[0], w[1], w[2]}).Length(), 1e-5f) << "normal " << 3 + v;
        }
        Vec3 inputNormal = (positions[1] - positions[0]).Cross(positions[2] - positions[0]);
        float area = 0.0f;
        for (size_t k = 0; k < c.triangles.size(); ++k) {
            const uint16_t* i = out.indices.At(int32_t(3 * k));
            EXPECT_EQ((std::array<uint16_t, 3>{i[0], i[1], i[2]}), c.triangles[k]) << "triangle " << k;
            // The dot product is positive just when the piece faces as the input does; a piece
            // without area would give 0 and fail as well.
            Vec3 normal = (positions[i[1]] - positions[i[0]]).Cross(positions[i[2]] - positions[i[0]]);
            EXPECT_GT(normal.Dot(inputNormal), 0.0f) << "triangle " << k << " keeps the winding";
            area += Area(positions[i[0]], positions[i[1]], positions[i[2]]);
        }
        // A gap would make the sum smaller and an overlap larger. The dropped triangle has no
        // pieces to add up.
        if (!c.triangles.empty()) {
            EXPECT_NEAR(area, Area(positions[0], positions[1], positions[2]), 1e-5f);
        }
    }
}

TEST(HazeBandTest, CutsStopWhereVertexNumbersOrTheGroupsTriangleCountWouldPassSixteenBits)
{
    vyk::HazeBandRange range{vyk::Matrix(), kLower, 1.0f / (kUpper - kLower)};
    vyk::PrimGroup in, out;
    for (uint16_t i : {0, 1, 2})
        in.indices.Add(i);
    in.NTris = 1;

    // Four new vertices would be numbered up to 65536: the triangle is copied whole.
    Array<Vec3> positions(65533, Vec3{}, vyk::AllocKind::Misc);
    // t -1, 2 and 2 needs four new vertices, 65533 to 65536, and a 16-bit index ends at 65535.
    positions[0] = PointAt(-1.0f, 0.0f, 1.0f);
    positions[1] = PointAt(2.0f, 2.0f, 1.0f);
    positions[2] = PointAt(2.0f, 4.0f, 1.0f);
    BuildClipped(out, in, positions, nullptr, range);
    EXPECT_EQ(out.NTris, 1);
    EXPECT_EQ(positions.Count(), 65533);

    // 13108 triangles of five pieces each would pass 65535 triangles: the group stops before.
    Array<Vec3> corners;
    for (int j = 0; j < 3; ++j)
        corners.Add(positions[j]);
    // The first triangle is in the group already, so the loop starts at 1. All use corners 0 to 2,
    // yet each is cut with four vertices of its own.
    for (int k = 1; k < 13108; ++k) {
        for (uint16_t i : {0, 1, 2})
            in.indices.Add(i);
    }
    in.NTris = 13108;
    // out still holds the triangle from the call above; the exact counts show that it is replaced.
    // 13107 x 5 = 65535 fills the 16-bit range, so the last triangle is left out, not even copied
    // whole. The vertices end at 52431, so it is the triangle count that stops the group here.
    BuildClipped(out, in, corners, nullptr, range);
    EXPECT_EQ(out.NTris, 13107 * 5);
    EXPECT_EQ(out.indices.Count(), 3 * 13107 * 5);
    EXPECT_EQ(corners.Count(), 3 + 13107 * 4);
}

TEST(HazeBandTest, AVertexAtTheOriginCountsAsElevationZero)
{
    vyk::HazeBandRange range{vyk::Matrix(), -0.5f, 1.0f};
    // The origin has no direction to take a sine from, so 0 is used: (0 + 0.5) x 1 = 0.5. Straight
    // up has sine 1 and gives 1.5.
    EXPECT_EQ(range.ParameterOf({0, 0, 0}), 0.5f);
    EXPECT_EQ(range.ParameterOf({0, 0, 3}), 1.5f);
}

// A device whose sky fog is the haze band.
class HazeDevice : public vyk::RecordingRenderDevice {
public:
    void GetSkyFog(bool* enabled, int32_t*, float* lower, float* upper, float*, vyk::Vec4* color) const override
    {
        *enabled = bandEnabled;
        *lower = bandLower;
        *upper = bandUpper;
        *color = {0.5f, 0.25f, 1.0f, 1.0f};
    }

    bool bandEnabled = true;
    float bandLower = kLower;
    float bandUpper = kUpper;
};

// A model with four material entries (ModelFakes), six vertices turned upside down, so that the placement's
// half turn about x brings them to band parameters 0.5, 0.5, 0.5 and -1, 2, 2, two triangles over them,
// vertex colours and texture indices 7.
struct HazeModel {
    HazeModel()
    {
        const float t[6] = {0.5f, 0.5f, 0.5f, -1.0f, 2.0f, 2.0f};
        auto* positions = new vyk::RME_Vectors;
        auto* normals = new vyk::RME_Vectors;
        auto* colors = new vyk::RME_modelcolors;
        auto* textures = new vyk::RME_uint16s;
        for (int k = 0; k < 6; ++k) {
            Vec3 p = PointAt(t[k], 2.0944f * float(k % 3), 10.0f);
            // The half turn about x negates y and z and is its own inverse, so the placement
            // restores p: for t 2, z is stored as -5 and turned back to 5.
            positions->records.Add({p.x, -p.y, -p.z});
            normals->records.Add({0, 0, 1});
            colors->records.Add({1, 2, 3, 4});
            textures->records.Add(7);
        }
        auto* prims = new vyk::RME_primgroups;
        vyk::PrimGroup group;
        for (uint16_t i : {0, 1, 2, 3, 4, 5})
            group.indices.Add(i);
        group.NTris = 2;
        group.MaterialIdx = 1;
        prims->records.Add(group);
        model.data->SetElementMarked(Slot::position, positions);
        model.data->SetElementMarked(Slot::normals, normals);
        model.data->SetElementMarked(Slot::diffuse, colors);
        model.data->SetElementMarked(Slot::textures, textures);
        model.data->SetElementMarked(Slot::prims, prims);
        // The offset must not count towards elevation: with it, each vertex would be near sine
        // 0.8, above the band, and no alpha would come out as 127 or 0.
        placement.SetRows({1, 0, 0}, {0, -1, 0}, {0, 0, -1}, &offset);
    }

    rendertest::SharedModel model;
    RefCountPtr<RenderModelData> instance = model.NewInstance();
    Vec3 offset{100, 200, 300};
    vyk::Matrix placement;
};

TEST(HazeBandTest, UpdateBuildsTheBandOnceIntoTheInstancesOwnElements)
{
    HazeModel m;
    HazeDevice device;
    uint64_t modelPresent = m.model.data->PresentMask();
    vyk::UpdateHazeBand(m.instance.Get(), m.placement, &device);

    // One band material after the four entries, in each material-indexed element.
    ASSERT_EQ(OwnElement<vyk::RME_material_controls>(*m.instance, Slot::mtlctrl).Count(), 5);
    const auto& controls = OwnElement<vyk::RME_matlyr_controls>(*m.instance, Slot::mlyrctrl0);
    ASSERT_EQ(controls.Count(), 5);
    EXPECT_EQ(controls.records[4].flags, 0x0C000000);
    EXPECT_EQ(controls.records[4].value, 0.0f);
    EXPECT_EQ(controls.records[4].param1, -1);
    EXPECT_EQ(controls.records[4].param2, 1);
    const auto& colors = OwnElement<vyk::RME_matlyr_colors>(*m.instance, Slot::mlyrcolr0);
    ASSERT_EQ(colors.Count(), 5);
    for (const vyk::Vec4& color : colors.records[4].colors)
        EXPECT_EQ(color, vyk::ColorBlack);
    const auto& textures = OwnElement<vyk::RME_pixmaps>(*m.instance, Slot::texture0);
    ASSERT_EQ(textures.Count(), 5);
    EXPECT_EQ(textures.records[4].frames.Count(), 0);

    // The group's band copy: the inside triangle whole, the other cut in five with four new vertices.
    const auto& prims = OwnElement<vyk::RME_primgroups>(*m.instance, Slot::prims);
    ASSERT_EQ(prims.Count(), 2);
    EXPECT_EQ(prims.records[0].NTris, 2);
    EXPECT_EQ(prims.records[1].MaterialIdx, 4u);
    EXPECT_EQ(prims.records[1].NTris, 6);
    // Six vertices of the model and four from the cuts; the per-vertex elements grow together, so
    // that one index fits them all.
    EXPECT_EQ(OwnElement<vyk::RME_Vectors>(*m.instance, Slot::position).Count(), 10);
    EXPECT_EQ(OwnElement<vyk::RME_Vectors>(*m.instance, Slot::normals).Count(), 10);
    const auto& indices = OwnElement<vyk::RME_uint16s>(*m.instance, Slot::textures).records;
    ASSERT_EQ(indices.Count(), 10);
    EXPECT_EQ(indices[5], 7);
    EXPECT_EQ(indices[6], 0);
    EXPECT_EQ(indices[9], 0);

    // Vertex colours: the band's, alpha t limited to 0..1; the diffuse source becomes extended colours.
    const auto& vertexColors = OwnElement<vyk::RME_modelcolors>(*m.instance, Slot::colorext).records;
    ASSERT_EQ(vertexColors.Count(), 10);
    // A channel is multiplied by 255 and cut to a whole number: 0.5 gives 127 and 0.25 gives 63.
    // For alpha, t 0.5 gives 127, -1 is limited to 0 and 2 to 255.
    const uint8_t alphas[6] = {127, 127, 127, 0, 255, 255};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(vertexColors[k].r, 127) << k;
        EXPECT_EQ(vertexColors[k].g, 63) << k;
        EXPECT_EQ(vertexColors[k].b, 255) << k;
        EXPECT_EQ(vertexColors[k].a, alphas[k]) << k;
    }

    // The model's data is as it was; a second update builds nothing.
    EXPECT_EQ(m.model.data->PresentMask(), modelPresent);
    EXPECT_EQ(m.model.data->GetElementAs<vyk::RME_Vectors>(Slot::position)->Count(), 6);
    EXPECT_EQ(m.model.data->GetElementAs<vyk::RME_primgroups>(Slot::prims)->Count(), 1);
    EXPECT_EQ(m.model.data->GetElementAs<vyk::RME_material_controls>(Slot::mtlctrl)->Count(), 4);
    const vyk::RenderModelElement* built = m.instance->GetElement(Slot::prims);
    // Cleared so that an element set by the second update would show in the mask.
    m.instance->ClearDirtyMask();
    vyk::UpdateHazeBand(m.instance.Get(), m.placement, &device);
    EXPECT_EQ(m.instance->GetElement(Slot::prims), built);
    EXPECT_EQ(prims.Count(), 2);
    EXPECT_EQ(m.instance->DirtyMask(), 0u);
}

// A placement of the haze model: its transform is the model's half turn, its data the instance's.
class HazePlacement : public vyk::StaticModelInst {
public:
    // The base gets null pointers; the getters below supply transform and data from m, which has
    // to outlive the placement.
    explicit HazePlacement(HazeModel& m)
        : StaticModelInst(nullptr, nullptr, m.placement, nullptr, true, kUnlit, false), m_model(m)
    {
    }
    const vyk::Matrix& GetTransform() const override { return m_model.placement; }
    RenderModelData* GetRenderData() const override { return m_model.instance.Get(); }
    bool Draw() override { return true; }

private:
    HazeModel& m_model;
};

TEST(HazeBandTest, APlacementBuildsItsBandOnceFromTheProgramsDevice)
{
    HazeModel m;
    HazeDevice device;
    HazePlacement placement(m);
    // Without a device nothing is built, and the attempt is not remembered as done: the next call
    // still builds.
    placement.UpdateHazeBand();
    EXPECT_EQ(m.instance->PresentMask(), 0u) << "without a device";

    vyk::RenderDevice::SetInstance(&device);
    placement.UpdateHazeBand();
    const vyk::RenderModelElement* built = m.instance->GetElement(Slot::prims);
    placement.UpdateHazeBand();
    // Cleared before the ASSERT below, which leaves the test when it fails, and before device goes
    // out of scope.
    vyk::RenderDevice::SetInstance(nullptr);
    EXPECT_EQ(m.instance->GetElement(Slot::prims), built);
    const auto& prims = OwnElement<vyk::RME_primgroups>(*m.instance, Slot::prims);
    ASSERT_EQ(prims.Count(), 2);
    // Unturned, the first triangle would lie at t -0.5, wholly below the band, and be dropped.
    EXPECT_EQ(prims.records[1].NTris, 6) << "cut by the band as the placement turns the model";
    EXPECT_EQ(OwnElement<vyk::RME_modelcolors>(*m.instance, Slot::colorext).records[4].a, 255);
}

TEST(HazeBandTest, WithoutABandOrWithoutWhatItIsBuiltFromNothingChanges)
{
    struct Case {
        const char* name;
        bool enabled;
        float upper;
        int32_t missingSlot; // -1: none
    };
    // One missing input is enough to stop the update, and it must stop before setting anything:
    // the whole mask of the instance stays 0, not just the prims slot.
    const Case cases[] = {
        {"no band in force", false, kUpper, -1},
        {"equal bounds", true, kLower, -1},
        {"no positions", true, kUpper, Slot::position},
        {"no vertex colours", true, kUpper, Slot::diffuse},
        {"no material entries", true, kUpper, Slot::mtlctrl},
        {"no layer-0 colours", true, kUpper, Slot::mlyrcolr0},
        {"no layer-0 controls", true, kUpper, Slot::mlyrctrl0},
        {"no layer-0 textures", true, kUpper, Slot::texture0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HazeModel m;
        if (c.missingSlot >= 0)
            m.model.data->ClearElement(c.missingSlot);
        HazeDevice device;
        device.bandEnabled = c.enabled;
        // With the upper bound equal to the lower the width is 0 and has no reciprocal, so such a
        // band counts as none.
        device.bandUpper = c.upper;
        vyk::UpdateHazeBand(m.instance.Get(), m.placement, &device);
        EXPECT_EQ(m.instance->PresentMask(), 0u);
    }
    // The PC device never has a band.
    HazeModel m;
    vyk::RecordingRenderDevice pc;
    vyk::UpdateHazeBand(m.instance.Get(), m.placement, &pc);
    vyk::UpdateHazeBand(m.instance.Get(), m.placement, nullptr);
    EXPECT_EQ(m.instance->PresentMask(), 0u);
}

TEST(HazeBandTest, MakePrivateElementsPrefersExtendedColoursWithEntries)
{
    struct Case {
        const char* name;
        // 0 differs from -1: the element is there but empty, and the diffuse colours are used all
        // the same.
        int32_t extendedCount; // -1: no element
        uint8_t expectedRed;   // diffuse red is 1, extended red 9
    };
    const Case cases[] = {
        {"diffuse only", -1, 1},
        {"empty extended colours", 0, 1},
        {"extended colours", 6, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HazeModel m;
        if (c.extendedCount >= 0) {
            auto* extended = new vyk::RME_modelcolors;
            for (int k = 0; k < c.extendedCount; ++k)
                extended->records.Add({9, 9, 9, 9});
            m.model.data->SetElementMarked(Slot::colorext, extended);
        }
        EXPECT_EQ(vyk::MakePrivateElements(*m.instance), 1);
        const auto& colors = OwnElement<vyk::RME_modelcolors>(*m.instance, Slot::colorext);
        ASSERT_EQ(colors.Count(), 6);
        EXPECT_EQ(colors.records[0].r, c.expectedRed);
        EXPECT_NE(m.instance->GetElement(Slot::colorext), m.model.data->GetElement(Slot::colorext));
        EXPECT_NE(m.instance->GetElement(Slot::position), m.model.data->GetElement(Slot::position));
        EXPECT_EQ(m.instance->GetElement(Slot::uvs0), nullptr) << "absent elements stay absent";
    }
}

} // namespace
