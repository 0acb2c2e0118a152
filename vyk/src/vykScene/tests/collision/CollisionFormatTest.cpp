/*
 * Pins the two stored forms of collision data byte for byte: the source form, with its input
 * vertices and primitives, and the cooked form, a chain of built models. Expected bytes are laid
 * out by hand with LaidOut, while Stored runs the real writer and then feeds its bytes, or damaged
 * copies of them, to the reader. Tests of good data read it back, compare the fields and write it
 * again. Tests of bad data expect a refusal, which the source reader reports by returning true and
 * the cooked reader by returning null.
 */
#include "vykScene/collision/CollisionData.h"

#include "tests/support/LogCapture.h"
#include "tests/support/SymbolScope.h"
#include "vykRender/renderdata/ModelKeywords.h"
#include "vykScene/collision/CollisionAttr.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykScene/tests/collision/CollisionFixtures.h"
#include "vykSys/math/Matrix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using collisiontest::LaidOut;
using collisiontest::Mesh;
using collisiontest::Patch;
using collisiontest::Stored;
using vyk::ChunkOutput;
using vyk::CollisionData;
using vyk::CollisionModel;
using vyk::Vec3;

using Model = std::unique_ptr<CollisionModel>;

// Byte blocks of one size with the same bytes; an empty block may have no address at all.
bool SameBytes(const void* a, const void* b, size_t size)
{
    // The size must be tested first: memcmp needs valid pointers even for a length of 0. The
    // caller has to know that both blocks hold size bytes, which is why the sizes are asserted
    // equal before the calls below.
    return size == 0 || std::memcmp(a, b, size) == 0;
}

// Fill and Body state the same content twice, once through the interface and once in bytes, so a
// value changed in one must change in the other. A field of another width also moves the offset
// that the damage test patches.
class CollisionFormatTest : public ::testing::Test {
protected:
    // Two vertices, a sphere and a triangle, an empty model table and one primitive table of "Water".
    void Fill(CollisionData& data)
    {
        data.Vertices().Add({1, 2, 3});
        data.Vertices().Add({4, 5, 6});
        // The two primitive adders return the count after adding, 1 and then 2, while
        // AddPrimAttribute returns the index of the new table, 0. The last arguments, 10 and 11,
        // are source indices, which have no place in the stored bytes.
        EXPECT_EQ(data.AddSphere({7, 8, 9}, 1.5f, 0x201, 10), 1);
        EXPECT_EQ(data.AddTriangle(0, 1, 0, 5, 0x300, 11), 2);
        vyk::KeywordTable water;
        water.SetBool(vyk::ModelKeyword::Water, true);
        EXPECT_EQ(data.AddPrimAttribute(water), 0);
    }
    // The body Fill makes, laid out by hand; version 0x10000 stops before the attributes.
    static std::string Body(bool withAttributes)
    {
        // The vertex count and six floats take bytes 0 to 28 and the primitive count ends at 32.
        // The sphere's 16-bit type ends at 34, so two padding bytes bring its floats to 36. The
        // triangle starts at 56, and its flags at 68 again follow two bytes of padding.
        LaidOut out;
        out.I32(2).F32(1).F32(2).F32(3).F32(4).F32(5).F32(6);
        out.I32(2);
        out.I16(1).F32(7).F32(8).F32(9).F32(1.5f).U32(0x201);
        out.I16(3).U16(0).U16(1).U16(0).U16(5).U32(0x300);
        // First the model table without fields, then the number of primitive tables and the one
        // table. Its field name 0 is the position of "Water" in the file's symbol list, where it
        // is the first name written.
        if (withAttributes)
            out.BoolTable({}).I32(1).BoolTable({0});
        return out.Bytes();
    }

    // A member rather than a local, so it exists before a test's own models and keyword tables are
    // made and outlasts them.
    SymbolScope symbols;
};

