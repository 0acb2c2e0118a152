/*
 * Runs the GfxDevice interface on an OpenGL 3.3 core context, either the window's own through SDL
 * or one without a surface through EGL. The constructor makes a context just to learn the
 * machine's limits, CreateDevice then opens on that context, and ReleaseDevice destroys it with
 * the textures and buffers made on it. Pictures are drawn into an off-screen framebuffer that
 * Present scales onto the window. Render and stage states are kept as plain numbers: some go to GL
 * when they are set, others become shader uniforms in DrawIndexed. Since several devices may exist
 * on the thread, g_current records whose context is current, and Ready switches to this device's
 * before GL is called.
 */
#include "platform/gfx/GlGfxDevice.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>

namespace vyk {

namespace {

// One row of the table below. A zero pixelFormat is what sends CreateTexture and UnlockTexture to
// GL's compressed upload calls, so a new block format must keep it zero and a plain one must not.
struct GlFormat {
    GfxFormat format;
    GLenum internal;
    GLenum pixelFormat; // of the client's pixels; 0 for block formats
    GLenum type;
};

// How each texture format is kept by GL and how its pixels are handed over: the layouts of the little-endian
// 16- and 32-bit words the engine writes. R5G6B5 is kept as 8 bits a channel where GL has no 5:6:5
// storage; the round trip is exact either way.
const GlFormat kGlFormats[] = {
    {kFormatA8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
    {kFormatX8R8G8B8, GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
    {kFormatR5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {kFormatX1R5G5B5, GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
    {kFormatA1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
    {kFormatA4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
    {kFormatDxt1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0},
    {kFormatDxt2, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0},
    {kFormatDxt3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0},
    {kFormatDxt4, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0},
    {kFormatDxt5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0},
};

// Null for a format GL gets no texture of, such as the depth formats and R8G8B8. The row belongs
// to a constant table, so a texture can keep the pointer for its whole life.
const GlFormat* FindGlFormat(GfxFormat format)
{
    for (const GlFormat& f : kGlFormats)
        if (f.format == format)
            return &f;
    return nullptr;
}

// Display formats by the window system's pixel formats.
GfxFormat DisplayFormat(uint32_t sdlFormat)
{
    switch (sdlFormat) {
    // SDL's RGB888 is a 32-bit pixel with one unused byte, hence X8R8G8B8; its packed three-byte
    // format is RGB24.
    case SDL_PIXELFORMAT_RGB888: return kFormatX8R8G8B8;
    case SDL_PIXELFORMAT_ARGB8888: return kFormatA8R8G8B8;
    case SDL_PIXELFORMAT_RGB565: return kFormatR5G6B5;
    case SDL_PIXELFORMAT_RGB555: return kFormatX1R5G5B5;
    case SDL_PIXELFORMAT_ARGB1555: return kFormatA1R5G5B5;
    case SDL_PIXELFORMAT_RGB24: return kFormatR8G8B8;
    default: return kFormatUnknown;
    }
}

GLenum CompareFunction(uint32_t value)
{
    // Indexed by the kCompare values, which start at 1, so entry 0 just repeats GL_NEVER.
    // kCompareLessEqual, 4, gives GL_LEQUAL, and a number past 8 gives GL_ALWAYS.
    static const GLenum functions[] = {GL_NEVER,   GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                       GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return value < sizeof functions / sizeof functions[0] ? functions[value] : GL_ALWAYS;
}

GLenum BlendFactor(uint32_t value)
{
    // A factor without a case here, 0 included, counts as GL_ONE.
    switch (value) {
    case kBlendSrcAlpha: return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendOne: return GL_ONE;
    case 1: return GL_ZERO;
    default: return GL_ONE;
    }
}

// The channels of a colour write mask: red, green, blue and alpha from bit 0 up.
void ApplyColorMask(uint32_t mask)
{
    glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
                mask & 8 ? GL_TRUE : GL_FALSE);
}

GLenum StencilOperation(uint32_t value)
{
    // GL_INCR and GL_DECR stop at the ends of the stencil range, while the wrapping pair runs
    // over: 255 plus one is 0 with GL_INCR_WRAP. Values without a case keep the stencil as it is.
    switch (value) {
    case 2: return GL_ZERO;
    case kStencilReplace: return GL_REPLACE;
    case kStencilIncrementSaturate: return GL_INCR;
    case kStencilDecrementSaturate: return GL_DECR;
    case 6: return GL_INVERT;
    case 7: return GL_INCR_WRAP;
    case 8: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

int32_t LevelSide(int32_t side, int32_t level)
{
    // A side halves with each level but stays at least 1, as GL's mipmap chain requires: a 256 by
    // 4 texture is 32 by 1 at level 3.
    side >>= level;
    return side < 1 ? 1 : side;
}

float FloatOf(uint32_t bits)
{
    float value;
    // States travel as 32-bit words, so a float state is its bit pattern. Copying the bytes turns
    // 0x3F800000 back into 1.0, where a cast would give 1065353216.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// FNV-1a over a text, from a seed.
uint64_t HashText(const char* text, uint64_t hash)
{
    for (; *text; ++text)
        hash = (hash ^ uint8_t(*text)) * 0x100000001B3ull;
    return hash;
}

// Every device without a window shares one EGL display: EGL hands out the same display for the platform
// each time, and terminating it ends the contexts of every device on it. It is terminated when the last
// device that took it goes. Main thread only, as the devices are.
EGLDisplay g_eglDisplay = EGL_NO_DISPLAY;
// Devices holding the display; each takes it at most once, since MakeContext asks for it only
// while its m_eglDisplay is null.
int32_t g_eglUsers = 0;
// Goes up with each context made and is not lowered when one is destroyed; ContextsMade reports
// it.
int32_t g_contextsMade = 0;
// The device whose context is current, null when none is or another's (made elsewhere) may be.
const void* g_current = nullptr;

// Opens the shared display for the first user and hands the same one to later users. A failure
// leaves the count alone, so ReleaseEglDisplay may be called only after a success.
EGLDisplay AcquireEglDisplay()
{
    if (g_eglUsers == 0) {
        // Asked without a display, EGL lists its client extensions, or answers null where it has
        // no such list. The surfaceless platform may be requested only when it is in that list.
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        EGLDisplay display = EGL_NO_DISPLAY;
        if (clientExtensions && std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless"))
            display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
            return EGL_NO_DISPLAY;
        g_eglDisplay = display;
    }
    ++g_eglUsers;
    return g_eglDisplay;
}

void ReleaseEglDisplay()
{
    // Must come after the device's own context is destroyed, as the destructor does it, because
    // the last release terminates the display.
    if (--g_eglUsers == 0) {
        eglTerminate(g_eglDisplay);
        g_eglDisplay = EGL_NO_DISPLAY;
    }
}

// Without a display, one adapter with the common modes.
const GfxDisplayMode kHeadlessModes[] = {
    {640, 480, kFormatX8R8G8B8, 60}, {800, 600, kFormatX8R8G8B8, 60}, {1024, 768, kFormatX8R8G8B8, 60},
    {1280, 1024, kFormatX8R8G8B8, 60}};

} // namespace

// A GL texture with the state of its one possible lock and, once it has been drawn into, its
// render-target parts. A nonzero framebuffer also tells DrawIndexed that the rows run from the
// bottom up, so it must stay zero for textures filled only by locks.
class GlGfxDevice::Texture : public GfxTexture {
public:
    GLuint name = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t levels = 0;
    const GlFormat* format = nullptr;
    GfxPool pool = GfxPool::Managed;
    // -1 while unlocked. A single number is enough because LockTexture refuses a second lock, on
    // whatever level, until the first is undone.
    int32_t lockedLevel = -1;
    bool lockedReadOnly = false;
    // The CPU's copy of the locked level, sized for the whole level even when a rectangle was
    // asked for. The pointer given out by LockTexture points into it and dies at UnlockTexture.
    Array<uint8_t> staging{AllocKind::Texture};
    // As a render target: its framebuffer and depth buffer, made when first drawn into.
    GLuint framebuffer = 0;
    GLuint depth = 0;
};

GlGfxDevice::GlGfxDevice(void* window) : m_window(window)
{
    // As a GL context starts: every colour channel written.
    m_renderStates[int(GfxRenderState::ColorWriteEnable)] = kColorWriteAll;
    // A machine without video is no error here: the device then goes on without displays. The flag
    // is set only when this device started the subsystem, so the destructor does not shut down
    // video that somebody else had running.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        m_ownsVideo = true;
    Probe();
}

GlGfxDevice::~GlGfxDevice()
{
    // The order matters. An open device frees its GL objects while its context still exists;
    // DestroyContext then handles a probe context that was never opened. The shared display goes
    // after the context made on it, and the video subsystem last, since the window's context is
    // deleted through SDL.
    ReleaseDevice();
    DestroyContext();
    if (m_eglDisplay)
        ReleaseEglDisplay();
    if (m_ownsVideo)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int32_t GlGfxDevice::ContextsMade()
{
    return g_contextsMade;
}

void GlGfxDevice::Fail(const char* what)
{
    // The text passes through "%s" so that a percent sign in it is not taken as a format, and a
    // text too long for the buffer is cut off.
    std::snprintf(m_lastError, sizeof m_lastError, "%s", what);
}

// Tries the window first and then EGL without a surface, recording the choice in m_windowContext,
// which the later context calls branch on. It overwrites m_context, so it is to be called only
// when none is held, as Probe and CreateDevice do. On success the new context is current and
// g_current names this device.
bool GlGfxDevice::MakeContext()
{
    SDL_Window* window = static_cast<SDL_Window*>(m_window);
    // SDL can make an OpenGL context only on a window created with the OpenGL flag; other windows
    // get the surfaceless context.
    if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
        // SDL reads these attributes when it creates the context, so they have to be set before
        // that call.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        // Made, the context is made current at once.
        ReleaseSurfacelessContext();
        if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
            SDL_GL_MakeCurrent(window, context);
            m_context = context;
            m_windowContext = true;
            ++g_contextsMade;
            g_current = this;
            return true;
        }
    }
    // Also reached when SDL could not make a context on an OpenGL window, so the flag has to be
    // cleared here.
    m_windowContext = false;
    // The library is looked for before the first EGL call, since its functions cannot be called
    // where it is not installed.
    if (!epoxy_has_egl()) {
        Fail("no OpenGL context on the window and no EGL library");
        return false;
    }
    // The display is kept until the destructor. A context made after ReleaseDevice reuses it and
    // does not count this device a second time.
    if (!m_eglDisplay) {
        EGLDisplay display = AcquireEglDisplay();
        if (display == EGL_NO_DISPLAY) {
            Fail("no EGL display without a surface");
            return false;
        }
        m_eglDisplay = display;
    }
    EGLDisplay display = static_cast<EGLDisplay>(m_eglDisplay);
    // EGL makes OpenGL ES contexts unless told otherwise; this has to come before eglCreateContext
    // for desktop OpenGL.
    eglBindAPI(EGL_OPENGL_API);
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        Fail("EGL cannot make an OpenGL 3.3 core context");
        return false;
    }
    // Put aside only now that the EGL context exists, so an earlier failure leaves the window's
    // context current.
    ReleaseWindowContext();
    // Neither a drawing nor a reading surface is given: drawing goes to the device's own
    // framebuffer, so no default one is needed. If this fails, the new context is destroyed at
    // once and m_context stays untouched.
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        eglDestroyContext(display, context);
        Fail("EGL cannot make the context current without a surface");
        return false;
    }
    m_context = context;
    ++g_contextsMade;
    g_current = this;
    return true;
}

void GlGfxDevice::MakeCurrent()
{
    if (!m_context)
        return;
    // The same split as in MakeContext. The other kind of context has to be put aside before the
    // switch, not after it.
    if (m_windowContext) {
        ReleaseSurfacelessContext();
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_window), static_cast<SDL_GLContext>(m_context));
    } else {
        ReleaseWindowContext();
        eglMakeCurrent(static_cast<EGLDisplay>(m_eglDisplay), EGL_NO_SURFACE, EGL_NO_SURFACE,
                       static_cast<EGLContext>(m_context));
    }
    g_current = this;
}

// A thread has one current context across the window system's OpenGL and EGL: with an EGL context
// current, the X server refuses to make a window's GLX context current (BadAccess, which ends the
// program), and the other way round. So each kind of device puts the other kind's context aside before
// it makes its own current, and one without a window does not keep its context current after probing,
// since the dialogs and the main window make theirs meanwhile. Only the devices' own surfaceless
// contexts are released here: the video system may make the window's context on EGL too.
void GlGfxDevice::ReleaseSurfacelessContext()
{
    // The first test also keeps EGL from being called at all while no device has taken the
    // display. The second leaves alone a context that SDL may have made on an EGL display of its
    // own.
    if (g_eglDisplay == EGL_NO_DISPLAY || eglGetCurrentDisplay() != g_eglDisplay ||
        eglGetCurrentContext() == EGL_NO_CONTEXT)
        return;
    eglMakeCurrent(g_eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // A window device named here is left, because its context is not the one that was just put
    // aside.
    if (g_current && !static_cast<const GlGfxDevice*>(g_current)->m_windowContext)
        g_current = nullptr;
}

// Through the video system, which keeps its own record of the current context and would otherwise take
// the window's context for current still, and skip making it current again.
void GlGfxDevice::ReleaseWindowContext()
{
    // SDL is asked rather than g_current, because the window's context may have been made current
    // by code outside these devices.
    if (!SDL_GL_GetCurrentContext())
        return;
    SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
    if (g_current && static_cast<const GlGfxDevice*>(g_current)->m_windowContext)
        g_current = nullptr;
}

bool GlGfxDevice::Ready()
{
    // The gate in front of the GL work: false until CreateDevice has opened the device. After
    // that, while this device's context is already the current one, it costs no more than a
    // pointer comparison, so methods can call it freely. It may switch contexts, which changes
    // what another device finds current.
    if (!m_open)
        return false;
    if (g_current != this)
        MakeCurrent();
    return true;
}

// Does nothing without a context, so ReleaseDevice and the destructor may both call it. The EGL
// display stays held for the next context.
void GlGfxDevice::DestroyContext()
{
    if (!m_context)
        return;
    if (m_windowContext) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    } else {
        // Another device's context may be the current one: it stays current.
        EGLDisplay display = static_cast<EGLDisplay>(m_eglDisplay);
        if (eglGetCurrentContext() == static_cast<EGLContext>(m_context))
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, static_cast<EGLContext>(m_context));
    }
    // Cleared so that the address of this device, which may be about to go, is not taken for a
    // current context later.
    if (g_current == this)
        g_current = nullptr;
    m_context = nullptr;
}

// The context made to learn what the machine can do is kept: the device opens on it. One without a window
// is not left current (see MakeCurrent): the device makes it current again when it draws.
void GlGfxDevice::Probe()
{
    // Without a context the limits are not read and m_usable is not set. AdapterCount then answers
    // 0 and CreateDevice refuses.
    if (!MakeContext())
        return;
    ProbeLimits();
    if (!m_windowContext)
        ReleaseSurfacelessContext();
}

// Needs the context current, since the strings, extensions and limits belong to it. The results
// are kept in members, so the capability queries can answer later without making a context
// current.
void GlGfxDevice::ProbeLimits()
{
    m_usable = true;
    std::snprintf(m_renderer, sizeof m_renderer, "%s", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    m_s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    // Anisotropic filtering became part of core OpenGL with 4.6; before that either of two
    // extensions brings it.
    m_anisotropic = epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                    epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    m_maxTextureSize = value;
    glGetIntegerv(GL_MAX_SAMPLES, &value);
    m_maxSamples = value;
    glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &value);
    // GL counts single floats here, while a shader constant is a vector of four: 1024 components
    // are 256 constants.
    m_vertexUniformVectors = value / 4;
    // Asking for this limit without support would raise a GL error, and a pending error would make
    // a later glGetError check, as in CreateTexture, report failure.
    if (m_anisotropic) {
        GLfloat most = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
        m_maxAnisotropy = int32_t(most);
    }
}

// Lets a device that has only been probed serve another window. An open device refuses, even for
// its own window. The same window is accepted otherwise. A different one is accepted only if
// neither the present context nor the new window uses OpenGL, because a surfaceless context does
// not depend on the window and can be kept.
bool GlGfxDevice::TakesWindow(void* window)
{
    if (m_open)
        return false;
    if (window == m_window)
        return true;
    const bool showsGl = window && (SDL_GetWindowFlags(static_cast<SDL_Window*>(window)) & SDL_WINDOW_OPENGL);
    if (m_windowContext || showsGl)
        return false;
    m_window = window;
    return true;
}

int32_t GlGfxDevice::AdapterCount()
{
    // Answering 0 also makes the queries that check the adapter's number against this count fail.
    if (!m_usable)
        return 0;
    const int32_t displays = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetNumVideoDisplays() : 0;
    // Each display counts as an adapter. With none there is still one, whose modes come from
    // kHeadlessModes.
    return displays > 0 ? displays : 1;
}

bool GlGfxDevice::GetAdapterIdentifier(int32_t adapter, GfxAdapterIdentifier* out)
{
    if (adapter < 0 || adapter >= AdapterCount())
        return false;
    *out = GfxAdapterIdentifier{};
    std::snprintf(out->description, sizeof out->description, "%s", m_renderer);
    const char* display = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetDisplayName(adapter) : nullptr;
    // GL has no adapter id, so one is made from the renderer and display names: the same pair
    // gives the same 16 bytes, and another display or renderer changes them. The second hash takes
    // the names in the opposite order, starting from the first, to fill the other 8 bytes. A
    // display without a name leaves only the renderer in it.
    const uint64_t first = HashText(display ? display : "", HashText(m_renderer, 0xCBF29CE484222325ull));
    const uint64_t second = HashText(m_renderer, HashText(display ? display : "", first ^ 0x9E3779B97F4A7C15ull));
    std::memcpy(out->guid, &first, 8);
    std::memcpy(out->guid + 8, &second, 8);
    return true;
}

bool GlGfxDevice::GetDeviceCaps(int32_t adapter, GfxDeviceType, GfxCaps* out)
{
    if (adapter < 0 || adapter >= AdapterCount())
        return false;
    *out = GfxCaps{};
    // The device type is not looked at, and each adapter gets the same answer, from the limits the
    // probe read. Capabilities not set here keep the defaults of GfxCaps.
    out->hardwareTransform = true;
    out->canRenderWindowed = true;
    out->mipmaps = true;
    // SetGammaRamp works through the window, so there is no gamma without one.
    out->fullScreenGamma = m_window != nullptr;
    out->maxTextureWidth = out->maxTextureHeight = m_maxTextureSize;
    out->maxAnisotropy = m_maxAnisotropy;
    // Programmable vertex processing, counted as the first shader version with its constant registers.
    out->vertexShaderMajor = 1;
    out->vertexShaderMinor = 1;
    out->vertexShaderConstants = m_vertexUniformVectors;
    return true;
}

int32_t GlGfxDevice::ModeCount(int32_t adapter)
{
    if (adapter < 0 || adapter >= AdapterCount())
        return 0;
    const int32_t displays = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetNumVideoDisplays() : 0;
    if (displays <= 0)
        return int32_t(sizeof kHeadlessModes / sizeof kHeadlessModes[0]);
    const int32_t modes = SDL_GetNumDisplayModes(adapter);
    // SDL reports a failure as a negative number, which callers would otherwise take for a count.
    return modes > 0 ? modes : 0;
}

bool GlGfxDevice::GetMode(int32_t adapter, int32_t index, GfxDisplayMode* out)
{
    // This covers a bad adapter as well: ModeCount is 0 for it, so no index passes.
    if (index < 0 || index >= ModeCount(adapter))
        return false;
    // Has to choose between the two lists just as ModeCount does, or an index counted in one would
    // be looked up in the other.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetNumVideoDisplays() <= 0) {
        *out = kHeadlessModes[index];
        return true;
    }
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(adapter, index, &mode) != 0)
        return false;
    out->width = mode.w;
    out->height = mode.h;
    out->format = DisplayFormat(mode.format);
    out->refreshRate = mode.refresh_rate;
    return true;
}

bool GlGfxDevice::CheckMultisample(int32_t, GfxDeviceType, GfxFormat, bool, int32_t samples)
{
    // The same limit that CreateDevice tests; the format and the windowed flag make no difference
    // to it.
    return m_usable && samples <= m_maxSamples;
}

bool GlGfxDevice::CheckDepthFormat(int32_t, GfxDeviceType, GfxFormat, GfxFormat depth)
{
    // The three depth formats MakeBackBuffer has storage for. The back-buffer format need not be
    // asked, since the colour buffer is RGBA8 whatever was requested.
    return m_usable && (depth == kFormatD24S8 || depth == kFormatD32 || depth == kFormatD16);
}

bool GlGfxDevice::IsTextureFormatSupported(int32_t, GfxDeviceType, GfxFormat, GfxFormat format)
{
    if (!m_usable || !FindGlFormat(format))
        return false;
    // Block formats depend on an extension found by the probe. CreateTexture makes the same test,
    // so the two must agree.
    return !GfxIsBlockFormat(format) || m_s3tc;
}

int32_t GlGfxDevice::DesktopBitsPerPixel()
{
    SDL_DisplayMode mode;
    // Display 0 stands for the desktop. SDL counts the bits that carry a channel, so a 32-bit
    // pixel with an unused byte gives 24. Without video the answer is 32.
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0)
        return int32_t(SDL_BITSPERPIXEL(mode.format));
    return 32;
}

// Releases the former device, finds a context, makes the back buffer and the drawing objects, then
// writes the kept stage states into the new samplers. A false return leaves no device open.
bool GlGfxDevice::CreateDevice(const GfxPresentParams& params)
{
    ReleaseDevice();
    if (!m_usable) {
        Fail("no OpenGL context can be made on this machine");
        return false;
    }
    // Tested before a context is made or switched, as GL would refuse the storage for more
    // samples.
    if (params.multisamples > m_maxSamples) {
        Fail("the device cannot multisample that often");
        return false;
    }
    // The context of the probe, or a new one once a device was released.
    if (m_context)
        MakeCurrent();
    else if (!MakeContext())
        return false;
    // Set before the objects are made, because ReleaseDevice returns at once on a device that is
    // not open. If a later step fails, the half-made device can then be torn down by the ordinary
    // path.
    m_open = true;
    // The staging rows have no padding. GL's default alignment of 4 would read a row of three
    // 16-bit pixels, 6 bytes, as 8 and shear the picture.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A core context has no usable vertex array of its own. This one stays bound between draws and
    // takes the index uploads; drawing uses m_drawArray.
    glGenVertexArrays(1, &m_vertexArray);
    glBindVertexArray(m_vertexArray);
    glGenSamplers(kGfxStageCount, m_samplers);
    glGenFramebuffers(2, m_copyFramebuffers);
    if (!MakeBackBuffer(params) || !MakeDrawing()) {
        ReleaseDevice();
        return false;
    }
    // The swap interval belongs to the window's context; a surfaceless device has nothing to swap.
    if (m_windowContext)
        SDL_GL_SetSwapInterval(params.vsync ? 1 : 0);
    for (int32_t stage = 0; stage < kGfxStageCount; ++stage)
        ApplySampler(stage);
    return true;
}

// The back buffer is a framebuffer object, not the window's own, so its size and sample count
// follow the parameters instead of the window, and it works without one. On failure the parts
// already made are left to ReleaseDevice, which CreateDevice calls.
bool GlGfxDevice::MakeBackBuffer(const GfxPresentParams& params)
{
    m_width = params.width;
    m_height = params.height;
    m_samples = params.multisamples;
    // Colour and depth share this so that their sample counts match; a framebuffer with mixed
    // counts is incomplete.
    const auto storage = [this](GLenum format) {
        if (m_samples > 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, m_samples, format, m_width, m_height);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, format, m_width, m_height);
    };
    glGenFramebuffers(1, &m_backFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_backFramebuffer);
    glGenRenderbuffers(1, &m_colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_colorBuffer);
    storage(GL_RGBA8);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorBuffer);
    if (params.autoDepth) {
        glGenRenderbuffers(1, &m_depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
        // Only D24S8 carries a stencil, and then both parts must go to the combined attachment
        // point. The other two depth formats attach as depth alone.
        const bool stencil = params.depthFormat == kFormatD24S8;
        storage(stencil ? GL_DEPTH24_STENCIL8 : params.depthFormat == kFormatD32 ? GL_DEPTH_COMPONENT32F
                                                                                 : GL_DEPTH_COMPONENT16);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, m_depthBuffer);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Fail("the back buffer of that size and kind cannot be made");
        return false;
    }
    // Pixels cannot be read from a multisampled framebuffer or scaled out of it, so a
    // single-sampled colour buffer of the same size receives the resolved picture. It needs no
    // depth.
    if (m_samples > 0) {
        glGenFramebuffers(1, &m_resolveFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_resolveFramebuffer);
        glGenRenderbuffers(1, &m_resolveBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_resolveBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, m_width, m_height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_resolveBuffer);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_backFramebuffer);
    return true;
}

