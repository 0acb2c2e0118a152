#pragma once

// Render data built in code for the model tests: a builder that stores elements slot by slot, a few
// records made in one line (material entries with their layer-0 records, triangle groups, joints) and a
// pixmap whose texture key and draw flags the test chooses. Attribute names are symbols: tests that set
// attributes run with the symbol manager up (modeltest::ModelFileTest does that).

#include "tests/support/FakePixmap.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/renderdata/RenderModelElements.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

namespace rendertest {

// Masks of element slots, bit n for slot n.
constexpr uint64_t Bit(int32_t slot)
{
    return uint64_t{1} << slot;
}
constexpr uint64_t Bits(std::initializer_list<int32_t> slots)
{
    uint64_t mask = 0;
    for (int32_t slot : slots)
        mask |= Bit(slot);
    return mask;
}

// A new element of type E holding the records.
template <typename E>
E* Records(std::initializer_list<typename E::RecordType> records)
{
    auto* element = new E;
    for (const auto& record : records)
        element->records.Add(record);
    return element;
}

// The element of kind E in the slot: the data's own, or the one in force through its parents. A missing
// element fails the test and answers an empty one, so that the test goes on to its other checks.
template <typename E>
const E& ElementOrEmpty(const E* element, int32_t slot)
{
    static const E empty;
    EXPECT_NE(element, nullptr) << "slot " << slot;
    return element ? *element : empty;
}
template <typename E>
const E& OwnElement(const vyk::RenderModelData& data, int32_t slot)
{
    return ElementOrEmpty(data.GetElementAs<E>(slot), slot);
}
template <typename E>
const E& EffectiveElement(const vyk::RenderModelData& data, int32_t slot)
{
    return ElementOrEmpty(data.GetEffectiveElementAs<E>(slot), slot);
}

// A pixmap with the texture key, translucency and depth writing the test gives.
class KeyedPixmap : public vyktest::FakePixmap {
public:
    explicit KeyedPixmap(int32_t key, bool translucent = false, bool writesDepth = true)
        : FakePixmap(1, 1, key, translucent, writesDepth)
    {
    }
};

// One material entry and its layer-0 records. A null pixmap gives a texture entry without frames.
struct MaterialSetup {
    vyk::Pixmap* pixmap = nullptr;
    int32_t materialID = 1;
    // The material entry's flags (0x4000 culls back faces, 0x10000 turns depth writes off).
    int32_t entryFlags = 0;
    // Layer 0's control word (MatLyrControls::kColorInForce, the mode in the low bits).
    int32_t controlFlags = 0;
    // Layer 0's colours by kind.
    vyk::Vec4 diffuse = vyk::ColorBlack;
    vyk::Vec4 ambient = vyk::ColorBlack;
    vyk::Vec4 emissive = vyk::ColorBlack;
};

// A joint covering vertices [first, first + count).
vyk::BoneData Joint(int32_t firstVertex, int32_t vertexCount, int32_t boneIdx = 0, int32_t matrixIndex = 0);

// A vertex colour from its 32-bit RGBA form: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
vyk::ModelColor Color(uint32_t rgba);

// Builds a render data slot by slot; every store is a marked store, and Data() answers the data with its
// dirty mask cleared, as a model's data is once its file is read.
class RenderDataBuilder {
public:
    RenderDataBuilder();

    // An element of kind E holding the records, stored in the slot.
    template <typename E>
    RenderDataBuilder& Records(int32_t slot, std::initializer_list<typename E::RecordType> records)
    {
        return Element(slot, rendertest::Records<E>(records));
    }
    RenderDataBuilder& Element(int32_t slot, vyk::RenderModelElement* element);

    RenderDataBuilder& Positions(std::initializer_list<vyk::Vec3> positions);
    // count positions at (i, 0, 0).
    RenderDataBuilder& Positions(int32_t count);
    RenderDataBuilder& Colors(int32_t slot, std::initializer_list<uint32_t> rgba);
    // Appends a material entry with its layer-0 colour, control and texture records.
    RenderDataBuilder& Material(const MaterialSetup& material);
    // Appends a primitive group of list triangles to the prims element.
    RenderDataBuilder& Triangles(uint32_t material, std::initializer_list<uint16_t> indices);
    // The skeleton element of the joints.
    RenderDataBuilder& Skeleton(std::initializer_list<vyk::BoneData> joints);
    // A boolean (int8) or float model attribute.
    RenderDataBuilder& Attribute(const vyk::Symbol& name, bool value);
    RenderDataBuilder& Attribute(const vyk::Symbol& name, float value);

    vyk::RefCountPtr<vyk::RenderModelData> Data();

private:
    vyk::RefCountPtr<vyk::RenderModelData> m_data;
    vyk::KeywordTable m_attributes;
};

} // namespace rendertest
