/*
 * Checks the stored form of render data in both directions, from element chunks to slots and back.
 * Payloads are either put together by hand, which fixes the layout and allows faulty input, or
 * written by WriteChunks() and then compared as bytes or after reading them back. A leading
 * version number decides whether a wrapper chunk surrounds the elements and how primitive groups
 * are laid out. A damaged element is dropped alone, while a version that is not accepted refuses
 * the whole payload.
 */
#include "vykRender/renderdata/RenderModelData.h"

#include "tests/support/LogCapture.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykRender/renderdata/ModelRecordWriter.h"
#include "vykRender/tests/renderdata/ChunkFixtures.h"
#include "vykSys/text/String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using modeltest::Chunk;
using modeltest::ModelFileTest;
using modeltest::Payload;
using modeltest::Slot;
using vyk::ChunkOutput;
using vyk::RefCountPtr;
using vyk::RenderModelData;

namespace {

using Write = std::function<void(ChunkOutput&)>;

// A payload of that version around the element chunks.
Write RmdPayload(int32_t version, const Write& elements)
{
    // Captures by value because the returned function outlives this call; references to the
    // parameters would dangle by the time the payload is written.
    return [=](ChunkOutput& out) {
        out.WriteInt32(version);
        // The wrapper begins with version 1, so version 0 and the refused -1 put the elements
        // straight after the number.
        if (version > 0)
            out.BeginDefaultChunk(0);
        elements(out);
        if (version > 0)
            out.EndChunk();
    };
}

// Answers the data even when reading failed, so that a test can look at what was stored; the
// outcome goes to read when the caller gives it. The file name passed here is the one the log
// checks expect in messages.
RefCountPtr<RenderModelData> ReadRmd(Payload& payload, bool* read = nullptr)
{
    RefCountPtr<RenderModelData> data = new RenderModelData;
    bool ok = data->ReadChunks(payload.Input(), "test.chn");
    if (read)
        *read = ok;
    return data;
}

// One group of one triangle (7: 0 1 2) in record version recordVersion, whose stored sub-group word is
// subGroupWord: two sub-group faces, one offset, no sub-group extents, the extents, the dimensions 64 x 32
// when the word's upper half is set, and at version 2 three adc bytes.
void WriteGroup(ChunkOutput& out, int32_t recordVersion, uint32_t subGroupWord)
{
    out.WriteUInt32(7).WriteUInt16(1).WriteUInt16(0);
    out.WriteInt32(3).WriteUInt16(0).WriteUInt16(1).WriteUInt16(2);
    // Three 16-bit indices take 6 bytes, so two bytes of padding come before the next 32-bit
    // value.
    out.Align();
    if (recordVersion >= 1) {
        out.WriteUInt32(subGroupWord);
        out.WriteInt32(2).WriteUInt32(10).WriteUInt32(20);
        out.WriteInt32(1).WriteFloat(0.5f).WriteFloat(0.25f);
        // An empty list still stores its count; without this zero the reader would take the first
        // extent for a count.
        out.WriteInt32(0);
        out.WriteFloat(0.0f).WriteFloat(0.0f).WriteFloat(1.0f).WriteFloat(1.0f);
        // 0x10005 >> 16 is 1, so the two dimensions follow. For a plain 5 the shift gives 0 and
        // the next field starts here at once, which means a reader has to test the word before it
        // takes four more bytes.
        if (subGroupWord >> 16)
            out.WriteUInt16(64).WriteUInt16(32);
    }
    if (recordVersion == 2) {
        // The count is 16 bits wide here, unlike the 32-bit counts above: 2 + 3 bytes make 5, and
        // the padding adds 3.
        out.WriteUInt16(3).WriteUInt8(1).WriteUInt8(2).WriteUInt8(3);
        out.Align();
    }
}

void WritePosition(ChunkOutput& out)
{
    Chunk(out, "position", [&] { out.WriteInt32(1).WriteVec3({1.0f, 2.0f, 3.0f}); });
}

// Writes the same three elements in each accepted version and expects the same records from all of
// them, apart from the adc bytes that record version 2 adds.
TEST_F(ModelFileTest, RmdPayloadVersionsReadTheirWrapperAndGroupLayout)
{
    struct Case {
        int32_t version;
        int32_t recordVersion;
    };
    // Version 0 has no wrapper and stores its groups as record version 1: rebuild data, no adc bytes.
    for (Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}}) {
        SCOPED_TRACE(c.version);
        Payload payload(RmdPayload(c.version, [&](ChunkOutput& out) {
            WritePosition(out);
            Chunk(out, "prims", [&] {
                out.WriteInt32(1);
                WriteGroup(out, c.recordVersion, 0x10005);
            });
            // A chunk behind the groups shows that the reader finds its way to the next element
            // whichever group layout it has just read.
            Chunk(out, "normals", [&] { out.WriteInt32(1).WriteVec3({0.0f, 1.0f, 0.0f}); });
        }));
        bool read = false;
        RefCountPtr<RenderModelData> data = ReadRmd(payload, &read);
        EXPECT_TRUE(read);
        auto* positions = data->GetElementAs<vyk::RME_Vectors>(Slot::position);
        ASSERT_NE(positions, nullptr);
        EXPECT_EQ(positions->records[0].z, 3.0f);
        auto* prims = data->GetElementAs<vyk::RME_primgroups>(Slot::prims);
        ASSERT_NE(prims, nullptr);
        ASSERT_EQ(prims->Count(), 1);
        const vyk::PrimGroup& group = prims->records[0];
        EXPECT_EQ(group.MaterialIdx, 7u);
        EXPECT_EQ(group.indices.Count(), 3);
        // The count is the lower half of the stored word: 0x10005 has to give 5, not 65541.
        EXPECT_EQ(group.rebuildData.numSubGroups, 5u);
        EXPECT_EQ(group.rebuildData.subGroupFaces.Count(), 2);
        EXPECT_EQ(group.rebuildData.offsets[0].v, 0.25f);
        EXPECT_EQ(group.rebuildData.extents.maxU, 1.0f);
        EXPECT_EQ(group.rebuildData.lightmapWidth, 64);
        EXPECT_EQ(group.rebuildData.lightmapHeight, 32);
        EXPECT_EQ(group.adcFlags.Count(), c.version == 2 ? 3 : 0);
        auto* normals = data->GetElementAs<vyk::RME_Vectors>(Slot::normals);
        ASSERT_NE(normals, nullptr);
        EXPECT_EQ(normals->records[0].y, 1.0f);
        // Comparing the whole mask also proves that no slot beyond these three was filled.
        EXPECT_EQ(data->PresentMask(), (1u << Slot::position) | (1u << Slot::normals) | (1u << Slot::prims));
    }
}