void GlGfxDevice::DeleteBackBuffer()
{
    const GLuint framebuffers[] = {m_backFramebuffer, m_resolveFramebuffer, m_copyFramebuffers[0],
                                   m_copyFramebuffers[1]};
    const GLuint renderbuffers[] = {m_colorBuffer, m_depthBuffer, m_resolveBuffer, m_depthSurface};
    // GL skips the name 0, so this also works when only some objects were made. The names are
    // zeroed afterwards so that a second call has nothing to delete.
    glDeleteFramebuffers(4, framebuffers);
    glDeleteRenderbuffers(4, renderbuffers);
    m_backFramebuffer = m_resolveFramebuffer = m_copyFramebuffers[0] = m_copyFramebuffers[1] = 0;
    m_colorBuffer = m_depthBuffer = m_resolveBuffer = m_depthSurface = 0;
}

void GlGfxDevice::ReleaseDevice()
{
    // A device that was only probed keeps its context here, ready for CreateDevice to open on.
    if (!m_open)
        return;
    MakeCurrent();
    // Has to come before the textures are deleted, since it clears m_target and m_boundTextures,
    // which may point at them.
    DeleteDrawing();
    // The device owns its textures: pointers the caller still holds are dead after this loop.
    // Textures never drawn into have framebuffer and depth 0, which GL ignores.
    for (Texture* texture : m_textures) {
        glDeleteTextures(1, &texture->name);
        glDeleteFramebuffers(1, &texture->framebuffer);
        glDeleteRenderbuffers(1, &texture->depth);
        delete texture;
    }
    m_textures.Clear();
    DeleteBackBuffer();
    glDeleteSamplers(kGfxStageCount, m_samplers);
    glDeleteVertexArrays(1, &m_vertexArray);
    std::memset(m_samplers, 0, sizeof m_samplers);
    m_vertexArray = 0;
    m_open = false;
    // The context goes with the device, so the next CreateDevice starts from a new one with GL's
    // default state.
    DestroyContext();
}

