#include "vykRender/pc/ModelDraw.h"

#include "vykRender/device/DeviceLight.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/pc/DeviceGeometry.h"
#include "vykRender/pc/DeviceVertexData.h"
#include "vykRender/pc/RenderContextImpl.h"
#include "vykRender/pc/SpriteBillboard.h"
#include "vykRender/pc/VertexProcessors.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykRender/renderdata/RenderModelElements.h"
#include "vykSys/containers/Array.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/memory/StackAllocator.h"

#include <new>

namespace vyk {

namespace {

// V: the view matrix, then the device's adjustment.
Matrix ViewMatrix(const ModelDrawDevice& device)
{
    Matrix view;
    view.Multiply(device.ViewToDevice(), device.ViewDevice().GetViewTransform());
    return view;
}

// W and M = W x V (both expanded) for the unlit, coloured and morph paths: the sky sphere is drawn around
// the view position at a fixed scale; facades turn to the camera (only where asked).
void WorldMatrices(const ModelDrawDevice& device, const DeviceGeometry& geometry, const RenderContext& context,
                   bool facades, Matrix* world, Matrix* m)
{
    *world = context.WorldTransform();
    if (geometry.geometryFlags & DeviceGeometry::kSkySphere) {
        Vec3 viewPosition;
        device.ViewDevice().GetViewPosition(&viewPosition);
        world->SetIdentity();
        world->PostScale(kSkySphereScale, kSkySphereScale, kSkySphereScale);
        world->PostTranslateVec3(viewPosition);
    }
    const uint32_t facade = geometry.geometryFlags & DeviceGeometry::kFacadeMask;
    if (facades && facade >= DeviceGeometry::kDFacade && facade <= DeviceGeometry::kSpriteFacade)
        SpriteBillboardTransform(device.ViewDevice(), context.WorldTransform(), int32_t(facade), world);
    m->Multiply(ViewMatrix(device), *world);
    world->Expand();
    m->Expand();
}

VertexLights VertexLightsOf(const DeviceLightSet& set)
{
    VertexLights lights;
    lights.count = set.count < VertexLights::kMaxLights ? set.count : VertexLights::kMaxLights;
    for (int32_t i = 0; i < lights.count; ++i) {
        const DeviceLightSet::Record& record = set.lights[i];
        lights.direction[i][0] = record.direction.x;
        lights.direction[i][1] = record.direction.y;
        lights.direction[i][2] = record.direction.z;
        lights.color[i][0] = record.red;
        lights.color[i][1] = record.green;
        lights.color[i][2] = record.blue;
    }
    return lights;
}

MaterialLight MaterialLightOf(const DeviceMaterial& material, const Vec4& ambient)
{
    MaterialLight light;
    light.diffuse[0] = material.diffuse.x;
    light.diffuse[1] = material.diffuse.y;
    light.diffuse[2] = material.diffuse.z;
    light.base[0] = ambient.x * material.ambient.x + material.emissive.x;
    light.base[1] = ambient.y * material.ambient.y + material.emissive.y;
    light.base[2] = ambient.z * material.ambient.z + material.emissive.z;
    light.alphaBits = ColorChannelByte(material.alpha * 255.0f) << 24;
    return light;
}

// The stream cursor for count vertices, or null when the model is skipped this frame: the stream has no
// room (the device says so), or the vertices would pass what 16-bit indices reach once rebased.
uint8_t* BeginVertices(ModelDrawDevice& device, bool twoLayer, int32_t count, int32_t* first)
{
    uint8_t* write = nullptr;
    const bool given =
        twoLayer ? device.BeginVertices32(count, &write, first) : device.BeginVertices24(count, &write, first);
    if (!given || !write)
        return nullptr;
    if (int64_t(*first) + count > kMaxStreamVertices) {
        if (device.TakeIndexRangeReport()) {
            DebugPrint("DrawGeometry: %d vertices from stream vertex %d pass the 16-bit indices; models that do "
                       "not fit are not drawn this frame\n",
                       count, *first);
        }
        return nullptr;
    }
    return write;
}

void EndVertices(ModelDrawDevice& device, bool twoLayer, const void* end)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(end);
    if (twoLayer)
        device.EndVertices32(bytes);
    else
        device.EndVertices24(bytes);
}

// The runs of a non-skinned geometry cover the vertices exactly with materials the data has; a geometry
// built otherwise is not drawn, so no batch can index a vertex that was not written.
bool RunsFit(const DeviceGeometry& geometry, const DeviceVertexData& data)
{
    int64_t covered = 0;
    for (const VertexRun& run : geometry.vertexRuns) {
        if (run.vertexCount < 0 || run.material < 0 || run.material >= data.MaterialCount())
            return false;
        covered += run.vertexCount;
    }
    return covered == data.vertexCount;
}

void TransformPoint(const Matrix& m, float x, float y, float z, float* out)
{
    out[0] = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
    out[1] = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
    out[2] = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
}

// The 16 samples of a curve slot of the instance's data (its own element, else its parent's); missing
// samples read 0.
void ReadCurve(const RenderModelData* data, int32_t slot, float* samples)
{
    for (int32_t i = 0; i < kCurveSamples; ++i)
        samples[i] = 0.0f;
    const RME_floats* curve = data ? data->GetEffectiveElementAs<RME_floats>(slot) : nullptr;
    if (!curve)
        return;
    const int32_t count = curve->Count() < kCurveSamples ? curve->Count() : kCurveSamples;
    for (int32_t i = 0; i < count; ++i)
        samples[i] = curve->records[i];
}

// The curve's value between the sample at the index and the next one (the last sample's next is the first).
float CurveAt(const float* samples, uint8_t index, float fraction)
{
    const float a = samples[index % kCurveSamples];
    const float b = samples[(index + 1) % kCurveSamples];
    return a + (b - a) * fraction;
}

uint32_t LerpColor(uint32_t from, uint32_t to, float t)
{
    uint32_t color = 0;
    for (int32_t shift = 0; shift < 32; shift += 8) {
        const float a = float((from >> shift) & 0xFFu);
        const float b = float((to >> shift) & 0xFFu);
        const float value = a + (b - a) * t;
        color |= ColorChannelByte(value) << shift;
    }
    return color;
}

// The skinning tables of one draw, sized to the model (a lighting record per material, a matrix pair per
// joint), taken from the engine's stack allocator and released when the draw ends, so that drawing
// allocates nothing from the heap whatever the model's size.
class SkinTables {
public:
    SkinTables(int32_t materials, int32_t joints)
    {
        StackAllocator* stack = Allocator::Stack();
        if (!stack->PushMark())
            FatalError("DrawSkinned: no stack memory for the tables of %d joints\n", joints);
        materialLights = Take<MaterialLight>(*stack, materials);
        jointWorld = Take<Matrix>(*stack, joints);
        jointView = Take<Matrix>(*stack, joints);
    }
    ~SkinTables() { Allocator::Stack()->PopMark(); }
    SkinTables(const SkinTables&) = delete;
    SkinTables& operator=(const SkinTables&) = delete;

