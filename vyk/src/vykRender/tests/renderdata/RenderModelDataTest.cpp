/*
 * Checks a reference-counted slot container for model data: which element a slot holds, how its
 * present, dirty and override masks move with each kind of store, and how a data falls back on its
 * parent. The edge cases sit in a table of functions run between two readings of the default
 * allocator, so a lost reference or table shows as a difference. A second table builds primitive
 * groups and walks them with a cursor to pin down the numbering and corner order of triangles.
 * Further tests cover position transforms, typed reads, record defaults and ownership of buffers.
 */
#include "vykRender/renderdata/RenderModelData.h"

#include "vykRender/tests/renderdata/DeviceModelFixtures.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/memory/HeapAllocator.h"
#include "vykSys/text/SymbolManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using rendertest::Bits;
using vyk::RefCountPtr;
using vyk::RenderModelData;
using vyk::RenderModelElement;
using Slot = vyk::RenderModelElementIndex;

namespace {

RefCountPtr<RenderModelData> NewData(RenderModelData* parent = nullptr)
{
    RefCountPtr<RenderModelData> data = new RenderModelData;
    data->SetParent(parent);
    return data;
}

RefCountPtr<RenderModelElement> NewElement()
{
    return new vyk::RME_floats;
}

// What the default allocator holds: the live blocks of the engine's heap, or the live bytes of the C
// library's heap in the sanitizer builds. Every allocation of the render data (data objects, tables,
// elements and their records) goes there.
size_t HeldByDefaultAllocator()
{
    vyk::Allocator* allocator = vyk::Allocator::Default();
    if (auto* heap = dynamic_cast<vyk::HeapAllocator*>(allocator))
        return static_cast<size_t>(heap->LiveCount());
    return allocator->GetTotalSize();
}

// A case must drop all its references before it returns, since the runner reads the allocator
// straight afterwards. The lambdas capture nothing, which lets them convert to a plain function
// pointer.
struct DataCase {
    const char* name;
    void (*run)();
};

const DataCase kDataCases[] = {
    {"a copy of a child holds the child's and the parent's elements as its own, under the child's parent",
     [] {
         RefCountPtr<RenderModelElement> shared0 = NewElement(), shared13 = NewElement();
         RefCountPtr<RenderModelElement> own12 = NewElement(), own13 = NewElement();
         RefCountPtr<RenderModelData> parent = NewData();
         parent->SetElementMarked(Slot::position, shared0.Get());
         parent->SetElementMarked(Slot::mlyrcolr0, shared13.Get());
         // Slot mlyrcolr0 is filled in both parent and child, so the copy has to choose: the
         // child's own13 must win over shared13.
         RefCountPtr<RenderModelData> child = NewData(parent.Get());
         child->SetElementMarked(Slot::mtlctrl, own12.Get());
         child->SetElementOverride(Slot::mlyrcolr0, own13.Get());
         child->SetGeometrySignature(0x1234);

         // Clone flattens the one-level lookup: position comes from the parent, the other two
         // slots from the child, and each becomes present in the copy. The copy's parent is the
         // child's parent, not the child.
         RefCountPtr<RenderModelData> copy = child->Clone();
         EXPECT_EQ(copy->GetRefCount(), 1);
         EXPECT_EQ(copy->GetParent(), parent.Get());
         EXPECT_EQ(copy->GetElement(Slot::position), shared0.Get());
         EXPECT_EQ(copy->GetElement(Slot::mtlctrl), own12.Get());
         EXPECT_EQ(copy->GetElement(Slot::mlyrcolr0), own13.Get());
         EXPECT_EQ(copy->PresentMask(), Bits({Slot::position, Slot::mtlctrl, Slot::mlyrcolr0}));
         // Each slot taken over counts as changed for the copy, while the child's override bit is
         // not carried along.
         EXPECT_EQ(copy->DirtyMask(), copy->PresentMask());
         EXPECT_EQ(copy->OverrideMask(), 0u);
         EXPECT_EQ(copy->GeometrySignature(), 0x1234u);
     }},
    {"the effective element looks one level up and never at a grandparent",
     [] {
         RefCountPtr<RenderModelElement> normals = NewElement();
         RefCountPtr<RenderModelData> grandparent = NewData();
         grandparent->SetElementMarked(Slot::normals, normals.Get());
         RefCountPtr<RenderModelData> parent = NewData(grandparent.Get());
         // The chain is grandparent, parent, child, with normals only at the top. The parent finds
         // them one step up; the child asks the parent's own slots, which are empty, and stops.
         RefCountPtr<RenderModelData> child = NewData(parent.Get());
         EXPECT_EQ(parent->GetEffectiveElement(Slot::normals), normals.Get());
         EXPECT_EQ(parent->GetElement(Slot::normals), nullptr);
         EXPECT_EQ(child->GetEffectiveElement(Slot::normals), nullptr);
     }},
    {"clearing the only present slot of a range frees its table; a later store makes a zero-filled one",
     [] {
         RefCountPtr<RenderModelElement> a = NewElement(), b = NewElement(), c = NewElement();
         RefCountPtr<RenderModelData> data = NewData();
         data->SetElementMarked(Slot::position, a.Get());
         // texture0 and texforms0 lie in one range and so share a table; position lies in another,
         // which must survive when the first one goes.
         data->SetElementMarked(Slot::texture0, b.Get());
         data->SetElementMarked(Slot::texforms0, c.Get());
         data->ClearElement(Slot::texture0);
         EXPECT_TRUE(data->HasTable(Slot::texture0)); // slot 25 is still present
         data->ClearElement(Slot::texforms0);
         EXPECT_FALSE(data->HasTable(Slot::texture0));
         EXPECT_TRUE(data->HasTable(Slot::position));
         EXPECT_EQ(b->GetRefCount(), 1);

         data->SetElementMarked(Slot::texture0 + 2, b.Get());
         EXPECT_TRUE(data->HasTable(Slot::texture0));
         // GetElement answers null for a slot whose present bit is clear, so this scan checks the
         // bits; the plain store after it is what looks at the cell itself.
         for (int slot = Slot::texture0; slot <= Slot::texforms0 + 3; ++slot)
             EXPECT_EQ(data->GetElement(slot), slot == Slot::texture0 + 2 ? b.Get() : nullptr) << "slot " << slot;
         // The cell that held c before the table went is empty: a plain store of null changes nothing.
         EXPECT_FALSE(data->SetElement(Slot::texforms0, nullptr));
         // The dirty bit stays when a slot is cleared.
         EXPECT_TRUE(data->DirtyMask() & Bits({Slot::texforms0}));
     }},
    {"a merge keeps overrides as overrides, undirtied, and dirties only replaced marked slots",
     [] {
         RefCountPtr<RenderModelElement> colors = NewElement(), oldPositions = NewElement();
         RefCountPtr<RenderModelElement> newPositions = NewElement();
         RefCountPtr<RenderModelData> other = NewData();
         other->SetElementOverride(Slot::mlyrcolr0, colors.Get());
         other->SetElementMarked(Slot::position, newPositions.Get());
         RefCountPtr<RenderModelData> target = NewData();
         target->SetElementMarked(Slot::position, oldPositions.Get());
         target->SetElementMarked(Slot::diffuse, oldPositions.Get());
         target->ClearDirtyMask();

         target->MergeFrom(*other);
         EXPECT_EQ(target->GetElement(Slot::mlyrcolr0), colors.Get());
         EXPECT_EQ(target->OverrideMask(), Bits({Slot::mlyrcolr0}));
         EXPECT_EQ(target->DirtyMask(), Bits({Slot::position}));
         EXPECT_EQ(target->GetElement(Slot::position), newPositions.Get());
         EXPECT_EQ(target->GetElement(Slot::diffuse), oldPositions.Get()); // not held by the other: stays
         // One reference is the local pointer and one is the diffuse slot; the merge released the
         // one that position held.
         EXPECT_EQ(oldPositions->GetRefCount(), 2);

         target->ClearDirtyMask();
         // The second merge brings the same pointers, so no slot is replaced and no dirty bit
         // appears.
         target->MergeFrom(*other);
         EXPECT_EQ(target->DirtyMask(), 0u);
     }},
    {"a marked store of null clears the present bit and keeps the table",
     [] {
         RefCountPtr<RenderModelElement> e = NewElement();
         RefCountPtr<RenderModelData> data = NewData();
         EXPECT_TRUE(data->SetElementMarked(Slot::textures, e.Get()));
         // The call reports true because the cell changed from e to null. Unlike ClearElement, it
         // does not free the table, although no slot in it is present any more.
         EXPECT_TRUE(data->SetElementMarked(Slot::textures, nullptr));
         EXPECT_EQ(data->PresentMask(), 0u);
         EXPECT_TRUE(data->HasTable(Slot::textures));
         EXPECT_EQ(data->GetElement(Slot::textures), nullptr);
         EXPECT_EQ(e->GetRefCount(), 1);
         // Storing null into an absent table makes none.
         EXPECT_FALSE(data->SetElement(Slot::skeleton, nullptr));
         EXPECT_FALSE(data->HasTable(Slot::skeleton));
     }},
    {"slots 62 and above (and below 0) are ignored by every operation",
     [] {
         RefCountPtr<RenderModelElement> e = NewElement(), last = NewElement();
         RefCountPtr<RenderModelData> parent = NewData();
         RefCountPtr<RenderModelData> data = NewData(parent.Get());
         data->SetElementMarked(61, last.Get());
         // 62 and 63 still have a bit in a 64-bit mask but no slot; 64, 100 and -1 would shift
         // outside it.
         for (int slot : {62, 63, 64, 100, -1}) {
             EXPECT_FALSE(data->SetElement(slot, e.Get()));
             EXPECT_FALSE(data->SetElementMarked(slot, e.Get()));
             EXPECT_FALSE(data->SetElementOverride(slot, e.Get()));
             // The parent gets the store too, so that the effective lookup would have something to
             // find if the range check failed there.
             parent->SetElementMarked(slot, e.Get());
             data->ClearElement(slot);
             EXPECT_EQ(data->GetElement(slot), nullptr);
             EXPECT_EQ(data->GetEffectiveElement(slot), nullptr);
             EXPECT_FALSE(data->HasTable(slot));
         }
         EXPECT_EQ(e->GetRefCount(), 1);
         EXPECT_EQ(data->PresentMask(), Bits({61}));
         EXPECT_EQ(data->OverrideMask(), 0u);
         EXPECT_EQ(data->DirtyMask(), Bits({61}));
         EXPECT_EQ(parent->PresentMask(), 0u);
         // All 64 bits are set, including 62 and 63, which belong to no slot. Slot 61 goes, and
         // its table with it, as the last present slot of the range.
         data->RemoveElements(~uint64_t{0});
         EXPECT_EQ(data->PresentMask(), 0u);
         EXPECT_FALSE(data->HasTable(61));
     }},
};

TEST(RenderModelDataTest, EdgeCasesLeaveNothingAllocated)
{
    for (const DataCase& c : kDataCases) {
        SCOPED_TRACE(c.name);
        size_t before = HeldByDefaultAllocator();
        c.run();
        // The case's locals are gone by now, so a difference is a data, table or element that kept
        // its memory.
        EXPECT_EQ(HeldByDefaultAllocator(), before);
    }
}

TEST(RenderModelDataTest, StoresKeepMasksAsTheirKindSays)
{
    RefCountPtr<RenderModelElement> a = NewElement(), b = NewElement();
    RefCountPtr<RenderModelData> data = NewData();

    // A plain store leaves the masks to its caller.
    EXPECT_TRUE(data->SetElement(Slot::normals, a.Get()));
    EXPECT_EQ(data->PresentMask(), 0u);
    // GetElement goes by the present bit, so the stored element stays invisible until that bit is
    // set.
    EXPECT_EQ(data->GetElement(Slot::normals), nullptr);

    // The override store replaces a in the same cell and releases it, though a was never marked
    // present; hence its count of 1 below.
    EXPECT_TRUE(data->SetElementOverride(Slot::normals, b.Get()));
    EXPECT_EQ(data->PresentMask(), Bits({Slot::normals}));
    EXPECT_EQ(data->OverrideMask(), Bits({Slot::normals}));
    EXPECT_EQ(data->DirtyMask(), 0u);
    EXPECT_EQ(a->GetRefCount(), 1);

    // Storing the same element again changes nothing and so reads as clean; a new one is dirty.
    EXPECT_FALSE(data->SetElementMarked(Slot::normals, b.Get()));
    // The marked store still turns the override into an ordinary element, even when the pointer is
    // the same and it returns false.
    EXPECT_EQ(data->OverrideMask(), 0u);
    EXPECT_EQ(data->DirtyMask(), 0u);
    EXPECT_TRUE(data->SetElementMarked(Slot::normals, a.Get()));
    EXPECT_EQ(data->DirtyMask(), Bits({Slot::normals}));

    data->SetElementOverride(Slot::normals, b.Get());
    data->ClearElement(Slot::normals);
    EXPECT_EQ(data->PresentMask() | data->OverrideMask(), 0u);
    // The dirty bit comes from the marked store of a; neither the override store nor the clear
    // removes it.
    EXPECT_EQ(data->DirtyMask(), Bits({Slot::normals}));
}

TEST(RenderModelDataTest, ReleasingAnInstanceKeepsItsParentForItsOtherHolders)
{
    RefCountPtr<RenderModelElement> positions = NewElement();
    RefCountPtr<RenderModelData> model = NewData();
    model->SetElementMarked(Slot::position, positions.Get());
    RefCountPtr<RenderModelData> instance = NewData(model.Get());
    RefCountPtr<RenderModelData> copy = instance->Clone();
    // The model is held by the local pointer and, as parent, by the instance and the copy.
    // Positions are held by the local pointer, the model and the copy, which got them through
    // Clone; the instance only looks them up.
    EXPECT_EQ(model->GetRefCount(), 3);
    EXPECT_EQ(positions->GetRefCount(), 3);
    instance.Release();
    copy.Release();
    EXPECT_EQ(model->GetRefCount(), 1);
    EXPECT_EQ(positions->GetRefCount(), 2);
}

// One primitive group of a triangle case.
struct GroupLayout {
    // Triangles of the plain list, three indices each; they are numbered before the group's strip
    // triangles.
    uint16_t NTris;
    // A strip of n indices yields at most n - 2 triangles, none when n is below 3; degenerate ones
    // are left out of the count.
    std::vector<uint16_t> stripLengths;
    std::vector<uint16_t> indices;
};

struct TriangleCase {
    const char* name;
    std::vector<GroupLayout> groups;
    std::vector<uint32_t> vertexBits; // empty: nothing hidden
    int32_t cursor;
    int32_t limit;
    int32_t count;              // CountTriangles
    // Hidden triangles keep their number, degenerate strip triangles get none.
    int32_t found;              // the cursor NextTriangle leaves, or -1 when it finds none
    std::vector<float> corners; // the corners' vertex numbers (vertex i lies at x = i)
};

// Strip 5, 5, 6, 7 gives the degenerate 5, 5, 6, which gets no number, then 5, 6, 7 at the odd
// position, returned as 5, 7, 6 under number 0. A triangle is hidden only when each pair of
// corners shares a bit: 1, 1, 3 hides it, while 1, 3, 2 does not, because 1 and 2 have none in
// common. In the last row four indices hold one of the three list triangles and two of the strip's
// three, so the count is 3.
const TriangleCase kTriangleCases[] = {
    {"a degenerate strip triangle is skipped and not numbered; the next, odd one still swaps",
     {{0, {4}, {5, 5, 6, 7}}}, {}, 0, 10, 1, 0, {5, 7, 6}},
    {"a strip of length 2 has no triangle", {{0, {2}, {5, 6}}}, {}, 0, 10, 0, -1, {}},
    {"strips index from the start of the group's indices, like the list",
     {{2, {4}, {10, 11, 12, 13, 14, 15}}}, {}, 2, 10, 4, 2, {10, 11, 12}},
    {"an odd strip triangle swaps its last two corners", {{0, {4}, {1, 2, 3, 4}}}, {}, 1, 10, 2, 1, {2, 4, 3}},
    {"groups follow each other", {{1, {}, {1, 2, 3}}, {1, {}, {4, 5, 6}}}, {}, 1, 10, 2, 1, {4, 5, 6}},
    {"a hidden triangle is passed over", {{2, {}, {0, 1, 2, 3, 4, 5}}}, {1, 1, 3, 0, 0, 0}, 0, 10, 2, 1,
     {3, 4, 5}},
    {"passing a hidden triangle stops at the limit", {{2, {}, {0, 1, 2, 3, 4, 5}}}, {1, 1, 3, 0, 0, 0}, 0, 1, 2,
     -1, {}},
    {"a corner without bits keeps the triangle", {{1, {}, {0, 1, 2}}}, {1, 1, 0}, 0, 10, 1, 0, {0, 1, 2}},
    {"a pair without a shared bit keeps the triangle", {{1, {}, {0, 1, 2}}}, {1, 3, 2}, 0, 10, 1, 0, {0, 1, 2}},
    {"a cursor past the last triangle finds none", {{1, {}, {0, 1, 2}}}, {}, 1, 10, 1, -1, {}},
    {"list and strip indices past the index array are left out", {{3, {5}, {0, 1, 2, 3}}}, {}, 0, 10, 3, 0,
     {0, 1, 2}},
};

TEST(RenderModelDataTest, TrianglesComeInDrawingOrder)
{
    // Twenty vertices cover the largest index in the table, 15, and an x equal to the vertex
    // number lets the corners be read back as indices.
    std::vector<vyk::Vec3> positions(20);
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i].x = static_cast<float>(i);
    for (const TriangleCase& c : kTriangleCases) {
        SCOPED_TRACE(c.name);
        auto* prims = new vyk::RME_primgroups;
        for (const GroupLayout& layout : c.groups) {
            vyk::PrimGroup group;
            group.NTris = layout.NTris;
            group.NStrips = static_cast<uint16_t>(layout.stripLengths.size());
            for (uint16_t length : layout.stripLengths)
                group.stripLengths.Add(length);
            for (uint16_t index : layout.indices)
                group.indices.Add(index);
            prims->records.Add(group);
        }
        RefCountPtr<RenderModelData> data = NewData();
        data->SetElementMarked(Slot::prims, prims);
        EXPECT_EQ(data->CountTriangles(), c.count);

        int32_t cursor = c.cursor;
        vyk::Vec3 corners[3];
        bool found = data->NextTriangle(&cursor, c.limit, c.vertexBits.empty() ? nullptr : c.vertexBits.data(),
                                        positions.data(), static_cast<int32_t>(positions.size()), corners);
        EXPECT_EQ(found, c.found >= 0);
        if (found) {
            EXPECT_EQ(cursor, c.found);
            EXPECT_EQ((std::vector<float>{corners[0].x, corners[1].x, corners[2].x}), c.corners);
        }
    }
}