GfxDeviceState GlGfxDevice::TestCooperativeLevel()
{
    if (!Ready())
        return GfxDeviceState::NotReset;
    // The reset query exists only from OpenGL 4.5 or with the robustness extension, so support is
    // checked before it is called. Once a reset is reported, the caller is told to make the device
    // again.
    if ((epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_KHR_robustness")) &&
        glGetGraphicsResetStatus() != GL_NO_ERROR)
        return GfxDeviceState::NotReset;
    return GfxDeviceState::Ok;
}

bool GlGfxDevice::CreateDepthSurface(int32_t width, int32_t height)
{
    if (!Ready())
        return false;
    // The former surface goes first, or its name would be overwritten and its memory kept until
    // the context ends.
    ReleaseDepthSurface();
    glGenRenderbuffers(1, &m_depthSurface);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthSurface);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, m_backFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthSurface);
    // The surface has a single sample, so it cannot be combined with a multisampled colour buffer.
    // Either failure is undone by ReleaseDepthSurface.
    if (m_samples > 0 || glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        ReleaseDepthSurface();
        return false;
    }
    return true;
}

void GlGfxDevice::ReleaseDepthSurface()
{
    if (!Ready() || !m_depthSurface)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, m_backFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (m_depthBuffer)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
    glDeleteRenderbuffers(1, &m_depthSurface);
    m_depthSurface = 0;
}