    MaterialLight* materialLights;
    Matrix* jointWorld;
    Matrix* jointView;

private:
    // Room for count records, aligned for them (matrices want 16 bytes, more than the stack may give).
    template <typename T>
    static T* Take(StackAllocator& stack, int32_t count)
    {
        T* records = AllocStackArray<T>(stack, count, MakeAllocTag(AllocKind::RenderObject));
        if (!records)
            FatalError("DrawSkinned: no stack memory for the tables of %d records\n", count);
        return records;
    }
};

} // namespace

void DrawGeometry(ModelDrawDevice& device, const DeviceGeometry& geometry, RenderContext& context)
{
    if (!device.IsInitialised())
        return;
    const auto* impl = dynamic_cast<const RenderContextImpl*>(&context);
    const DeviceVertexData* own = impl ? impl->OwnVertexData() : nullptr;
    // An instance's own vertices mirror the geometry it is bound to; they mean nothing for another one.
    if (own && impl->BoundGeometry() != &geometry)
        return;
    const DeviceVertexData& data = own ? *own : geometry.vertexData;
    if (!data.vertices || data.vertexCount <= 0)
        return;

    int32_t first;
    if (geometry.morphed)
        first = DrawMorphed(device, geometry, data, context);
    else if (geometry.skinned)
        first = DrawSkinned(device, geometry, data, context);
    else if (data.format & DeviceVertexData::kHasColor)
        first = DrawColored(device, geometry, data, context);
    else
        first = DrawUnlit(device, geometry, data, context);
    if (first >= 0)
        SubmitBatches(device, geometry, data, context, first);
}