// The first triangle 0, 1, 9 names a vertex beyond the three positions and is passed over, yet it
// keeps number 0, so the valid one is found at cursor 1. A degenerate strip triangle, by contrast,
// takes no number.
TEST(RenderModelDataTest, NextTriangleSkipsCornersOutsideThePositions)
{
    auto* prims = new vyk::RME_primgroups;
    vyk::PrimGroup group;
    group.NTris = 2;
    for (uint16_t index : {0, 1, 9, 0, 1, 2})
        group.indices.Add(index);
    prims->records.Add(group);
    RefCountPtr<RenderModelData> data = NewData();
    data->SetElementMarked(Slot::prims, prims);
    const vyk::Vec3 positions[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    int32_t cursor = 0;
    vyk::Vec3 corners[3];
    ASSERT_TRUE(data->NextTriangle(&cursor, 10, nullptr, positions, 3, corners));
    EXPECT_EQ(cursor, 1);
    EXPECT_EQ(corners[2].x, 2.0f);
}

TEST(RenderModelDataTest, TransformPositionsSharesTheArrayOnlyForTheIdentity)
{
    RefCountPtr<RenderModelData> model = NewData();
    int32_t count = -1;
    vyk::Allocator* allocator = vyk::Allocator::Default();
    EXPECT_EQ(model->TransformPositions(vyk::Matrix(), allocator, &count), nullptr);
    EXPECT_EQ(count, 0);

    auto* positions = new vyk::RME_Vectors;
    positions->records.Add({1.0f, 2.0f, 3.0f});
    positions->records.Add({-1.0f, 0.0f, 0.5f});
    model->SetElementMarked(Slot::position, positions);
    // An instance reads its model's positions.
    RefCountPtr<RenderModelData> instance = NewData(model.Get());

    // The identity returns the element's own array, so the caller must not free it and may use it
    // only while the element's records stay in place.
    EXPECT_EQ(instance->TransformPositions(vyk::Matrix(), allocator, &count), positions->records.begin());
    EXPECT_EQ(count, 2);

    vyk::Matrix moved;
    moved.SetTranslation({10.0f, 0.0f, 0.0f});
    // A matrix other than the identity yields a new array from the given allocator, which the
    // caller frees, as at the end of this test. The translation takes x from 1 to 11 and from -1
    // to 9.
    const vyk::Vec3* out = instance->TransformPositions(moved, allocator, &count);
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out, positions->records.begin());
    EXPECT_EQ(count, 2);
    EXPECT_EQ(out[0], (vyk::Vec3{11.0f, 2.0f, 3.0f}));
    EXPECT_EQ(out[1], (vyk::Vec3{9.0f, 0.0f, 0.5f}));
    allocator->Free(const_cast<vyk::Vec3*>(out));
}

