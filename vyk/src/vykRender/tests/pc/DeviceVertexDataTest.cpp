/*
 * Checks the record that turns a model's element data into vertex arrays, morph frames and
 * per-material state for the device. A test builds small models with RenderDataBuilder, calls
 * Build, SetColours or SetFlags, and compares the packed result with values worked out by hand.
 * The later tests follow an instance: the model's record is built first, CopyShared lends its
 * arrays to a second record, the instance marks changed elements, and ApplyChanges then updates
 * that second record. Snapshot and ModelAndInstance serve those tests. The rule running through
 * them is that the model's own arrays stay as they were, so a changed instance must get arrays of
 * its own.
 */
#include "vykRender/pc/DeviceVertexData.h"

#include "vykRender/pc/FrameBatcher.h"
#include "vykRender/renderdata/ModelKeywords.h"
#include "vykRender/tests/model/ModelFileFixtures.h"
#include "vykRender/tests/renderdata/DeviceModelFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using rendertest::Joint;
using rendertest::KeyedPixmap;
using rendertest::MaterialSetup;
using rendertest::RenderDataBuilder;
using vyk::DeviceMaterial;
using vyk::DeviceVertexData;
using vyk::RefCountPtr;
using vyk::RenderModelData;
namespace Keyword = vyk::ModelKeyword;
namespace RenderState = vyk::RenderState;
using Slot = vyk::RenderModelElementIndex;

namespace {

// Attribute names are symbols: the model file tests' symbol manager and pixmaps.
class DeviceVertexDataTest : public modeltest::ModelFileTest {};

// Three vertices and one textured material: what every layout starts from.
RenderDataBuilder TexturedModel()
{
    // The uv records differ from each other, so a test can tell from a vertex's uv which record it
    // was read from. Without a Slot::textures element, vertex i takes uv i.
    RenderDataBuilder model;
    model.Positions({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}})
        .Material({new KeyedPixmap(3)})
        .Records<vyk::RME_texcoords>(Slot::uvs0, {{0.5f, 0.25f}, {1, 1}, {2, 2}});
    return model;
}

// The model the builder makes with its vertex data built, and an instance of it that changes nothing yet.
struct ModelAndInstance {
    // Vertex data is built from the model before the instance gets its parent. The instance holds
    // no elements of its own at this point, so what a test marks on it later is the only
    // difference between the two.
    explicit ModelAndInstance(RenderDataBuilder& builder) : model(builder.Data()), instance(new RenderModelData)
    {
        modelVertices.Build(*model);
        instance->SetParent(model.Get());
    }

    // The order of these members matters: tests unpack the struct with structured bindings, which
    // go by declaration order, as model, modelVertices, instance.
    RefCountPtr<RenderModelData> model;
    DeviceVertexData modelVertices;
    RefCountPtr<RenderModelData> instance;
};

TEST_F(DeviceVertexDataTest, BuildChoosesTheLayoutFromTheElements)
{
    // A row edits the textured model and names the layout expected. Format 0 with hasVertices
    // false means that no vertex array was made; Build still returns 0 then, and vertexCount and
    // MaterialCount are still filled in.
    struct Case {
        const char* name;
        std::function<void(RenderDataBuilder&)> change;
        uint32_t format;
        bool hasVertices;
    };
    // The rows also fix which element wins. Colours alone give the coloured layout, but a skeleton
    // keeps the model unlit even with colours. A second uv set or VMO positions select their own
    // layouts without any colour element. A texture element whose entry has no frames counts the
    // same as no texture element.
    const Case cases[] = {
        {"plain", [](RenderDataBuilder&) {}, DeviceVertexData::kUnlitFormat, true},
        {"vertex colours", [](RenderDataBuilder& m) { m.Colors(Slot::diffuse, {1, 2, 3}); },
         DeviceVertexData::kColoredFormat, true},
        {"skinned with colours",
         [](RenderDataBuilder& m) { m.Colors(Slot::colorext, {1, 2, 3}).Skeleton({Joint(0, 2), Joint(2, 1)}); },
         DeviceVertexData::kUnlitFormat, true},
        {"second uv set", [](RenderDataBuilder& m) { m.Records<vyk::RME_texcoords>(Slot::uvs0 + 1, {{}, {}, {}}); },
         DeviceVertexData::kColored2UVFormat, true},
        {"VMO positions", [](RenderDataBuilder& m) { m.Records<vyk::RME_Vectors>(Slot::vmopdir, {{}, {}, {}}); },
         DeviceVertexData::kMorphFormat, true},
        {"untextured", [](RenderDataBuilder& m) { m.Element(Slot::texture0, nullptr); }, 0, false},
        {"frameless pixmap entries",
         [](RenderDataBuilder& m) { m.Records<vyk::RME_pixmaps>(Slot::texture0, {vyk::PixmapEntry()}); }, 0, false},
    };
    for (const Case& c : cases) {
        RenderDataBuilder model = TexturedModel();
        c.change(model);
        DeviceVertexData vertexData;
        EXPECT_EQ(vertexData.Build(*model.Data()), 0) << c.name;
        EXPECT_EQ(vertexData.format, c.format) << c.name;
        EXPECT_EQ(vertexData.vertices != nullptr, c.hasVertices) << c.name;
        EXPECT_EQ(vertexData.vertexCount, 3) << c.name;
        EXPECT_EQ(vertexData.MaterialCount(), 1) << c.name;
        // A null pointer converts to 0, so this check also passes for the rows that have no
        // vertices.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(vertexData.vertices) % vyk::kVertexArrayAlignment, 0u) << c.name;
    }
}

