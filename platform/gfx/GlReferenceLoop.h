#pragma once

#include "platform/gfx/GfxDevice.h"
#include "vykSys/containers/Array.h"

#include <cstdint>

namespace vyk {

// The yardstick of the GL device's draw path: the plain OpenGL 3.3 loop a frame's draws would take
// written by hand, on a context of its own without a surface. It hands a frame's vertices (the textured
// layout) and indices over once, then makes one glDrawElements per draw with one shader whose uniforms
// are set once, switching blending only where it changes. Main thread only. Its context lies on the EGL
// display the GL devices share and end with the last of theirs: a loop does not live across that end.
class GlReferenceLoop {
public:
    struct Draw {
        int32_t buffer;
        int32_t stream;  // 0 or 1
        int32_t firstIndex;
        int32_t indexCount;
        bool blend;
    };
    struct Frame {
        Array<uint8_t> vertices[kGfxVertexBufferCount];
        Array<uint16_t> indices[2];
        Array<Draw> draws;
    };

    GlReferenceLoop();
    ~GlReferenceLoop();
    GlReferenceLoop(const GlReferenceLoop&) = delete;
    GlReferenceLoop& operator=(const GlReferenceLoop&) = delete;

    // Whether the context and everything the loop draws with were made.
    bool Ready() const { return m_ready; }
    // Draws the frame into a 640 x 480 picture of its own and waits for the drawing to end.
    void DrawFrame(const Frame& frame);

    // Waits for the drawing of the current context, whichever device made it, to end.
    static void FinishCurrent();
    // The triangles that draw(context) sends down the current context's pipeline.
    static uint32_t TrianglesDrawn(void (*draw)(void*), void* context);

private:
    bool MakeContext();
    bool MakeDrawing();

    void* m_display = nullptr;
    void* m_context = nullptr;
    uint32_t m_framebuffer = 0, m_color = 0, m_program = 0, m_vertexArray = 0;
    uint32_t m_vertexBuffers[kGfxVertexBufferCount] = {};
    uint32_t m_indexBuffers[2] = {};
    bool m_ready = false;
};

} // namespace vyk
