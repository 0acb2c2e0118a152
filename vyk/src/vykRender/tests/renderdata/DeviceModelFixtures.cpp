/*
 * Fills a render data object slot by slot for tests. Most methods build a fresh element and
 * replace what the slot held, while Material() and Triangles() append to the slot's present
 * element through ElementOf(). The stores mark their slots dirty, and Data() clears the marks when
 * it hands the object out. The builder keeps its own reference, so calls made after Data() still
 * change the object the test already holds.
 */
#include "vykRender/tests/renderdata/DeviceModelFixtures.h"

namespace rendertest {

using Slot = vyk::RenderModelElementIndex;

namespace {

// The element of kind E in the slot, stored empty first when missing.
template <typename E>
E& ElementOf(vyk::RenderModelData& data, int32_t slot)
{
    E* element = data.GetElementAs<E>(slot);
    if (!element) {
        element = new E;
        data.SetElementMarked(slot, element);
    }
    return *element;
}

} // namespace

vyk::BoneData Joint(int32_t firstVertex, int32_t vertexCount, int32_t boneIdx, int32_t matrixIndex)
{
    vyk::BoneData joint;
    joint.firstVertIndex = firstVertex;
    joint.numVerts = vertexCount;
    joint.boneIdx = boneIdx;
    joint.currentMatrixIndex = matrixIndex;
    return joint;
}

vyk::ModelColor Color(uint32_t rgba)
{
    // The casts keep the low eight bits of each shift: 0x80402010 gives red 0x10, green 0x20, blue
    // 0x40 and alpha 0x80.
    return vyk::ModelColor{uint8_t(rgba), uint8_t(rgba >> 8), uint8_t(rgba >> 16), uint8_t(rgba >> 24)};
}

RenderDataBuilder::RenderDataBuilder() : m_data(new vyk::RenderModelData) {}

RenderDataBuilder& RenderDataBuilder::Element(int32_t slot, vyk::RenderModelElement* element)
{
    m_data->SetElementMarked(slot, element);
    return *this;
}

RenderDataBuilder& RenderDataBuilder::Positions(std::initializer_list<vyk::Vec3> positions)
{
    return Records<vyk::RME_Vectors>(Slot::position, positions);
}

RenderDataBuilder& RenderDataBuilder::Positions(int32_t count)
{
    auto* positions = new vyk::RME_Vectors;
    for (int32_t i = 0; i < count; ++i)
        positions->records.Add(vyk::Vec3{float(i), 0.0f, 0.0f});
    return Element(Slot::position, positions);
}

RenderDataBuilder& RenderDataBuilder::Colors(int32_t slot, std::initializer_list<uint32_t> rgba)
{
    auto* colors = new vyk::RME_modelcolors;
    for (uint32_t color : rgba)
        colors->records.Add(Color(color));
    return Element(slot, colors);
}

RenderDataBuilder& RenderDataBuilder::Material(const MaterialSetup& material)
{
    // A call adds one record to each of four slots, so record i of the colour, control and texture
    // elements belongs to material entry i. Leaving one out would shift the pairing for later
    // materials.
    ElementOf<vyk::RME_material_controls>(*m_data, Slot::mtlctrl)
        .records.Add(vyk::MaterialControl{material.materialID, material.entryFlags, 1});
    vyk::MatLyrColor color;
    color.colors[vyk::MatLyrColor::IndexOfKind(1)] = material.diffuse;
    color.colors[vyk::MatLyrColor::IndexOfKind(2)] = material.ambient;
    color.colors[vyk::MatLyrColor::IndexOfKind(8)] = material.emissive;
    ElementOf<vyk::RME_matlyr_colors>(*m_data, Slot::mlyrcolr0).records.Add(color);
    vyk::MatLyrControls control;
    control.flags = material.controlFlags;
    ElementOf<vyk::RME_matlyr_controls>(*m_data, Slot::mlyrctrl0).records.Add(control);
    vyk::PixmapEntry texture;
    // Without a pixmap the record is still added, just with no frames, to keep the texture element
    // as long as the material element.
    if (material.pixmap) {
        texture.frames.Add(material.pixmap);
        texture.currentPixmap = material.pixmap;
        texture.currentFrame = 0;
    }
    ElementOf<vyk::RME_pixmaps>(*m_data, Slot::texture0).records.Add(texture);
    return *this;
}

RenderDataBuilder& RenderDataBuilder::Triangles(uint32_t material, std::initializer_list<uint16_t> indices)
{
    vyk::PrimGroup group;
    group.MaterialIdx = material;
    // The division rounds down: seven indices would give NTris 2 and still store all seven, so the
    // two agree for multiples of three.
    group.NTris = uint16_t(indices.size() / 3);
    for (uint16_t index : indices)
        group.indices.Add(index);
    ElementOf<vyk::RME_primgroups>(*m_data, Slot::prims).records.Add(group);
    return *this;
}

RenderDataBuilder& RenderDataBuilder::Skeleton(std::initializer_list<vyk::BoneData> joints)
{
    return Records<vyk::RME_skeleton>(Slot::skeleton, joints);
}

RenderDataBuilder& RenderDataBuilder::Attribute(const vyk::Symbol& name, bool value)
{
    // The table gathers the attributes of all calls and the new element is built from the whole
    // table, so replacing the slot loses no earlier attribute.
    m_attributes.SetBool(name, value);
    return Element(Slot::mdlattr, new vyk::RME_InputModelAttributes(m_attributes));
}

RenderDataBuilder& RenderDataBuilder::Attribute(const vyk::Symbol& name, float value)
{
    m_attributes.SetFloat(name, value);
    return Element(Slot::mdlattr, new vyk::RME_InputModelAttributes(m_attributes));
}

vyk::RefCountPtr<vyk::RenderModelData> RenderDataBuilder::Data()
{
    m_data->ClearDirtyMask();
    return m_data;
}

} // namespace rendertest
