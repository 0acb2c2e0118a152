/*
 * Builds and updates the vertex arrays and material records the PC model drawing reads. Build
 * makes one material per material control entry, then picks a vertex layout from the elements
 * present and fills it through VertexSources, which supplies defaults and counts bad values.
 * Later, ApplyChanges looks at the dirty bits and rebuilds only the parts they touch. CopyShared
 * lets a second object use the same vertices and morph frames without owning them; the ownership
 * flags decide what is freed, and a shared array is replaced by a private one before it is
 * changed.
 */
#include "vykRender/pc/DeviceVertexData.h"

#include "vykRender/pc/FrameBatcher.h"
#include "vykRender/renderdata/ModelKeywords.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykSys/memory/HeapAllocator.h"
#include "vykSys/memory/SystemHeapAllocator.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace vyk {

namespace {

using Slot = RenderModelElementIndex;

// Material entry flags the state key takes.
constexpr int32_t kEntryCullsBackFaces = 0x4000;
constexpr int32_t kEntryNoDepthWrites = 0x10000;
// Layer-0 control word: the addressing field, and its value that clamps.
constexpr int32_t kAddressingMask = 0xC00000;
constexpr int32_t kAddressingClamp = 0x400000;

// Packs the channels with red in the low byte, then swaps red and blue. Red 0x11, green 0x22, blue
// 0x33 and alpha 0x44 pack to 0x44332211 and come out as 0x44112233.
uint32_t DeviceColor(const ModelColor& color)
{
    return ToDeviceColor(uint32_t(color.r) | uint32_t(color.g) << 8 | uint32_t(color.b) << 16 |
                         uint32_t(color.a) << 24);
}

uint64_t Bits(std::initializer_list<int32_t> slots)
{
    // One bit per element slot, laid out to be tested against DirtyMask: slots 0 and 3 give 9. The
    // shifted one must be 64 bits wide, or slots from 32 up could not be represented; a slot has
    // to be below 64.
    uint64_t mask = 0;
    for (int32_t slot : slots)
        mask |= uint64_t{1} << slot;
    return mask;
}

// The model attribute, false without the table.
bool AttributeIsTrue(const RenderModelData& data, const Symbol& name)
{
    auto* attributes = data.GetEffectiveElementAs<RME_InputModelAttributes>(Slot::mdlattr);
    return attributes && attributes->table.GetBool(name);
}

// Skinned models are always lit: their vertices keep normals, whatever colours they are given.
bool IsSkinnedData(const RenderModelData& data)
{
    auto* skeleton = data.GetEffectiveElementAs<RME_skeleton>(Slot::skeleton);
    // Has to agree with the skinned flag ConvertRenderModel sets. If they differed, a model could
    // get skin tables but vertices without normals.
    return skeleton && skeleton->Count() > 1;
}

// The record of an element at i, or null when the element is missing or too short: every per-vertex and
// per-material read goes through here, so that counts from files are never trusted.
template <typename E>
const typename E::RecordType* RecordAt(const E* element, int32_t i)
{
    return element && i >= 0 && i < element->Count() ? &element->records[i] : nullptr;
}

// The per-vertex sources of a build, each read with its default. A missing element is a default on
// purpose; an element that is present but too short, or a texture-coordinate index past its set, is a bad
// value from the file, counted so that the model's conversion can report it.
struct VertexSources {
    explicit VertexSources(const RenderModelData& data)
        : positions(data.GetEffectiveElementAs<RME_Vectors>(Slot::position)),
          normals(data.GetEffectiveElementAs<RME_Vectors>(Slot::normals)),
          uvIndices(data.GetEffectiveElementAs<RME_uint16s>(Slot::textures)),
          uvs0(data.GetEffectiveElementAs<RME_texcoords>(Slot::uvs0)),
          uvs1(data.GetEffectiveElementAs<RME_texcoords>(Slot::uvs0 + 1)),
          endPositions(data.GetEffectiveElementAs<RME_Vectors>(Slot::vmopdir)),
          endColors(data.GetEffectiveElementAs<RME_modelcolors>(Slot::vmocdir)),
          endUVs(data.GetEffectiveElementAs<RME_texcoords>(Slot::vmouvdir))
    {
        // The colorext element takes precedence, and diffuse is read only when it is absent. With
        // neither, colors stays null, which Build also uses to choose the layout.
        colors = data.GetEffectiveElementAs<RME_modelcolors>(Slot::colorext);
        if (!colors)
            colors = data.GetEffectiveElementAs<RME_modelcolors>(Slot::diffuse);
    }

