/*
 * Checks how model source data becomes an edit model and its render data. The helpers at the top
 * make small vertices, materials, joints and attributes, which the tests write into a record in
 * memory and read back through EditModel. Further tests skip the chunks: they convert a SourceMesh
 * straight into render data elements, or fill elements by hand to test the translucency marking.
 * The larger tests run over tables whose entries pair a function that makes the input with one
 * that checks the result, with a fresh log for each entry. Pixmaps are looked up by name while a
 * mesh is made and again while it is read, so a test has to add them first.
 */
#include "vykRender/model/EditModel.h"

#include "tests/support/LogCapture.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykRender/model/SourceMesh.h"
#include "vykRender/renderdata/ModelKeywords.h"
#include "vykRender/renderdata/ModelRecordWriter.h"
#include "vykRender/tests/model/ModelFileFixtures.h"
#include "vykRender/tests/renderdata/DeviceModelFixtures.h"
#include "vykSys/text/String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <strings.h>

using modeltest::Chunk;
using modeltest::ModelFileTest;
using modeltest::Payload;
using modeltest::Slot;
using rendertest::Bits;
using rendertest::OwnElement;
using vyk::ChunkOutput;
using vyk::EditModel;
using vyk::RefCountPtr;
using vyk::RenderModelData;
using vyk::SourceMesh;