TEST_F(DeviceVertexDataTest, ColouredVerticesSwapRedAndBlueAndReadUVsThroughTheIndex)
{
    RenderDataBuilder model = TexturedModel();
    // Element colours hold red in the lowest byte and the device wants blue there: 0x80332211 has
    // red 0x11, green 0x22 and blue 0x33, and becomes 0x80112233. Alpha and green keep their
    // places. The index {1, 0, 2} swaps the uvs of the first two vertices but must leave their
    // positions and colours alone.
    model.Colors(Slot::diffuse, {0x80332211, 0xFF0000FF, 0})
        .Records<vyk::RME_uint16s>(Slot::textures, {1, 0, 2});
    DeviceVertexData vertexData;
    vertexData.Build(*model.Data());
    const vyk::ColoredVertex* v = vertexData.ColoredVertices();
    // The typed accessors return null when the record has another layout, so this stops the test
    // before a wrong cast could be read.
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[0].color, 0x80112233u);
    EXPECT_EQ(v[1].color, 0xFFFF0000u);
    EXPECT_EQ(v[0].x, 1.0f);
    EXPECT_EQ(v[2].z, 9.0f);
    EXPECT_EQ(v[0].u, 1.0f) << "vertex 0 reads uv 1";
    EXPECT_EQ(v[1].u, 0.5f);
    EXPECT_EQ(v[1].v, 0.25f);

    // Both sets go through the index; without a colour source the colour is white.
    RenderDataBuilder twoSets = TexturedModel();
    // Vertex 0 has index 2, so it reads {2, 2} from the first set and {30, 31} from the second.
    // Vertex 1 has index 0 and gets 11 as its second v. Position is not indexed: vertex 2 keeps y
    // = 8.
    twoSets.Records<vyk::RME_uint16s>(Slot::textures, {2, 0, 1})
        .Records<vyk::RME_texcoords>(Slot::uvs0 + 1, {{10, 11}, {20, 21}, {30, 31}});
    DeviceVertexData twoSetData;
    twoSetData.Build(*twoSets.Data());
    const vyk::Colored2UVVertex* w = twoSetData.Colored2UVVertices();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(w[0].u0, 2.0f);
    EXPECT_EQ(w[0].u1, 30.0f);
    EXPECT_EQ(w[1].v1, 11.0f);
    EXPECT_EQ(w[2].y, 8.0f);
}

TEST_F(DeviceVertexDataTest, MorphVerticesDefaultTheirEndValuesToTheStart)
{
    RenderDataBuilder model = TexturedModel();
    // Start colour 0x000000FF is red and is stored as 0x00FF0000. End colour 0x0000FF00 is green,
    // which the swap of red and blue leaves unchanged.
    model.Colors(Slot::diffuse, {0x000000FF, 0x000000FF, 0x000000FF})
        .Records<vyk::RME_Vectors>(Slot::vmopdir, {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}})
        .Colors(Slot::vmocdir, {0x0000FF00, 0x0000FF00, 0x0000FF00});
    DeviceVertexData vertexData;
    vertexData.Build(*model.Data());
    const vyk::MorphVertex* v = vertexData.MorphVertices();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[1].x0, 4.0f);
    // The vmopdir record is stored as the end position itself and is not added to the start: the
    // result is 20, not 4 + 20.
    EXPECT_EQ(v[1].x1, 20.0f);
    EXPECT_EQ(v[1].color0, 0x00FF0000u);
    EXPECT_EQ(v[1].color1, 0x0000FF00u);
    // No VMO uv directions: the end uv is the start uv.
    EXPECT_EQ(v[0].u0, 0.5f);
    EXPECT_EQ(v[0].u1, 0.5f);
    EXPECT_EQ(v[0].v1, 0.25f);
    // The morph layout comes with a frame array even when the model has no curve index elements,
    // and a record filled by Build owns it.
    ASSERT_NE(vertexData.morphFrames, nullptr);
    EXPECT_TRUE(vertexData.ownsMorphFrames);
}