    template <typename E>
    const typename E::RecordType* Checked(const E* element, int32_t i) const
    {
        const typename E::RecordType* record = RecordAt(element, i);
        // Only a present element that cannot supply the record is counted. The counter is mutable
        // so that the const readers can add to it.
        if (element && !record)
            ++badValues;
        return record;
    }

    // The one read without a default: i must be below the position count. Build meets this by
    // taking vertexCount from that same element.
    Vec3 Position(int32_t i) const { return *RecordAt(positions, i); }
    Vec3 Normal(int32_t i) const
    {
        const Vec3* normal = Checked(normals, i);
        return normal ? *normal : Vec3{};
    }
    uint32_t Color(int32_t i) const
    {
        const ModelColor* color = Checked(colors, i);
        return color ? DeviceColor(*color) : kDeviceWhite;
    }
    // The texture coordinate of vertex i in a set, through the per-vertex index (the vertex's own number
    // without an index element); null past the set.
    const TexCoord* UVRecord(const RME_texcoords* set, int32_t i) const
    {
        if (!set)
            return nullptr;
        // A short index element costs one bad value and falls back to the vertex's own number.
        // That number is then checked against the set as well, so one vertex can add two to the
        // count.
        const uint16_t* index = Checked(uvIndices, i);
        return Checked(set, index ? int32_t(*index) : i);
    }
    TexCoord UV(const RME_texcoords* set, int32_t i) const
    {
        const TexCoord* uv = UVRecord(set, i);
        return uv ? *uv : TexCoord{};
    }

    const RME_Vectors* positions;
    const RME_Vectors* normals;
    const RME_uint16s* uvIndices;
    const RME_texcoords* uvs0;
    const RME_texcoords* uvs1;
    const RME_Vectors* endPositions;
    const RME_modelcolors* endColors;
    const RME_texcoords* endUVs;
    const RME_modelcolors* colors = nullptr;
    mutable int32_t badValues = 0;
};

// Whether some layer-0 texture entry has a frame to draw with.
bool HasDrawableTexture(const RenderModelData& data)
{
    auto* textures = data.GetEffectiveElementAs<RME_pixmaps>(Slot::texture0);
    if (!textures)
        return false;
    // One entry with frames is enough; without any, Build makes no vertices at all.
    for (const PixmapEntry& entry : textures->records) {
        if (entry.frames.Count() > 0)
            return true;
    }
    return false;
}

// A curve index as the draw reads it: clamped into the curve, NaN to 0, so that no sample outside the
// 16 is ever picked.
void SplitCurveIndex(float value, float* fraction, uint8_t* sample)
{
    // The largest float below 16. Clamping to 16 itself would give sample 16, one past the last.
    static const float kLast = std::nextafter(float(kCurveSamples), 0.0f);
    // Written so that NaN fails the comparison and becomes 0, as negative values do. An index of
    // 3.25 splits into sample 3 and fraction 0.25, while 20 ends at sample 15 with a fraction just
    // under 1.
    float h = value >= 0.0f ? value : 0.0f;
    h = h < kLast ? h : kLast;
    float whole = std::floor(h);
    *fraction = h - whole;
    *sample = static_cast<uint8_t>(whole);
}

// A new array of count vertices of the layout V, vertex i made by make(i).
template <class V, class Make>
V* MakeVertices(int32_t count, Make make)
{
    // The block comes from the aligned engine heap and must go back through FreeVertexArray, not
    // delete[]. No constructors run, so V has to be a plain record that can simply be assigned.
    auto* out = static_cast<V*>(AllocVertexArray(count * sizeof(V)));
    for (int32_t i = 0; i < count; ++i)
        out[i] = make(i);
    return out;
}

} // namespace