namespace {

using Write = std::function<void(ChunkOutput&)>;

// The values are chosen to be told apart after conversion: y is twice x, so an x of 4 must come
// back with a y of 8, and the second weight is 0.25.
vyk::SourceVertex Vertex(float x, uint16_t texCoord)
{
    vyk::SourceVertex vertex;
    vertex.localPos = {x, 2.0f * x, 0.0f};
    vertex.normal = {0.0f, 0.0f, 1.0f};
    vertex.secondWeight = 0.25f;
    vertex.texCoordIdx = texCoord;
    vertex.secondJointIdx = 1;
    return vertex;
}

// The value 0.5 and the parameters 3 and -4 are the same for every layer, and the conversion test
// expects them again in the layer controls.
vyk::MaterialLayer Layer(uint32_t flags, const char* texture, std::initializer_list<vyk::LayerColorEntry> colors)
{
    vyk::MaterialLayer layer;
    layer.layerFlags = flags;
    layer.layerValue = 0.5f;
    // A null name leaves the texture list empty, which is not the same as a default texture.
    // Otherwise the name is looked up at once, so the pixmap has to be added beforehand.
    if (texture)
        layer.textures.Add({vyk::PixmapLookup::FindOrDefault(vyk::Symbol::FromText(texture))});
    layer.layerParam1 = 3;
    layer.layerParam2 = -4;
    for (const vyk::LayerColorEntry& color : colors)
        layer.colorEntries.Add(color);
    return layer;
}

// The flags follow from the id, so a mixed-up record shows: id 2 must come with flags 32.
vyk::MaterialData Material(uint32_t id, std::initializer_list<vyk::MaterialLayer> layers)
{
    vyk::MaterialData material;
    material.materialID = id;
    material.flags = id * 16;
    for (const vyk::MaterialLayer& layer : layers)
        material.layers.Add(layer);
    return material;
}

// A mesh can carry several of these, one set of materials per platform.
vyk::PlatformMaterial Platform(std::initializer_list<vyk::MaterialData> materials)
{
    vyk::PlatformMaterial platform;
    for (const vyk::MaterialData& material : materials)
        platform.materials.Add(material);
    return platform;
}

// Three vertices, one texture coordinate set, one triangle, one material of one textured layer.
SourceMesh SmallMesh()
{
    // Its three vertices are what the tests below recognise it by, against the single position of
    // the "rmd" data.
    SourceMesh mesh;
    for (int32_t i = 0; i < 3; ++i)
        mesh.vertices.Add(Vertex(float(i), uint16_t(i)));
    mesh.texCoordGroups.Add(vyk::TexCoordGroup());
    for (int32_t i = 0; i < 3; ++i)
        mesh.texCoordGroups[0].Add({0.5f * i, 1.0f});
    vyk::PrimGroup group;
    group.NTris = 1;
    for (uint16_t index : {0, 1, 2})
        group.indices.Add(index);
    mesh.primGroups.Add(group);
    // The colour entry has kind mask 3, so it applies to kinds 1 and 2 together.
    mesh.materials.Add(Platform({Material(9, {Layer(0, "stone", {{3, 255, 128, 0, 255, 0.0f}})})}));
    return mesh;
}

// The index is taken before the joint is added, so it equals the joint's place in the array: 0 for
// the first, 1 for the second.
vyk::Array<vyk::BoneData> Joints(std::initializer_list<const char*> names)
{
    vyk::Array<vyk::BoneData> joints;
    for (const char* name : names) {
        vyk::BoneData joint;
        joint.name = vyk::String::FromText(name);
        joint.boneIdx = joints.Count();
        joints.Add(joint);
    }
    return joints;
}

// Writes one whole attribute table. Keywords not listed are absent from it, not stored as false.
void WriteAttributes(ChunkOutput& out, std::initializer_list<const char*> flags)
{
    vyk::KeywordTable table;
    for (const char* flag : flags)
        table.SetBool(vyk::Symbol::FromText(flag), true);
    Chunk(out, "mdlattr", 0, [&] { table.Save(out); });
}

// The sub-chunks every version case carries: the small mesh, two joints and one attribute.
void WriteSubChunks(ChunkOutput& out)
{
    // Chunk version 1 is the form whose lists are sub-chunks of their own; version 0 has them
    // inline.
    Chunk(out, "rendmodl", 1, [&] { SmallMesh().Write(out); });
    Chunk(out, "modlskel", 0, [&] { vyk::BoneData::WriteArray(out, Joints({"root", "tail"})); });
    WriteAttributes(out, {"NoFog"});
}

// With -1 the version is taken from the int32 at the start of the record.
RefCountPtr<EditModel> ReadModel(Payload& payload, int32_t version = -1)
{
    return EditModel::Read(payload.Input(), version, "model.chn");
}

// The versions differ in their wrapping alone: version 3 has the sub-chunks directly after its
// number, versions 4 and 5 put them into one outer chunk. The contents are the same, so the
// results have to be the same element for element.
TEST_F(ModelFileTest, ModelRecordVersionsThreeFourAndFiveReadAlike)
{
    Pixmaps().Add("stone");
    Payload v3([](ChunkOutput& out) {
        out.WriteInt32(3);
        WriteSubChunks(out);
    });
    Payload v4([](ChunkOutput& out) {
        out.WriteInt32(4);
        // An arbitrary name and version, to show that version 4 accepts the outer chunk whatever
        // it is called.
        Chunk(out, "anyname", 7, [&] { WriteSubChunks(out); });
    });
    Payload v5([](ChunkOutput& out) {
        out.WriteInt32(5);
        Chunk(out, "default", 0, [&] { WriteSubChunks(out); });
    });
    // A "model" chunk of header version 4 starts with an int32 that means nothing.
    Payload header4([](ChunkOutput& out) {
        // 99 is not a record version, so a good result shows that it was skipped.
        out.WriteInt32(99);
        Chunk(out, "default", 0, [&] { WriteSubChunks(out); });
    });
    // The version 5 result is the measure for the others, so it is checked on its own first.
    RefCountPtr<EditModel> reference = ReadModel(v5);
    ASSERT_NE(reference.Get(), nullptr);
    ASSERT_NE(reference->renderData.Get(), nullptr);
    EXPECT_EQ(reference->skeleton.Count(), 2);
    EXPECT_TRUE(reference->attributes.GetBool(vyk::ModelKeyword::NoFog));
    // The finished render data holds the joints and the attributes too.
    EXPECT_NE(reference->renderData->GetElement(Slot::skeleton), nullptr);
    EXPECT_NE(reference->renderData->GetElement(Slot::mdlattr), nullptr);

    // The last one goes through ReadModelChunk, which is told the header version, 4, and gets past
    // the leading int32 by it.
    RefCountPtr<EditModel> others[] = {ReadModel(v3), ReadModel(v4),
                                       EditModel::ReadModelChunk(header4.Input(), 4, "model.chn")};
    for (const RefCountPtr<EditModel>& model : others) {
        ASSERT_NE(model.Get(), nullptr);
        ASSERT_NE(model->renderData.Get(), nullptr);
        // The comparison gives a text, empty when nothing differs, so a failure says which element
        // is wrong.
        EXPECT_EQ(modeltest::ElementDifference(*reference->renderData, *model->renderData), "");
        EXPECT_EQ(model->skeleton.Count(), 2);
        EXPECT_EQ(model->attributes.GetFieldCount(), 1);
    }

    // One above the newest version: the whole record is refused, and null is returned instead of a
    // partly read model.
    Payload v6([](ChunkOutput& out) { out.WriteInt32(6); });
    EXPECT_EQ(ReadModel(v6).Get(), nullptr);
}

// The function writes what follows the version number of a record. The check gets the model read
// from it and the log of that one case.
struct SourceCase {
    const char* name;
    Write subChunks;
    std::function<void(const EditModel&, const LogCapture&)> check;
};

// Null stands both for no render data and for render data without positions, so the checks assert
// on it before they use it.
const vyk::RME_Vectors* Positions(const EditModel& model)
{
    return model.renderData ? model.renderData->GetElementAs<vyk::RME_Vectors>(Slot::position) : nullptr;
}

// A complete element set with a single position. A count of 1 in the result then means this chunk
// was used, and a count of 3 means the small mesh was.
void WriteRmdOfOnePosition(ChunkOutput& out)
{
    Chunk(out, "rmd", 0, [&] {
        RefCountPtr<RenderModelData> data = new RenderModelData;
        auto* positions = new vyk::RME_Vectors;
        positions->records.Add({7.0f, 7.0f, 7.0f});
        // The render data takes over the element, which is why nothing here deletes it.
        data->SetElementMarked(Slot::position, positions);
        data->WriteChunks(out);
    });
}

// The order of the sub-chunks matters: of the two sources of render data the first one wins, while
// a later joint list or attribute table replaces the earlier one.
TEST_F(ModelFileTest, ModelSubChunksFollowTheirRules)
{
    // Needed by the case whose texture is missing: it falls back to this pixmap.
    Pixmaps().Add("$default");
    Pixmaps().Add("stone");
    // Installs itself on construction and is the reader of the "collmodl" chunk. It stays in place
    // for the whole table and removes itself at the end.
    modeltest::RecordingCollisionHook collision;
    const SourceCase cases[] = {
        {"\"rmd\" before \"rendmodl\": the element set wins",
         [](ChunkOutput& out) {
             WriteRmdOfOnePosition(out);
             Chunk(out, "rendmodl", 1, [&] { SmallMesh().Write(out); });
         },
         [](const EditModel& model, const LogCapture&) {
             ASSERT_NE(Positions(model), nullptr);
             EXPECT_EQ(Positions(model)->Count(), 1);
         }},
        {"\"rendmodl\" before \"rmd\": the mesh wins",
         [](ChunkOutput& out) {
             Chunk(out, "rendmodl", 1, [&] { SmallMesh().Write(out); });
             WriteRmdOfOnePosition(out);
         },
         [](const EditModel& model, const LogCapture&) {
             ASSERT_NE(Positions(model), nullptr);
             EXPECT_EQ(Positions(model)->Count(), 3);
         }},
        {"joints without mesh: no render data; the collision data still gets the attributes",
         [](ChunkOutput& out) {
             // The count 2 and two primitive bytes, in the form the recording hook reads.
             Chunk(out, "collmodl", 2, [&] { out.WriteInt32(2).WriteUInt8(1).WriteUInt8(2); });
             Chunk(out, "modlskel", 0, [&] { vyk::BoneData::WriteArray(out, Joints({"a"})); });
             // A second list replaces the first. Appending would give three joints, and "b" would
             // be at index 1.
             Chunk(out, "modlskel", 0, [&] { vyk::BoneData::WriteArray(out, Joints({"b", "c"})); });
             WriteAttributes(out, {"NoDraw"});
         },
         [](const EditModel& model, const LogCapture&) {
             EXPECT_EQ(model.renderData.Get(), nullptr);
             ASSERT_EQ(model.skeleton.Count(), 2);
             EXPECT_EQ(model.skeleton[1].name, "c");
             // The cast is right because the recording hook above made this object.
             auto* collisionData = static_cast<modeltest::FakeCollisionSource*>(model.collisionData.get());
             ASSERT_NE(collisionData, nullptr);
             EXPECT_EQ(collisionData->primitives.size(), 2u);
             // The collision chunk comes before the attributes in this record, so the table can be
             // handed over only once the sub-chunks have been read.
             EXPECT_TRUE(collisionData->modelAttributes.SharesWith(model.attributes));
             EXPECT_TRUE(model.attributes.GetBool(vyk::ModelKeyword::NoDraw));
         }},
        {"\"flagarr\" of count 0 replaces an earlier attribute table with an empty one",
         [](ChunkOutput& out) {
             WriteAttributes(out, {"NoFog", "NoDraw"});
             // Merging instead of replacing would leave the two flags set just before.
             Chunk(out, "flagarr", 3, [&] { out.WriteInt16(0).WriteInt16(0); });
         },
         [](const EditModel& model, const LogCapture&) { EXPECT_EQ(model.attributes.GetFieldCount(), 0); }},
        {"a mesh of version 2, or one without vertices, leaves the model without render data",
         [](ChunkOutput& out) {
             // The content is the good small mesh, so the version alone is the reason for its
             // refusal. The next chunk has a good version but no vertices.
             Chunk(out, "rendmodl", 2, [&] { SmallMesh().Write(out); });
             Chunk(out, "rendmodl", 1, [&] { SourceMesh().Write(out); });
         },
         [](const EditModel& model, const LogCapture&) { EXPECT_EQ(model.renderData.Get(), nullptr); }},
        {"an inline mesh reads its lists in order",
         [](ChunkOutput& out) {
             Chunk(out, "rendmodl", 0, [&] {
                 // In the inline form every list starts with its int32 count, and an empty list is
                 // a bare 0. Here these are an empty list, one vertex, an empty list, one colour
                 // set and another empty list.
                 out.WriteInt32(0);
                 out.WriteInt32(1);
                 vyk::ModelRecords::WriteVertex(out, Vertex(4.0f, 0), 0);
                 out.WriteInt32(0);
                 // One set, then one colour in it, then its four bytes. The last byte is the
                 // alpha, 6.
                 out.WriteInt32(1).WriteInt32(1).WriteUInt8(9).WriteUInt8(8).WriteUInt8(7).WriteUInt8(6);
                 out.WriteInt32(0);
             });
         },
         [](const EditModel& model, const LogCapture&) {
             ASSERT_NE(Positions(model), nullptr);
             // The vertex was made with an x of 4, so its y is 8.
             EXPECT_EQ(Positions(model)->records[0].y, 8.0f);
             auto* colors = model.renderData->GetElementAs<vyk::RME_modelcolors>(Slot::diffuse);
             ASSERT_NE(colors, nullptr);
             EXPECT_EQ(colors->records[0].a, 6);
         }},
        {"odd strip and index counts are padded; groups without strips read no strip padding",
         [](ChunkOutput& out) {
             Chunk(out, "rendmodl", 1, [&] {
                 Chunk(out, "vertarr", 0, [&] { out.WriteInt32(1); vyk::ModelRecords::WriteVertex(out, Vertex(1.0f, 0), 0); });
                 Chunk(out, "primarr", 0, [&] {
                     out.WriteInt32(2);
                     // Material 1 with one strip of length 3. A single uint16 leaves the stream
                     // off its alignment, so padding follows before the index count.
                     out.WriteUInt32(1).WriteUInt16(0).WriteUInt16(1).WriteUInt16(3).Align();
                     // Three indices are odd as well and are padded in the same way. Without
                     // skipping that padding the next group would start two bytes early.
                     out.WriteInt32(3).WriteUInt16(0).WriteUInt16(1).WriteUInt16(2).Align();
                     // Material 2 with a strip count of 0: the index count follows at once. A
                     // reader that skipped strip padding here would lose its place and get wrong
                     // indices.
                     out.WriteUInt32(2).WriteUInt16(1).WriteUInt16(0);
                     out.WriteInt32(2).WriteUInt16(5).WriteUInt16(6);
                 });
             });
         },
         [](const EditModel& model, const LogCapture&) {
             auto* prims = model.renderData->GetElementAs<vyk::RME_primgroups>(Slot::prims);
             ASSERT_NE(prims, nullptr);
             ASSERT_EQ(prims->Count(), 2);
             EXPECT_EQ(prims->records[0].stripLengths[0], 3);
             EXPECT_EQ(prims->records[0].indices[2], 2);
             EXPECT_EQ(prims->records[1].MaterialIdx, 2u);
             ASSERT_EQ(prims->records[1].indices.Count(), 2);
             EXPECT_EQ(prims->records[1].indices[1], 6);
         }},
        {"a texture that is not loaded resolves to \"$default\"",
         [](ChunkOutput& out) {
             SourceMesh mesh = SmallMesh();
             // Swapped in after the mesh was made, so the name "gone" is written to the chunk
             // although no such pixmap is loaded.
             mesh.materials[0].materials[0].layers[0].textures[0].pixmap = new modeltest::NamedPixmap("gone", false);
             Chunk(out, "rendmodl", 1, [&] { mesh.Write(out); });
         },
         [](const EditModel& model, const LogCapture&) {
             auto* textures = model.renderData->GetElementAs<vyk::RME_pixmaps>(Slot::texture0);
             ASSERT_NE(textures, nullptr);
             EXPECT_STREQ(textures->records[0].currentPixmap->GetName().CText(), "$default");
         }},
        {"a vertex count the chunk cannot hold: no vertices, a message, and the rest is read",
         [](ChunkOutput& out) {
             // The chunk ends right after its count, so the 5000 has to be held against the bytes
             // left before a vertex is read.
             Chunk(out, "rendmodl", 1, [&] { Chunk(out, "vertarr", 0, [&] { out.WriteInt32(5000); }); });
             WriteRmdOfOnePosition(out);
         },
         [](const EditModel& model, const LogCapture& log) {
             EXPECT_TRUE(log.Has({"SourceMesh::Read", "5000", "'vertarr'", "'model.chn'"})) << log.All();
             ASSERT_NE(Positions(model), nullptr);
             // The failed mesh left no render data, so the "rmd" chunk after it is used as if it
             // were the first.
             EXPECT_EQ(Positions(model)->Count(), 1);
         }},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One log per case, so that a message cannot satisfy the check of a later case.
        LogCapture log;
        Payload payload([&](ChunkOutput& out) {
            // Version 3 needs no outer chunk, so a case can write its sub-chunks directly.
            out.WriteInt32(3);
            c.subChunks(out);
        });
        RefCountPtr<EditModel> model = ReadModel(payload);
        ASSERT_NE(model.Get(), nullptr);
        // An assertion that fails inside the check leaves just that function, and the remaining
        // cases still run.
        c.check(*model, log);
    }
}

// Like SourceCase, but without chunks: the function fills an empty mesh, and the check looks at
// the elements made from it.
struct MeshConversionCase {
    const char* name;
    std::function<void(SourceMesh&)> build;
    std::function<void(const RenderModelData&, const LogCapture&)> check;
};

TEST_F(ModelFileTest, SourceMeshesBecomeElementsAsAuthored)
{
    Pixmaps().Add("stone");
    const MeshConversionCase cases[] = {
        {"vertices without groups: the five vertex elements, no prims",
         [](SourceMesh& mesh) { mesh.vertices.Add(Vertex(1.0f, 4)); },
         [](const RenderModelData& data, const LogCapture&) {
             // The exact mask is compared, so an extra element fails the case as well as a missing
             // one.
             EXPECT_EQ(data.PresentMask(),
                       Bits({Slot::position, Slot::normals, Slot::jointidx, Slot::vtxweigh, Slot::textures}));
             // The index is carried over as it is, although the mesh has no texture coordinates
             // for it to point to.
             EXPECT_EQ(OwnElement<vyk::RME_uint16s>(data, Slot::textures).records[0], 4);
             EXPECT_EQ(OwnElement<vyk::RME_floats>(data, Slot::vtxweigh).records[0], 0.25f);
         }},
        {"five colour sets keep four silently; five texture coordinate sets keep four and say so",
         [](SourceMesh& mesh) {
             // Set j carries j as its red value and as its u, so the fourth of each kind must show
             // 3 and the fifth must be gone.
             for (int32_t j = 0; j < 5; ++j) {
                 mesh.modelColorGroups.Add(vyk::ModelColorGroup());
                 mesh.modelColorGroups[j].Add({uint8_t(j), 0, 0, 0});
                 mesh.texCoordGroups.Add(vyk::TexCoordGroup());
                 mesh.texCoordGroups[j].Add({float(j), 0.0f});
             }
         },
         [](const RenderModelData& data, const LogCapture& log) {
             // Colour sets fill slots 4 to 7 and texture coordinate sets slots 8 to 11.
             EXPECT_EQ(data.PresentMask(), Bits({4, 5, 6, 7, 8, 9, 10, 11}));
             EXPECT_EQ(OwnElement<vyk::RME_modelcolors>(data, 7).records[0].r, 3);
             EXPECT_EQ(OwnElement<vyk::RME_texcoords>(data, 11).records[0].u, 3.0f);
             EXPECT_TRUE(log.Has({"5 texture coordinate sets"})) << log.All();
             // A single line in all: the message about texture coordinates, and none for the
             // dropped colour set.
             EXPECT_EQ(log.lines.size(), 1u);
         }},
        {"only the first platform's materials; layers up to the most any material has",
         [](SourceMesh& mesh) {
             vyk::LayerColorEntry both{3, 255, 0, 0, 128, 0.0f};
             vyk::LayerColorEntry glow{8, 0, 51, 0, 255, 0.0f};
             // The materials have one, three and two layers, so elements are made for three
             // layers, with a record for each material in every one of them.
             mesh.materials.Add(Platform({Material(1, {Layer(0x40, "stone", {both})}),
                                          Material(2, {Layer(1, nullptr, {}), Layer(2, nullptr, {glow}),
                                                       Layer(3, "stone", {})}),
                                          Material(3, {Layer(1, nullptr, {}), Layer(5, nullptr, {})})}));
             // The second platform's id 99 must leave no trace: the entry count below stays at 3.
             mesh.materials.Add(Platform({Material(99, {})}));
         },
         [](const RenderModelData& data, const LogCapture&) {
             const auto& entries = OwnElement<vyk::RME_material_controls>(data, Slot::mtlctrl);
             ASSERT_EQ(entries.Count(), 3);
             EXPECT_EQ(entries.records[1].materialID, 2);
             EXPECT_EQ(entries.records[1].flags, 32);
             EXPECT_EQ(entries.records[1].layerCount, 3);
             // No material has a fourth layer, so these elements must not exist at all, not even
             // with default records.
             EXPECT_EQ(data.PresentMask() & Bits({16, 20, 24}), 0u);
             // Material 1 has one layer: its entries for layers 1 and 2 are defaults.
             for (int32_t layer : {1, 2}) {
                 // Record 0 is material 1. The records are filled up so that a material's index is
                 // valid in the elements of each layer.
                 const vyk::MatLyrColor& color =
                     OwnElement<vyk::RME_matlyr_colors>(data, Slot::mlyrcolr0 + layer).records[0];
                 for (const vyk::Vec4& c : color.colors)
                     EXPECT_EQ(c.w, 1.0f);
                 EXPECT_EQ(color.colors[0].x, 0.0f);
                 const vyk::PixmapEntry& texture =
                     OwnElement<vyk::RME_pixmaps>(data, Slot::texture0 + layer).records[0];
                 EXPECT_EQ(texture.frames.Count(), 0);
                 // -1 says that there is no frame. A layer with a texture starts at frame 0, as
                 // checked further down.
                 EXPECT_EQ(texture.currentFrame, -1);
                 const vyk::MatLyrControls& control =
                     OwnElement<vyk::RME_matlyr_controls>(data, Slot::mlyrctrl0 + layer).records[0];
                 EXPECT_EQ(control.flags, 0);
                 EXPECT_EQ(control.param1, 0);
             }
             // kindMask 3 sets the kind-1 and kind-2 colours; kind 8 only its own.
             const vyk::MatLyrColor& first = OwnElement<vyk::RME_matlyr_colors>(data, Slot::mlyrcolr0).records[0];
             EXPECT_EQ(first.colors[vyk::MatLyrColor::IndexOfKind(2)].x, 1.0f);
             // Bytes are scaled by about 1/255, so an alpha of 128 becomes roughly 0.502 and a red
             // of 255 becomes 1.
             EXPECT_FLOAT_EQ(first.colors[vyk::MatLyrColor::IndexOfKind(1)].w, 128 * 0.003921569f);
             EXPECT_EQ(first.colors[vyk::MatLyrColor::IndexOfKind(8)].x, 0.0f);
             // Layer 1 of material 2, whose one entry has kind 8 and a green of 51, which is 0.2
             // after scaling.
             const vyk::MatLyrColor& glow = OwnElement<vyk::RME_matlyr_colors>(data, Slot::mlyrcolr0 + 1).records[1];
             EXPECT_FLOAT_EQ(glow.colors[vyk::MatLyrColor::IndexOfKind(8)].y, 0.2f);
             const vyk::MatLyrControls& control =
                 OwnElement<vyk::RME_matlyr_controls>(data, Slot::mlyrctrl0).records[0];
             EXPECT_EQ(control.flags, 0x40);
             EXPECT_EQ(control.value, 0.5f);
             EXPECT_EQ(control.param1, 3);
             EXPECT_EQ(control.param2, -4);
             const vyk::PixmapEntry& texture = OwnElement<vyk::RME_pixmaps>(data, Slot::texture0).records[0];
             EXPECT_EQ(texture.currentFrame, 0);
             EXPECT_STREQ(texture.currentPixmap->GetName().CText(), "stone");
         }},
        {"five layers keep four, with a message, and the entry counts four",
         [](SourceMesh& mesh) {
             // Each layer has its own number as flags, so a 3 in the fourth slot shows that the
             // first four were kept in order.
             mesh.materials.Add(Platform({Material(1, {Layer(0, nullptr, {}), Layer(1, nullptr, {}), Layer(2, nullptr, {}),
                                                       Layer(3, nullptr, {}), Layer(4, nullptr, {})})}));
         },
         [](const RenderModelData& data, const LogCapture& log) {
             // The count must be cut to the stored layers too. A count of 5 would send its users
             // to a layer that has no elements.
             EXPECT_EQ(OwnElement<vyk::RME_material_controls>(data, Slot::mtlctrl).records[0].layerCount, 4);
             EXPECT_EQ(OwnElement<vyk::RME_matlyr_controls>(data, Slot::mlyrctrl0 + 3).records[0].flags, 3);
             EXPECT_EQ(data.GetElementAs<vyk::RME_texforms>(Slot::texforms0), nullptr);
             EXPECT_EQ(data.GetElement(Slot::texforms0), nullptr);
             EXPECT_TRUE(log.Has({"5 material layers"})) << log.All();
         }},
        {"platform blocks go to the element of their tag; other tags are ignored",
         [](SourceMesh& mesh) {
             // The tag "xbxrste" comes twice with two bytes each. The result still has 2 bytes, so
             // the blocks are not joined.
             const uint8_t bytes[2] = {1, 2};
             for (const char* tag : {"xbxrste", "other", "xbxpsdr", "xbxrste"})
                 mesh.platformBlocks.Add(new vyk::PlatformDataBlock(tag, 2, bytes));
         },
         [](const RenderModelData& data, const LogCapture&) {
             EXPECT_EQ(data.PresentMask(), Bits({Slot::pixelshaders, Slot::renderstates}));
             EXPECT_EQ(OwnElement<vyk::RME_DXRenderStates>(data, Slot::renderstates).Count(), 2);
         }},
        {"VMO directions only with the exact count of their set",
         [](SourceMesh& mesh) {
             // Two vertices but one direction is too few, one colour and one direction match, and
             // one texture coordinate with two directions is too many. The matching set alone gets
             // its element.
             mesh.vertices.Add(Vertex(1.0f, 0));
             mesh.vertices.Add(Vertex(2.0f, 0));
             mesh.vmoPositionDirs.Add({1.0f, 0.0f, 0.0f});
             mesh.modelColorGroups.Add(vyk::ModelColorGroup());
             mesh.modelColorGroups[0].Add({1, 2, 3, 4});
             mesh.vmoColorDirs.Add({5, 6, 7, 8});
             mesh.texCoordGroups.Add(vyk::TexCoordGroup());
             mesh.texCoordGroups[0].Add({0.0f, 0.0f});
             mesh.vmoTexCoordDirs.Add({1.0f, 1.0f});
             mesh.vmoTexCoordDirs.Add({1.0f, 1.0f});
         },
         [](const RenderModelData& data, const LogCapture&) {
             EXPECT_EQ(data.GetElement(Slot::vmopdir), nullptr);
             EXPECT_EQ(OwnElement<vyk::RME_modelcolors>(data, Slot::vmocdir).records[0].a, 8);
             EXPECT_EQ(data.GetElement(Slot::vmouvdir), nullptr);
         }},
    };
    for (const MeshConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        SourceMesh mesh;
        c.build(mesh);
        RefCountPtr<RenderModelData> data = new RenderModelData;
        data->BuildFromSourceMesh(mesh);
        c.check(*data, log);
        // What the conversion makes is marked as changed, and nothing that is absent is marked.
        EXPECT_EQ(data->DirtyMask(), data->PresentMask());
    }
}

// The two colours go into kinds 2 and 8 of the layer's colour record, and the last field is the
// expected state of the translucent bit.
struct TranslucencyCase {
    const char* name;
    int32_t flags;
    const char* texture; // null: no texture
    vyk::Vec4 ambient;
    vyk::Vec4 emissive;
    bool marked;
};

// An emissive alpha below 1 or a texture with alpha is enough by itself. An ambient alpha below 1
// counts for an untextured layer, and for a textured one only with the colour in force.
TEST_F(ModelFileTest, LayerZeroIsMarkedTranslucentByItsColoursAndTexture)
{
    Pixmaps().Add("opaque", false);
    Pixmaps().Add("alpha", true);
    const vyk::Vec4 solid{0.0f, 0.0f, 0.0f, 1.0f};
    const vyk::Vec4 half{0.0f, 0.0f, 0.0f, 0.5f};
    const TranslucencyCase cases[] = {
        {"untextured with a half ambient alpha", 0, nullptr, half, solid, true},
        {"textured without alpha: the colour alpha does not count", 0, "opaque", half, solid, false},
        {"textured with the colour in force: it counts", vyk::MatLyrControls::kColorInForce, "opaque", half, solid, true},
        {"an emissive alpha below 1 marks whatever else", 0, "opaque", solid, half, true},
        {"a texture that uses alpha", 0, "alpha", solid, solid, true},
        {"opaque everything", 0, nullptr, solid, solid, false},
        {"the bit is never cleared", vyk::MatLyrControls::kTranslucent, nullptr, solid, solid, true},
    };
    for (const TranslucencyCase& c : cases) {
        SCOPED_TRACE(c.name);
        RefCountPtr<RenderModelData> data = new RenderModelData;
        auto* prims = new vyk::RME_primgroups;
        prims->records.Add(vyk::PrimGroup());
        // The group uses material 1. Material 0 has records but no group, and its flags have to
        // stay 0.
        prims->records[0].MaterialIdx = 1;
        // A group whose material has no records is passed over.
        prims->records.Add(vyk::PrimGroup());
        // There are two material records, so index 5 lies outside them and must be caught before
        // it is used.
        prims->records[1].MaterialIdx = 5;
        data->SetElementMarked(Slot::prims, prims);
        auto* colors = new vyk::RME_matlyr_colors;
        auto* controls = new vyk::RME_matlyr_controls;
        auto* textures = new vyk::RME_pixmaps;
        for (int32_t m = 0; m < 2; ++m) {
            colors->records.Add(vyk::MatLyrColor());
            controls->records.Add(vyk::MatLyrControls());
            textures->records.Add(vyk::PixmapEntry());
        }
        colors->records[1].colors[vyk::MatLyrColor::IndexOfKind(2)] = c.ambient;
        colors->records[1].colors[vyk::MatLyrColor::IndexOfKind(8)] = c.emissive;
        controls->records[1].flags = c.flags;
        // The frame list alone is filled, so the answer about alpha has to come from the frames.
        if (c.texture)
            textures->records[1].frames.Add(Pixmaps().GetPixmap(vyk::Symbol::FromText(c.texture)));
        data->SetElementMarked(Slot::mlyrcolr0, colors);
        data->SetElementMarked(Slot::mlyrctrl0, controls);
        data->SetElementMarked(Slot::texture0, textures);
        // Cleared after filling, so that the last check can show that the marking changes flags
        // without marking an element as changed.
        data->ClearDirtyMask();
        data->MarkTranslucentLayers();
        // The element belongs to the render data by now, but the pointer stays good as long as the
        // data lives.
        EXPECT_EQ((controls->records[1].flags & vyk::MatLyrControls::kTranslucent) != 0, c.marked);
        EXPECT_EQ(controls->records[0].flags, 0);
        EXPECT_EQ(data->DirtyMask(), 0u);
    }
}

// The mode is part of the flags, and higher bits such as 0x4000000 do not disturb it.
TEST_F(ModelFileTest, SelfLitLayersHaveModeSixOrAGlowingColour)
{
    vyk::MatLyrColor black;
    vyk::MatLyrColor glowing;
    glowing.colors[vyk::MatLyrColor::IndexOfKind(8)] = {0.0f, 0.0f, 0.1f, 1.0f};
    EXPECT_TRUE(vyk::MaterialIsSelfLit(black, {0x4000006, 0.0f, 0, 0}));
    // 0x47 contains both bits of 6 and is still not self-lit, so the mode is compared as a number
    // and not tested bit by bit.
    EXPECT_FALSE(vyk::MaterialIsSelfLit(black, {0x47, 0.0f, 0, 0}));
    // The mode is 0 here; a blue of 0.1 in the kind 8 colour is enough.
    EXPECT_TRUE(vyk::MaterialIsSelfLit(glowing, {0, 0.0f, 0, 0}));
}

// The table has to be in strict order without regard to case, which also rules out two keywords
// that differ in case alone.
TEST_F(ModelFileTest, AttributeKeywordsAreMadeInOrderWithTheirExactNames)
{
    using namespace vyk::ModelKeyword;
    ASSERT_EQ(kCount, 51);
    for (int32_t i = 1; i < kCount; ++i)
        EXPECT_LT(strcasecmp(kAll[i - 1]->Name(), kAll[i]->Name()), 0) << kAll[i]->Name();
    // A keyword must be the very symbol its text gives, or a table filled from text would not be
    // found by keyword.
    for (const vyk::StaticSymbol* keyword : kAll)
        EXPECT_EQ(keyword->Get(), vyk::Symbol::FromText(keyword->Name()));
    EXPECT_STREQ(ambient.Get().CText(), "ambient");
    EXPECT_STREQ(ShadowcastOnly.Get().CText(), "ShadowcastOnly");
    EXPECT_STREQ(TransparentToLineOfSight.Get().CText(), "TransparentToLineOfSight");
    vyk::KeywordTable empty;
    float value = 7.0f;
    vyk::Symbol symbol;
    // Reading a keyword that is not in the table returns false for each kind of value, and the
    // symbol passed in stays empty.
    EXPECT_FALSE(empty.GetBool(Water));
    EXPECT_FALSE(empty.GetFloat(SortBias, value));
    EXPECT_FALSE(empty.GetSymbol(RenderType, symbol));
    EXPECT_TRUE(symbol.IsEmpty());
}

} // namespace