TEST_F(DeviceVertexDataTest, MorphFramesSplitCurveIndicesAndKeepThemInsideTheCurve)
{
    RenderDataBuilder model = TexturedModel();
    // A curve index splits into a whole frame and a fraction, so 2.25 gives 2 and 0.25. The other
    // values lie outside the curve: 40 must land on frame 15, -3 on frame 0. The colour element
    // has a single record, which leaves entries 1 and 2 without a source.
    model.Records<vyk::RME_Vectors>(Slot::vmopdir, {{}, {}, {}})
        .Records<vyk::RME_floats>(Slot::vmoposindex, {2.25f, 40.0f, -3.0f})
        .Records<vyk::RME_floats>(Slot::vmocolindex, {std::nanf("")})
        .Records<vyk::RME_floats>(Slot::vmouvindex, {0.5f, 15.5f, 7.0f});
    DeviceVertexData vertexData;
    vertexData.Build(*model.Data());
    const vyk::MorphFrameRef* f = vertexData.morphFrames;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f[0].position, 2);
    EXPECT_EQ(f[0].positionFraction, 0.25f);
    EXPECT_EQ(f[1].position, 15) << "clamped below 16";
    // Only the bound is checked, because a fraction of 1 would mean the frame after 15. The exact
    // fraction left by clamping is not part of the rule.
    EXPECT_LT(f[1].positionFraction, 1.0f);
    EXPECT_EQ(f[2].position, 0);
    EXPECT_EQ(f[2].positionFraction, 0.0f);
    EXPECT_EQ(f[0].color, 0) << "NaN reads 0";
    EXPECT_EQ(f[0].colorFraction, 0.0f);
    EXPECT_EQ(f[1].color, 0) << "past the element reads 0";
    // 15.5 is still inside the range, so it keeps its fraction of 0.5 where 40 had to be clamped.
    EXPECT_EQ(f[1].uv, 15);
    EXPECT_EQ(f[1].uvFraction, 0.5f);
}

TEST_F(DeviceVertexDataTest, ShortElementsAndBadUVIndicesTakeDefaultsAndAreCounted)
{
    RenderDataBuilder model = TexturedModel();
    // Three vertices need three normals, so one record leaves two missing. Index 9 lies past the
    // three uvs. Build returns the sum, 2 + 1 = 3, and fills the gaps with zeros. Vertex 2 with
    // index 1 shows that a bad index does not disturb the vertices after it.
    model.Records<vyk::RME_Vectors>(Slot::normals, {{0, 0, 1}})
        .Records<vyk::RME_uint16s>(Slot::textures, {0, 9, 1});
    DeviceVertexData vertexData;
    EXPECT_EQ(vertexData.Build(*model.Data()), 3) << "two normals missing, one uv index past the set";
    const vyk::UnlitVertex* v = vertexData.UnlitVertices();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[0].nz, 1.0f);
    EXPECT_EQ(v[2].nz, 0.0f);
    EXPECT_EQ(v[1].u, 0.0f);
    EXPECT_EQ(v[1].v, 0.0f);
    EXPECT_EQ(v[2].u, 1.0f);

    RenderDataBuilder coloured = TexturedModel();
    // One colour for three vertices is enough to choose the coloured layout; the other two
    // vertices take the default and are counted. The default is white, unlike the zeros used for
    // normals and uvs.
    coloured.Colors(Slot::diffuse, {0x11223344});
    DeviceVertexData colouredData;
    EXPECT_EQ(colouredData.Build(*coloured.Data()), 2);
    EXPECT_EQ(colouredData.ColoredVertices()[2].color, 0xFFFFFFFFu) << "white";
}