int32_t DrawUnlit(ModelDrawDevice& device, const DeviceGeometry& geometry, const DeviceVertexData& data,
                  const RenderContext& context)
{
    const UnlitVertex* in = data.UnlitVertices();
    if (!in || !RunsFit(geometry, data))
        return -1;
    Matrix world, m;
    WorldMatrices(device, geometry, context, true, &world, &m);
    const DeviceLightSet& set = device.Lights();
    const VertexLights lights = VertexLightsOf(set);

    int32_t first = 0;
    uint8_t* write = BeginVertices(device, false, data.vertexCount, &first);
    if (!write)
        return -1;
    ColoredVertex* out = reinterpret_cast<ColoredVertex*>(write);
    const VertexProcessors& routines = device.VertexRoutines();
    int32_t done = 0;
    for (const VertexRun& run : geometry.vertexRuns) {
        const DeviceMaterial& material = data.materials[run.material];
        const MaterialLight light = MaterialLightOf(material, set.ambient);
        routines.lightVertices(out + done, in + done, run.vertexCount, m, world, lights, light, material.uOffset,
                               material.vOffset);
        done += run.vertexCount;
    }
    EndVertices(device, false, out + done);
    return first;
}

int32_t DrawColored(ModelDrawDevice& device, const DeviceGeometry& geometry, const DeviceVertexData& data,
                    const RenderContext& context)
{
    const bool twoLayer = (data.format & DeviceVertexData::kHasSecondUV) != 0;
    const ColoredVertex* in = data.ColoredVertices();
    const Colored2UVVertex* in2 = data.Colored2UVVertices();
    if ((twoLayer ? !in2 : !in) || !RunsFit(geometry, data))
        return -1;
    Matrix world, m;
    WorldMatrices(device, geometry, context, true, &world, &m);

    int32_t first = 0;
    uint8_t* write = BeginVertices(device, twoLayer, data.vertexCount, &first);
    if (!write)
        return -1;
    const VertexProcessors& routines = device.VertexRoutines();
    int32_t done = 0;
    for (const VertexRun& run : geometry.vertexRuns) {
        const DeviceMaterial& material = data.materials[run.material];
        if (twoLayer) {
            auto* out = reinterpret_cast<Colored2UVVertex*>(write) + done;
            (material.selfLit ? routines.TransformWhiteVertices2UV : routines.TransformColoredVertices2UV)(
                out, in2 + done, m, run.vertexCount, material.uOffset, material.vOffset);
        } else {
            auto* out = reinterpret_cast<ColoredVertex*>(write) + done;
            (material.selfLit ? routines.TransformWhiteVertices : routines.TransformColoredVertices)(
                out, in + done, m, run.vertexCount, material.uOffset, material.vOffset);
        }
        done += run.vertexCount;
    }
    EndVertices(device, twoLayer, write + size_t(done) * data.Stride());
    return first;
}

