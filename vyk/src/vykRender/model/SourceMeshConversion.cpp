// Turning a model's source mesh into render data elements, and finishing a model's render data after it
// is read. The mesh is split as authored: no welding, sorting or strip building, indices kept as they are.

#include "vykRender/renderdata/RenderModelData.h"

#include "vykRender/model/SourceMesh.h"
#include "vykSys/log/DebugLog.h"

#include <algorithm>
#include <cstring>

namespace vyk {

namespace {

using Slot = RenderModelElementIndex;

// Limits texture coordinate sets, colour sets and material layers alike, since each kind is stored
// in a run of consecutive slots starting at its first one.
constexpr int32_t kSetCount = RenderModelData::kLayerCount;
// A colour byte as a colour channel: 1/255 in single precision.
constexpr float kByteToChannel = 0.003921569f;

// The kind bits of a layer colour entry, by the colour they set.
constexpr uint32_t kKindBits[] = {2, 1, 8};

// Makes a new element of type E holding the given records. The source list is const, so the mesh
// stays usable for the elements built after it.
template <typename E, typename T>
E* ElementOf(const Array<T>& records)
{
    E* element = new E;
    element->records = records;
    return element;
}

// Which sets a list's first four become; the rest are dropped with a message.
int32_t KeptSets(int32_t count, const char* what)
{
    if (count > kSetCount)
        DebugPrint("RenderModelData::BuildFromSourceMesh: %d %s; those after the first %d are dropped\n", count, what,
                   kSetCount);
    return std::min(count, kSetCount);
}

// Splits the vertices into five parallel elements. Record i of each belongs to vertex i, so
// primitive indices stay valid without remapping. A mesh without vertices sets none of the five
// slots.
void BuildVertexElements(RenderModelData& data, const Array<SourceVertex>& vertices)
{
    if (vertices.IsEmpty())
        return;
    auto* positions = new RME_Vectors;
    auto* normals = new RME_Vectors;
    auto* joints = new RME_uint16s;
    auto* weights = new RME_floats;
    auto* texCoordIndices = new RME_uint16s;
    int32_t count = vertices.Count();
    positions->records.Reserve(count);
    normals->records.Reserve(count);
    joints->records.Reserve(count);
    weights->records.Reserve(count);
    texCoordIndices->records.Reserve(count);
    for (const SourceVertex& vertex : vertices) {
        positions->records.Add(vertex.localPos);
        normals->records.Add(vertex.normal);
        joints->records.Add(vertex.secondJointIdx);
        weights->records.Add(vertex.secondWeight);
        texCoordIndices->records.Add(vertex.texCoordIdx);
    }
    data.SetElementMarked(Slot::position, positions);
    data.SetElementMarked(Slot::normals, normals);
    data.SetElementMarked(Slot::jointidx, joints);
    data.SetElementMarked(Slot::vtxweigh, weights);
    data.SetElementMarked(Slot::textures, texCoordIndices);
}

// Set j goes to the slot j places after the first of its kind, so the order of the sets in the
// mesh decides their slots.
void BuildSetElements(RenderModelData& data, const SourceMesh& mesh)
{
    int32_t texCoordSets = KeptSets(mesh.texCoordGroups.Count(), "texture coordinate sets");
    for (int32_t j = 0; j < texCoordSets; ++j)
        data.SetElementMarked(Slot::uvs0 + j, ElementOf<RME_texcoords>(mesh.texCoordGroups[j]));
    // Colour sets beyond the fourth have never had a slot; they go without a word.
    int32_t colorSets = std::min(mesh.modelColorGroups.Count(), kSetCount);
    for (int32_t j = 0; j < colorSets; ++j)
        data.SetElementMarked(Slot::diffuse + j, ElementOf<RME_modelcolors>(mesh.modelColorGroups[j]));
    if (!mesh.primGroups.IsEmpty())
        data.SetElementMarked(Slot::prims, ElementOf<RME_primgroups>(mesh.primGroups));
}

// Folds a layer's colour entries into one record. An entry sets each colour whose bit is in its
// kindMask: a mask of 3 sets colors[0] and colors[1] and leaves colors[2] alone. A later entry
// overwrites an earlier one of the same kind, and a colour that no entry names keeps its default.
MatLyrColor LayerColor(const MaterialLayer& layer)
{
    MatLyrColor color;
    for (const LayerColorEntry& entry : layer.colorEntries) {
        // An alpha byte of 255 becomes 1.0, which MarkTranslucentLayers takes as opaque, while 254
        // gives about 0.996 and counts as translucent.
        Vec4 value{entry.r * kByteToChannel, entry.g * kByteToChannel, entry.b * kByteToChannel,
                   entry.a * kByteToChannel};
        for (int32_t i = 0; i < MatLyrColor::kColorCount; ++i) {
            if (entry.kindMask & kKindBits[i])
                color.colors[i] = value;
        }
    }
    return color;
}

// Gathers the layer's textures as the frames of one entry, in stored order, with the first as the
// current frame. A layer without textures gives an entry without frames, which
// MarkTranslucentLayers treats as untextured.
PixmapEntry LayerTextures(const MaterialLayer& layer)
{
    PixmapEntry entry;
    for (const Texture& texture : layer.textures)
        entry.frames.Add(texture.pixmap);
    if (!entry.frames.IsEmpty()) {
        entry.currentPixmap = entry.frames[0];
        entry.currentFrame = 0;
    }
    return entry;
}

// Turns the materials of the first platform into one control element plus three elements for each
// layer; other platforms are ignored. Record m of each element belongs to material m, which is
// what lets a primitive group's MaterialIdx index them all. With materials of 1 and 3 layers,
// three layers are built, and the first material gets filler records in the second and third.
void BuildMaterialElements(RenderModelData& data, const Array<PlatformMaterial>& platforms)
{
    if (platforms.IsEmpty() || platforms[0].materials.IsEmpty())
        return;
    const Array<MaterialData>& materials = platforms[0].materials;
    auto* entries = new RME_material_controls;
    int32_t layerCount = 0;
    int32_t mostLayers = 0;
    for (const MaterialData& material : materials) {
        // The stored layer count is clamped as well, so a material never claims a layer that has
        // no slot.
        int32_t layers = std::min(material.layers.Count(), kSetCount);
        entries->records.Add(MaterialControl{static_cast<int32_t>(material.materialID),
                                             static_cast<int32_t>(material.flags), layers});
        layerCount = std::max(layerCount, layers);
        mostLayers = std::max(mostLayers, material.layers.Count());
    }
    // Called only for its message. Passing the unclamped maximum after the loop gives at most one
    // message per mesh, however many materials exceed the limit.
    KeptSets(mostLayers, "material layers");
    for (int32_t l = 0; l < layerCount; ++l) {
        auto* controls = new RME_matlyr_controls;
        auto* colors = new RME_matlyr_colors;
        auto* textures = new RME_pixmaps;
        for (const MaterialData& material : materials) {
            // A material without this layer gets a zeroed control, default colours and no texture.
            if (l >= material.layers.Count()) {
                // Skipping the material instead would shift the records of those after it away
                // from their material index.
                controls->records.Add(MatLyrControls());
                colors->records.Add(MatLyrColor());
                textures->records.Add(PixmapEntry());
                continue;
            }
            const MaterialLayer& layer = material.layers[l];
            controls->records.Add(MatLyrControls{static_cast<int32_t>(layer.layerFlags), layer.layerValue,
                                                 static_cast<int16_t>(layer.layerParam1), layer.layerParam2});
            colors->records.Add(LayerColor(layer));
            textures->records.Add(LayerTextures(layer));
        }
        data.SetElementMarked(Slot::texture0 + l, textures);
        data.SetElementMarked(Slot::mlyrcolr0 + l, colors);
        data.SetElementMarked(Slot::mlyrctrl0 + l, controls);
    }
    data.SetElementMarked(Slot::mtlctrl, entries);
}

// Compares at most kTagSize characters, so a tag that fills its whole field needs no terminator.
bool HasTag(const PlatformDataBlock& block, const char* tag)
{
    return std::strncmp(block.Tag(), tag, PlatformDataBlock::kTagSize) == 0;
}

// Collects the blocks with the given tag, in list order, into one element. The element is created
// at the first match, so a mesh without such blocks leaves the slot untouched. Null entries are
// passed over.
template <typename E>
void BuildBlockElement(RenderModelData& data, const Array<RefCountPtr<PlatformDataBlock>>& blocks, const char* tag,
                       int32_t slot)
{
    E* element = nullptr;
    for (const RefCountPtr<PlatformDataBlock>& block : blocks) {
        if (!block || !HasTag(*block, tag))
            continue;
        if (!element)
            element = new E;
        element->records.Add(*block);
    }
    if (element)
        data.SetElementMarked(slot, element);
}

// Each direction list runs parallel to the list it moves, so it is used only when the counts
// agree. With 100 vertices and 99 position directions, the position slot is left unset, without a
// message.
void BuildVmoElements(RenderModelData& data, const SourceMesh& mesh)
{
    if (!mesh.vmoPositionDirs.IsEmpty() && mesh.vmoPositionDirs.Count() == mesh.vertices.Count())
        data.SetElementMarked(Slot::vmopdir, ElementOf<RME_Vectors>(mesh.vmoPositionDirs));
    if (!mesh.modelColorGroups.IsEmpty() && !mesh.vmoColorDirs.IsEmpty() &&
        mesh.vmoColorDirs.Count() == mesh.modelColorGroups[0].Count())
        data.SetElementMarked(Slot::vmocdir, ElementOf<RME_modelcolors>(mesh.vmoColorDirs));
    if (!mesh.texCoordGroups.IsEmpty() && !mesh.vmoTexCoordDirs.IsEmpty() &&
        mesh.vmoTexCoordDirs.Count() == mesh.texCoordGroups[0].Count())
        data.SetElementMarked(Slot::vmouvdir, ElementOf<RME_texcoords>(mesh.vmoTexCoordDirs));
}

// Record m of an element, or null when there is no element or no such record.
template <typename E>
auto* RecordOf(E* element, uint32_t m)
{
    // The comparison is made unsigned, so an index such as 0xffffffff is refused before the cast
    // could turn it negative.
    return element && m < static_cast<uint32_t>(element->Count()) ? &element->records[static_cast<int32_t>(m)]
                                                                    : nullptr;
}

} // namespace

// The parts fill separate slots and skip those they have no data for, so a mesh may hold only some
// of the lists. The mesh itself is left unchanged.
void RenderModelData::BuildFromSourceMesh(const SourceMesh& mesh)
{
    BuildVertexElements(*this, mesh.vertices);
    BuildSetElements(*this, mesh);
    BuildMaterialElements(*this, mesh.materials);
    BuildBlockElement<RME_DXPixelShaders>(*this, mesh.platformBlocks, "xbxpsdr", Slot::pixelshaders);
    BuildBlockElement<RME_DXRenderStates>(*this, mesh.platformBlocks, "xbxrste", Slot::renderstates);
    BuildBlockElement<RME_DXTextureStages>(*this, mesh.platformBlocks, "xbxtstg", Slot::texturestages);
    BuildVmoElements(*this, mesh);
}

// A model without joints gets no skeleton element at all, rather than an empty one.
void RenderModelData::BuildSkeletonElement(const Array<BoneData>& joints)
{
    if (!joints.IsEmpty())
        SetElementMarked(Slot::skeleton, ElementOf<RME_skeleton>(joints));
}

// Unlike the skeleton, this element is set even when the table is empty.
void RenderModelData::BuildAttributeElement(const KeywordTable& attributes)
{
    SetElementMarked(Slot::mdlattr, new RME_InputModelAttributes(attributes));
}

// Sets the translucent flag on the first layer's control of each material that a primitive group
// uses; materials without a group are not examined. The flag is only ever added, so one already
// present stays. Later layers have no influence.
void RenderModelData::MarkTranslucentLayers()
{
    RME_primgroups* groups = GetEffectiveElementAs<RME_primgroups>(Slot::prims);
    if (!groups)
        return;
    RME_matlyr_colors* colors = GetEffectiveElementAs<RME_matlyr_colors>(Slot::mlyrcolr0);
    RME_matlyr_controls* controls = GetEffectiveElementAs<RME_matlyr_controls>(Slot::mlyrctrl0);
    RME_pixmaps* textures = GetEffectiveElementAs<RME_pixmaps>(Slot::texture0);
    const int32_t ambient = MatLyrColor::IndexOfKind(2);
    const int32_t diffuse = MatLyrColor::IndexOfKind(1);
    const int32_t emissive = MatLyrColor::IndexOfKind(8);
    for (const PrimGroup& group : groups->records) {
        const MatLyrColor* color = RecordOf(colors, group.MaterialIdx);
        MatLyrControls* control = RecordOf(controls, group.MaterialIdx);
        const PixmapEntry* texture = RecordOf(textures, group.MaterialIdx);
        // Without both records there is nothing to judge or to mark; a missing texture record
        // merely counts as having no frames.
        if (!color || !control)
            continue;
        int32_t frames = texture ? texture->frames.Count() : 0;
        bool translucent = false;
        // On a textured layer, ambient and diffuse alpha count only with kColorInForce set. A
        // diffuse alpha of 0.5 therefore marks an untextured material, but not a textured one
        // lacking that flag, unless its emissive alpha or first frame does so.
        if (frames == 0 || (control->flags & MatLyrControls::kColorInForce))
            translucent = color->colors[ambient].w < 1.0f || color->colors[diffuse].w < 1.0f;
        translucent = translucent || color->colors[emissive].w < 1.0f;
        // Only the first frame is asked about alpha, so it answers for the whole animation.
        if (frames > 0 && texture->frames[0] && texture->frames[0]->UsesAlpha())
            translucent = true;
        if (translucent)
            control->flags |= MatLyrControls::kTranslucent;
    }
}

// The mesh elements must be in place before this call, because MarkTranslucentLayers reads the
// primitive, colour, control and texture slots and returns early without primitives.
void RenderModelData::FinishModel(const Array<BoneData>& joints, const KeywordTable& attributes)
{
    BuildSkeletonElement(joints);
    BuildAttributeElement(attributes);
    MarkTranslucentLayers();
}

// True for the self-lit mode, whatever the colours, or for any emissive colour other than black.
// Emissive alpha is ignored: (0, 0, 0, 1) does not count as self-lit.
bool MaterialIsSelfLit(const MatLyrColor& color, const MatLyrControls& controls)
{
    if ((controls.flags & MatLyrControls::kModeMask) == MatLyrControls::kSelfLitMode)
        return true;
    const Vec4& emissive = color.colors[MatLyrColor::IndexOfKind(8)];
    return emissive.x != 0.0f || emissive.y != 0.0f || emissive.z != 0.0f;
}

} // namespace vyk
