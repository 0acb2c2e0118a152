/*
 * Checks how render model data is blended per vertex from a base toward a direction, for
 * positions, colours and texture coordinates. The Prepare functions fill in the base, index and
 * curve elements that a source lacks, and ApplyVMO then reads the source and writes the blended
 * result to a target. A vertex's index picks a place on a curve of sixteen samples, and the value
 * there is the weight of the direction. The tests set these elements by hand or through Prepare,
 * apply them to a fresh target, and compare exact values, edge cases of the weight, and what
 * happens to entries that a short element does not cover.
 */
#include "vykRender/renderdata/RenderModelData.h"

#include "tests/support/LogCapture.h"
#include "vykRender/renderdata/VMOBlend.h"
#include "vykRender/renderdata/VMOIndexBuilder.h"
#include "vykRender/tests/TestValues.h"
#include "vykRender/tests/renderdata/ChunkFixtures.h"
#include "vykRender/tests/renderdata/DeviceModelFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <iterator>
#include <string>
#include <limits>

using modeltest::Slot;
using rendertest::EffectiveElement;
using rendertest::Records;
using vyk::ModelColor;
using vyk::RefCountPtr;
using vyk::RenderModelData;
using vyk::TexCoord;
using vyk::Vec3;

namespace {

// Builds an element of count records, the i-th being make(i). E appears in no parameter, so the
// caller has to name it. The result is a bare pointer, which the tests pass straight on to
// SetElementMarked.
template <typename E, typename Make>
E* RecordsOf(int32_t count, Make make)
{
    auto* element = new E;
    for (int32_t i = 0; i < count; ++i)
        element->records.Add(make(i));
    return element;
}

// All sixteen samples are equal, so a finite value is the weight whatever index a vertex has.
// Tests that are not about the index use this to fix the weight.
vyk::RME_floats* Curve(float value)
{
    return RecordsOf<vyk::RME_floats>(16, [=](int32_t) { return value; });
}

// A model of three vertices with directions of every kind, and an instance's data over it.
struct Model {
    // The body can use both pointers because their member initializers run before it, although
    // they are declared further down.
    Model()
    {
        model->SetElementMarked(Slot::position, Records<vyk::RME_Vectors>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
        // Two colours for three vertices, on purpose: the base and the result then have two
        // entries while the index has three.
        model->SetElementMarked(Slot::diffuse, Records<vyk::RME_modelcolors>({{10, 20, 30, 40}, {50, 60, 70, 80}}));
        model->SetElementMarked(Slot::uvs0, Records<vyk::RME_texcoords>({{0, 1}, {1, 0}, {0.5f, 0.5f}}));
        model->SetElementMarked(Slot::vmopdir, Records<vyk::RME_Vectors>({{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}));
        model->SetElementMarked(Slot::vmocdir, Records<vyk::RME_modelcolors>({{0, 0, 0, 0}, {255, 255, 255, 255}}));
        model->SetElementMarked(Slot::vmouvdir, Records<vyk::RME_texcoords>({{1, 0}, {0, 1}, {1, 1}}));
        // The instance gets no elements of its own, so whatever a test finds through it at first
        // comes from the model.
        instance->SetParent(model.Get());
    }

    RefCountPtr<RenderModelData> model = new RenderModelData;
    RefCountPtr<RenderModelData> instance = new RenderModelData;
};

// Prepare is run twice. The first source has directions but no base, index or curve, so each call
// stores something and answers true. The second source has them all, so nothing is stored and the
// answer is false.
TEST(RenderModelVMOTest, PrepareStoresOnlyWhatTheSourceLacks)
{
    Model m;
    RefCountPtr<RenderModelData> target = new RenderModelData;
    // A value other than 0 shows that the index entries come from the builder, since the curve
    // made beside them is all zeros.
    vyk::ConstVMOIndexBuilder quarter(0.25f);
    EXPECT_TRUE(RenderModelData::PrepareVMOPositions(*m.instance, *target, quarter));
    EXPECT_TRUE(RenderModelData::PrepareVMOColors(*m.instance, *target, quarter));
    EXPECT_TRUE(RenderModelData::PrepareVMOTexCoords(*m.instance, *target, quarter));

    const auto& base = EffectiveElement<vyk::RME_Vectors>(*target, Slot::vmoposbase);
    // Compares addresses: a base that shared the model's position element would change along with
    // it.
    EXPECT_NE(&base, m.model->GetElement(Slot::position)) << "the base is a copy";
    ASSERT_EQ(base.Count(), 3);
    EXPECT_EQ(base.records[2], (Vec3{0, 0, 1}));
    // The colour base has to come from diffuse: 80 is the alpha of its second and last entry.
    EXPECT_EQ(EffectiveElement<vyk::RME_modelcolors>(*target, Slot::vmocolbase).records[1].a, 80);
    EXPECT_EQ(EffectiveElement<vyk::RME_texcoords>(*target, Slot::vmouvbase).records[0].v, 1.0f);
    for (int32_t slot : {Slot::vmoposcurve, Slot::vmocolcurve, Slot::vmouvcurve}) {
        // Sixteen zeros give weight 0 at any index, so freshly prepared data shows its base until
        // a curve is set.
        const auto& curve = EffectiveElement<vyk::RME_floats>(*target, slot);
        EXPECT_EQ(curve.Count(), 16);
        for (float sample : curve.records)
            EXPECT_EQ(sample, 0.0f);
    }
    // One index per vertex for every kind, the two colours included.
    for (int32_t slot : {Slot::vmoposindex, Slot::vmocolindex, Slot::vmouvindex}) {
        const auto& index = EffectiveElement<vyk::RME_floats>(*target, slot);
        EXPECT_EQ(index.Count(), 3) << "slot " << slot;
        for (float value : index.records)
            EXPECT_EQ(value, 0.25f);
    }

    // After the merge the instance itself holds the base, index and curve of all three kinds,
    // which is what turns the next answers to false.
    m.instance->MergeFrom(*target);
    RefCountPtr<RenderModelData> again = new RenderModelData;
    EXPECT_FALSE(RenderModelData::PrepareVMOPositions(*m.instance, *again, quarter));
    EXPECT_FALSE(RenderModelData::PrepareVMOColors(*m.instance, *again, quarter));
    EXPECT_FALSE(RenderModelData::PrepareVMOTexCoords(*m.instance, *again, quarter));
    // The mask shows that false also means untouched: not one slot of the second target was
    // filled.
    EXPECT_EQ(again->PresentMask(), 0u);
}

// The source is empty, so there is no diffuse to copy a base from. The answer is still true
// because other elements are stored, among them an index with no entries, as there are no vertices
// to count.
TEST(RenderModelVMOTest, PrepareMakesNoBaseWithoutTheResultSlot)
{
    RefCountPtr<RenderModelData> source = new RenderModelData;
    RefCountPtr<RenderModelData> target = new RenderModelData;
    EXPECT_TRUE(RenderModelData::PrepareVMOColors(*source, *target, vyk::ConstVMOIndexBuilder(0.0f)));
    EXPECT_EQ(target->GetElement(Slot::vmocolbase), nullptr);
    EXPECT_EQ(EffectiveElement<vyk::RME_floats>(*target, Slot::vmocolindex).Count(), 0);
}

// Positions blended from base 0 toward direction (1, 0, 0) give the weight itself.
TEST(RenderModelVMOTest, TheIndexWeighsTwoNeighbouringSamples)
{
    // Each case becomes one vertex, so a single ApplyVMO call covers them all. The neighbour of
    // sample 15 is sample 0: index 15.25 gives 0.75 * 15 + 0.25 * 8 = 13.25.
    struct Case {
        float index;
        float weight;
    };
    // Sample i is i, but sample 0 is 8, so that weighing sample 0 shows.
    const Case cases[] = {
        {15.25f, 0.75f * 15 + 0.25f * 8}, {2.5f, 2.5f}, {0.0f, 8.0f}, {7.0f, 7.0f},
        // Outside the curve the index is clamped first: below to 0, above to just below 16.
        {-3.0f, 8.0f}, {kNaN, 8.0f}, {20.0f, 8.0f}, {kInf, 8.0f}, {-kInf, 8.0f},
    };
    const int32_t count = std::size(cases);
    RefCountPtr<RenderModelData> source = new RenderModelData;
    // The base and the direction need one record per case, because a vertex past the end of the
    // direction would keep its base and show no weight.
    source->SetElementMarked(Slot::vmoposbase, RecordsOf<vyk::RME_Vectors>(count, [](int32_t) { return Vec3{}; }));
    source->SetElementMarked(Slot::vmopdir, RecordsOf<vyk::RME_Vectors>(count, [](int32_t) { return Vec3{1, 0, 0}; }));
    source->SetElementMarked(Slot::vmoposindex,
                             RecordsOf<vyk::RME_floats>(count, [&](int32_t i) { return cases[i].index; }));
    source->SetElementMarked(Slot::vmoposcurve,
                             RecordsOf<vyk::RME_floats>(16, [](int32_t i) { return i == 0 ? 8.0f : float(i); }));

    RefCountPtr<RenderModelData> target = new RenderModelData;
    // The three flags choose positions, colours and texture coordinates, in that order.
    RenderModelData::ApplyVMO(*source, *target, true, false, false);
    const auto& result = EffectiveElement<vyk::RME_Vectors>(*target, Slot::position);
    ASSERT_EQ(result.Count(), count);
    // A tolerance is needed for the indices clamped to just below 16: they still take a trace of
    // sample 15, so the result is close to 8 but need not equal it.
    for (int32_t i = 0; i < count; ++i)
        EXPECT_NEAR(result.records[i].x, cases[i].weight, 1e-4f) << "index " << cases[i].index;
}

TEST(RenderModelVMOTest, ApplyBlendsEachKindFromItsBaseTowardItsDirection)
{
    Model m;
    // Source and target are the same object here, so the instance receives its own base, index and
    // curve and can serve as the source of ApplyVMO.
    RenderModelData::PrepareVMOPositions(*m.instance, *m.instance, vyk::ConstVMOIndexBuilder(0.0f));
    RenderModelData::PrepareVMOColors(*m.instance, *m.instance, vyk::ConstVMOIndexBuilder(0.0f));
    RenderModelData::PrepareVMOTexCoords(*m.instance, *m.instance, vyk::ConstVMOIndexBuilder(0.0f));
    // These replace the zero curves that Prepare has just stored; with those left in place every
    // result would equal its base.
    m.instance->SetElementMarked(Slot::vmoposcurve, Curve(0.5f));
    m.instance->SetElementMarked(Slot::vmocolcurve, Curve(0.5f));
    m.instance->SetElementMarked(Slot::vmouvcurve, Curve(0.25f));

    RefCountPtr<RenderModelData> target = new RenderModelData;
    RenderModelData::ApplyVMO(*m.instance, *target, true, false, true);
    // Half way from (0, 1, 0) to (0, 2, 0). The weights 0.5 and 0.25 are exact in binary, so the
    // floats can be compared for equality.
    EXPECT_EQ(EffectiveElement<vyk::RME_Vectors>(*target, Slot::position).records[1], (Vec3{0, 1.5f, 0}));
    const auto& uvs = EffectiveElement<vyk::RME_texcoords>(*target, Slot::uvs0);
    // A quarter of the way from (0, 1) to (1, 0): u rises from 0 to 0.25 and v falls from 1 to
    // 0.75.
    EXPECT_EQ(uvs.records[0].u, 0.25f);
    EXPECT_EQ(uvs.records[0].v, 0.75f);
    EXPECT_EQ(target->GetElement(Slot::diffuse), nullptr) << "the colour flag was not set";

    // The same target is used again, now with the colour flag alone, and gains the diffuse element
    // it lacked a moment ago.
    RenderModelData::ApplyVMO(*m.instance, *target, false, true, false);
    const auto& colors = EffectiveElement<vyk::RME_modelcolors>(*target, Slot::diffuse);
    // The count follows the colour base, not the three entries of the index.
    ASSERT_EQ(colors.Count(), 2);
    // Half way from 10 toward 0 gives 5; from 50 toward 255, 152.5 truncates to 152.
    EXPECT_EQ(colors.records[0].r, 5);
    EXPECT_EQ(colors.records[1].r, 152);
    EXPECT_EQ(EffectiveElement<vyk::RME_Vectors>(*m.instance, Slot::vmoposbase).records[1], (Vec3{0, 1, 0}))
        << "applying leaves the base alone";
}

TEST(RenderModelVMOTest, ColourWeightsZeroAndOneGiveBaseAndDirectionByteForByte)
{
    // Red runs through all 256 values, upwards in the base and downwards in the direction, and the
    // other channels are derived from it. Entry 0 is {0, 0, 255, 0x5A} in the base and {255, 127,
    // 0, 0xA5} in the direction, so a mixed-up channel or a rounding error of one shows.
    auto bytes = [](bool reversed) {
        return RecordsOf<vyk::RME_modelcolors>(256, [=](int32_t i) {
            uint8_t v = uint8_t(reversed ? 255 - i : i);
            return ModelColor{v, uint8_t(v / 2), uint8_t(255 - v), uint8_t(v ^ 0x5A)};
        });
    };
    for (float weight : {0.0f, 1.0f}) {
        RefCountPtr<RenderModelData> source = new RenderModelData;
        source->SetElementMarked(Slot::vmocolbase, bytes(false));
        source->SetElementMarked(Slot::vmocdir, bytes(true));
        // Whole numbers from 0 to 15, so each of the sixteen samples is hit exactly.
        source->SetElementMarked(Slot::vmocolindex, RecordsOf<vyk::RME_floats>(256, [](int32_t i) { return i % 16; }));
        source->SetElementMarked(Slot::vmocolcurve, Curve(weight));
        RefCountPtr<RenderModelData> target = new RenderModelData;
        RenderModelData::ApplyVMO(*source, *target, false, true, false);
        // Weight 0 must give back the base and weight 1 the direction, so the expected bytes are
        // read from the source itself.
        const auto& expected =
            EffectiveElement<vyk::RME_modelcolors>(*source, weight == 0.0f ? Slot::vmocolbase : Slot::vmocdir);
        const auto& result = EffectiveElement<vyk::RME_modelcolors>(*target, Slot::diffuse);
        ASSERT_EQ(result.Count(), 256);
        for (int32_t i = 0; i < 256; ++i) {
            const ModelColor& a = result.records[i];
            const ModelColor& b = expected.records[i];
            EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << "weight " << weight << " entry " << i;
        }
    }
}

// Results that leave the byte range must stop at its ends instead of wrapping. Weight 2 gives 50 +
// 2 * 150 = 350, stored as 255; weight -1 gives 50 - 150 = -100, stored as 0. A result that is not
// a number is stored as 0 too.
TEST(RenderModelVMOTest, ColourWeightsOutsideZeroToOneSaturate)
{
    struct Case {
        float weight;
        uint8_t expected; // blended from base 50 toward 200
    };
    // An infinite weight blends to infinity minus infinity, not a number.
    const Case cases[] = {{2.0f, 255}, {-1.0f, 0}, {kNaN, 0}, {kInf, 0}};
    for (const Case& c : cases) {
        RefCountPtr<RenderModelData> source = new RenderModelData;
        source->SetElementMarked(Slot::vmocolbase, Records<vyk::RME_modelcolors>({{50, 50, 50, 50}}));
        source->SetElementMarked(Slot::vmocdir, Records<vyk::RME_modelcolors>({{200, 200, 200, 200}}));
        source->SetElementMarked(Slot::vmocolindex, Records<vyk::RME_floats>({0.0f}));
        source->SetElementMarked(Slot::vmocolcurve, Curve(c.weight));
        RefCountPtr<RenderModelData> target = new RenderModelData;
        RenderModelData::ApplyVMO(*source, *target, false, true, false);
        EXPECT_EQ(EffectiveElement<vyk::RME_modelcolors>(*target, Slot::diffuse).records[0].g, c.expected)
            << "weight " << c.weight;
    }
}

#if defined(__SSE2__)
// The scalar form is the reference, and the vector form has to match it byte for byte, also for
// weights outside 0 to 1 and those that are not finite. Built only where the compiler defines
// __SSE2__.
TEST(RenderModelVMOTest, TheVectorColourBlendGivesTheScalarFormsBytes)
{
    const float weights[] = {0.0f, 0.1f, 0.25f, 0.5f, 0.7f, 0.9999f, 1.0f, -0.5f, 1.5f, kNaN, kInf, -kInf};
    for (float w : weights) {
        for (int b = 0; b < 256; ++b) {
            for (int d : {0, 1, 77, 128, 254, 255}) {
                // The channels differ from one another, so swapped lanes show. With b = 10 and d =
                // 77 the base is {10, 245, 3, 77} and the direction {77, 10, 178, 71}.
                ModelColor base{uint8_t(b), uint8_t(255 - b), uint8_t(b / 3), uint8_t(d)};
                ModelColor direction{uint8_t(d), uint8_t(b), uint8_t(255 - d), uint8_t(b ^ d)};
                ModelColor scalar = vyk::VMOBlend::ColorScalar(base, direction, w);
                ModelColor vector = vyk::VMOBlend::ColorSSE2(base, direction, w);
                // ASSERT ends the test at the first difference; the loops make 18432 comparisons,
                // and a general fault would otherwise flood the output.
                ASSERT_TRUE(scalar.r == vector.r && scalar.g == vector.g && scalar.b == vector.b && scalar.a == vector.a)
                    << "weight " << w << " base " << b << " direction " << d;
            }
        }
    }
}
#endif

TEST(RenderModelVMOTest, EntriesPastAShortDirectionOrIndexKeepTheirBaseAndAreReportedOnce)
{
    // Has to exist before the first ApplyVMO, so that the message of the first frame is caught.
    LogCapture log;
    RefCountPtr<RenderModelData> source = new RenderModelData;
    // Four bases, two directions and three indices: only the first two vertices have all they
    // need, so the shortest element decides.
    source->SetElementMarked(Slot::vmoposbase, Records<vyk::RME_Vectors>({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}}));
    source->SetElementMarked(Slot::vmopdir, Records<vyk::RME_Vectors>({{0, 0, 0}, {0, 0, 0}}));
    source->SetElementMarked(Slot::vmoposindex, Records<vyk::RME_floats>({0, 0, 0}));
    source->SetElementMarked(Slot::vmoposcurve, Curve(1.0f));
    source->SetElementMarked(Slot::vmouvbase, Records<vyk::RME_texcoords>({{0.5f, 0.5f}, {0.25f, 0.25f}}));
    source->SetElementMarked(Slot::vmouvdir, Records<vyk::RME_texcoords>({{1, 1}, {1, 1}}));
    // For the texture coordinates the index is the short one: one entry for two bases, so the
    // second keeps (0.25, 0.25).
    source->SetElementMarked(Slot::vmouvindex, Records<vyk::RME_floats>({0}));
    source->SetElementMarked(Slot::vmouvcurve, Curve(1.0f));

    // The source stays the same while the target is new in each frame, so a report that is given
    // once must be remembered outside the target.
    for (int frame = 0; frame < 2; ++frame) {
        RefCountPtr<RenderModelData> target = new RenderModelData;
        RenderModelData::ApplyVMO(*source, *target, true, false, true);
        const auto& positions = EffectiveElement<vyk::RME_Vectors>(*target, Slot::position);
        ASSERT_EQ(positions.Count(), 4);
        EXPECT_EQ(positions.records[1], (Vec3{0, 0, 0}));
        EXPECT_EQ(positions.records[2], (Vec3{3, 3, 3}));
        EXPECT_EQ(positions.records[3], (Vec3{4, 4, 4}));
        const auto& uvs = EffectiveElement<vyk::RME_texcoords>(*target, Slot::uvs0);
        ASSERT_EQ(uvs.Count(), 2);
        EXPECT_EQ(uvs.records[0].u, 1.0f);
        EXPECT_EQ(uvs.records[1].u, 0.25f);
    }
    // Two kinds fall short in each of two frames, four times in all, yet a single line may name
    // ApplyVMO.
    int reports = 0;
    for (const std::string& line : log.lines)
        reports += line.find("RenderModelData::ApplyVMO") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

TEST(RenderModelVMOTest, HasVMOLooksAtTheEffectiveDirections)
{
    // Null is a permitted argument and counts as having no directions.
    EXPECT_FALSE(RenderModelData::HasVMO(nullptr));
    EXPECT_FALSE(RenderModelData::HasVMOColors(nullptr));
    RefCountPtr<RenderModelData> model = new RenderModelData;
    RefCountPtr<RenderModelData> instance = new RenderModelData;
    instance->SetParent(model.Get());
    EXPECT_FALSE(RenderModelData::HasVMO(instance.Get()));
    // The direction is set on the parent and asked for through the instance. It is enough by
    // itself: no base, index or curve is present.
    model->SetElementMarked(Slot::vmocdir, Records<vyk::RME_modelcolors>({{1, 2, 3, 4}}));
    EXPECT_TRUE(RenderModelData::HasVMO(instance.Get()));
    EXPECT_TRUE(RenderModelData::HasVMOColors(instance.Get()));
    EXPECT_FALSE(RenderModelData::HasVMOPositions(instance.Get()));
    EXPECT_FALSE(RenderModelData::HasVMOTexCoords(instance.Get()));
    // A direction of the instance's own counts as well, beside the one it has through its parent.
    instance->SetElementMarked(Slot::vmouvdir, Records<vyk::RME_texcoords>({{0, 0}}));
    EXPECT_TRUE(RenderModelData::HasVMOTexCoords(instance.Get()));
}

using RenderModelVMOFileTest = modeltest::ModelFileTest;

// Render data read from a file may hold directions of any count: a short one is read as it stands, and
// applying it reads nothing past its end.
TEST_F(RenderModelVMOFileTest, ShortDirectionsReadFromAFileKeepTheirBase)
{
    modeltest::Payload payload([](vyk::ChunkOutput& out) {
        out.WriteInt32(0);
        modeltest::Chunk(out, "position", [&] {
            out.WriteInt32(3).WriteVec3({1, 0, 0}).WriteVec3({0, 1, 0}).WriteVec3({0, 0, 1});
        });
        // A count of 1 and one vector, against three positions. Reading accepts the mismatch, so
        // it is left to ApplyVMO to cope with it.
        modeltest::Chunk(out, "vmopdir", [&] { out.WriteInt32(1).WriteVec3({5, 5, 5}); });
    });
    RefCountPtr<RenderModelData> data = new RenderModelData;
    ASSERT_TRUE(data->ReadChunks(payload.Input(), "short.chn"));
    ASSERT_EQ(EffectiveElement<vyk::RME_Vectors>(*data, Slot::vmopdir).Count(), 1);

    LogCapture log;
    // Makes a base of three entries from the positions that were read, while the direction keeps
    // its single entry.
    RenderModelData::PrepareVMOPositions(*data, *data, vyk::ConstVMOIndexBuilder(0.0f));
    data->SetElementMarked(Slot::vmoposcurve, Curve(1.0f));
    RefCountPtr<RenderModelData> target = new RenderModelData;
    RenderModelData::ApplyVMO(*data, *target, true, false, false);
    const auto& positions = EffectiveElement<vyk::RME_Vectors>(*target, Slot::position);
    ASSERT_EQ(positions.Count(), 3);
    // At weight 1 vertex 0 lands on the only direction, (5, 5, 5); vertex 2 has none and stays at
    // (0, 0, 1).
    EXPECT_EQ(positions.records[0], (Vec3{5, 5, 5}));
    EXPECT_EQ(positions.records[2], (Vec3{0, 0, 1}));
    EXPECT_TRUE(log.Has({"RenderModelData::ApplyVMO", "position"}));
}

} // namespace