int32_t DrawSkinned(ModelDrawDevice& device, const DeviceGeometry& geometry, const DeviceVertexData& data,
                    const RenderContext& context)
{
    // Without a pose there is nothing to draw: the batches would index vertices nobody wrote this frame.
    AnimationInst* source = context.SkeletonInstance();
    const UnlitVertex* in = data.UnlitVertices();
    if (!source || !in || data.MaterialCount() == 0 || geometry.skinVertices.Count() < data.vertexCount)
        return -1;

    int32_t first = 0;
    uint8_t* write = BeginVertices(device, false, data.vertexCount, &first);
    if (!write)
        return -1;

    // Tables sized to the model, whatever its number of materials and joints. (Conversion gives a model
    // without materials no skin records.)
    const int32_t jointCount = geometry.JointCount();
    SkinTables tables(data.MaterialCount(), jointCount);
    const DeviceLightSet& set = device.Lights();
    const VertexLights lights = VertexLightsOf(set);
    for (int32_t m = 0; m < data.MaterialCount(); ++m)
        tables.materialLights[m] = MaterialLightOf(data.materials[m], set.ambient);

    const Matrix view = ViewMatrix(device);
    source->SetWorldMatrix(nullptr);
    for (int32_t i = 0; i < jointCount; ++i) {
        Matrix* j = new (&tables.jointWorld[i]) Matrix;
        source->GetBoneMatrix(geometry.joints[i].jointKey, j);
        Matrix* p = new (&tables.jointView[i]) Matrix;
        p->Multiply(view, *j);
        j->Expand();
        p->Expand();
    }

    ColoredVertex* out = reinterpret_cast<ColoredVertex*>(write);
    const VertexProcessors& routines = device.VertexRoutines();
    const SkinVertex* skin = geometry.skinVertices.begin();
    for (int32_t i = 0; i < jointCount; ++i) {
        const SkinJoint& joint = geometry.joints[i];
        if (joint.vertexCount <= 0)
            continue;
        routines.SkinVertices(out + joint.firstVertex, tables.jointView[i], tables.jointView, in + joint.firstVertex,
                              skin + joint.firstVertex, joint.vertexCount, tables.jointWorld[i], lights,
                              tables.materialLights);
    }
    EndVertices(device, false, out + data.vertexCount);
    return first;
}

int32_t DrawMorphed(ModelDrawDevice& device, const DeviceGeometry& geometry, const DeviceVertexData& data,
                    const RenderContext& context)
{
    const MorphVertex* in = data.MorphVertices();
    if (!in) {
        DebugPrint("DrawMorphed: the vertex data is not in the morph layout; the model is not drawn\n");
        return -1;
    }
    if (!data.morphFrames || !RunsFit(geometry, data))
        return -1;

    float positionCurve[kCurveSamples], colorCurve[kCurveSamples], uvCurve[kCurveSamples];
    const RefCountPtr<RenderModelData> own = context.GetRenderData();
    const RenderModelData* curves = own ? own.Get() : geometry.renderData.Get();
    ReadCurve(curves, RenderModelElementIndex::vmoposcurve, positionCurve);
    ReadCurve(curves, RenderModelElementIndex::vmocolcurve, colorCurve);
    ReadCurve(curves, RenderModelElementIndex::vmouvcurve, uvCurve);

    Matrix world, m;
    WorldMatrices(device, geometry, context, false, &world, &m);
    int32_t first = 0;
    uint8_t* write = BeginVertices(device, false, data.vertexCount, &first);
    if (!write)
        return -1;
    ColoredVertex* out = reinterpret_cast<ColoredVertex*>(write);
    int32_t v = 0;
    for (const VertexRun& run : geometry.vertexRuns) {
        const DeviceMaterial& material = data.materials[run.material];
        for (const int32_t end = v + run.vertexCount; v < end; ++v) {
            const MorphVertex& vertex = in[v];
            const MorphFrameRef& frame = data.morphFrames[v];
            const float tPosition = CurveAt(positionCurve, frame.position, frame.positionFraction);
            const float tUV = CurveAt(uvCurve, frame.uv, frame.uvFraction);
            const float tColor = CurveAt(colorCurve, frame.color, frame.colorFraction);
            ColoredVertex& o = out[v];
            TransformPoint(m, vertex.x0 + (vertex.x1 - vertex.x0) * tPosition,
                           vertex.y0 + (vertex.y1 - vertex.y0) * tPosition,
                           vertex.z0 + (vertex.z1 - vertex.z0) * tPosition, &o.x);
            o.color = LerpColor(vertex.color0, vertex.color1, tColor);
            o.u = vertex.u0 + (vertex.u1 - vertex.u0) * tUV + material.uOffset;
            o.v = vertex.v0 + (vertex.v1 - vertex.v0) * tUV + material.vOffset;
        }
    }
    EndVertices(device, false, out + v);
    return first;
}