void GlGfxDevice::SetRenderState(GfxRenderState state, uint32_t value)
{
    // Stored before Ready is asked, so a value set while no device is open is still kept.
    // DrawIndexed reads the alpha test and fog states from here.
    m_renderStates[int(state)] = value;
    if (!Ready())
        return;
    const uint32_t* s = m_renderStates;
    switch (state) {
    case GfxRenderState::CullMode:
        if (value == kCullNone) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            // GL culls by facing, not by winding. To drop clockwise triangles, counter-clockwise
            // ones are declared the front and back faces are culled; the other mode swaps the two.
            glFrontFace(value == kCullClockwise ? GL_CCW : GL_CW);
            glCullFace(GL_BACK);
        }
        break;
    case GfxRenderState::ZEnable: value ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST); break;
    case GfxRenderState::ZFunc: glDepthFunc(CompareFunction(value)); break;
    case GfxRenderState::ZWrite: glDepthMask(value ? GL_TRUE : GL_FALSE); break;
    case GfxRenderState::SrcBlend:
    case GfxRenderState::DestBlend:
        // GL takes both factors in one call, so changing one sends the kept value of the other
        // along. The stencil cases below do the same with their functions and operations.
        glBlendFunc(BlendFactor(s[int(GfxRenderState::SrcBlend)]), BlendFactor(s[int(GfxRenderState::DestBlend)]));
        break;
    case GfxRenderState::StencilEnable: value ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST); break;
    case GfxRenderState::AlphaBlend: value ? glEnable(GL_BLEND) : glDisable(GL_BLEND); break;
    case GfxRenderState::StencilFunc:
    case GfxRenderState::StencilRef:
        glStencilFunc(CompareFunction(s[int(GfxRenderState::StencilFunc)]), GLint(s[int(GfxRenderState::StencilRef)]),
                      0xFF);
        break;
    case GfxRenderState::StencilFail:
    case GfxRenderState::StencilZFail:
    case GfxRenderState::StencilPass:
        glStencilOp(StencilOperation(s[int(GfxRenderState::StencilFail)]),
                    StencilOperation(s[int(GfxRenderState::StencilZFail)]),
                    StencilOperation(s[int(GfxRenderState::StencilPass)]));
        break;
    case GfxRenderState::ColorWriteEnable:
        ApplyColorMask(value);
        break;
    default: break; // kept for the drawing code's shaders
    }
}

uint32_t GlGfxDevice::GetRenderState(GfxRenderState state) const
{
    return m_renderStates[int(state)];
}

void GlGfxDevice::SetStageState(int32_t stage, GfxStageState state, uint32_t value)
{
    if (stage < 0 || stage >= kGfxStageCount)
        return;
    // All stage states are kept, but just the filter, address, bias and anisotropy values reach
    // the sampler. The colour operation of stage 1 is read by DrawIndexed.
    m_stageStates[stage][int(state)] = value;
    if (Ready())
        ApplySampler(stage);
}

uint32_t GlGfxDevice::GetStageState(int32_t stage, GfxStageState state) const
{
    return stage >= 0 && stage < kGfxStageCount ? m_stageStates[stage][int(state)] : 0;
}

// Rebuilds the stage's whole sampler from the kept states, because GL's minifying filter merges
// two of them, MinFilter and MipFilter. A bound sampler object overrides the filtering and
// wrapping of the texture itself, so these settings belong to the stage and survive a change of
// texture.
void GlGfxDevice::ApplySampler(int32_t stage)
{
    const uint32_t* s = m_stageStates[stage];
    const GLuint sampler = m_samplers[stage];
    // Anisotropic is 3, above linear, so it counts as linear here and gets its degree further
    // down.
    const bool linearMin = s[int(GfxStageState::MinFilter)] >= kFilterLinear;
    const uint32_t mip = s[int(GfxStageState::MipFilter)];
    // Without a mip filter only the base level is read. Linear MinFilter with point MipFilter
    // becomes GL_LINEAR_MIPMAP_NEAREST: smooth within a level, with a hard step between levels.
    GLenum min = linearMin ? GL_LINEAR : GL_NEAREST;
    if (mip == kFilterPoint)
        min = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (mip >= kFilterLinear)
        min = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(min));
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                        s[int(GfxStageState::MagFilter)] >= kFilterLinear ? GL_LINEAR : GL_NEAREST);
    // Whatever is not clamp repeats, including a state that was never set.
    const auto wrap = [](uint32_t mode) { return GLint(mode == kAddressClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT); };
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap(s[int(GfxStageState::AddressU)]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap(s[int(GfxStageState::AddressV)]));
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, FloatOf(s[int(GfxStageState::MipBias)]));
    if (m_anisotropic) {
        const uint32_t most = s[int(GfxStageState::MaxAnisotropy)];
        const bool anisotropic = s[int(GfxStageState::MinFilter)] == kFilterAnisotropic;
        // GL rejects values below 1, so an unset maximum of 0 becomes 1.0, which means no
        // anisotropy.
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropic && most > 1 ? float(most) : 1.0f);
    }
    glBindSampler(GLuint(stage), sampler);
}