TEST_F(CollisionFormatTest, TheSourceBodyIsLaidOutAsItsVersionSaysAndReadsBack)
{
    CollisionData data;
    Fill(data);
    // Write returns false on success, as Read does, hence EXPECT_FALSE around both.
    Stored written([&](ChunkOutput& out) { EXPECT_FALSE(data.Write(out)); });
    EXPECT_EQ(written.Bytes(), Body(true));

    CollisionData read;
    EXPECT_FALSE(read.Read(written.Input(), CollisionData::kVersion, "crate.chn"));
    ASSERT_EQ(read.Vertices().Count(), 2);
    EXPECT_EQ(read.Vertices()[1], (Vec3{4, 5, 6}));
    ASSERT_EQ(read.PrimitiveCount(), 2);
    EXPECT_EQ(read.Primitives()[0].type, vyk::CollisionInputPrim::kSphere);
    EXPECT_EQ(read.Primitives()[0].flags, 0x201);
    // A sphere's data is four floats, the centre and then the radius, so index 3 is the radius. A
    // triangle's is three vertex indices and then the attribute, so index 3 is the 5 given in
    // Fill.
    EXPECT_EQ(static_cast<const float*>(read.Primitives()[0].data)[3], 1.5f);
    EXPECT_EQ(read.Primitives()[1].type, vyk::CollisionInputPrim::kTriangleWithAttribute);
    EXPECT_EQ(static_cast<const int16_t*>(read.Primitives()[1].data)[3], 5);
    ASSERT_EQ(read.PrimitiveAttributes().Count(), 1);
    EXPECT_TRUE(read.PrimitiveAttributes()[0].GetBool(vyk::ModelKeyword::Water));
    EXPECT_TRUE(read.SourceIndices().IsEmpty()) << "source indices are never stored";
    // Writing the data that was read catches a field that both directions skip over or change
    // without the checks above noticing.
    Stored again([&](ChunkOutput& out) { EXPECT_FALSE(read.Write(out)); });
    EXPECT_EQ(again.Bytes(), written.Bytes());

    // The old version ends with the last primitive's flags, so its reader must stop there and
    // leave both kinds of attributes empty instead of reading on past the end.
    Stored old(Body(false));
    CollisionData oldRead;
    EXPECT_FALSE(oldRead.Read(old.Input(), CollisionData::kOldVersion));
    EXPECT_EQ(oldRead.PrimitiveCount(), 2);
    EXPECT_EQ(oldRead.DefaultAttributes().GetFieldCount(), 0);
    EXPECT_TRUE(oldRead.PrimitiveAttributes().IsEmpty());
}

TEST_F(CollisionFormatTest, AnUnknownVersionLeavesTheDataAndABadPrimitiveEmptiesIt)
{
    Stored body(Body(true));
    CollisionData data;
    Fill(data);
    // The version is refused before anything is cleared. The two source indices prove it: they
    // come from Fill and could not have been read from the body.
    EXPECT_TRUE(data.Read(body.Input(), 3));
    EXPECT_EQ(data.PrimitiveCount(), 2) << "untouched";
    EXPECT_EQ(data.SourceIndices().Count(), 2);

    // Offset 56 holds the type of the second primitive, the triangle's 3. By then the vertices and
    // the sphere have been read, so the test shows that a late failure drops what was already
    // taken in, along with what Fill had put there.
    std::string bad = Body(true);
    Patch(bad, 56, int16_t(2));
    Stored damaged(bad);
    EXPECT_TRUE(data.Read(damaged.Input(), CollisionData::kVersion));
    EXPECT_EQ(data.PrimitiveCount(), 0);
    EXPECT_TRUE(data.Vertices().IsEmpty());
    EXPECT_TRUE(data.PrimitiveAttributes().IsEmpty());
    EXPECT_TRUE(data.SourceIndices().IsEmpty());
}

TEST_F(CollisionFormatTest, AssignCopiesIntoItsOwnStoresAndTransformMovesSphereCentres)
{
    CollisionData data;
    Fill(data);
    CollisionData copy;
    copy.Assign(data);
    ASSERT_EQ(copy.PrimitiveCount(), 2);
    // The primitives point into stores owned by their CollisionData. A copied pointer would still
    // lead into the source's store, so moving the copy would move the original too; the 17 and the
    // 7 below check that from the other side.
    EXPECT_NE(copy.Primitives()[0].data, data.Primitives()[0].data);
    EXPECT_TRUE(copy.SourceIndices().IsEmpty());
    vyk::Matrix shift;
    shift.SetTranslation({10, 0, 0});
    copy.Transform(shift);
    EXPECT_EQ(static_cast<const float*>(copy.Primitives()[0].data)[0], 17.0f);
    EXPECT_EQ(static_cast<const float*>(data.Primitives()[0].data)[0], 7.0f);
    EXPECT_EQ(copy.Vertices()[0], (Vec3{1, 2, 3})) << "vertices are the caller's to move";
}

