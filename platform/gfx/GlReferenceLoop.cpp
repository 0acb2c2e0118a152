/*
 * Draws a prepared frame with a bare sequence of GL calls on a surfaceless EGL context, as a
 * measure to compare other drawing with. Construction makes the context current, then builds the
 * framebuffer, program, vertex array and buffers inside it, and much of that state simply stays
 * bound. Drawing relies on this: it uploads the frame's arrays, then walks the draws and changes a
 * binding only where a draw differs from the one before. The drawing calls select no context
 * themselves, so the loop's own must be current when a frame is drawn. The two static helpers act
 * on whichever context is current.
 */
#include "platform/gfx/GlReferenceLoop.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstring>

namespace vyk {

namespace {

constexpr int32_t kLoopWidth = 640;
constexpr int32_t kLoopHeight = 480;

// The position stands left of the matrix, so each run of four floats in the uniform yields one
// output component: x comes from floats 0 to 3, with its translation in float 3.
const char* const kLoopVertexSource = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
layout(location = 2) in vec2 uv;
uniform mat4 transform;
out vec4 vertexColour;
out vec2 vertexUv;
void main()
{
    gl_Position = vec4(position, 1.0) * transform;
    vertexColour = colour;
    vertexUv = uv;
}
)";

const char* const kLoopFragmentSource = R"(#version 330 core
in vec4 vertexColour;
in vec2 vertexUv;
out vec4 fragment;
void main() { fragment = vertexColour * vec4(vertexUv, 1.0, 1.0); }
)";

// Points the vertex attributes at the buffer, read in the textured layout.
void PointLoopAttributesAt(GLuint buffer)
{
    const GLsizei stride = kGfxVertexStride[int(GfxVertexLayout::Textured)];
    // glVertexAttribPointer records the buffer bound at the time of the call, so the bind has to
    // come first. The offsets follow from the layout: three position floats take bytes 0 to 11,
    // the four colour bytes 12 to 15, and the uv starts at 16.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    // GL_BGRA as the size reads the bytes as blue, green, red, alpha and swizzles them to RGBA. GL
    // accepts it here only with normalisation on.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(16));
}

} // namespace

GlReferenceLoop::GlReferenceLoop()
{
    // Drawing objects are attempted only once a context is current, since GL calls need one.
    m_ready = MakeContext() && MakeDrawing();
}

GlReferenceLoop::~GlReferenceLoop()
{
    if (!m_context)
        return;
    EGLDisplay display = static_cast<EGLDisplay>(m_display);
    EGLContext context = static_cast<EGLContext>(m_context);
    // The deletes act on the current context, so this one is selected first. Names still 0 after a
    // partial construction are ignored by GL. Afterwards the thread has no current context.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    glDeleteBuffers(kGfxVertexBufferCount, m_vertexBuffers);
    glDeleteBuffers(2, m_indexBuffers);
    glDeleteVertexArrays(1, &m_vertexArray);
    glDeleteProgram(m_program);
    glDeleteRenderbuffers(1, &m_color);
    glDeleteFramebuffers(1, &m_framebuffer);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    // The display stays: the GL devices of the process share it and end it with the last of theirs.
}

bool GlReferenceLoop::MakeContext()
{
    // Without a display this asks for the client extensions; the result is null where EGL cannot
    // list them.
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!extensions || !std::strstr(extensions, "EGL_MESA_platform_surfaceless"))
        return false;
    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return false;
    m_display = display;
    eglBindAPI(EGL_OPENGL_API);
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
        return false;
    // Stored before it is made current, so that the destructor destroys the context even if the
    // next call fails.
    m_context = context;
    return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
}