void GlGfxDevice::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, float minZ, float maxZ)
{
    if (!Ready())
        return;
    // The caller's y runs down from the top and GL's runs up from the bottom: on a 480-high
    // target, y 0 with height 100 starts at 380. The height is that of the present target and
    // SetRenderTarget does not redo this, so the viewport is set after the target.
    glViewport(x, TargetHeight() - y - height, width, height);
    glDepthRange(minZ, maxZ);
}

void GlGfxDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil)
{
    if (!Ready())
        return;
    // Bound afresh because copies and Present leave the back buffer bound even while a texture is
    // the target.
    glBindFramebuffer(GL_FRAMEBUFFER, TargetFramebuffer());
    GLbitfield mask = 0;
    if (flags & kClearTarget) {
        // The word 0x80FF0000 clears to full red with alpha 128/255.
        glClearColor(float(color >> 16 & 255) / 255.0f, float(color >> 8 & 255) / 255.0f, float(color & 255) / 255.0f,
                     float(color >> 24) / 255.0f);
        // GL applies its write masks to clears too. A colour mask left by drawing would keep
        // channels from being cleared, and a depth mask that is off would keep the old depth.
        ApplyColorMask(kColorWriteAll);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & kClearDepth) {
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & kClearStencil) {
        glClearStencil(GLint(stencil));
        glStencilMask(0xFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(mask);
    // A clear is not masked as drawing is; drawing's masks are put back after it.
    glDepthMask(m_renderStates[int(GfxRenderState::ZWrite)] ? GL_TRUE : GL_FALSE);
    ApplyColorMask(m_renderStates[int(GfxRenderState::ColorWriteEnable)]);
}

void GlGfxDevice::BeginScene()
{
    if (Ready())
        glBindFramebuffer(GL_FRAMEBUFFER, TargetFramebuffer());
}

// Draws are sent to GL as they are called, so there is nothing to finish here.
void GlGfxDevice::EndScene()
{
}

// Gives a single-sampled framebuffer with the current picture. With multisampling each call copies
// the back buffer again and changes both the read and the draw binding, so callers bind what they
// need afterwards. Without it the back buffer itself is returned and no binding changes.
uint32_t GlGfxDevice::ResolvedFramebuffer()
{
    if (m_samples == 0)
        return m_backFramebuffer;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolveFramebuffer);
    // A resolving copy must have equal rectangles on both sides, so scaling is left to a second
    // copy by the caller.
    glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, m_width, m_height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return m_resolveFramebuffer;
}

void GlGfxDevice::Present()
{
    if (!Ready())
        return;
    if (!m_windowContext) {
        // With no window to show the picture in, the commands are only sent on their way; the
        // frame stays in the back buffer for ReadBackBuffer.
        glFlush();
        return;
    }
    const GLuint picture = ResolvedFramebuffer();
    int windowWidth = 0, windowHeight = 0;
    // Asked each time because the window may be resized, and in drawable pixels, which differ from
    // window units on scaled displays. The copy below stretches the picture to that size: an 800
    // by 600 back buffer fills a 1600 by 1200 window.
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(m_window), &windowWidth, &windowHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, picture);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_window));
    glBindFramebuffer(GL_FRAMEBUFFER, m_backFramebuffer);
}

bool GlGfxDevice::ReadBackBuffer(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* out)
{
    // The rectangle has to lie wholly inside the back buffer; it is refused, not clipped, and the
    // output is left untouched.
    if (!Ready() || x < 0 || y < 0 || width < 1 || height < 1 || x + width > m_width || y + height > m_height)
        return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, ResolvedFramebuffer());
    // GL wants the lowest row: for y 10 and height 20 of a 480-high buffer that is 480 - 10 - 20 =
    // 450. BGRA in a reversed 32-bit word comes out as 0xAARRGGBB.
    glReadPixels(x, m_height - y - height, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out);
    glBindFramebuffer(GL_FRAMEBUFFER, m_backFramebuffer);
    // GL's rows go up from the bottom; ours go down from the top.
    for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        for (int32_t i = 0; i < width; ++i) {
            // Rows are swapped in place, so no second buffer is needed; the middle row of an odd
            // height stays where it is.
            const uint32_t t = out[top * width + i];
            out[top * width + i] = out[bottom * width + i];
            out[bottom * width + i] = t;
        }
    return true;
}

void GlGfxDevice::SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue)
{
    // Works on the window and not on the GL context, so it does not need an open device.
    if (m_window)
        SDL_SetWindowGammaRamp(static_cast<SDL_Window*>(m_window), red, green, blue);
}

void GlGfxDevice::ShowCursor(bool show)
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// Makes the storage of all levels at once and adds the texture to the list the device owns. The
// pixels are undefined until a lock writes them or something is drawn into the texture.
GfxTexture* GlGfxDevice::CreateTexture(int32_t width, int32_t height, int32_t levels, GfxFormat format, GfxPool pool)
{
    const GlFormat* glFormat = FindGlFormat(format);
    if (!Ready() || !glFormat || width < 1 || height < 1 || levels < 1 || width > m_maxTextureSize ||
        height > m_maxTextureSize || (GfxIsBlockFormat(format) && !m_s3tc))
        return nullptr;
    Texture* texture = new (AllocKind::Texture) Texture;
    texture->width = width;
    texture->height = height;
    texture->levels = levels;
    texture->format = glFormat;
    texture->pool = pool;
    glGenTextures(1, &texture->name);
    glBindTexture(GL_TEXTURE_2D, texture->name);
    // GL expects a full chain down to 1 by 1 unless told where it ends. Without this, a texture
    // with fewer levels is incomplete and cannot be sampled with a mipmap filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    for (int32_t level = 0; level < levels; ++level) {
        const int32_t w = LevelSide(width, level), h = LevelSide(height, level);
        if (glFormat->pixelFormat)
            glTexImage2D(GL_TEXTURE_2D, level, GLint(glFormat->internal), w, h, 0, glFormat->pixelFormat,
                         glFormat->type, nullptr);
        else
            glCompressedTexImage2D(GL_TEXTURE_2D, level, glFormat->internal, w, h, 0,
                                   GLsizei(GfxLevelByteSize(format, w, h)), nullptr);
    }
    // GL reports a refused size, format or allocation only through its error flag. The texture is
    // not yet in the list, so it is deleted here.
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &texture->name);
        delete texture;
        return nullptr;
    }
    m_textures.Add(texture);
    return texture;
}

void GlGfxDevice::ReleaseTexture(GfxTexture* texture)
{
    // Looks the pointer up before using it, so null or a texture that already died with its device
    // is ignored.
    for (int32_t i = 0; i < m_textures.Count(); ++i) {
        if (m_textures[i] == texture) {
            // The device must forget the texture wherever it is in use, since DrawIndexed and
            // TargetFramebuffer read its fields through these pointers. A texture that is the
            // target hands drawing back to the back buffer.
            if (m_boundTextures[0] == texture)
                m_boundTextures[0] = nullptr;
            if (m_boundTextures[1] == texture)
                m_boundTextures[1] = nullptr;
            if (m_target == texture)
                SetRenderTarget(nullptr);
            if (Ready()) {
                glDeleteTextures(1, &m_textures[i]->name);
                glDeleteFramebuffers(1, &m_textures[i]->framebuffer);
                glDeleteRenderbuffers(1, &m_textures[i]->depth);
            }
            delete m_textures[i];
            m_textures.RemoveAt(i);
            return;
        }
    }
}

int32_t GlGfxDevice::TextureLevelCount(const GfxTexture* texture) const
{
    return static_cast<const Texture*>(texture)->levels;
}

