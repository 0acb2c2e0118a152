// Feeds arbitrary render data (the first chunk taken as the file's symbol list, the rest as an "rmd"
// payload, as the render data reader's target does) to the device conversion, and then to an instance's
// render context as overrides of itself. Every texture name finds a pixmap, so that vertex arrays are
// built. The conversion's promises to the vertex paths (every index, material, joint and range inside its
// table) must hold, and every vertex array must be readable to its last byte.

#include "fuzz/FuzzSupport.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykRender/pc/DeviceGeometry.h"
#include "vykRender/pc/RenderContextImpl.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/texture/PixmapLookup.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/text/SymbolManager.h"

#include <cstdint>
#include <cstdlib>

namespace DeviceGeometryFuzz {

namespace {

class AnyPixmap : public vyk::Pixmap {
public:
    bool UsesAlpha() const override { return true; }
    bool IsTranslucent() const override { return true; }
    int32_t GetWidth() const override { return 1; }
    int32_t GetHeight() const override { return 1; }
    int32_t GetMemorySize() const override { return 4; }
    int32_t GetBitsPerPixel() const override { return 32; }
    int32_t TextureKey() const override { return 3; }
};

class AnyPixmapLookup : public vyk::PixmapLookup {
public:
    vyk::Pixmap* GetPixmap(const vyk::Symbol&) override { return m_pixmap.Get(); }

private:
    vyk::RefCountPtr<vyk::Pixmap> m_pixmap = new AnyPixmap;
};

// Where the sums of the touched bytes go, so that the reads are not optimised away.
volatile uint32_t g_sink = 0;

void Require(bool condition)
{
    if (!condition)
        abort();
}

// Reads every byte of the vertex and morph arrays, so that a short one shows under the sanitizers.
uint32_t Touch(const vyk::DeviceVertexData& vertexData)
{
    uint32_t sum = 0;
    const auto* bytes = static_cast<const uint8_t*>(vertexData.vertices);
    const size_t size = bytes ? size_t(vertexData.vertexCount) * vertexData.Stride() : 0;
    for (size_t i = 0; i < size; ++i)
        sum += bytes[i];
    if (vertexData.format == vyk::DeviceVertexData::kMorphFormat && vertexData.vertexCount > 0) {
        Require(vertexData.morphFrames != nullptr);
        for (int32_t v = 0; v < vertexData.vertexCount; ++v) {
            const vyk::MorphFrameRef& frame = vertexData.morphFrames[v];
            Require(frame.position < 16 && frame.uv < 16 && frame.color < 16);
        }
    }
    return sum;
}

void CheckGeometry(const vyk::DeviceGeometry& g)
{
    const int32_t vertices = g.vertexData.vertexCount;
    const int32_t materials = g.vertexData.MaterialCount();
    for (const vyk::MaterialBatch& batch : g.batches) {
        Require(batch.material >= 0 && batch.material < materials && batch.indexCount % 3 == 0);
        for (int32_t i = 0; i < batch.indexCount; ++i)
            Require(batch.indices[i] < vertices);
    }
    int32_t covered = 0;
    for (const vyk::VertexRun& run : g.vertexRuns) {
        Require(run.vertexCount > 0 && run.material >= 0 && run.material < materials);
        covered += run.vertexCount;
    }
    Require(g.vertexRuns.Count() == 0 || covered == vertices);
    for (const vyk::SkinJoint& joint : g.joints)
        Require(joint.firstVertex >= 0 && joint.vertexCount >= 0 && joint.firstVertex + joint.vertexCount <= vertices);
    Require(g.skinVertices.Count() == 0 || g.skinVertices.Count() == vertices);
    for (const vyk::SkinVertex& skin : g.skinVertices)
        Require(skin.secondJoint < g.joints.Count() && skin.material >= 0 && skin.material < materials);
    g_sink = g_sink + Touch(g.vertexData);
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    const int32_t namesAtStart = fuzz::NamesAliveAtStart();
    static AnyPixmapLookup pixmaps;
    vyk::PixmapLookup::SetInstance(&pixmaps);

    {
        vyk::MemResourceInput in(data, static_cast<int32_t>(size));
        fuzz::ReadSymbolList(in);
        vyk::RefCountPtr<vyk::RenderModelData> model = new vyk::RenderModelData;
        if (model->ReadChunks(in, "fuzz")) {
            vyk::DeviceGeometry geometry;
            ConvertRenderModel(geometry, *model, "fuzz");
            CheckGeometry(geometry);
            vyk::RenderContextImpl context(vyk::Matrix(), 0xFFFF, nullptr, nullptr);
            context.Bind(&geometry);
            context.SetRenderData(model.Get());
            if (const vyk::DeviceVertexData* own = context.OwnVertexData()) {
                Require(own->vertexCount == geometry.vertexData.vertexCount);
                Require(own->MaterialCount() == geometry.vertexData.MaterialCount());
                g_sink = g_sink + Touch(*own);
            }
        }
    }

    vyk::PixmapLookup::SetInstance(nullptr);
    if (vyk::SymbolManager::Instance()->LiveCount() != namesAtStart)
        abort();
    return 0;
}

} // namespace DeviceGeometryFuzz