TEST_F(ModelFileTest, RmdPayloadOfAnotherVersionIsRefusedAndChangesNothing)
{
    for (int32_t version : {3, -1}) {
        Payload payload(RmdPayload(version, WritePosition));
        RefCountPtr<RenderModelData> data = new RenderModelData;
        // The test holds its own reference, so the address compared at the end stays valid and
        // tells the same element from a new one in its slot.
        RefCountPtr<vyk::RME_floats> kept = new vyk::RME_floats;
        data->SetElementMarked(Slot::vtxweigh, kept.Get());
        EXPECT_FALSE(data->ReadChunks(payload.Input()));
        // The payload carries a position chunk, so a reader that went on after the bad version
        // would add that bit to the mask.
        EXPECT_EQ(data->PresentMask(), uint64_t{1} << Slot::vtxweigh);
        EXPECT_EQ(data->GetElement(Slot::vtxweigh), kept.Get());
    }
}

// One reading rule as a table row: the chunks to write and the check of what came out. The check
// also receives the log, because a dropped element leaves its reason there. The name goes into the
// trace, so a failure says which rule broke.
struct ReadCase {
    const char* name;
    Write elements;
    std::function<void(const RenderModelData&, const LogCapture&)> check;
};

// Null when that layer has no texture element, so a caller has to check before using it. The
// layers lie in consecutive slots: layer 1 is texture0 + 1.
const vyk::RME_pixmaps* Textures(const RenderModelData& data, int32_t layer)
{
    return data.GetElementAs<vyk::RME_pixmaps>(Slot::texture0 + layer);
}