// Gives the CPU a staging copy, not GL's memory: reading is done here and uploading in
// UnlockTexture. Each successful lock needs an unlock of the same level before the texture can be
// locked again.
bool GlGfxDevice::LockTexture(GfxTexture* gfxTexture, int32_t level, const GfxRect* rect, bool readOnly,
                              GfxLockedRect* out)
{
    Texture* texture = static_cast<Texture*>(gfxTexture);
    if (!Ready() || level < 0 || level >= texture->levels || texture->lockedLevel != -1)
        return false;
    const GfxFormat format = texture->format->format;
    const int32_t w = LevelSide(texture->width, level), h = LevelSide(texture->height, level);
    const bool blocks = GfxIsBlockFormat(format);
    // Right and bottom are exclusive, and an empty rectangle is refused. Block formats can be
    // locked only whole, since a pixel in a block has no address of its own.
    if (rect && (blocks || rect->left < 0 || rect->top < 0 || rect->right > w || rect->bottom > h ||
                 rect->left >= rect->right || rect->top >= rect->bottom))
        return false;
    texture->staging = Array<uint8_t>(int32_t(GfxLevelByteSize(format, w, h)), 0, AllocKind::Texture);
    // A whole level locked for writing is written whole; anything else starts from the level's pixels.
    if (readOnly || rect) {
        // The whole level is fetched even for a small rectangle, because UnlockTexture uploads the
        // whole level and would otherwise overwrite the surroundings with zeros.
        glBindTexture(GL_TEXTURE_2D, texture->name);
        if (blocks)
            glGetCompressedTexImage(GL_TEXTURE_2D, level, texture->staging.begin());
        else
            glGetTexImage(GL_TEXTURE_2D, level, texture->format->pixelFormat, texture->format->type,
                          texture->staging.begin());
    }
    texture->lockedLevel = level;
    texture->lockedReadOnly = readOnly;
    // The bytes of a strip one row high, or four pixels high for blocks: a DXT1 level 64 wide has
    // 16 blocks of 8 bytes, a pitch of 128.
    out->pitch = int32_t(GfxLevelByteSize(format, w, blocks ? 4 : 1));
    out->bits = texture->staging.begin();
    if (rect)
        out->bits += rect->top * out->pitch + rect->left * GfxBytesPerPixel(format);
    return true;
}

bool GlGfxDevice::UnlockTexture(GfxTexture* gfxTexture, int32_t level)
{
    Texture* texture = static_cast<Texture*>(gfxTexture);
    if (!Ready() || texture->lockedLevel != level)
        return false;
    // A read-only lock is just dropped, so changes made to its copy are lost. A writing one sends
    // the complete level, whatever rectangle was locked.
    if (!texture->lockedReadOnly) {
        const GfxFormat format = texture->format->format;
        const int32_t w = LevelSide(texture->width, level), h = LevelSide(texture->height, level);
        glBindTexture(GL_TEXTURE_2D, texture->name);
        if (texture->format->pixelFormat)
            glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, texture->format->pixelFormat, texture->format->type,
                            texture->staging.begin());
        else
            glCompressedTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, texture->format->internal,
                                      GLsizei(GfxLevelByteSize(format, w, h)), texture->staging.begin());
    }
    texture->staging = Array<uint8_t>(AllocKind::Texture);
    // The lock ends before the error check, so false after an upload error still leaves the
    // texture unlocked.
    texture->lockedLevel = -1;
    return glGetError() == GL_NO_ERROR;
}

bool GlGfxDevice::CopyTextureRect(GfxTexture* source, GfxTexture* destination, const GfxRect& rect)
{
    Texture* from = static_cast<Texture*>(source);
    Texture* to = static_cast<Texture*>(destination);
    // GL cannot draw into block formats, and this copy goes through framebuffers. The rectangle is
    // used at the same place on both sides, so it has to fit both textures.
    if (!Ready() || GfxIsBlockFormat(from->format->format) || GfxIsBlockFormat(to->format->format) ||
        rect.left < 0 || rect.top < 0 || rect.right > from->width || rect.bottom > from->height ||
        rect.right > to->width || rect.bottom > to->height)
        return false;
    // Two framebuffers made with the device serve all these copies; the textures are attached anew
    // each time, which keeps their own framebuffer at 0 and so their rows unflipped.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_copyFramebuffers[0]);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from->name, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_copyFramebuffers[1]);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, to->name, 0);
    // Uploaded rows lie in GL's storage in the order they were given, first row at y 0, so top and
    // bottom need no turning here.
    glBlitFramebuffer(rect.left, rect.top, rect.right, rect.bottom, rect.left, rect.top, rect.right, rect.bottom,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, m_backFramebuffer);
    return glGetError() == GL_NO_ERROR;
}

bool GlGfxDevice::CopyFrameToTexture(GfxTexture* target)
{
    auto* texture = static_cast<Texture*>(target);
    if (!Ready() || !texture)
        return false;
    // The texture is made a render target once, so that it is sampled the way rendered textures are: GL's
    // rows going up from the bottom.
    Texture* current = m_target;
    // Only called for the framebuffer it makes on first use. It also switches the target, which is
    // why the former one is put back right after.
    if (!texture->framebuffer && !SetRenderTarget(texture))
        return false;
    SetRenderTarget(current);
    // The smaller side wins. An 800 by 600 frame is squeezed into a 512 by 512 texture, but fills
    // just 800 by 600 of a 1024 by 1024 one.
    const int32_t width = m_width < texture->width ? m_width : texture->width;
    const int32_t height = m_height < texture->height ? m_height : texture->height;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, ResolvedFramebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, texture->framebuffer);
    // Top-left in rows that run upwards is the high end of y: 600 rows in a 1024-high texture go
    // to 424 up to 1024.
    glBlitFramebuffer(0, 0, m_width, m_height, 0, texture->height - height, width, texture->height,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, TargetFramebuffer());
    return glGetError() == GL_NO_ERROR;
}

namespace {

// The fixed-function pipeline the renderer sets up, as one pair of shaders: the untransformed layouts go
// through the transform (GL's depth range -1..1 made from the device's 0..1), the processed ones are in
// pixels already. Stage 0 modulates the colour with its texture, stage 1 (when switched on) the colour
// again while the alpha passes through; then the alpha test (where ALPHA_TEST is defined) and linear fog
// by view depth. Without the alpha test a fragment is never discarded, which lets the driver test depth
// and stencil before it shades.
const char kVertexSource[] = R"(
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 color;
layout(location = 2) in vec2 uv0;
layout(location = 3) in vec2 uv1;
uniform mat4 transform;
uniform vec2 screen;
out vec4 vColor;
out vec2 vUv0;
out vec2 vUv1;
out float vDepth;
void main()
{
#ifdef PROCESSED
    gl_Position = vec4(position.x / screen.x * 2.0 - 1.0, 1.0 - position.y / screen.y * 2.0,
                       position.z * 2.0 - 1.0, 1.0);
    vDepth = position.w > 0.0 ? 1.0 / position.w : 0.0;
#else
    vec4 p = transform * vec4(position.xyz, 1.0);
    gl_Position = vec4(p.x, p.y, p.z * 2.0 - p.w, p.w);
    vDepth = position.z;
#endif
    vColor = color;
    vUv0 = uv0;
    vUv1 = uv1;
}
)";

// The numbers in Passes are the kCompare values, so both must change together; 0 means no test.
// Alpha is rounded to 0..255 before comparing, which makes equality work as on 8-bit values. With
// fog from 100 to 300, depth 150 keeps (300 - 150) / 200 = 0.75 of the colour; the small minimum
// prevents a division by zero when both ends are equal.
const char kFragmentSource[] = R"(
in vec4 vColor;
in vec2 vUv0;
in vec2 vUv1;
in float vDepth;
uniform sampler2D texture0;
uniform sampler2D texture1;
uniform int useTexture0;
uniform int useTexture1;
uniform int flipTexture0;
uniform int alphaFunction;
uniform float alphaReference;
uniform int fog;
uniform vec2 fogRange;
uniform vec3 fogColor;
out vec4 fragment;
bool Passes(float a, float r)
{
    if (alphaFunction == 1) return false;
    if (alphaFunction == 2) return a < r;
    if (alphaFunction == 3) return a == r;
    if (alphaFunction == 4) return a <= r;
    if (alphaFunction == 5) return a > r;
    if (alphaFunction == 6) return a != r;
    if (alphaFunction == 7) return a >= r;
    return true;
}
void main()
{
    vec4 c = vColor;
    if (useTexture0 != 0)
        c *= texture(texture0, flipTexture0 != 0 ? vec2(vUv0.x, 1.0 - vUv0.y) : vUv0);
    if (useTexture1 != 0)
        c.rgb *= texture(texture1, vUv1).rgb;
#ifdef ALPHA_TEST
    if (alphaFunction != 0 && !Passes(floor(c.a * 255.0 + 0.5), alphaReference))
        discard;
#endif
    if (fog != 0) {
        float f = clamp((fogRange.y - vDepth) / max(fogRange.y - fogRange.x, 0.0001), 0.0, 1.0);
        c.rgb = mix(fogColor, c.rgb, f);
    }
    fragment = c;
}
)";