TEST_F(DeviceVertexDataTest, MaterialColoursFollowTheColourEnabledBit)
{
    // The four colours have different alpha values so that the source of material.alpha shows:
    // 0.25 can come only from the ambient colour, the green one.
    const vyk::Vec4 red{1, 0, 0, 0.5f}, green{0, 1, 0, 0.25f}, blue{0, 0, 0.5f, 0.75f}, black{0, 0, 0, 1};
    struct Case {
        const char* name;
        int32_t control;
        vyk::Vec4 emissive;
        float diffuseR, ambientG, emissiveB;
        float alpha;
        bool selfLit;
    };
    const int32_t enabled = vyk::MatLyrControls::kColorInForce;
    // The enabled bit decides whether diffuse and ambient are the layer's colours or white, but
    // alpha stays 0.25 either way. A material is self-lit when its emissive colour is not black;
    // black's alpha of 1 does not count. Mode 6 is self-lit even with black emissive, and its
    // emissive blue becomes 1.
    const Case cases[] = {
        {"enabled", enabled, blue, 1.0f, 1.0f, 0.5f, 0.25f, true},
        {"enabled, black emissive", enabled, black, 1.0f, 1.0f, 0.0f, 0.25f, false},
        {"clear", 0, blue, 1.0f, 1.0f, 0.5f, 0.25f, true},
        {"clear, mode 6", 6, black, 1.0f, 1.0f, 1.0f, 0.25f, true},
        {"clear, black emissive", 0, black, 1.0f, 1.0f, 0.0f, 0.25f, false},
    };
    for (const Case& c : cases) {
        RenderDataBuilder model;
        model.Material({.controlFlags = c.control, .diffuse = red, .ambient = green, .emissive = c.emissive});
        DeviceMaterial material;
        // SetColours is called on a bare material without Build, since it needs only the model's
        // layers and the index of the material.
        material.SetColours(*model.Data(), 0);
        EXPECT_EQ(material.diffuse.x, c.diffuseR) << c.name;
        EXPECT_EQ(material.ambient.y, c.ambientG) << c.name;
        EXPECT_EQ(material.emissive.z, c.emissiveB) << c.name;
        EXPECT_EQ(material.alpha, c.alpha) << c.name;
        EXPECT_EQ(material.selfLit, c.selfLit) << c.name;
        // Red diffuse has x = 1 and green ambient has y = 1, the same as white, so the table's
        // columns cannot tell the two cases apart. The components checked here are 0 in the
        // layer's colour and 1 in white.
        if (c.control & enabled) {
            EXPECT_EQ(material.diffuse.y, 0.0f) << c.name << ": the kind-1 colour itself";
            EXPECT_EQ(material.ambient.x, 0.0f) << c.name;
        } else {
            EXPECT_EQ(material.diffuse.y, 1.0f) << c.name << ": white";
            EXPECT_EQ(material.ambient.x, 1.0f) << c.name;
        }
    }
}

TEST_F(DeviceVertexDataTest, MaterialStateKeyTakesEachBitFromItsSource)
{
    // The change receives both the material setup and the model, because some bits come from the
    // pixmap, its entry or the control word and others from model attributes.
    struct Case {
        const char* name;
        std::function<void(MaterialSetup&, RenderDataBuilder&)> change;
        uint32_t key;
    };
    // Every row's control word is 0, which wraps, unless the row clamps.
    const uint32_t wrap = RenderState::kWrap;
    // The low bits hold the pixmap's key, reduced to the slot: 2048 + 7 gives 7. Addressing has to
    // be compared as a whole field, since 0xC00000 contains the clamping bit 0x400000 and still
    // wraps. An attribute must be true to count, not merely present. Blending and disabled depth
    // writes each have two sources, and either is enough.
    const Case cases[] = {
        {"texture key", [](MaterialSetup&, RenderDataBuilder&) {}, 5 | wrap},
        {"second-bank key keeps to the slot bits", [](MaterialSetup& m, RenderDataBuilder&) { m.pixmap = new KeyedPixmap(2048 + 7); },
         7 | wrap},
        {"no current pixmap", [](MaterialSetup& m, RenderDataBuilder&) { m.pixmap = nullptr; }, wrap},
        {"translucent pixmap", [](MaterialSetup& m, RenderDataBuilder&) { m.pixmap = new KeyedPixmap(5, true); },
         5 | wrap | RenderState::kAlphaBlend},
        {"VertexAlpha", [](MaterialSetup&, RenderDataBuilder& d) { d.Attribute(Keyword::VertexAlpha, true); },
         5 | wrap | RenderState::kAlphaBlend},
        {"entry culls back faces", [](MaterialSetup& m, RenderDataBuilder&) { m.entryFlags = 0x4000; },
         5 | wrap | RenderState::kCullClockwise},
        {"clamping control", [](MaterialSetup& m, RenderDataBuilder&) { m.controlFlags = 0x400000; }, 5},
        {"other addressing wraps", [](MaterialSetup& m, RenderDataBuilder&) { m.controlFlags = 0xC00000; }, 5 | wrap},
        {"pixmap without depth writes",
         [](MaterialSetup& m, RenderDataBuilder&) { m.pixmap = new KeyedPixmap(5, false, false); },
         5 | wrap | RenderState::kDepthWriteOff},
        {"entry without depth writes", [](MaterialSetup& m, RenderDataBuilder&) { m.entryFlags = 0x10000; },
         5 | wrap | RenderState::kDepthWriteOff},
        {"NoFog", [](MaterialSetup&, RenderDataBuilder& d) { d.Attribute(Keyword::NoFog, true); },
         5 | wrap | RenderState::kFogOff},
        {"SkySphere", [](MaterialSetup&, RenderDataBuilder& d) { d.Attribute(Keyword::SkySphere, true); },
         5 | wrap | RenderState::kFogOff},
        {"attribute false", [](MaterialSetup&, RenderDataBuilder& d) { d.Attribute(Keyword::NoFog, false); },
         5 | wrap},
    };
    // The reference held here keeps the shared pixmap alive over all the rows, including those
    // that replace it in their setup.
    RefCountPtr<vyk::Pixmap> keyFive = new KeyedPixmap(5);
    for (const Case& c : cases) {
        MaterialSetup setup{keyFive.Get()};
        RenderDataBuilder model;
        // The row must edit the setup before Material receives it.
        c.change(setup, model);
        model.Material(setup);
        DeviceMaterial material;
        // Non-zero values are planted so that the checks below prove that SetFlags resets the
        // lightmap key and the offset.
        material.lightmapKey = 9;
        material.uOffset = 1.0f;
        material.SetFlags(*model.Data(), 0);
        EXPECT_EQ(material.stateKey, c.key) << c.name;
        EXPECT_EQ(material.lightmapKey, 0u) << c.name;
        EXPECT_EQ(material.uOffset, 0.0f) << c.name;
    }
}