TEST_F(ModelFileTest, RmdElementChunksReadAsTheirRulesSay)
{
    // Both pixmaps have to be loaded before the cases run, because names are resolved while the
    // chunks are read. The first Pixmaps() call also installs the lookup itself.
    Pixmaps().Add("$default");
    Pixmaps().Add("stone");
    const ReadCase cases[] = {
        {"a 16-bit list of 3 values is 4 + 6 + 2 bytes: the padding is skipped",
         [](ChunkOutput& out) {
             Chunk(out, "textures", [&] { out.WriteInt32(3).WriteUInt16(4).WriteUInt16(5).WriteUInt16(6).Align(); });
             // A single value needs padding as well: 4 + 2 bytes and then 2 more.
             Chunk(out, "jointidx", [&] { out.WriteInt32(1).WriteUInt16(9).Align(); });
         },
         [](const RenderModelData& data, const LogCapture&) {
             auto* textures = data.GetElementAs<vyk::RME_uint16s>(Slot::textures);
             // A failed ASSERT leaves just this lambda, so the cases after it still run.
             ASSERT_NE(textures, nullptr);
             EXPECT_EQ(textures->Count(), 3);
             EXPECT_EQ(textures->records[2], 6);
             EXPECT_EQ(data.GetElementAs<vyk::RME_uint16s>(Slot::jointidx)->records[0], 9);
         }},
        {"a plain sub-group count of 5 has no lightmap dimensions after it",
         [](ChunkOutput& out) {
             Chunk(out, "prims", [&] {
                 out.WriteInt32(2);
                 // The group without dimensions comes first: a reader that took them anyway would
                 // be four bytes off for the rest of this group and for the second one.
                 WriteGroup(out, 2, 5);
                 WriteGroup(out, 2, 0x10005);
             });
         },
         [](const RenderModelData& data, const LogCapture&) {
             auto* prims = data.GetElementAs<vyk::RME_primgroups>(Slot::prims);
             ASSERT_NE(prims, nullptr);
             ASSERT_EQ(prims->Count(), 2);
             EXPECT_EQ(prims->records[0].rebuildData.numSubGroups, 5u);
             EXPECT_EQ(prims->records[0].rebuildData.lightmapWidth, 0);
             EXPECT_EQ(prims->records[0].adcFlags.Count(), 3);
             EXPECT_EQ(prims->records[1].rebuildData.lightmapWidth, 64);
         }},
        {"\"uvs\" of set 2 fills slot 10 alone; sets outside 0..3 are not stored",
         [](ChunkOutput& out) {
             for (int32_t set : {2, 4, -1})
                 Chunk(out, "uvs", [&] { out.WriteInt32(set).WriteInt32(1).WriteFloat(0.5f).WriteFloat(0.75f); });
         },
         [](const RenderModelData& data, const LogCapture&) {
             // Set 2 is uvs0 + 2, slot 10. Added without a range check, sets 4 and -1 would reach
             // slots 12 and 7, which the exact mask would show.
             EXPECT_EQ(data.PresentMask(), uint64_t{1} << (Slot::uvs0 + 2));
             EXPECT_EQ(data.GetElementAs<vyk::RME_texcoords>(Slot::uvs0 + 2)->records[0].v, 0.75f);
         }},
        {"a frame naming a pixmap that is not loaded shows \"$default\"",
         [](ChunkOutput& out) {
             Chunk(out, "texture", [&] {
                 // Layer 1 with two entries: the first has two frames given by name, the second a
                 // frame count of 0.
                 out.WriteInt32(1).WriteInt32(2);
                 out.WriteInt32(2).WriteSymbol(vyk::Symbol::FromText("missing")).WriteSymbol(vyk::Symbol::FromText("stone"));
                 out.WriteInt32(0);
             });
         },
         [](const RenderModelData& data, const LogCapture&) {
             const vyk::RME_pixmaps* textures = Textures(data, 1);
             ASSERT_NE(textures, nullptr);
             ASSERT_EQ(textures->Count(), 2);
             const vyk::PixmapEntry& first = textures->records[0];
             ASSERT_EQ(first.frames.Count(), 2);
             EXPECT_STREQ(first.frames[0]->GetName().CText(), "$default");
             EXPECT_STREQ(first.frames[1]->GetName().CText(), "stone");
             // The payload names no current frame. Reading puts an entry that has frames on its
             // frame 0 and leaves one without frames at -1.
             EXPECT_EQ(first.currentPixmap.Get(), first.frames[0].Get());
             EXPECT_EQ(first.currentFrame, 0);
             EXPECT_EQ(textures->records[1].currentFrame, -1);
         }},
        {"empty colour lists are stored as empty elements; unknown chunks are skipped",
         [](ChunkOutput& out) {
             for (const char* id : {"diffuse", "colorext", "vmocdir"})
                 Chunk(out, id, [&] { out.WriteInt32(0); });
             // The chunk holds nothing but this number, and the vtxweigh chunk after it must still
             // be found.
             Chunk(out, "mystery", [&] { out.WriteInt32(99); });
             Chunk(out, "vtxweigh", [&] { out.WriteInt32(1).WriteFloat(0.5f); });
         },
         [](const RenderModelData& data, const LogCapture&) {
             for (int32_t slot : {int32_t(Slot::diffuse), int32_t(Slot::colorext), int32_t(Slot::vmocdir)}) {
                 auto* colors = data.GetElementAs<vyk::RME_modelcolors>(slot);
                 // An empty list and a missing one are different results: the slot holds an
                 // element, and that element has no records.
                 ASSERT_NE(colors, nullptr);
                 EXPECT_EQ(colors->Count(), 0);
             }
             EXPECT_EQ(data.GetElementAs<vyk::RME_floats>(Slot::vtxweigh)->records[0], 0.5f);
         }},
        {"a count the chunk cannot hold drops that element with a message; the next chunk is read",
         [](ChunkOutput& out) {
             // A million vectors of 12 bytes would need 12,000,000 bytes, but only 12 follow the
             // count. The reader has to compare the count with the rest of the chunk before it
             // relies on it.
             Chunk(out, "position", [&] { out.WriteInt32(1000000).WriteVec3({1.0f, 2.0f, 3.0f}); });
             Chunk(out, "skeleton", [&] { out.WriteInt32(-2); });
             // This chunk has the same id as the damaged one, so the single position found later
             // can only come from here.
             WritePosition(out);
         },
         [](const RenderModelData& data, const LogCapture& log) {
             EXPECT_TRUE(log.Has({"RenderModelData::ReadChunks", "1000000", "'position'", "'test.chn'"})) << log.All();
             EXPECT_TRUE(log.Has({"-2", "'skeleton'", "'test.chn'"})) << log.All();
             EXPECT_EQ(data.GetElement(Slot::skeleton), nullptr);
             auto* positions = data.GetElementAs<vyk::RME_Vectors>(Slot::position);
             ASSERT_NE(positions, nullptr);
             EXPECT_EQ(positions->Count(), 1);
         }},
        {"a group whose index count runs past its chunk drops the groups",
         [](ChunkOutput& out) {
             Chunk(out, "prims", [&] {
                 // 30000 indices of 2 bytes would take 60000 bytes, while the loop below supplies
                 // 64. The fields before the count are valid, so it is the count inside the group
                 // that has to be caught.
                 out.WriteInt32(1).WriteUInt32(0).WriteUInt16(1).WriteUInt16(0).WriteInt32(30000);
                 for (int32_t i = 0; i < 16; ++i)
                     out.WriteInt32(0);
             });
         },
         [](const RenderModelData& data, const LogCapture& log) {
             EXPECT_EQ(data.GetElement(Slot::prims), nullptr);
             EXPECT_TRUE(log.Has({"30000", "'prims'"})) << log.All();
         }},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, made before the reading starts, keeps one case's messages
        // out of another's check.
        LogCapture log;
        // Version 2 goes with the record version 2 that the cases pass to WriteGroup().
        Payload payload(RmdPayload(2, c.elements));
        RefCountPtr<RenderModelData> data = ReadRmd(payload);
        c.check(*data, log);
    }
}