void SubmitBatches(ModelDrawDevice& device, const DeviceGeometry& geometry, const DeviceVertexData& data,
                   const RenderContext& context, int32_t firstVertex)
{
    const bool twoLayer = (data.format & DeviceVertexData::kHasSecondUV) != 0;
    // Lit on the CPU, so the material's alpha is in the vertex colours: such batches must be blended.
    const bool alphaInVertices = !(data.format & DeviceVertexData::kHasColor) || geometry.skinned;
    const bool sky = (geometry.geometryFlags & DeviceGeometry::kSkySphere) != 0;
    const bool orthographic = device.IsOrthographic();

    Vec3 viewPosition, viewDirection, position;
    device.ViewDevice().GetViewPosition(&viewPosition);
    device.ViewDevice().GetViewDirection(&viewDirection);
    context.WorldTransform().GetTranslation(&position);
    const float viewDepth = (position.x - viewPosition.x) * viewDirection.x +
                            (position.y - viewPosition.y) * viewDirection.y +
                            (position.z - viewPosition.z) * viewDirection.z;

    for (int32_t b = geometry.BatchCount() - 1; b >= 0; --b) {
        const MaterialBatch& batch = geometry.batches[b];
        if (batch.material < 0 || batch.material >= data.MaterialCount() || batch.indexCount <= 0)
            continue;
        const DeviceMaterial& material = data.materials[batch.material];
        uint32_t key = material.stateKey | (material.lightmapKey << ModelDrawKey::kLightmapShift);
        if (geometry.depthBias != 0.0f && geometry.depthFromView == 0)
            key |= ModelDrawKey::kSorted;
        if (sky)
            key |= ModelDrawKey::kSky;
        if (alphaInVertices && material.alpha < 1.0f)
            key |= ModelDrawKey::kSorted;
        // An orthographic view is an overlay (the user interface) over the frame's world, at the near plane
        // and writing no depth. In the opaque lists the world's batches, queued before it, would be drawn
        // after it and cover it: its batches are sorted instead, after every opaque batch and, at their own
        // view depth, after the world's blended triangles, which lie farther away.
        if (orthographic)
            key |= ModelDrawKey::kOrthographic | ModelDrawKey::kSorted;

        float depth = 0.0f;
        if (key & (ModelDrawKey::kSorted | ModelDrawKey::kSortedAdditive))
            depth = geometry.depthFromView == 1 ? viewDepth + geometry.depthBias : geometry.depthBias;

        // The 24-byte stream's batches are all kept with that stream, blended or not; the 32-byte stream is
        // the two-layer state's.
        DrawBatch* handle = nullptr;
        uint16_t* indices = twoLayer
                                ? device.AllocBatchIndices32(key | ModelDrawKey::kTwoLayer, batch.indexCount, &handle)
                                : device.AllocBatchIndices(key, batch.indexCount, &handle);
        if (!indices)
            continue;
        // The stream gave room for every vertex below 65536, so the rebased indices never wrap.
        for (int32_t i = 0; i < batch.indexCount; ++i)
            indices[i] = uint16_t(batch.indices[i] + firstVertex);
        device.EndBatchIndices(handle, indices + batch.indexCount, depth);
    }
}

} // namespace vyk