TEST_F(CollisionFormatTest, TheTextDumpShowsTheCommentLinesAndLabels)
{
    CollisionData data;
    data.Vertices().Add({1, 2, 3});
    data.AddSphere({7, 8, 9}, 1.5f, 0x201, 0);
    data.AddTriangle(0, 0, 0, -1, 0, 0);
    // In text mode the flags 0x201 appear in decimal as 513, and the attribute -1 appears as 65535
    // because the index is written as an unsigned 16-bit value.
    Stored text([&](ChunkOutput& out) { EXPECT_FALSE(data.Write(out)); }, ChunkOutput::kText);
    EXPECT_EQ(text.Bytes(), R"( # CollisionData Version 2
 # CollisionData Verts
  int32=1
  float=1.000000
  float=2.000000
  float=3.000000
 # CollisionData Prims
 nPrims int32=2
 PrimType int16=1
 CenterPos float=7.000000
  float=8.000000
  float=9.000000
 Radius float=1.500000
 PrimFlags uint32=513
 PrimType int16=3
 VertIndex[0] uint16=0
 VertIndex[1] uint16=0
 VertIndex[2] uint16=0
 AttrIndex uint16=65535
 PrimFlags uint32=0
 # CollisionData Model Attributes
CHUNK
 ChunkID int32=default
 Size uint32=0
 Version uint32=1
  int32=2
 # CollisionData Prim Attributes
 nPrimAttrs int32=0
)");
}