// The bytes of an int32, a float and a chunk header, little-endian, for golden payloads.
std::string I32(int32_t value)
{
    std::string bytes(4, '\0');
    // Copies the machine's own byte order, so the result is little-endian on a little-endian host.
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

std::string F32(float value)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

std::string Header(const char* id, int32_t size)
{
    // The id fills 8 bytes, padded with zeros. "position" uses all 8 and has no terminator; a
    // longer id would write past the string.
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), id, std::strlen(id));
    // The size counts these 16 header bytes too. For one position it is 16 + 4 for the count + 12
    // for the vector = 32. The last word is the chunk's version.
    return bytes + I32(size) + I32(0);
}

TEST_F(ModelFileTest, ChildDataIsWrittenWithItsParentsElements)
{
    RefCountPtr<RenderModelData> parent = new RenderModelData;
    auto* positions = new vyk::RME_Vectors;
    positions->records.Add({1.0f, 2.0f, 3.0f});
    parent->SetElementMarked(Slot::position, positions);
    RefCountPtr<RenderModelData> child = new RenderModelData;
    child->SetParent(parent.Get());
    auto* colors = new vyk::RME_matlyr_colors;
    colors->records.Add(vyk::MatLyrColor());
    // Just the middle colour is set; the other two keep the default, black with alpha 1, and are
    // written in full all the same.
    colors->records[0].colors[1] = {0.5f, 0.25f, 0.125f, 1.0f};
    child->SetElementMarked(Slot::mlyrcolr0, colors);

    Payload payload([&](ChunkOutput& out) { child->WriteChunks(out); });

    std::string position = Header("position", 32) + I32(1) + F32(1.0f) + F32(2.0f) + F32(3.0f);
    std::string black = F32(0.0f) + F32(0.0f) + F32(0.0f) + F32(1.0f);
    // 72 is 16 for the header, 4 for the layer, 4 for the count and 3 colours of 16 bytes.
    std::string layerColor = Header("mlyrcolr", 72) + I32(0) + I32(1) + black + F32(0.5f) + F32(0.25f) +
                             F32(0.125f) + F32(1.0f) + black;
    // The wrapper's size covers its own header and both chunks, 120 in all, while the version
    // number stands outside it. The parent's position comes first although the child does not hold
    // it.
    std::string expected = I32(2) + Header("default", 16 + 32 + 72) + position + layerColor;
    EXPECT_EQ(modeltest::Hex(payload.Bytes()), modeltest::Hex(expected));
}