// What ApplyChanges rebuilt, by the record's parts: "colours", "keys", "offsets", "lightmaps", "vertices"
// (the array was replaced or its bytes changed) and "frames".
struct Snapshot {
    // Materials and vertex bytes are copied, so the snapshot still shows the old contents if the
    // record later writes to its array in place. The two array pointers are kept for comparison
    // only and are never read through afterwards, so they may dangle.
    explicit Snapshot(const DeviceVertexData& d)
        : materials(d.materials.begin(), d.materials.end()), format(d.format), vertices(d.vertices),
          morphFrames(d.morphFrames),
          bytes(static_cast<const char*>(d.vertices), static_cast<const char*>(d.vertices) + d.vertexCount * d.Stride())
    {
    }

    // Parts are noted in a fixed order and separated by one space, so the result can be compared
    // with a literal; an empty string means that nothing changed. The later snapshot must have at
    // least as many materials as this one.
    std::string ChangesTo(const Snapshot& after) const
    {
        std::string changes;
        auto note = [&](bool changed, const char* part) {
            if (changed)
                changes += changes.empty() ? part : std::string(" ") + part;
        };
        bool colours = false, keys = false, offsets = false, lightmaps = false;
        for (size_t i = 0; i < materials.size(); ++i) {
            const DeviceMaterial& a = materials[i];
            const DeviceMaterial& b = after.materials[i];
            // The comparison covers three Vec4 values in a row starting at diffuse, so it depends
            // on the material's colours lying next to each other in DeviceMaterial.
            colours |= std::memcmp(&a.diffuse, &b.diffuse, 3 * sizeof(vyk::Vec4)) != 0 || a.alpha != b.alpha ||
                       a.selfLit != b.selfLit;
            keys |= a.stateKey != b.stateKey;
            offsets |= a.uOffset != b.uOffset || a.vOffset != b.vOffset;
            lightmaps |= a.lightmapKey != b.lightmapKey;
        }
        note(colours, "colours");
        note(keys, "keys");
        note(offsets, "offsets");
        note(lightmaps, "lightmaps");
        // Both the address and the bytes are compared: a new array with equal contents counts as a
        // change, and so does a write into the old one. Frames are compared by address alone, so
        // only a replaced array is reported for them.
        note(format != after.format || vertices != after.vertices || bytes != after.bytes, "vertices");
        note(morphFrames != after.morphFrames, "frames");
        return changes;
    }

    std::vector<DeviceMaterial> materials;
    uint32_t format;
    const void* vertices;
    const void* morphFrames;
    std::string bytes;
};