GLuint CompileShader(GLenum kind, const char* defines, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    // GLSL wants the version line before anything else, so the defines go in as a separate piece
    // between it and the source.
    const char* parts[] = {"#version 330 core\n", defines, source};
    glShaderSource(shader, 3, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool IsProcessed(GfxVertexLayout layout)
{
    return layout == GfxVertexLayout::Processed || layout == GfxVertexLayout::ProcessedTwoLayer;
}

// The program that draws a layout with the alpha test or without it: 1 for the layouts in pixels, 0 for the
// others, and 2 more without the alpha test.
int32_t ProgramOf(GfxVertexLayout layout, bool alphaTest)
{
    // Processed with the alpha test is 1, Textured without it is 3. IsAlphaTested and MakeProgram
    // read the number back, so the scheme must change in all three.
    return (IsProcessed(layout) ? 1 : 0) + (alphaTest ? 0 : 2);
}

bool IsAlphaTested(int32_t program)
{
    return program < 2;
}

} // namespace

bool GlGfxDevice::MakeDrawing()
{
    glGenBuffers(kGfxVertexBufferCount, m_vertexBuffers);
    glGenBuffers(kGfxIndexStreamCount, m_indexBuffers);
    // Kept apart from m_vertexArray so that index uploads, which bind an element buffer, do not
    // disturb the attributes set for drawing.
    glGenVertexArrays(1, &m_drawArray);
    // No buffer or layout is -1, so the first draw has to set its attributes.
    m_drawBuffer = m_drawLayout = -1;
    for (Program& program : m_programs)
        program = Program();
    // Compiling and linking are much of the device's start: each fragment shader is compiled once for
    // the programs that share it, and only the alpha-tested program of the untransformed layouts (the
    // world's) is made here, which also shows that the shaders build. The others are made when they
    // first draw: a first frame of the world alone never needs them.
    if (!MakeProgram(ProgramOf(GfxVertexLayout::Textured, true)))
        return false;
    glBindVertexArray(m_vertexArray);
    return true;
}

bool GlGfxDevice::MakeProgram(int32_t index)
{
    Program& program = m_programs[index];
    const bool alphaTested = IsAlphaTested(index);
    // A reference into the cache, so a shader compiled here is there for the other program with
    // the same alpha setting. A failed compile stores 0 and would be tried again by that program.
    uint32_t& fragment = m_fragmentShaders[alphaTested ? 0 : 1];
    if (!fragment)
        fragment = CompileShader(GL_FRAGMENT_SHADER, alphaTested ? "#define ALPHA_TEST\n" : "", kFragmentSource);
    const bool processed = index == ProgramOf(GfxVertexLayout::Processed, alphaTested);
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, processed ? "#define PROCESSED\n" : "", kVertexSource);
    const GLuint n = glCreateProgram();
    if (vertex)
        glAttachShader(n, vertex);
    if (fragment)
        glAttachShader(n, fragment);
    glLinkProgram(n);
    // GL keeps an attached shader until its program is deleted, so the vertex shader needs no
    // owner. The fragment shader is kept by name for the second program.
    glDeleteShader(vertex);
    GLint linked = 0;
    glGetProgramiv(n, GL_LINK_STATUS, &linked);
    if (!vertex || !fragment || !linked) {
        glDeleteProgram(n);
        // Remembered so that DrawIndexed skips such draws instead of compiling again for each of
        // them.
        program.failed = true;
        Fail("the drawing shaders cannot be built");
        return false;
    }
    program.name = n;
    // A uniform the variant does not use has location -1, such as screen in the untransformed
    // programs, and GL ignores values set there. DrawIndexed can therefore send the full set to
    // any program.
    program.transform = glGetUniformLocation(n, "transform");
    program.screen = glGetUniformLocation(n, "screen");
    program.useTexture0 = glGetUniformLocation(n, "useTexture0");
    program.useTexture1 = glGetUniformLocation(n, "useTexture1");
    program.flipTexture0 = glGetUniformLocation(n, "flipTexture0");
    program.alphaFunction = glGetUniformLocation(n, "alphaFunction");
    program.alphaReference = glGetUniformLocation(n, "alphaReference");
    program.fog = glGetUniformLocation(n, "fog");
    program.fogRange = glGetUniformLocation(n, "fogRange");
    program.fogColor = glGetUniformLocation(n, "fogColor");
    // Uniform values go to the program in use and stay with it, so the texture units are set once
    // here.
    glUseProgram(n);
    glUniform1i(glGetUniformLocation(n, "texture0"), 0);
    glUniform1i(glGetUniformLocation(n, "texture1"), 1);
    return true;
}

void GlGfxDevice::DeleteDrawing()
{
    for (Program& program : m_programs) {
        glDeleteProgram(program.name);
        // A fresh record also clears failed and valuesSet, so the next device builds its programs
        // and uploads their uniforms anew.
        program = Program();
    }
    for (uint32_t& fragment : m_fragmentShaders) {
        glDeleteShader(fragment);
        fragment = 0;
    }
    glDeleteVertexArrays(1, &m_drawArray);
    glDeleteBuffers(kGfxVertexBufferCount, m_vertexBuffers);
    glDeleteBuffers(kGfxIndexStreamCount, m_indexBuffers);
    m_drawArray = 0;
    m_drawBuffer = m_drawLayout = -1;
    std::memset(m_vertexBuffers, 0, sizeof m_vertexBuffers);
    // Sizes of 0 make the next device allocate its buffers afresh and make DrawIndexed refuse to
    // draw until data has arrived.
    std::memset(m_vertexBufferBytes, 0, sizeof m_vertexBufferBytes);
    std::memset(m_indexBuffers, 0, sizeof m_indexBuffers);
    std::memset(m_indexBufferBytes, 0, sizeof m_indexBufferBytes);
    m_boundTextures[0] = m_boundTextures[1] = nullptr;
    m_target = nullptr;
}

namespace {

// Hands a frame's data to a buffer that keeps its size: the old storage is orphaned, so GL never waits
// for the frames still drawing from it; it grows only when the data does not fit.
void FillStreamBuffer(GLenum kind, GLuint buffer, int32_t* capacity, const void* data, int32_t bytes)
{
    glBindBuffer(kind, buffer);
    // With room for 1000 bytes, 1200 make the buffer grow to 1200; 800 in a later frame leave it
    // at 1200 and fill only the start.
    if (bytes > *capacity) {
        *capacity = bytes;
        glBufferData(kind, bytes, data, GL_STREAM_DRAW);
        return;
    }
    glBufferData(kind, *capacity, nullptr, GL_STREAM_DRAW);
    glBufferSubData(kind, 0, bytes, data);
}

} // namespace

void GlGfxDevice::SetVertexData(int32_t buffer, const void* vertices, int32_t bytes)
{
    if (!Ready() || buffer < 0 || buffer >= kGfxVertexBufferCount || bytes <= 0)
        return;
    // The array buffer binding is not part of a vertex array, so none has to be bound first,
    // unlike for indices. Attributes name the buffer, not its storage, so PointDrawArray's
    // settings outlive the new storage.
    FillStreamBuffer(GL_ARRAY_BUFFER, m_vertexBuffers[buffer], &m_vertexBufferBytes[buffer], vertices, bytes);
}

void GlGfxDevice::PointDrawArray(int32_t buffer, GfxVertexLayout layout)
{
    glBindVertexArray(m_drawArray);
    // The attributes depend on the buffer and its layout alone, so consecutive draws with the same
    // pair skip the set-up.
    if (buffer == m_drawBuffer && int32_t(layout) == m_drawLayout)
        return;
    m_drawBuffer = buffer;
    m_drawLayout = int32_t(layout);
    const bool processed = IsProcessed(layout);
    const bool twoLayers = layout == GfxVertexLayout::TwoLayer || layout == GfxVertexLayout::ProcessedTwoLayer;
    const GLsizei stride = kGfxVertexStride[int(layout)];
    const auto at = [](int32_t offset) { return reinterpret_cast<const void*>(intptr_t(offset)); };
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffers[buffer]);
    glEnableVertexAttribArray(0);
    // Processed positions have a fourth float, rhw, whose inverse the vertex shader takes as the
    // depth for fog.
    glVertexAttribPointer(0, processed ? 4 : 3, GL_FLOAT, GL_FALSE, stride, at(0));
    glEnableVertexAttribArray(1);
    // 0xAARRGGBB little-endian is B, G, R, A in memory.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(processed ? 16 : 12));
    glEnableVertexAttribArray(2);
    // In the processed layouts the 16 bytes of position and 4 of colour are followed by 4 of
    // specular, which are stepped over, so the coordinates start at 24.
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(processed ? 24 : 16));
    if (twoLayers) {
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(processed ? 32 : 24));
    } else {
        glDisableVertexAttribArray(3);
        // A disabled attribute reads this constant, so the shader's second coordinates are defined
        // even for layouts that have none.
        glVertexAttrib2f(3, 0.0f, 0.0f);
    }
}