TEST(RenderModelDataTest, ElementsAreSafeToReadBackOnlyAsTheirKind)
{
    RefCountPtr<RenderModelData> data = NewData();
    // The slot does not restrict the kind stored, so a float element can sit where material
    // controls are expected; the check comes at the typed read, which answers null.
    data->SetElementMarked(Slot::mtlctrl, new vyk::RME_floats);
    EXPECT_NE(data->GetElement(Slot::mtlctrl), nullptr);
    EXPECT_EQ(data->GetElementAs<vyk::RME_material_controls>(Slot::mtlctrl), nullptr);
    EXPECT_NE(data->GetElementAs<vyk::RME_floats>(Slot::mtlctrl), nullptr);
    // Two kinds of one record type stay apart.
    data->SetElementMarked(Slot::edgelist, new vyk::RME_uint16s);
    EXPECT_EQ(data->GetElementAs<vyk::RME_edges>(Slot::edgelist), nullptr);
}

TEST(RenderModelDataTest, NewRecordsHoldTheirDefaults)
{
    vyk::MaterialControl entry;
    EXPECT_EQ(entry.materialID, -1);
    EXPECT_EQ(entry.flags, 0);
    EXPECT_EQ(entry.layerCount, 1);
    vyk::MatLyrColor color;
    for (const vyk::Vec4& c : color.colors)
        EXPECT_EQ(c, (vyk::Vec4{0.0f, 0.0f, 0.0f, 1.0f}));
    // Kinds map to colour positions out of numeric order: 2 first, 1 second, 8 third. Kind 4 has
    // no colour and gives -1.
    EXPECT_EQ(vyk::MatLyrColor::IndexOfKind(2), 0);
    EXPECT_EQ(vyk::MatLyrColor::IndexOfKind(1), 1);
    EXPECT_EQ(vyk::MatLyrColor::IndexOfKind(8), 2);
    EXPECT_EQ(vyk::MatLyrColor::IndexOfKind(4), -1);
    vyk::PixmapEntry texture;
    EXPECT_EQ(texture.currentFrame, -1);
    EXPECT_FALSE(texture.currentPixmap);
    vyk::BoneData joint;
    EXPECT_EQ(joint.rotationLimits[2].max, 0.0f);
}

