// The CPU cost of a frame's batching: 2,000 batches and 20,000 sorted blended triangles built and submitted
// against the recording graphics device (so no GPU work is measured), and the back-to-front sort of the
// same keys by the frame's radix sort beside std::sort.
//
// The same frame drawn through the GL device on the machine's OpenGL (Mesa's llvmpipe where there is no
// GPU; a context without a surface), beside the hand-written OpenGL 3.3 loop of GlReferenceLoop drawing
// what the device was asked to draw. Every vertex is zero,
// so nothing is rasterised: both sides measure submission, each frame ended with glFinish. Our side also
// builds the frame (BuildAndSubmitFrame above is that part alone); the loop replays draws recorded once.
// llvmpipe is kept to the calling thread, so that the processor time of a case is all its work.

#include "tests/support/RecordingGfxDevice.h"
#include "vykApp/system/PcSettings.h"
#include "vykRender/pc/FrameBatcher.h"
#include "vykRender/pc/PcDevice.h"

#include "platform/gfx/GlGfxDevice.h"
#include "platform/gfx/GlReferenceLoop.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace vyk;

namespace {

// Before any GL context is made.
const bool g_llvmpipeOnOneThread = setenv("LP_NUM_THREADS", "0", 0) == 0;

constexpr int32_t kBatches = 2000;
constexpr int32_t kSortedTriangles = 20000;

std::vector<float> Depths()
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> depth(4.0f, 4000.0f);
    std::vector<float> depths(kSortedTriangles);
    for (float& d : depths)
        d = depth(random);
    return depths;
}

void BuildFrame(FrameBatcher& batcher, const std::vector<float>& depths)
{
    batcher.ResetFrameBuffers();
    for (int32_t b = 0; b < kBatches; ++b) {
        // Opaque pieces of two triangles, each of its own texture slot.
        const uint32_t state = uint32_t(b + 1);
        uint8_t* write = nullptr;
        int32_t first = 0;
        if (!batcher.GetVertexCursorForState(state, 4, &write, &first))
            break;
        std::memset(write, 0, 4 * sizeof(TexturedVertex));
        DrawBatch* batch = nullptr;
        uint16_t* indices = batcher.GetBatchForState(state, 6, &batch);
        const uint16_t n = uint16_t(first);
        const uint16_t quad[6] = {n, uint16_t(n + 1), uint16_t(n + 2), uint16_t(n + 2), uint16_t(n + 1),
                                  uint16_t(n + 3)};
        std::memcpy(indices, quad, sizeof quad);
        batcher.AdvanceVertexCursorForState(state, write + 4 * sizeof(TexturedVertex));
        batcher.CommitBatch(batch, indices + 6, 0.0f);
    }
    for (int32_t t = 0; t < kSortedTriangles; ++t) {
        const uint32_t state = RenderState::kAlphaBlend | uint32_t(t % 8 + 1);
        DrawBatch* batch = nullptr;
        uint16_t* indices = batcher.GetBatchForState(state, 3, &batch);
        indices[0] = indices[1] = indices[2] = uint16_t(t % 1000);
        batcher.CommitBatch(batch, indices + 3, depths[size_t(t)]);
    }
}

template <typename Gfx>
struct Setup {
    template <typename... Arguments>
    explicit Setup(Arguments... arguments) : gfx(arguments...)
    {
        settings = PcSettings::Defaults();
        settings.RenderDeviceID = 0;
        settings.ScreenDepth = int32_t(kFormatX8R8G8B8);
        device = std::make_unique<PcDevice>(gfx, settings);
        device->EnumerateAdapters();
        device->OpenDevice();
        batcher = std::make_unique<FrameBatcher>(*device);
    }
    Gfx gfx;
    PcSettings settings;
    std::unique_ptr<PcDevice> device;
    std::unique_ptr<FrameBatcher> batcher;
};

void BuildAndSubmitFrame(benchmark::State& state)
{
    Setup<RecordingGfxDevice> setup;
    const std::vector<float> depths = Depths();
    for (auto _ : state) {
        BuildFrame(*setup.batcher, depths);
        setup.batcher->SubmitFrame(FrameBatcher::FrameParams());
        setup.gfx.draws.Clear();
    }
}
BENCHMARK(BuildAndSubmitFrame)->Unit(benchmark::kMicrosecond);