// A quantised store of 3 vertices: its 18 bytes are followed by two bytes of padding.
TEST_F(CollisionFormatTest, ACookedModelIsLaidOutFieldByField)
{
    // The mesh brings one vertex and the build appends the two corners of the sphere's box, (-2,
    // -2, -2) and (2, 2, 2), which makes three. At three 16-bit coordinates each, they fill the 18
    // bytes.
    Mesh mesh;
    mesh.vertices = {{7, 8, 9}};
    mesh.AddSphere({0, 0, 0}, 2, vyk::kCollisionSolid);
    Model model(mesh.Build());
    Stored written([&](ChunkOutput& out) { CollisionModel::WriteChain(model.get(), out); });
    LaidOut expected;
    expected.I32(1).I32(1).U8(1).U32(18);
    for (int16_t c : {7, 8, 9, -2, -2, -2, 2, 2, 2})
        expected.Raw(std::string(reinterpret_cast<const char*>(&c), 2));
    // No triangles and no bytes of triangle words. The first of these values needs 4-byte
    // alignment, which is what puts the padding at bytes 34 and 35, after a store that runs from
    // 16 to 34.
    expected.I32(0).U32(0);
    expected.I32(1).F32(0).F32(0).F32(0).F32(2).U32(1).I32(0);
    // One node: its box is given as the vertex indices 1 and 2, it has no children, it is a leaf,
    // and it has no triangles. The word offset is -1 because 0 would be a valid offset, that of
    // the first word.
    expected.U32(1).U16(1).U16(2).I32(0).I32(0).I16(1).I16(0).I32(-1);
    expected.I16(0).I16(0).I32(0).U8(1).U32(1).U32(1).U32(0x10002C).U32(0x20);
    EXPECT_EQ(written.Bytes(), expected.Bytes());
    EXPECT_EQ(written.Bytes().substr(34, 2), "\xFF\xFF");

    Model read(CollisionModel::ReadChain(written.Input(), nullptr, nullptr, "crate.chn"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Root()->words, nullptr) << "offset -1 reads back as no words";
    EXPECT_EQ(read->VertexStore()->Vertex(2), (Vec3{2, 2, 2}));
}

// Both models of a chain, written, read and written again, are the same field by field and byte by byte.
TEST_F(CollisionFormatTest, AChainReadsBackAsItWasWritten)
{
    Mesh mesh = collisiontest::Grid(3);
    // Attributes -1, 0 and 1 pack compact, 7 wide.
    for (size_t i = 0; i < mesh.triangles.size(); ++i)
        mesh.triangles[i][3] = int16_t(i % 2 ? 7 : int32_t(i / 2 % 3) - 1);
    // 50000 does not fit a signed 16-bit coordinate, so the store cannot be quantised. No triangle
    // uses this vertex; it is there to force the float form, which the other cooked tests do not
    // reach.
    mesh.vertices.push_back({50000, 0, 0});
    mesh.AddSphere({5, 5, 5}, 3, vyk::kCollisionDetector, 1);
    vyk::Array<vyk::CollisionBoneGroup> groups;
    // The last two numbers are a first primitive and a count. Grid(3) makes 3 * 3 * 2 = 18
    // triangles, primitives 0 to 17, and the sphere follows them as primitive 18, so the two
    // groups split the mesh into two models.
    groups.Add({3, 1, 0, 18});
    groups.Add({4, 2, 18, 1});
    vyk::KeywordTable signal;
    signal.SetBool(vyk::ModelKeyword::SignalObject, true);
    vyk::Array<vyk::KeywordTable> perPrimitive;
    perPrimitive.Add(vyk::KeywordTable());
    perPrimitive.Add(signal);
    Model chain(mesh.Build(&groups, &signal, &perPrimitive));
    ASSERT_TRUE(chain && chain->Next());
    ASSERT_EQ(chain->Nodes().Count(), 3);

    Stored written([&](ChunkOutput& out) { CollisionModel::WriteChain(chain.get(), out); });
    // The reader is handed the same keyword tables the build used, and the models it makes must
    // then answer with them.
    Model read(CollisionModel::ReadChain(written.Input(), &signal, &perPrimitive, "chain.chn"));
    ASSERT_TRUE(read);
    const CollisionModel* a = chain.get();
    const CollisionModel* b = read.get();
    for (; a && b; a = a->Next(), b = b->Next()) {
        ASSERT_EQ(a->VertexStore()->IsQuantised(), b->VertexStore()->IsQuantised());
        EXPECT_FALSE(b->VertexStore()->IsQuantised()) << "50000 keeps the store in floats";
        // Asserted, not just expected, because the byte comparison that follows reads this many
        // bytes from both stores.
        ASSERT_EQ(a->VertexStore()->Size(), b->VertexStore()->Size());
        EXPECT_TRUE(SameBytes(a->VertexStore()->Data(), b->VertexStore()->Data(), a->VertexStore()->Size()));
        EXPECT_EQ(a->TriangleCount(), b->TriangleCount());
        ASSERT_EQ(a->TriangleBytes(), b->TriangleBytes());
        EXPECT_TRUE(SameBytes(a->TriangleWords(), b->TriangleWords(), a->TriangleBytes()));
        ASSERT_EQ(a->Spheres().Count(), b->Spheres().Count());
        for (int32_t i = 0; i < a->Spheres().Count(); ++i) {
            EXPECT_EQ(a->Spheres()[i].centre, b->Spheres()[i].centre);
            EXPECT_EQ(a->Spheres()[i].kind, b->Spheres()[i].kind);
            EXPECT_EQ(a->Spheres()[i].attribute, b->Spheres()[i].attribute);
        }
        ASSERT_EQ(a->Nodes().Count(), b->Nodes().Count());
        for (int32_t i = 0; i < a->Nodes().Count(); ++i) {
            const vyk::CollisionBoxNode& x = a->Nodes()[i];
            const vyk::CollisionBoxNode& y = b->Nodes()[i];
            EXPECT_EQ(x.box, y.box);
            EXPECT_EQ(x.leaf, y.leaf);
            EXPECT_EQ(x.triangleCount, y.triangleCount);
            // The two chains live at different addresses, so pointers are compared as distances
            // from the start of their own model's arrays, with -1 standing for null. The children
            // below are treated the same way.
            EXPECT_EQ(x.words ? x.words - a->TriangleWords() : -1, y.words ? y.words - b->TriangleWords() : -1);
            EXPECT_EQ(x.left ? x.left - a->Nodes().begin() : -1, y.left ? y.left - b->Nodes().begin() : -1);
            EXPECT_EQ(x.right ? x.right - a->Nodes().begin() : -1, y.right ? y.right - b->Nodes().begin() : -1);
        }
        EXPECT_EQ(b->Root(), &b->Nodes().Last());
        EXPECT_EQ(a->BoneKey(), b->BoneKey());
        EXPECT_EQ(a->IsPrimary(), b->IsPrimary());
        EXPECT_EQ(a->ModelKind(), b->ModelKind());
        EXPECT_EQ(a->KindWord(), b->KindWord());
        EXPECT_EQ(a->Category(), b->Category());
        EXPECT_EQ(a->Mask(), b->Mask());
        ASSERT_EQ(b->PrimAttributes().Count(), 2);
        EXPECT_TRUE(b->PrimAttributes()[1]->GetBool(vyk::ModelKeyword::SignalObject));
        ASSERT_NE(b->ModelAttribute(), nullptr);
    }
    // The loop ends with the shorter chain, so both pointers being null is what shows that no
    // model was lost or added.
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(read->ModelKind(), 4);
    EXPECT_TRUE(read->IsPrimary());
    Stored again([&](ChunkOutput& out) { CollisionModel::WriteChain(read.get(), out); });
    EXPECT_EQ(again.Bytes(), written.Bytes());
}

// Every index the cooked reader turns into a pointer is checked: one bad value refuses the whole chain.
TEST_F(CollisionFormatTest, TheCookedReaderRefusesAChainWithABadIndexNamingTheFile)
{
    Model model(collisiontest::Grid(4).Build());
    // The 5 x 5 grid points and two box corners for each of the three nodes give 31 vertices, so
    // 30 is the last valid index. The 32 triangles take one 4-byte word each, 128 bytes. The
    // offsets below hold only for these sizes.
    ASSERT_EQ(model->VertexStore()->VertexCount(), 31);
    ASSERT_EQ(model->TriangleBytes(), 128u);
    ASSERT_EQ(model->Nodes().Count(), 3);
    Stored written([&](ChunkOutput& out) { CollisionModel::WriteChain(model.get(), out); });
    const std::string good = written.Bytes();
    // Where the fields lie: the store's 186 bytes end at 202, the words take 212..340, the three nodes
    // 348..408 (leaves 0 and 1, the root 2), and the root index follows them.
    constexpr size_t kStoreSize = 12, kWords = 212, kSpheres = 340, kNodes = 348, kRoot = 408;
    // A node takes 20 bytes: two 16-bit box corners at 0, the children at 4 and 8, the leaf flag
    // at 12, the triangle count at 14 and the word offset at 16.
    auto node = [](int32_t index, size_t field) { return kNodes + 20 * size_t(index) + field; };
    ASSERT_EQ(good.size(), 436u);
    ASSERT_EQ(good[node(2, 12)], 0) << "the root is an inner node";

    // Put together from single bytes in little-endian order. The low nine bits are a vertex index,
    // so the damaged word keeps its other bits and differs in that index alone.
    const uint32_t firstWord = uint32_t(uint8_t(good[kWords])) | uint32_t(uint8_t(good[kWords + 1])) << 8
                               | uint32_t(uint8_t(good[kWords + 2])) << 16 | uint32_t(uint8_t(good[kWords + 3])) << 24;
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
    };
    // Several values sit right at a limit: vertex 31 of 31, root 3 of 3 nodes, offset 132 after
    // 128 bytes of words. A size of 185 is no multiple of the 6 bytes of a vertex, and offset 2
    // falls inside a 4-byte word. A child equal to its own node would make a walk down the tree
    // endless.
    const Case cases[] = {
        {"a model count past the bytes", [](std::string& b) { Patch(b, 0, int32_t(1000)); }},
        {"a quantised size of part of a vertex", [](std::string& b) { Patch(b, kStoreSize, uint32_t(185)); }},
        {"a prim-word vertex outside the store",
         [&](std::string& b) { Patch(b, kWords, uint32_t((firstWord & ~0x1FFu) | 31)); }},
        {"a sphere count past the bytes", [](std::string& b) { Patch(b, kSpheres, int32_t(1000)); }},
        {"a box corner outside the store", [&](std::string& b) { Patch(b, node(0, 0), uint16_t(31)); }},
        {"a child that is its own node", [&](std::string& b) { Patch(b, node(2, 4), int32_t(2)); }},
        {"a negative child", [&](std::string& b) { Patch(b, node(2, 8), int32_t(-1)); }},
        {"a leaf offset past the words", [&](std::string& b) { Patch(b, node(1, 16), int32_t(132)); }},
        {"a leaf offset inside a word", [&](std::string& b) { Patch(b, node(0, 16), int32_t(2)); }},
        {"a leaf count past the words", [&](std::string& b) { Patch(b, node(1, 14), int16_t(100)); }},
        {"a negative leaf count", [&](std::string& b) { Patch(b, node(0, 14), int16_t(-1)); }},
        {"a root index past the nodes", [](std::string& b) { Patch(b, kRoot, int16_t(3)); }},
    };
    for (const Case& c : cases) {
        // Damage is done to a fresh copy, so a refusal belongs to this case alone, and the log is
        // captured anew so that an earlier message naming the file cannot count.
        std::string bytes = good;
        c.damage(bytes);
        Stored damaged(bytes);
        LogCapture log;
        EXPECT_EQ(CollisionModel::ReadChain(damaged.Input(), nullptr, nullptr, "grid.chn"), nullptr) << c.name;
        EXPECT_TRUE(log.Has({"grid.chn"})) << c.name << "\n" << log.All();
    }
    // The undamaged bytes go through the same path and must be accepted; otherwise the refusals
    // above could come from the way the bytes are handed over.
    Stored intact(good);
    Model read(CollisionModel::ReadChain(intact.Input(), nullptr, nullptr, "grid.chn"));
    EXPECT_TRUE(read);
}

} // namespace