TEST_F(DeviceVertexDataTest, ApplyChangesRebuildsOnlyTheDirtyGroups)
{
    vyk::Matrix shifted;
    shifted.SetTranslation({0.25f, 0.5f, 0.0f});
    vyk::Matrix scaled;
    // The matrix has a translation of 9 in its last row, but its kind says linear. The offsets
    // must go by the kind, so the row that uses it expects no change.
    scaled.m[3][0] = 9.0f;
    scaled.kind = vyk::Matrix::kLinear;
    RefCountPtr<vyk::Pixmap> lightmap = new KeyedPixmap(2048 + 3);
    RefCountPtr<vyk::Pixmap> other = new KeyedPixmap(12);
    // An entry needs the pixmap both in its frame list and as its current pixmap; the state key is
    // taken from the current one.
    auto entry = [](vyk::Pixmap* pixmap) {
        vyk::PixmapEntry e;
        e.frames.Add(pixmap);
        e.currentPixmap = pixmap;
        e.currentFrame = 0;
        return e;
    };
    // The change gets the instance first and its parent model second. The expected string uses the
    // part names of Snapshot::ChangesTo.
    struct Case {
        const char* name;
        std::function<void(RenderModelData& instance, RenderModelData& model)> change;
        std::string rebuilt;
    };
    // A row marks one element and expects exactly one group to follow, or none. A mark on the
    // parent must be noticed through the instance as well. Only the layer 0 transform feeds the
    // offsets, so the same matrix on layer 1 changes nothing. New pixmaps in the texture element
    // alter the keys but must leave the colours, offsets and vertices alone.
    const Case cases[] = {
        {"nothing dirty", [](RenderModelData&, RenderModelData&) {}, ""},
        {"curve index", [](RenderModelData& i, RenderModelData&) {
             i.SetElementMarked(Slot::vmouvindex, new vyk::RME_floats);
         }, "frames"},
        {"curve index of the parent", [](RenderModelData&, RenderModelData& m) {
             m.SetElementMarked(Slot::vmoposindex, new vyk::RME_floats);
         }, "frames"},
        {"layer colours", [](RenderModelData& i, RenderModelData&) {
             EXPECT_TRUE(i.OverrideMaterialLayer(0, 0));
             EXPECT_TRUE(i.SetMaterialLayerColor(1, {0.5f, 0.5f, 0.5f, 1}, 0, 0));
         }, "colours"},
        {"layer controls", [](RenderModelData& i, RenderModelData&) {
             auto* controls = new vyk::RME_matlyr_controls;
             controls->records.Add(vyk::MatLyrControls{vyk::MatLyrControls::kSelfLitMode});
             i.SetElementMarked(Slot::mlyrctrl0, controls);
         }, "colours"},
        {"texture frame", [&](RenderModelData& i, RenderModelData&) {
             auto* textures = new vyk::RME_pixmaps;
             textures->records.Add(entry(other.Get()));
             textures->records.Add(entry(other.Get()));
             i.SetElementMarked(Slot::texture0, textures);
         }, "keys"},
        {"texture transform", [&](RenderModelData& i, RenderModelData&) {
             EXPECT_TRUE(i.SetTextureTransform(0, shifted, 0));
         }, "offsets"},
        {"texture transform without translation", [&](RenderModelData& i, RenderModelData&) {
             EXPECT_TRUE(i.SetTextureTransform(0, scaled, 0));
         }, ""},
        {"layer-1 transform", [&](RenderModelData& i, RenderModelData&) {
             EXPECT_TRUE(i.SetTextureTransform(0, shifted, 1));
         }, ""},
        {"vertex colours", [](RenderModelData& i, RenderModelData&) {
             auto* colors = new vyk::RME_modelcolors;
             colors->records.Add(rendertest::Color(0xFF0000FF));
             i.SetElementMarked(Slot::colorext, colors);
         }, "vertices"},
        {"lightmaps", [&](RenderModelData& i, RenderModelData&) {
             auto* lightmaps = new vyk::RME_pixmaps;
             lightmaps->records.Add(vyk::PixmapEntry());
             lightmaps->records.Add(entry(lightmap.Get()));
             i.SetElementMarked(Slot::lightmaps, lightmaps);
         }, "lightmaps"},
    };
    for (const Case& c : cases) {
        RenderDataBuilder builder = TexturedModel();
        // A second material makes the per-material loops run past index 0; the lightmap row
        // changes only that one.
        builder.Material({new KeyedPixmap(4)});
        ModelAndInstance built(builder);
        auto& [model, modelVertices, instance] = built;
        DeviceVertexData vertexData;
        vertexData.CopyShared(modelVertices);
        // The snapshot is taken after CopyShared and before the change, so it equals the model's
        // record down to the pointers. That lets it serve twice: as the instance's starting point
        // and, at the end, as proof that the model's record did not change.
        const Snapshot before(vertexData);
        c.change(*instance, *model);
        vertexData.ApplyChanges(*instance);
        EXPECT_EQ(before.ChangesTo(Snapshot(vertexData)), c.rebuilt) << c.name;
        EXPECT_EQ(Snapshot(modelVertices).ChangesTo(before), "") << c.name << ": the model's record is untouched";
    }
}

