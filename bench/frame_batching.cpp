// The CPU cost of a frame's batching: 2,000 batches and 20,000 sorted blended triangles built and submitted
// against the recording graphics device (so no GPU work is measured), and the back-to-front sort of the
// same keys by the frame's radix sort beside std::sort.
//
// The same frame drawn through the GL device on the machine's OpenGL (Mesa's llvmpipe where there is no
// GPU; a context without a surface), beside a hand-written OpenGL 3.3 loop that draws what the device was
// asked to draw: the frame's vertices and indices handed over once, then one glDrawElements per draw with
// one shader whose uniforms are set once, blending switched only where it changes. Every vertex is zero,
// so nothing is rasterised: both sides measure submission, each frame ended with glFinish. Our side also
// builds the frame (BuildAndSubmitFrame above is that part alone); the loop replays draws recorded once.
// llvmpipe is kept to the calling thread, so that the processor time of a case is all its work.

#include "tests/support/RecordingGfxDevice.h"
#include "vykApp/system/PcSettings.h"
#include "vykRender/pc/FrameBatcher.h"
#include "vykRender/pc/PcDevice.h"

#include "platform/gfx/GlGfxDevice.h"

#include <benchmark/benchmark.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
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

// The frame as the device was asked to draw it: its vertices (the textured layout) and indices and its
// draws with their blending.
struct RecordedFrame {
    struct Draw {
        int32_t buffer;
        int32_t stream;
        int32_t firstIndex;
        int32_t count;
        bool blend;
    };

    static const RecordedFrame& Get()
    {
        static const RecordedFrame frame;
        return frame;
    }

    std::vector<uint8_t> vertices[kGfxVertexBufferCount];
    std::vector<uint16_t> indices[2];
    std::vector<Draw> draws;
    bool usable = true;

private:
    RecordedFrame()
    {
        Setup<RecordingGfxDevice> setup;
        BuildFrame(*setup.batcher, Depths());
        setup.batcher->SubmitFrame(FrameBatcher::FrameParams());
        for (const RecordingGfxDevice::Draw& draw : setup.gfx.draws) {
            // The blended triangles have no vertices of their own in this frame (only their order is
            // measured): the device draws nothing for a draw from an empty buffer, nor does the loop.
            if (setup.gfx.vertexData[draw.buffer].IsEmpty())
                continue;
            if (draw.layout != GfxVertexLayout::Textured || draw.stream < 0 || draw.stream > 1 ||
                draw.primitive != GfxPrimitive::TriangleList)
                usable = false;
            draws.push_back({draw.buffer, draw.stream, draw.firstIndex, draw.primitiveCount * 3,
                             draw.renderStates[int(GfxRenderState::AlphaBlend)] != 0});
        }
        for (int32_t buffer = 0; buffer < kGfxVertexBufferCount; ++buffer)
            vertices[buffer].assign(setup.gfx.vertexData[buffer].begin(), setup.gfx.vertexData[buffer].end());
        for (int32_t stream = 0; stream < 2; ++stream)
            indices[stream].assign(setup.gfx.indexData[stream].begin(), setup.gfx.indexData[stream].end());
    }
};

// The triangles that draw() sends down the current context's pipeline.
template <typename Draw>
double TrianglesDrawn(Draw draw)
{
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    draw();
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint triangles = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &triangles);
    glDeleteQueries(1, &query);
    return double(triangles);
}