TEST_F(ModelFileTest, EmptyElementsAreLeftOutExceptTheEdgeListsAndAttributes)
{
    RefCountPtr<RenderModelData> data = new RenderModelData;
    data->SetElementMarked(Slot::position, new vyk::RME_Vectors);
    data->SetElementMarked(Slot::edgelist, new vyk::RME_edges);
    data->SetElementMarked(Slot::triedges, new vyk::RME_triedges);
    data->BuildAttributeElement(vyk::KeywordTable());
    Payload payload([&](ChunkOutput& out) { data->WriteChunks(out); });
    RefCountPtr<RenderModelData> back = ReadRmd(payload);
    // The empty position element is gone after the round trip, while the other three come back as
    // present. For those, present without records must stay distinct from missing.
    EXPECT_EQ(back->PresentMask(),
              (uint64_t{1} << Slot::edgelist) | (uint64_t{1} << Slot::triedges) | (uint64_t{1} << Slot::mdlattr));
}

// A data with an element of every kind the stored form holds, every set and layer filled.
RefCountPtr<RenderModelData> EveryStoredKind(modeltest::FakePixmaps& pixmaps)
{
    RefCountPtr<RenderModelData> data = new RenderModelData;
    // The base differs from slot to slot, so two slots of the same type that got swapped would
    // show up in the comparison. The other two lambdas work the same way.
    auto vectors = [](float base) {
        auto* element = new vyk::RME_Vectors;
        element->records.Add({base, base + 1.0f, base + 2.0f});
        element->records.Add({-base, 0.5f, 0.25f});
        return element;
    };
    auto colors = [](uint8_t base) {
        auto* element = new vyk::RME_modelcolors;
        element->records.Add({base, 2, 3, 255});
        return element;
    };
    auto texcoords = [](float base) {
        auto* element = new vyk::RME_texcoords;
        element->records.Add({base, 1.0f - base});
        return element;
    };
    data->SetElementMarked(Slot::position, vectors(1.0f));
    data->SetElementMarked(Slot::normals, vectors(0.0f));
    data->SetElementMarked(Slot::vmopdir, vectors(5.0f));
    data->SetElementMarked(Slot::diffuse, colors(10));
    data->SetElementMarked(Slot::colorext, colors(20));
    data->SetElementMarked(Slot::vmocdir, colors(30));
    data->SetElementMarked(Slot::vmouvdir, texcoords(0.125f));
    for (int32_t set = 0; set < 4; ++set)
        data->SetElementMarked(Slot::uvs0 + set, texcoords(0.25f * set));

    auto* prims = new vyk::RME_primgroups;
    vyk::PrimGroup group;
    group.MaterialIdx = 1;
    group.NTris = 1;
    group.NStrips = 1;
    // Six indices in all: three for the list triangle and three for the one strip of length 3.
    group.stripLengths.Add(3);
    for (uint16_t index : {0, 1, 2, 2, 1, 0})
        group.indices.Add(index);
    group.adcFlags.Add(7);
    group.rebuildData.numSubGroups = 2;
    group.rebuildData.subGroupFaces.Add(4);
    group.rebuildData.offsets.Add({0.5f, 0.5f});
    group.rebuildData.subGroupTexExtents.Add({0.0f, 0.0f, 0.5f, 0.5f});
    group.rebuildData.extents = {0.0f, 0.0f, 1.0f, 1.0f};
    // Dimensions are read only when the upper half of the sub-group word is set, so for these to
    // come back the writer has to set it.
    group.rebuildData.lightmapWidth = 16;
    group.rebuildData.lightmapHeight = 8;
    prims->records.Add(group);
    // A default group after the full one covers the case where its lists are empty.
    prims->records.Add(vyk::PrimGroup());
    data->SetElementMarked(Slot::prims, prims);

    auto* textureIndices = new vyk::RME_uint16s;
    textureIndices->records.Add(1);
    data->SetElementMarked(Slot::textures, textureIndices);
    auto* joints = new vyk::RME_uint16s;
    joints->records.Add(2);
    joints->records.Add(3);
    data->SetElementMarked(Slot::jointidx, joints);
    auto* edges = new vyk::RME_edges;
    edges->records.Add(4);
    data->SetElementMarked(Slot::edgelist, edges);
    auto* triedges = new vyk::RME_triedges;
    // A negative value, so that losing the sign on the way would be noticed.
    triedges->records.Add(-5);
    data->SetElementMarked(Slot::triedges, triedges);
    auto* weights = new vyk::RME_floats;
    weights->records.Add(0.75f);
    data->SetElementMarked(Slot::vtxweigh, weights);

    vyk::KeywordTable attributes;
    attributes.SetBool(vyk::Symbol::FromText("NoFog"), true);
    data->BuildAttributeElement(attributes);

    vyk::Array<vyk::BoneData> skeleton;
    vyk::BoneData joint;
    joint.name = vyk::String::FromText("spine");
    joint.stateMask = 3;
    // -1 means that the joint has no parent.
    joint.parentMatrixIndex = -1;
    joint.numVerts = 2;
    joint.chanMask = 0x1FF;
    joint.Scl_Vec = {1.0f, 1.0f, 1.0f};
    skeleton.Add(joint);
    data->BuildSkeletonElement(skeleton);

    auto* entries = new vyk::RME_material_controls;
    entries->records.Add({5, 0x10, 2});
    data->SetElementMarked(Slot::mtlctrl, entries);
    vyk::Pixmap* stone = pixmaps.Add("stone");
    for (int32_t layer = 0; layer < 4; ++layer) {
        auto* layerColors = new vyk::RME_matlyr_colors;
        layerColors->records.Add(vyk::MatLyrColor());
        // The red part changes with the layer, as the flags of the control record below do, so
        // records that end up in the wrong layer are noticed.
        layerColors->records[0].colors[2] = {0.1f * layer, 0.2f, 0.3f, 0.4f};
        data->SetElementMarked(Slot::mlyrcolr0 + layer, layerColors);
        auto* controls = new vyk::RME_matlyr_controls;
        controls->records.Add({layer, 0.5f, -1, 2});
        data->SetElementMarked(Slot::mlyrctrl0 + layer, controls);
        auto* textures = new vyk::RME_pixmaps;
        vyk::PixmapEntry entry;
        entry.frames.Add(stone);
        // Reading puts an entry with frames on frame 0, so the source has to show that frame too
        // or the two would differ.
        entry.currentPixmap = stone;
        entry.currentFrame = 0;
        textures->records.Add(entry);
        data->SetElementMarked(Slot::texture0 + layer, textures);
    }
    return data;
}