TEST_F(DeviceVertexDataTest, ApplyChangesWritesTheValuesOfEachGroup)
{
    RenderDataBuilder builder = TexturedModel();
    builder.Material({new KeyedPixmap(4)});
    ModelAndInstance built(builder);
    auto& [model, modelVertices, instance] = built;
    vyk::Matrix shifted;
    shifted.SetTranslation({0.25f, 0.5f, 0.0f});
    // Neither this transform nor the layer colour below is tied to one material: the checks find
    // the offsets and the colour on materials 0 and 1 alike.
    ASSERT_TRUE(instance->SetTextureTransform(0, shifted, 0));
    // The enabled bit is needed for the colour to show: with it clear, diffuse would be white and
    // diffuse.y would read 1 instead of 0.25.
    ASSERT_TRUE(instance->SetMaterialLayerControl(true, 0, 0));
    ASSERT_TRUE(instance->SetMaterialLayerColor(1, {0.5f, 0.25f, 0, 1}, 0, 0));
    auto* textures = new vyk::RME_pixmaps;
    // The first entry stays empty, so material 0 loses its pixmap while material 1 gets one with
    // key 12.
    textures->records.Add(vyk::PixmapEntry());
    vyk::PixmapEntry shown;
    shown.frames.Add(new KeyedPixmap(12));
    shown.currentPixmap = shown.frames[0];
    textures->records.Add(shown);
    instance->SetElementMarked(Slot::texture0, textures);

    DeviceVertexData vertexData;
    vertexData.CopyShared(modelVertices);
    vertexData.ApplyChanges(*instance);
    ASSERT_EQ(vertexData.MaterialCount(), 2);
    EXPECT_EQ(vertexData.materials[0].uOffset, 0.25f);
    EXPECT_EQ(vertexData.materials[1].vOffset, 0.5f);
    EXPECT_EQ(vertexData.materials[1].diffuse.y, 0.25f);
    // An entry without a current pixmap clears the whole key here, wrap bit included, whereas
    // SetFlags keeps the wrap bit in that case.
    EXPECT_EQ(vertexData.materials[0].stateKey, 0u) << "no current pixmap";
    EXPECT_EQ(vertexData.materials[1].stateKey, 12u | RenderState::kWrap) << "the slot bits replaced, the rest kept";
}