void* AllocVertexArray(size_t bytes)
{
    // The engine heap is the binned heap, or the C library's in sanitizer builds; both give aligned blocks.
#if VYK_SYSTEM_MALLOC
    auto* heap = static_cast<SystemHeapAllocator*>(Allocator::Heap());
#else
    auto* heap = static_cast<HeapAllocator*>(Allocator::Heap());
#endif
    // The aligned call belongs to the concrete heap class, hence the casts above; they must match
    // the heap this configuration installs.
    return heap->AllocAligned(kVertexArrayAlignment, bytes, MakeAllocTag(AllocKind::RModel));
}

void FreeVertexArray(void* block)
{
    if (block)
        Allocator::Heap()->Free(block);
}

void DeviceMaterial::SetColours(const RenderModelData& data, int32_t index)
{
    // Index is the material's number, used alike for each per-material element. When a record is
    // missing, a default-constructed one stands in for it below.
    const MatLyrColor* color = RecordAt(data.GetEffectiveElementAs<RME_matlyr_colors>(Slot::mlyrcolr0), index);
    const MatLyrControls* control =
        RecordAt(data.GetEffectiveElementAs<RME_matlyr_controls>(Slot::mlyrctrl0), index);
    const MatLyrColor colors = color ? *color : MatLyrColor();
    const MatLyrControls controls = control ? *control : MatLyrControls();
    const Vec4& kind1 = colors.colors[MatLyrColor::IndexOfKind(1)];
    const Vec4& kind2 = colors.colors[MatLyrColor::IndexOfKind(2)];
    const Vec4& kind8 = colors.colors[MatLyrColor::IndexOfKind(8)];
    // Copies three components and leaves w alone, since opacity is kept apart in alpha.
    auto setRGB = [](Vec4& out, const Vec4& in) {
        out.x = in.x;
        out.y = in.y;
        out.z = in.z;
    };
    // With the colour flag set the material uses its own colours. Otherwise diffuse and ambient
    // are white, and emissive is white only in the self-lit mode.
    if (controls.flags & MatLyrControls::kColorInForce) {
        setRGB(diffuse, kind1);
        setRGB(emissive, kind8);
        setRGB(ambient, kind2);
    } else {
        setRGB(diffuse, ColorWhite);
        setRGB(ambient, ColorWhite);
        setRGB(emissive, (controls.flags & MatLyrControls::kModeMask) == MatLyrControls::kSelfLitMode ? ColorWhite
                                                                                                    : kind8);
    }
    // The lowest of the three alphas wins: 1, 0.5 and 0.8 give 0.5. This holds whether or not the
    // colours are in force.
    alpha = std::fmin(kind1.w, std::fmin(kind2.w, kind8.w));
    selfLit = MaterialIsSelfLit(colors, controls);
}