TEST_F(ModelFileTest, EveryStoredElementKindReadsBackAsWritten)
{
    RefCountPtr<RenderModelData> data = EveryStoredKind(Pixmaps());
    Payload payload([&](ChunkOutput& out) { data->WriteChunks(out); });
    // The lookup from Pixmaps() stays installed until the test is torn down, which lets "stone" be
    // found again by its name.
    RefCountPtr<RenderModelData> back = ReadRmd(payload);
    EXPECT_EQ(modeltest::ElementDifference(*data, *back), "");
    // Present slots have to match as well, so that reading neither loses an element nor adds one.
    EXPECT_EQ(back->PresentMask(), data->PresentMask());
}

TEST_F(ModelFileTest, FrameWithoutPixmapIsWrittenAsDefault)
{
    vyk::Pixmap* fallback = Pixmaps().Add("$default");
    RefCountPtr<RenderModelData> data = new RenderModelData;
    auto* textures = new vyk::RME_pixmaps;
    vyk::PixmapEntry entry;
    // A null frame still counts as a frame: it has to be written under some name, or the entry
    // would come back shorter.
    entry.frames.Add(nullptr);
    textures->records.Add(entry);
    data->SetElementMarked(Slot::texture0, textures);
    Payload payload([&](ChunkOutput& out) { data->WriteChunks(out); });
    RefCountPtr<RenderModelData> back = ReadRmd(payload);
    const vyk::RME_pixmaps* read = Textures(*back, 0);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->records[0].frames.Count(), 1);
    EXPECT_EQ(read->records[0].frames[0].Get(), fallback);
}