// A GL 3.3 core context of its own without a surface, drawing into a framebuffer of its own.
class PlainGl {
public:
    PlainGl()
    {
        m_display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, nullptr, nullptr))
            return;
        eglBindAPI(EGL_OPENGL_API);
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        m_context = eglCreateContext(m_display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        if (m_context == EGL_NO_CONTEXT || !eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context))
            return;
        glGenFramebuffers(1, &m_framebuffer);
        glGenRenderbuffers(1, &m_color);
        glBindRenderbuffer(GL_RENDERBUFFER, m_color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 640, 480);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_color);
        glViewport(0, 0, 640, 480);
        const char* vertexSource = "#version 330 core\n"
                                   "layout(location = 0) in vec3 position;\n"
                                   "layout(location = 1) in vec4 colour;\n"
                                   "layout(location = 2) in vec2 uv;\n"
                                   "uniform mat4 transform;\n"
                                   "out vec4 vertexColour;\n"
                                   "out vec2 vertexUv;\n"
                                   "void main() {\n"
                                   "  gl_Position = vec4(position, 1.0) * transform;\n"
                                   "  vertexColour = colour;\n"
                                   "  vertexUv = uv;\n"
                                   "}\n";
        const char* fragmentSource = "#version 330 core\n"
                                     "in vec4 vertexColour;\n"
                                     "in vec2 vertexUv;\n"
                                     "out vec4 fragment;\n"
                                     "void main() { fragment = vertexColour * vec4(vertexUv, 1.0, 1.0); }\n";
        m_program = glCreateProgram();
        for (auto [kind, source] : {std::pair{GLenum(GL_VERTEX_SHADER), vertexSource},
                                    std::pair{GLenum(GL_FRAGMENT_SHADER), fragmentSource}}) {
            const GLuint shader = glCreateShader(kind);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(m_program, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(m_program);
        GLint linked = 0;
        glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
        if (!linked)
            return;
        glUseProgram(m_program);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        glUniformMatrix4fv(glGetUniformLocation(m_program, "transform"), 1, GL_FALSE, identity);
        glGenVertexArrays(1, &m_vertexArray);
        glBindVertexArray(m_vertexArray);
        glGenBuffers(kGfxVertexBufferCount, m_vertexBuffers);
        glGenBuffers(2, m_indexBuffers);
        for (GLuint attribute = 0; attribute < 3; ++attribute)
            glEnableVertexAttribArray(attribute);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        m_ready = glGetError() == GL_NO_ERROR;
    }
    ~PlainGl()
    {
        if (m_context == EGL_NO_CONTEXT)
            return;
        glDeleteBuffers(kGfxVertexBufferCount, m_vertexBuffers);
        glDeleteBuffers(2, m_indexBuffers);
        glDeleteVertexArrays(1, &m_vertexArray);
        glDeleteProgram(m_program);
        glDeleteRenderbuffers(1, &m_color);
        glDeleteFramebuffers(1, &m_framebuffer);
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
    }

    bool Ready() const { return m_ready; }

    void DrawFrame(const RecordedFrame& frame)
    {
        // The frame's data handed over whole, into new storage, as a frame's streaming buffers are.
        for (int32_t buffer = 0; buffer < kGfxVertexBufferCount; ++buffer) {
            if (frame.vertices[buffer].empty())
                continue;
            glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffers[buffer]);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(frame.vertices[buffer].size()), frame.vertices[buffer].data(),
                         GL_STREAM_DRAW);
        }
        for (int32_t stream = 0; stream < 2; ++stream) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffers[stream]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(frame.indices[stream].size() * sizeof(uint16_t)),
                         frame.indices[stream].data(), GL_STREAM_DRAW);
        }
        int32_t boundStream = 1;
        int32_t boundBuffer = -1;
        bool blending = false;
        glDisable(GL_BLEND);
        for (const RecordedFrame::Draw& draw : frame.draws) {
            if (draw.stream != boundStream) {
                boundStream = draw.stream;
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffers[boundStream]);
            }
            if (draw.buffer != boundBuffer) {
                boundBuffer = draw.buffer;
                PointAt(m_vertexBuffers[boundBuffer]);
            }
            if (draw.blend != blending) {
                blending = draw.blend;
                blending ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            }
            glDrawElements(GL_TRIANGLES, draw.count, GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(intptr_t(draw.firstIndex) * 2));
        }
        glFinish();
    }

private:
    // The vertex attributes read the buffer, in the textured layout.
    static void PointAt(GLuint buffer)
    {
        const GLsizei stride = kGfxVertexStride[int(GfxVertexLayout::Textured)];
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(16));
    }

    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
    GLuint m_framebuffer = 0, m_color = 0, m_program = 0, m_vertexArray = 0;
    GLuint m_vertexBuffers[kGfxVertexBufferCount] = {};
    GLuint m_indexBuffers[2] = {};
    bool m_ready = false;
};

void PlainGlFrame(benchmark::State& state)
{
    const RecordedFrame& frame = RecordedFrame::Get();
    if (!frame.usable) {
        state.SkipWithError("the recorded frame has draws the plain loop does not replay");
        return;
    }
    benchmark::DoNotOptimize(g_llvmpipeOnOneThread);
    PlainGl gl;
    if (!gl.Ready()) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    const double triangles = TrianglesDrawn([&] { gl.DrawFrame(frame); });
    for (auto _ : state)
        gl.DrawFrame(frame);
    state.counters["draws"] = double(frame.draws.size());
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
        glFinish();
    };
    const double triangles = TrianglesDrawn(frame);
    for (auto _ : state)
        frame();
    state.counters["draws"] = double(RecordedFrame::Get().draws.size());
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