void DeviceMaterial::SetFlags(const RenderModelData& data, int32_t index)
{
    // The lightmap key and the offsets only start at zero here. Build does not fill them;
    // RebuildLightmapKeys and RebuildUVOffsets do, when ApplyChanges sees their elements dirty.
    lightmapKey = 0;
    uOffset = 0.0f;
    vOffset = 0.0f;
    stateKey = 0;
    const PixmapEntry* texture = RecordAt(data.GetEffectiveElementAs<RME_pixmaps>(Slot::texture0), index);
    if (texture && texture->currentPixmap) {
        const Pixmap& pixmap = *texture->currentPixmap;
        // The texture key takes up the slot bits and the flags are added around it. The mask keeps
        // a larger key from setting flag bits by accident.
        stateKey = uint32_t(pixmap.TextureKey()) & RenderState::kSlotMask;
        if (pixmap.IsTranslucent())
            stateKey |= RenderState::kAlphaBlend;
        if (!pixmap.WritesDepth())
            stateKey |= RenderState::kDepthWriteOff;
    }
    if (const MaterialControl* entry = RecordAt(data.GetEffectiveElementAs<RME_material_controls>(Slot::mtlctrl), index)) {
        if (entry->flags & kEntryCullsBackFaces)
            stateKey |= RenderState::kCullClockwise;
        // Either the pixmap or the material entry can turn depth writes off; neither can turn them
        // back on.
        if (entry->flags & kEntryNoDepthWrites)
            stateKey |= RenderState::kDepthWriteOff;
    }
    if (const MatLyrControls* control =
            RecordAt(data.GetEffectiveElementAs<RME_matlyr_controls>(Slot::mlyrctrl0), index)) {
        // Any value of the field other than the clamping one wraps, so 0, 0x800000 and 0xC00000
        // all set the flag. Without a control record the flag stays clear.
        if ((control->flags & kAddressingMask) != kAddressingClamp)
            stateKey |= RenderState::kWrap;
    }
    // These attributes belong to the whole model, so every material gets the same answer.
    if (AttributeIsTrue(data, ModelKeyword::NoFog) || AttributeIsTrue(data, ModelKeyword::SkySphere))
        stateKey |= RenderState::kFogOff;
    if (AttributeIsTrue(data, ModelKeyword::VertexAlpha))
        stateKey |= RenderState::kAlphaBlend;
}

size_t DeviceVertexData::StrideOf(uint32_t format)
{
    switch (format) {
    case kUnlitFormat:
        return sizeof(UnlitVertex);
    case kColoredFormat:
        return sizeof(ColoredVertex);
    case kColored2UVFormat:
        return sizeof(Colored2UVVertex);
    case kMorphFormat:
        return sizeof(MorphVertex);
    default:
        // Also the answer for format 0, the state after Release, when there are no vertices.
        return 0;
    }
}