TEST_F(ModelFileTest, TextFormLabelsEveryValue)
{
    RefCountPtr<RenderModelData> data = new RenderModelData;
    auto* indices = new vyk::RME_uint16s;
    indices->records.Add(4);
    data->SetElementMarked(Slot::textures, indices);
    auto* controls = new vyk::RME_matlyr_controls;
    // 0x4000000 is 67108864 in the decimal text below, and -2 shows that the parameters are
    // signed.
    controls->records.Add({0x4000000, 0.5f, 1, -2});
    data->SetElementMarked(Slot::mlyrctrl0 + 1, controls);
    Payload payload([&](ChunkOutput& out) { data->WriteChunks(out); }, ChunkOutput::kText);
    // Text chunks state a size of 0, and each nesting level indents by two more spaces. The single
    // 16-bit value has no line for padding after it. The layer is a value inside the chunk, since
    // the id is the same for all layers.
    const char* expected = " version int32=2\n"
                           "CHUNK\n"
                           " ChunkID int32=default\n"
                           " Size uint32=0\n"
                           " Version uint32=0\n"
                           "  CHUNK\n"
                           "   ChunkID int32=textures\n"
                           "   Size uint32=0\n"
                           "   Version uint32=0\n"
                           "   nUint16s int32=1\n"
                           "    uint16=4\n"
                           "  CHUNK\n"
                           "   ChunkID int32=mlyrctrl\n"
                           "   Size uint32=0\n"
                           "   Version uint32=0\n"
                           "   layer int32=1\n"
                           "   nControls int32=1\n"
                           "   MatLyrControls[0]\n"
                           "   flags int32=67108864\n"
                           "   value float=0.500000\n"
                           "   param1 int16=1\n"
                           "   param2 int16=-2\n";
    EXPECT_EQ(payload.Bytes(), expected);
}