TEST(RenderModelDataTest, PlatformBlockCopiesOwnTheirBuffer)
{
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    vyk::RME_DXRenderStates states;
    // The tag has seven characters, so it leaves room for a terminator in the field and can be
    // compared as a C string.
    states.records.Add(vyk::PlatformDataBlock("xbxrste", 5, bytes));
    vyk::PlatformDataBlock copy = states.records[0];
    EXPECT_STREQ(copy.Tag(), "xbxrste");
    ASSERT_EQ(copy.Size(), 5u);
    EXPECT_NE(copy.Data(), states.records[0].Data());
    EXPECT_EQ(memcmp(copy.Data(), bytes, 5), 0);
    copy.Data()[0] = 9;
    EXPECT_EQ(states.records[0].Data()[0], 1);
    // A tag of eight characters fills the field without a terminator.
    vyk::PlatformDataBlock full("12345678", 0, nullptr);
    // The length is passed explicitly because a string built from the pointer alone would read
    // past the field.
    EXPECT_EQ(std::string(full.Tag(), vyk::PlatformDataBlock::kTagSize), "12345678");
    EXPECT_EQ(full.Data(), nullptr);
}

TEST(RenderModelDataTest, AttributeElementSharesItsTable)
{
    // The symbol manager has to exist before the key is made from text. The inner block ends the
    // table and the element before Shutdown, whose true result is part of the test.
    vyk::SymbolManager::Create();
    {
        vyk::KeywordTable attributes;
        attributes.SetInt32(vyk::Symbol::FromText("LodCount"), 3);
        RefCountPtr<vyk::RME_InputModelAttributes> element = new vyk::RME_InputModelAttributes(attributes);
        EXPECT_TRUE(element->table.SharesWith(attributes));
    }
    EXPECT_TRUE(vyk::SymbolManager::Shutdown());
}

} // namespace