int32_t DeviceVertexData::Build(const RenderModelData& data)
{
    Release();
    auto* entries = data.GetEffectiveElementAs<RME_material_controls>(Slot::mtlctrl);
    const int32_t entryCount = entries ? entries->Count() : 0;
    // Materials are made before any early return below, so their count is right even for a model
    // that ends up without vertices.
    materials.Reserve(entryCount);
    for (int32_t i = 0; i < entryCount; ++i) {
        DeviceMaterial material;
        material.SetColours(data, i);
        material.SetFlags(data, i);
        materials.Add(material);
    }

    // Set ahead of the allocation; while vertices is null the flag has no effect, as FreeVertices
    // tests both.
    ownsVertices = true;
    ownsMorphFrames = false;
    VertexSources sources(data);
    if (!sources.positions)
        return 0;
    vertexCount = sources.positions->Count();
    const bool skinned = IsSkinnedData(data);
    // Dropping the colours here steers the layout choice below to the unlit format, which is the
    // one with normals.
    if (skinned)
        sources.colors = nullptr;
    if (vertexCount == 0 || !HasDrawableTexture(data))
        return 0;

    // Tested first, so a model with morph data takes this layout whatever colours or second
    // coordinate set it has.
    if (RenderModelData::HasVMO(&data)) {
        format = kMorphFormat;
        vertices = MakeVertices<MorphVertex>(vertexCount, [&](int32_t i) {
            const Vec3 start = sources.Position(i);
            // Each missing end value falls back to its start value, so that channel stays still
            // while the others morph. A model with only end positions moves but keeps its colours
            // and texture coordinates.
            const Vec3* endPosition = sources.Checked(sources.endPositions, i);
            const Vec3 end = endPosition ? *endPosition : start;
            const uint32_t color0 = sources.Color(i);
            const ModelColor* endColor = sources.Checked(sources.endColors, i);
            const TexCoord uv0 = sources.UV(sources.uvs0, i);
            // End coordinates go through the same per-vertex index as the start set, so both ends
            // use the same entry number.
            const TexCoord* endUV = sources.UVRecord(sources.endUVs, i);
            const TexCoord uv1 = endUV ? *endUV : uv0;
            return MorphVertex{start.x, start.y, start.z, end.x, end.y, end.z, color0,
                               endColor ? DeviceColor(*endColor) : color0, uv0.u, uv0.v, uv1.u, uv1.v};
        });
        // Needs vertexCount, and allocates the frames because ownsMorphFrames was cleared above.
        BuildMorphFrames(data);
        return sources.badValues;
    }

    // The skinned path reads normals: a skinned model keeps the unlit layout even with a second uv set.
    if (sources.uvs1 && !skinned) {
        format = kColored2UVFormat;
        vertices = MakeVertices<Colored2UVVertex>(vertexCount, [&](int32_t i) {
            const Vec3 p = sources.Position(i);
            const TexCoord uv0 = sources.UV(sources.uvs0, i);
            const TexCoord uv1 = sources.UV(sources.uvs1, i);
            // Without a colour element this layout gets opaque white, since it has no room for
            // normals to light from.
            return Colored2UVVertex{p.x, p.y, p.z, sources.Color(i), uv0.u, uv0.v, uv1.u, uv1.v};
        });
    } else if (sources.colors) {
        format = kColoredFormat;
        vertices = MakeVertices<ColoredVertex>(vertexCount, [&](int32_t i) {
            const Vec3 p = sources.Position(i);
            const TexCoord uv = sources.UV(sources.uvs0, i);
            return ColoredVertex{p.x, p.y, p.z, sources.Color(i), uv.u, uv.v};
        });
    } else {
        format = kUnlitFormat;
        vertices = MakeVertices<UnlitVertex>(vertexCount, [&](int32_t i) {
            const Vec3 p = sources.Position(i);
            const Vec3 n = sources.Normal(i);
            const TexCoord uv = sources.UV(sources.uvs0, i);
            return UnlitVertex{p.x, p.y, p.z, n.x, n.y, n.z, uv.u, uv.v};
        });
    }
    return sources.badValues;
}

void DeviceVertexData::CopyShared(const DeviceVertexData& other)
{
    Release();
    // Materials are copied one by one, so this object can change its colours and texture keys
    // without touching the other's.
    materials.Reserve(other.materials.Count());
    for (const DeviceMaterial& material : other.materials)
        materials.Add(material);
    format = other.format;
    vertexCount = other.vertexCount;
    vertices = other.vertices;
    morphFrames = other.morphFrames;
    // The arrays still belong to the other object, which must keep them alive while this one reads
    // them. With the flags false, Release here only forgets the pointers.
    ownsVertices = false;
    ownsMorphFrames = false;
}

void DeviceVertexData::MakeVerticesPrivate()
{
    // Called before vertices are written in place: an object that already owns its array goes on
    // using it, and one that shares gets its own copy first.
    if (ownsVertices || !vertices)
        return;
    const size_t bytes = size_t(vertexCount) * Stride();
    // Only the pointer to the shared array is dropped; freeing it is left to its owner.
    void* copy = AllocVertexArray(bytes);
    std::memcpy(copy, vertices, bytes);
    vertices = copy;
    ownsVertices = true;
}