bool GlReferenceLoop::MakeDrawing()
{
    glGenFramebuffers(1, &m_framebuffer);
    glGenRenderbuffers(1, &m_color);
    glBindRenderbuffer(GL_RENDERBUFFER, m_color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kLoopWidth, kLoopHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_color);
    // A context first made current without a surface has no window size to take its viewport from,
    // so it is set here.
    glViewport(0, 0, kLoopWidth, kLoopHeight);
    m_program = glCreateProgram();
    for (GLenum kind : {GLenum(GL_VERTEX_SHADER), GLenum(GL_FRAGMENT_SHADER)}) {
        const char* source = kind == GL_VERTEX_SHADER ? kLoopVertexSource : kLoopFragmentSource;
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(m_program, shader);
        // The shader is only marked for deletion while attached and goes with the program. A
        // failed compile shows up as a failed link below.
        glDeleteShader(shader);
    }
    glLinkProgram(m_program);
    GLint linked = 0;
    glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
    if (!linked)
        return false;
    glUseProgram(m_program);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(m_program, "transform"), 1, GL_FALSE, identity);
    glGenVertexArrays(1, &m_vertexArray);
    // The core profile needs a bound vertex array before attributes can be enabled, and it stays
    // bound for every later draw.
    glBindVertexArray(m_vertexArray);
    glGenBuffers(kGfxVertexBufferCount, m_vertexBuffers);
    glGenBuffers(2, m_indexBuffers);
    for (GLuint attribute = 0; attribute < 3; ++attribute)
        glEnableVertexAttribArray(attribute);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return glGetError() == GL_NO_ERROR;
}

void GlReferenceLoop::DrawFrame(const Frame& frame)
{
    if (!m_ready)
        return;
    // The frame's data handed over whole, into new storage, as a frame's streaming buffers are.
    for (int32_t buffer = 0; buffer < kGfxVertexBufferCount; ++buffer) {
        // An empty array leaves that buffer's earlier contents in place.
        if (frame.vertices[buffer].IsEmpty())
            continue;
        glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffers[buffer]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(frame.vertices[buffer].Count()), frame.vertices[buffer].begin(),
                     GL_STREAM_DRAW);
    }
    for (int32_t stream = 0; stream < 2; ++stream) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffers[stream]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(frame.indices[stream].Count() * sizeof(uint16_t)),
                     frame.indices[stream].begin(), GL_STREAM_DRAW);
    }
    // The upload above ended with stream 1 bound, so a first draw from stream 1 needs no bind. The
    // -1 matches no buffer and forces the first draw to set its attributes.
    int32_t boundStream = 1;
    int32_t boundBuffer = -1;
    bool blending = false;
    // The previous frame may have ended with blending on; this makes GL agree with the flag.
    glDisable(GL_BLEND);
    for (const Draw& draw : frame.draws) {
        // Tested before either number indexes an array; such a draw is skipped and the rest go on.
        if (draw.buffer < 0 || draw.buffer >= kGfxVertexBufferCount || draw.stream < 0 || draw.stream > 1)
            continue;
        if (draw.stream != boundStream) {
            boundStream = draw.stream;
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffers[boundStream]);
        }
        if (draw.buffer != boundBuffer) {
            boundBuffer = draw.buffer;
            PointLoopAttributesAt(m_vertexBuffers[boundBuffer]);
        }
        if (draw.blend != blending) {
            blending = draw.blend;
            if (blending)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
        }
        // The offset is in bytes at two per index, so firstIndex 300 becomes 600. Widening before
        // the multiplication keeps large values from overflowing 32 bits.
        glDrawElements(GL_TRIANGLES, draw.indexCount, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(intptr_t(draw.firstIndex) * 2));
    }
    glFinish();
}

void GlReferenceLoop::FinishCurrent()
{
    glFinish();
}

uint32_t GlReferenceLoop::TrianglesDrawn(void (*draw)(void*), void* context)
{
    GLuint query = 0;
    glGenQueries(1, &query);
    // The callback must stay on this context and begin no GL_PRIMITIVES_GENERATED query of its
    // own, as only one can be active at a time.
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    draw(context);
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint triangles = 0;
    // Asking for the result waits until the GPU has it. Primitives are counted before clipping, so
    // those off screen are included.
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &triangles);
    glDeleteQueries(1, &query);
    return triangles;
}

} // namespace vyk