// The frame as the device was asked to draw it.
const GlReferenceLoop::Frame& RecordedFrame()
{
    static const GlReferenceLoop::Frame frame = [] {
        GlReferenceLoop::Frame made;
        Setup<RecordingGfxDevice> setup;
        BuildFrame(*setup.batcher, Depths());
        setup.batcher->SubmitFrame(FrameBatcher::FrameParams());
        for (const RecordingGfxDevice::Draw& draw : setup.gfx.draws) {
            // The blended triangles have no vertices of their own in this frame (only their order is
            // measured): the device draws nothing for a draw from an empty buffer, nor does the loop.
            if (setup.gfx.vertexData[draw.buffer].IsEmpty())
                continue;
            if (draw.layout != GfxVertexLayout::Textured || draw.primitive != GfxPrimitive::TriangleList) {
                fprintf(stderr, "frame_batching: the loop draws only triangle lists of the textured layout\n");
                exit(1);
            }
            made.draws.Add({draw.buffer, draw.stream, draw.firstIndex, draw.primitiveCount * 3,
                            draw.renderStates[int(GfxRenderState::AlphaBlend)] != 0});
        }
        for (int32_t buffer = 0; buffer < kGfxVertexBufferCount; ++buffer)
            made.vertices[buffer] = setup.gfx.vertexData[buffer];
        for (int32_t stream = 0; stream < 2; ++stream)
            made.indices[stream] = setup.gfx.indexData[stream];
        return made;
    }();
    return frame;
}

void PlainGlFrame(benchmark::State& state)
{
    const GlReferenceLoop::Frame& frame = RecordedFrame();
    benchmark::DoNotOptimize(g_llvmpipeOnOneThread);
    GlReferenceLoop gl;
    if (!gl.Ready()) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    const auto draw = [](void* context) {
        auto* both = static_cast<std::pair<GlReferenceLoop*, const GlReferenceLoop::Frame*>*>(context);
        both->first->DrawFrame(*both->second);
    };
    std::pair<GlReferenceLoop*, const GlReferenceLoop::Frame*> both(&gl, &frame);
    const double triangles = GlReferenceLoop::TrianglesDrawn(draw, &both);
    for (auto _ : state)
        gl.DrawFrame(frame);
    state.counters["draws"] = double(frame.draws.Count());
    state.counters["triangles"] = triangles;
}
BENCHMARK(PlainGlFrame)->Unit(benchmark::kMicrosecond);

void GlDeviceFrame(benchmark::State& state)
{
    Setup<GlGfxDevice> setup(nullptr);
    if (!setup.gfx.HasDevice()) {
        state.SkipWithError("no OpenGL 3.3 device");
        return;
    }
    const std::vector<float> depths = Depths();
    const auto frame = [&] {
        BuildFrame(*setup.batcher, depths);
        setup.batcher->SubmitFrame(FrameBatcher::FrameParams());
        GlReferenceLoop::FinishCurrent();
    };
    const double triangles =
        GlReferenceLoop::TrianglesDrawn([](void* context) { (*static_cast<decltype(frame)*>(context))(); },
                                        const_cast<void*>(static_cast<const void*>(&frame)));
    for (auto _ : state)
        frame();
    state.counters["draws"] = double(RecordedFrame().draws.Count());
    state.counters["triangles"] = triangles;
}
BENCHMARK(GlDeviceFrame)->Unit(benchmark::kMicrosecond);

std::vector<SortedTriangle> Records()
{
    const std::vector<float> depths = Depths();
    std::vector<SortedTriangle> records(kSortedTriangles);
    for (int32_t i = 0; i < kSortedTriangles; ++i)
        records[size_t(i)] = SortedTriangle{0, SortKeyOfDepth(depths[size_t(i)]), 3 * i};
    return records;
}

void RadixSort(benchmark::State& state)
{
    const std::vector<SortedTriangle> source = Records();
    std::vector<SortedTriangle> records(source.size()), scratch(source.size());
    for (auto _ : state) {
        records = source;
        SortTrianglesByKey(records.data(), scratch.data(), int32_t(records.size()));
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(RadixSort)->Unit(benchmark::kMicrosecond);

void StdSort(benchmark::State& state)
{
    const std::vector<SortedTriangle> source = Records();
    std::vector<SortedTriangle> records(source.size());
    for (auto _ : state) {
        records = source;
        std::sort(records.begin(), records.end(),
                  [](const SortedTriangle& a, const SortedTriangle& b) { return a.key < b.key; });
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(StdSort)->Unit(benchmark::kMicrosecond);

} // namespace