void DeviceVertexData::BuildMorphFrames(const RenderModelData& data)
{
    if (vertexCount <= 0)
        return;
    // Frames borrowed through CopyShared are replaced by a new array and not overwritten, so the
    // other object keeps its values. Owned frames are reused, which works because vertexCount
    // changes only together with a Release.
    if (!ownsMorphFrames) {
        morphFrames = new (AllocKind::RModel) MorphFrameRef[vertexCount];
        ownsMorphFrames = true;
    }
    auto* positionIndex = data.GetEffectiveElementAs<RME_floats>(Slot::vmoposindex);
    auto* uvIndex = data.GetEffectiveElementAs<RME_floats>(Slot::vmouvindex);
    auto* colorIndex = data.GetEffectiveElementAs<RME_floats>(Slot::vmocolindex);
    // A missing or short curve index reads as 0, the start of the curve, and is not counted as a
    // bad value.
    auto valueAt = [](const RME_floats* element, int32_t i) {
        const float* value = RecordAt(element, i);
        return value ? *value : 0.0f;
    };
    for (int32_t i = 0; i < vertexCount; ++i) {
        MorphFrameRef& frame = morphFrames[i];
        SplitCurveIndex(valueAt(positionIndex, i), &frame.positionFraction, &frame.position);
        SplitCurveIndex(valueAt(uvIndex, i), &frame.uvFraction, &frame.uv);
        SplitCurveIndex(valueAt(colorIndex, i), &frame.colorFraction, &frame.color);
    }
}

void DeviceVertexData::ApplyChanges(const RenderModelData& data, uint64_t alsoDirty)
{
    // Without vertices there is nothing to draw, so even the materials are left as they are.
    if (!vertices)
        return;
    // alsoDirty lets the caller force a rebuild of elements the data itself does not mark as
    // changed.
    const uint64_t dirty = data.DirtyMask() | alsoDirty;
    const uint64_t parentDirty = data.GetParent() ? data.GetParent()->DirtyMask() : 0;
    const uint64_t curveIndices = Bits({Slot::vmoposindex, Slot::vmocolindex, Slot::vmouvindex});
    // Only the curve indices also react to changes in the parent data; the steps below look at
    // this data's own bits and alsoDirty.
    if ((dirty | parentDirty) & curveIndices)
        BuildMorphFrames(data);
    if (dirty & Bits({Slot::mlyrcolr0, Slot::mlyrctrl0}))
        RebuildColours(data);
    if (dirty & Bits({Slot::texture0}))
        RebuildTextureKeys(data);
    if (dirty & Bits({Slot::texforms0, Slot::texforms0 + 1}))
        RebuildUVOffsets(data);
    if (dirty & Bits({Slot::colorext, Slot::diffuse, Slot::vmocdir}))
        RebuildVertexColours(data);
    if (dirty & Bits({Slot::lightmaps}))
        RebuildLightmapKeys(data);
}

void DeviceVertexData::RebuildColours(const RenderModelData& data)
{
    for (int32_t i = 0; i < materials.Count(); ++i)
        materials[i].SetColours(data, i);
}

void DeviceVertexData::RebuildTextureKeys(const RenderModelData& data)
{
    auto* textures = data.GetEffectiveElementAs<RME_pixmaps>(Slot::texture0);
    for (int32_t i = 0; i < materials.Count(); ++i) {
        DeviceMaterial& material = materials[i];
        const PixmapEntry* texture = RecordAt(textures, i);
        if (texture && texture->currentPixmap)
            material.stateKey = (material.stateKey & ~RenderState::kSlotMask) |
                                (uint32_t(texture->currentPixmap->TextureKey()) & RenderState::kSlotMask);
        else
            material.stateKey = 0;
    }
}

void DeviceVertexData::RebuildUVOffsets(const RenderModelData& data)
{
    auto* transforms = data.GetEffectiveElementAs<RME_texforms>(Slot::texforms0);
    for (int32_t i = 0; i < materials.Count(); ++i) {
        const Matrix* transform = RecordAt(transforms, i);
        // Only the translation in the fourth row is used, and only for the matrix kinds listed
        // here. Other kinds, or no transform, put the offset back to zero.
        const bool translates = transform && (transform->kind == Matrix::kAffine || transform->kind == Matrix::kFull);
        materials[i].uOffset = translates ? transform->m[3][0] : 0.0f;
        materials[i].vOffset = translates ? transform->m[3][1] : 0.0f;
    }
}