// Negative values come out in two's complement, so -1 gives ff ff, the same bytes as two bytes of
// padding.
std::string I16(int16_t value)
{
    std::string bytes(2, '\0');
    std::memcpy(bytes.data(), &value, 2);
    return bytes;
}

TEST_F(ModelFileTest, ConsoleRecordWritersLayOutTheirFields)
{
    vyk::PS2NTuple tuple;
    tuple.kind = 1;
    tuple.values.Add(5);
    tuple.values.Add(6);
    // Each of the three index lists gets one value, 7, 8 and 9, so their order in the output can
    // be told.
    for (int16_t i = 0; i < 3; ++i)
        tuple.indices[i].Add(int16_t(7 + i));
    tuple.flags.Add(1);
    vyk::PS2BoneCollector collector;
    collector.vertBoneMap.Add({3, 1, -1});
    collector.boneIdxs.Add(2);
    // The writers are called without a version number or a chunk around them, so the expected
    // bytes begin with the tuple itself.
    Payload payload([&](ChunkOutput& out) {
        vyk::ModelRecords::WritePS2NTuple(out, tuple);
        vyk::ModelRecords::WritePS2BoneCollector(out, collector);
    });
    const std::string pad2 = "\xff\xff", pad3 = "\xff\xff\xff";
    // The tuple takes 3 * 4 + 2 * 2 + 3 * 2 + 2 + 1 = 25 bytes, so three bytes of 0xff bring it to
    // 28 and the collector starts on a multiple of four. The collector's three map values take 6
    // bytes and its one index 2, and each list is padded by two bytes of its own.
    std::string expected = I32(1) + I32(2) + I32(1) + I16(5) + I16(6) + I16(7) + I16(8) + I16(9) + I16(1) + "\x01" +
                           pad3 + I32(1) + I16(3) + I16(1) + I16(-1) + pad2 + I32(1) + I16(2) + pad2;
    EXPECT_EQ(modeltest::Hex(payload.Bytes()), modeltest::Hex(expected));
}

} // namespace