TEST_F(DeviceVertexDataTest, InstanceColoursNeverTouchTheModelsVertices)
{
    // The rows cover the layouts that can take colours. Only the unlit one has to change format;
    // the others keep theirs and still need a new array, because the old one belongs to the model.
    struct Case {
        const char* name;
        std::function<void(RenderDataBuilder&)> change;
        uint32_t instanceFormat;
    };
    const Case cases[] = {
        {"unlit becomes coloured", [](RenderDataBuilder&) {}, DeviceVertexData::kColoredFormat},
        {"coloured", [](RenderDataBuilder& m) { m.Colors(Slot::diffuse, {1, 2, 3}); },
         DeviceVertexData::kColoredFormat},
        {"two uv sets", [](RenderDataBuilder& m) { m.Records<vyk::RME_texcoords>(Slot::uvs0 + 1, {{}, {}, {}}); },
         DeviceVertexData::kColored2UVFormat},
        {"morph", [](RenderDataBuilder& m) { m.Records<vyk::RME_Vectors>(Slot::vmopdir, {{}, {}, {}}); },
         DeviceVertexData::kMorphFormat},
    };
    for (const Case& c : cases) {
        RenderDataBuilder builder = TexturedModel();
        c.change(builder);
        ModelAndInstance built(builder);
        auto& [model, modelVertices, instance] = built;
        const Snapshot modelBefore(modelVertices);

        auto* colors = new vyk::RME_modelcolors;
        // Red, green and blue with red in the lowest byte. After the swap they read 0xFFFF0000,
        // 0xFF00FF00 and 0xFF0000FF.
        for (uint32_t rgba : {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u})
            colors->records.Add(rendertest::Color(rgba));
        instance->SetElementMarked(Slot::diffuse, colors);
        DeviceVertexData vertexData;
        vertexData.CopyShared(modelVertices);
        vertexData.ApplyChanges(*instance);

        EXPECT_EQ(Snapshot(modelVertices).ChangesTo(modelBefore), "") << c.name << ": pointer, format and bytes";
        EXPECT_EQ(vertexData.format, c.instanceFormat) << c.name;
        // A different address together with ownership shows that the record wrote to its own copy,
        // not to the array lent by CopyShared.
        EXPECT_NE(vertexData.vertices, modelVertices.vertices) << c.name;
        EXPECT_TRUE(vertexData.ownsVertices) << c.name;
        // Red as the device reads it; the morph layout's end colour follows the start without VMO colours.
        if (const vyk::ColoredVertex* colored = vertexData.ColoredVertices()) {
            EXPECT_EQ(colored[0].color, 0xFFFF0000u) << c.name;
            EXPECT_EQ(colored[1].color, 0xFF00FF00u) << c.name;
            EXPECT_EQ(colored[2].x, 7.0f) << c.name << ": position kept";
            EXPECT_EQ(colored[0].u, 0.5f) << c.name << ": uv kept";
        }
        if (const vyk::Colored2UVVertex* twoUV = vertexData.Colored2UVVertices()) {
            EXPECT_EQ(twoUV[0].color, 0xFFFF0000u) << c.name;
        }
        if (const vyk::MorphVertex* morph = vertexData.MorphVertices()) {
            EXPECT_EQ(morph[0].color0, 0xFFFF0000u) << c.name;
            // Vertex 2 was given blue, 0xFFFF0000 in the element, and its end colour is the
            // swapped start colour.
            EXPECT_EQ(morph[2].color1, 0xFF0000FFu) << c.name;
        }
    }
}

TEST_F(DeviceVertexDataTest, SkinnedInstancesKeepTheirNormalsWhenGivenColours)
{
    RenderDataBuilder builder = TexturedModel();
    // The skeleton is the whole difference from the unlit row of the previous test: the vertices
    // stay unlit, and the colours are passed over.
    builder.Skeleton({Joint(0, 2), Joint(2, 1)});
    ModelAndInstance built(builder);
    auto& [model, modelVertices, instance] = built;
    auto* colors = new vyk::RME_modelcolors;
    colors->records.Add(rendertest::Color(0xFF0000FF));
    instance->SetElementMarked(Slot::colorext, colors);
    DeviceVertexData vertexData;
    vertexData.CopyShared(modelVertices);
    vertexData.ApplyChanges(*instance);
    EXPECT_EQ(vertexData.format, DeviceVertexData::kUnlitFormat);
    // With no vertex data to rewrite, the record goes on sharing the model's array instead of
    // making a copy.
    EXPECT_EQ(vertexData.vertices, modelVertices.vertices);
}

TEST_F(DeviceVertexDataTest, ReleaseFreesOnlyWhatTheRecordOwns)
{
    RenderDataBuilder builder = TexturedModel();
    // VMO positions select the morph layout, so that both a vertex array and a frame array exist
    // to be shared.
    builder.Records<vyk::RME_Vectors>(Slot::vmopdir, {{}, {}, {}});
    RefCountPtr<RenderModelData> model = builder.Data();
    DeviceVertexData modelVertices;
    modelVertices.Build(*model);
    // The contents are saved while the model's record is still the only user, to be compared once
    // the sharing record is gone.
    const std::string bytes(static_cast<const char*>(modelVertices.vertices), 3 * sizeof(vyk::MorphVertex));
    {
        // The inner block ends the sharing record's life as well, so the checks after it cover
        // both the explicit Release and the destruction that follows.
        DeviceVertexData shared;
        shared.CopyShared(modelVertices);
        EXPECT_EQ(shared.vertices, modelVertices.vertices);
        EXPECT_EQ(shared.morphFrames, modelVertices.morphFrames);
        EXPECT_FALSE(shared.ownsVertices);
        EXPECT_FALSE(shared.ownsMorphFrames);
        // Release clears the record's own pointers and materials even though it owns neither
        // array; ownership decides only whether the memory is freed.
        shared.Release();
        EXPECT_EQ(shared.vertices, nullptr);
        EXPECT_EQ(shared.MaterialCount(), 0);
    }
    // Under the sanitizers a freed array would show here.
    EXPECT_EQ(std::string(static_cast<const char*>(modelVertices.vertices), bytes.size()), bytes);
    EXPECT_NE(modelVertices.morphFrames, nullptr);
}

} // namespace