void DeviceVertexData::RebuildLightmapKeys(const RenderModelData& data)
{
    auto* lightmaps = data.GetEffectiveElementAs<RME_pixmaps>(Slot::lightmaps);
    for (int32_t i = 0; i < materials.Count(); ++i) {
        const PixmapEntry* lightmap = RecordAt(lightmaps, i);
        if (lightmap && lightmap->currentPixmap)
            materials[i].lightmapKey = uint32_t(lightmap->currentPixmap->TextureKey());
    }
}

void DeviceVertexData::RebuildVertexColours(const RenderModelData& data)
{
    VertexSources sources(data);
    // Skinned vertices hold normals where a colour would go, so new colours must not convert them.
    // Without any colour element the present colours stay.
    if (!sources.colors || IsSkinnedData(data))
        return;
    // Must come before the kHasColor test, because a morph vertex keeps two colours at other
    // offsets than the coloured layouts do.
    if (format == kMorphFormat) {
        MakeVerticesPrivate();
        auto* out = static_cast<MorphVertex*>(vertices);
        for (int32_t i = 0; i < vertexCount; ++i) {
            out[i].color0 = sources.Color(i);
            const ModelColor* end = sources.Checked(sources.endColors, i);
            out[i].color1 = end ? DeviceColor(*end) : out[i].color0;
        }
    } else if (format & kHasColor) {
        MakeVerticesPrivate();
        // The step between vertices comes from the real layout, as the cast type is only right for
        // the 24-byte one. In the 32-byte layout, vertex 2 starts at byte 64 and its colour is at
        // 76.
        const size_t stride = Stride();
        auto* bytes = static_cast<uint8_t*>(vertices);
        for (int32_t i = 0; i < vertexCount; ++i) {
            // The colour sits after the position in both coloured layouts.
            reinterpret_cast<ColoredVertex*>(bytes + i * stride)->color = sources.Color(i);
        }
    } else if (format == kUnlitFormat) {
        // The first colours given to an unlit model switch it to the baked layout: normals are
        // dropped and each vertex shrinks from 32 to 24 bytes. Count and order stay the same, so
        // index batches and runs remain valid.
        const auto* in = static_cast<const UnlitVertex*>(vertices);
        ColoredVertex* out = MakeVertices<ColoredVertex>(vertexCount, [&](int32_t i) {
            return ColoredVertex{in[i].x, in[i].y, in[i].z, sources.Color(i), in[i].u, in[i].v};
        });
        // Only after the new array is complete, since it is made from the old one. A shared old
        // array is left to its owner.
        FreeVertices();
        vertices = out;
        ownsVertices = true;
        format = kColoredFormat;
    }
}

void DeviceVertexData::FreeVertices()
{
    if (vertices && ownsVertices)
        FreeVertexArray(vertices);
    // Clearing both makes a repeated call harmless and leaves the object ready for a new array.
    vertices = nullptr;
    ownsVertices = false;
}

void DeviceVertexData::FreeMorphFrames()
{
    // Allocated with new[] and not from the aligned vertex heap call, so the frames are deleted
    // and do not go through FreeVertexArray.
    if (morphFrames && ownsMorphFrames)
        delete[] morphFrames;
    morphFrames = nullptr;
    ownsMorphFrames = false;
}

void DeviceVertexData::Release()
{
    // Frees only what this object owns. The format and count are cleared too, so neither describes
    // an array that is gone.
    FreeVertices();
    materials = Array<DeviceMaterial>(AllocKind::RModel);
    FreeMorphFrames();
    format = 0;
    vertexCount = 0;
}

} // namespace vyk