void GlGfxDevice::SetIndexData(int32_t stream, const uint16_t* indices, int32_t count)
{
    if (!Ready() || stream < 0 || stream >= kGfxIndexStreamCount || count <= 0)
        return;
    // The element buffer binding belongs to the bound vertex array: bind the device's own first.
    glBindVertexArray(m_vertexArray);
    FillStreamBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffers[stream], &m_indexBufferBytes[stream], indices,
                     count * int32_t(sizeof(uint16_t)));
}

void GlGfxDevice::SetTexture(int32_t stage, GfxTexture* texture)
{
    // The shaders have two textures, so the third stage keeps its states but takes no texture.
    if (stage < 0 || stage > 1)
        return;
    m_boundTextures[stage] = static_cast<Texture*>(texture);
    if (!Ready())
        return;
    glActiveTexture(GLenum(GL_TEXTURE0 + stage));
    glBindTexture(GL_TEXTURE_2D, texture ? m_boundTextures[stage]->name : 0);
    // Unit 0 stays the active one, as the methods that bind a texture to work on it do not choose
    // a unit.
    glActiveTexture(GL_TEXTURE0);
}

void GlGfxDevice::SetTransform(const float matrix[16])
{
    // Only copied; the next DrawIndexed uploads it. Rows of a row-vector matrix are what GL reads
    // as columns, so the shader's transform * position gives the same result without transposing.
    std::memcpy(m_transform, matrix, sizeof m_transform);
}

uint32_t GlGfxDevice::TargetFramebuffer() const
{
    return m_target ? m_target->framebuffer : m_backFramebuffer;
}

int32_t GlGfxDevice::TargetHeight() const
{
    return m_target ? m_target->height : m_height;
}

bool GlGfxDevice::SetRenderTarget(GfxTexture* target)
{
    auto* texture = static_cast<Texture*>(target);
    // Without a device the back buffer is the only target that can be accepted.
    if (!Ready()) {
        m_target = nullptr;
        return target == nullptr;
    }
    // Framebuffer and depth buffer are made on first use and live as long as the texture. From
    // then on DrawIndexed samples the texture upside down, because its rows are drawn from the
    // bottom up.
    if (texture && !texture->framebuffer) {
        glGenFramebuffers(1, &texture->framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, texture->framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->name, 0);
        glGenRenderbuffers(1, &texture->depth);
        glBindRenderbuffer(GL_RENDERBUFFER, texture->depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, texture->width, texture->height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, texture->depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            glDeleteFramebuffers(1, &texture->framebuffer);
            glDeleteRenderbuffers(1, &texture->depth);
            texture->framebuffer = texture->depth = 0;
            // m_target has not been changed yet, so a texture that cannot be drawn into leaves the
            // former target in place.
            glBindFramebuffer(GL_FRAMEBUFFER, TargetFramebuffer());
            return false;
        }
    }
    m_target = texture;
    glBindFramebuffer(GL_FRAMEBUFFER, TargetFramebuffer());
    return true;
}

// Picks the program, brings its uniforms up to date with the kept states, then draws a range of
// the frame's indices. Vertices and indices must have been handed over before; a draw that fails
// the checks is silently skipped.
void GlGfxDevice::DrawIndexed(GfxPrimitive primitive, int32_t buffer, GfxVertexLayout layout, int32_t stream,
                              int32_t firstIndex, int32_t primitiveCount)
{
    if (!Ready() || stream < 0 || stream >= kGfxIndexStreamCount || buffer < 0 ||
        buffer >= kGfxVertexBufferCount || primitiveCount <= 0)
        return;
    // Four triangles take 12 indices as a list but 6 as a strip, where each triangle after the
    // first adds one.
    const int32_t count = primitive == GfxPrimitive::TriangleList ? primitiveCount * 3 : primitiveCount + 2;
    // Tests the end of the range against the buffer's capacity, and skips a vertex buffer that has
    // not received data.
    if ((firstIndex + count) * int32_t(sizeof(uint16_t)) > m_indexBufferBytes[stream] ||
        m_vertexBufferBytes[buffer] == 0)
        return;
    const uint32_t* s = m_renderStates;
    const int32_t index = ProgramOf(layout, s[int(GfxRenderState::AlphaTest)] != 0);
    Program& program = m_programs[index];
    // Programs are built by the first draw that needs them, so that draw takes longer than later
    // ones.
    if (!program.name && (program.failed || !MakeProgram(index)))
        return;
    glUseProgram(program.name);
    UniformValues v;
    std::memcpy(v.transform, m_transform, sizeof v.transform);
    // The size of the present target, by which the processed layouts' pixel positions are divided.
    v.screen[0] = float(m_target ? m_target->width : m_width);
    v.screen[1] = float(m_target ? m_target->height : m_height);
    v.useTexture0 = m_boundTextures[0] != nullptr;
    // A texture with a framebuffer holds its rows bottom-up, so its v coordinate is turned round
    // in the shader.
    v.flipTexture0 = m_boundTextures[0] && m_boundTextures[0]->framebuffer != 0;
    // A bound second texture is used only while stage 1 is set to modulate; another operation
    // leaves it out.
    v.useTexture1 = m_boundTextures[1] && m_stageStates[1][int(GfxStageState::ColorOp)] == kOpModulate;
    v.alphaFunction = s[int(GfxRenderState::AlphaTest)] ? int(s[int(GfxRenderState::AlphaFunc)]) : 0;
    v.alphaReference = float(s[int(GfxRenderState::AlphaRef)] & 255);
    v.fog = s[int(GfxRenderState::FogEnable)] != 0;
    // Fog distances are stored as the bits of floats, not as whole numbers.
    v.fogRange[0] = FloatOf(s[int(GfxRenderState::FogStart)]);
    v.fogRange[1] = FloatOf(s[int(GfxRenderState::FogEnd)]);
    const uint32_t fog = s[int(GfxRenderState::FogColor)];
    v.fogColor[0] = float(fog >> 16 & 255) / 255.0f;
    v.fogColor[1] = float(fog >> 8 & 255) / 255.0f;
    v.fogColor[2] = float(fog & 255) / 255.0f;
    // Each program remembers the values it was last given, so a run of draws with the same state
    // uploads nothing. valuesSet covers the first draw, when there is nothing to compare with.
    if (!program.valuesSet || std::memcmp(&v, &program.values, sizeof v) != 0) {
        glUniformMatrix4fv(program.transform, 1, GL_FALSE, v.transform);
        glUniform2f(program.screen, v.screen[0], v.screen[1]);
        glUniform1i(program.useTexture0, v.useTexture0);
        glUniform1i(program.flipTexture0, v.flipTexture0);
        glUniform1i(program.useTexture1, v.useTexture1);
        glUniform1i(program.alphaFunction, v.alphaFunction);
        glUniform1f(program.alphaReference, v.alphaReference);
        glUniform1i(program.fog, v.fog);
        glUniform2f(program.fogRange, v.fogRange[0], v.fogRange[1]);
        glUniform3f(program.fogColor, v.fogColor[0], v.fogColor[1], v.fogColor[2]);
        program.values = v;
        program.valuesSet = true;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, TargetFramebuffer());
    PointDrawArray(buffer, layout);
    // This binding is stored in the bound vertex array, so it has to follow PointDrawArray, which
    // binds m_drawArray.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffers[stream]);
    glDrawElements(primitive == GfxPrimitive::TriangleList ? GL_TRIANGLES : GL_TRIANGLE_STRIP, count,
                   GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(intptr_t(firstIndex) * 2));
    // Puts the resting vertex array back, so that a later element buffer binding does not land in
    // m_drawArray.
    glBindVertexArray(m_vertexArray);
}

} // namespace vyk
