/*
 * Stands in for a graphics device by keeping in memory what it is told, without drawing anything.
 * CreateDevice has to succeed before textures or a depth surface can be made, and ReleaseDevice
 * takes the textures away again. The setters only update the current state; DrawIndexed copies
 * most of that state into a record, so the list of draws shows what was in force at each one.
 * Counters and lists note calls along the way, while the fail and refuse members make chosen calls
 * fail.
 */
#include "tests/support/RecordingGfxDevice.h"

#include <cstring>

namespace vyk {

// The device's own texture, one byte array per mip level, with width and height being those of
// level 0. The device casts each GfxTexture it is handed to this type unchecked, so only textures
// it made itself may be passed in.
class RecordingGfxDevice::Texture : public GfxTexture {
public:
    int32_t width = 0;
    int32_t height = 0;
    GfxFormat format = kFormatUnknown;
    GfxPool pool = GfxPool::Managed;
    Array<Array<uint8_t>> levels{AllocKind::Debug};
};

namespace {

// Halves the side once per level but never goes below 1: a side of 5 gives 5, 2, 1, 1.
int32_t LevelSide(int32_t side, int32_t level)
{
    side >>= level;
    return side < 1 ? 1 : side;
}

// Bytes per row of the level: a row of pixels, or of 4 by 4 blocks.
int32_t RowPitch(GfxFormat format, int32_t width)
{
    return GfxIsBlockFormat(format) ? int32_t(GfxLevelByteSize(format, width, 1)) : width * GfxBytesPerPixel(format);
}

bool Contains(const Array<GfxFormat>& formats, GfxFormat format)
{
    for (GfxFormat f : formats)
        if (f == format)
            return true;
    return false;
}

} // namespace

RecordingGfxDevice::RecordingGfxDevice()
{
    Adapter adapter;
    std::strcpy(adapter.identifier.description, "Recording adapter");
    adapter.identifier.guid[0] = 1;
    adapter.caps.hardwareTransform = true;
    adapter.caps.canRenderWindowed = true;
    adapter.caps.mipmaps = true;
    adapter.caps.fullScreenGamma = true;
    adapter.caps.maxTextureWidth = adapter.caps.maxTextureHeight = 2048;
    adapter.caps.maxAnisotropy = 8;
    for (const GfxDisplayMode& mode : {GfxDisplayMode{640, 480, kFormatX8R8G8B8, 60},
                                       GfxDisplayMode{800, 600, kFormatX8R8G8B8, 60},
                                       GfxDisplayMode{1280, 1024, kFormatX8R8G8B8, 60}})
        adapter.modes.Add(mode);
    adapters.Add(adapter);
    for (GfxFormat format : {kFormatA8R8G8B8, kFormatX8R8G8B8, kFormatR5G6B5, kFormatX1R5G5B5, kFormatA1R5G5B5,
                             kFormatA4R4G4B4, kFormatDxt1, kFormatDxt2, kFormatDxt3, kFormatDxt4, kFormatDxt5})
        textureFormats.Add(format);
    for (GfxFormat format : {kFormatD24S8, kFormatD32, kFormatD16})
        depthFormats.Add(format);
    // Colour writes start fully on, so a draw recorded before any SetRenderState call already
    // shows every channel enabled.
    m_renderStates[int(GfxRenderState::ColorWriteEnable)] = kColorWriteAll;
}

RecordingGfxDevice::~RecordingGfxDevice()
{
    ReleaseDevice();
}

const uint8_t* RecordingGfxDevice::TextureLevel(const GfxTexture* texture, int32_t level, int32_t* byteCount) const
{
    const Texture* t = static_cast<const Texture*>(texture);
    // A level out of range gives null and leaves byteCount unwritten. Otherwise the pointer goes
    // straight into the texture's storage and lasts only as long as the texture.
    if (level < 0 || level >= t->levels.Count())
        return nullptr;
    if (byteCount)
        *byteCount = t->levels[level].Count();
    return t->levels[level].begin();
}

GfxFormat RecordingGfxDevice::TextureFormat(const GfxTexture* texture) const
{
    return static_cast<const Texture*>(texture)->format;
}

GfxPool RecordingGfxDevice::TexturePool(const GfxTexture* texture) const
{
    return static_cast<const Texture*>(texture)->pool;
}

void RecordingGfxDevice::TextureSize(const GfxTexture* texture, int32_t* width, int32_t* height) const
{
    *width = static_cast<const Texture*>(texture)->width;
    *height = static_cast<const Texture*>(texture)->height;
}

bool RecordingGfxDevice::GetAdapterIdentifier(int32_t adapter, GfxAdapterIdentifier* out)
{
    if (adapter < 0 || adapter >= adapters.Count())
        return false;
    *out = adapters[adapter].identifier;
    return true;
}

bool RecordingGfxDevice::GetDeviceCaps(int32_t adapter, GfxDeviceType type, GfxCaps* out)
{
    if (adapter < 0 || adapter >= adapters.Count())
        return false;
    // hardwareCaps turned off hides the caps from hardware queries only; other device types still
    // get them.
    if (type == GfxDeviceType::Hardware && !adapters[adapter].hardwareCaps)
        return false;
    *out = adapters[adapter].caps;
    return true;
}

int32_t RecordingGfxDevice::ModeCount(int32_t adapter)
{
    // A bad adapter counts as having no modes, and GetMode relies on this to turn away bad
    // adapters with its index check alone.
    return adapter >= 0 && adapter < adapters.Count() ? adapters[adapter].modes.Count() : 0;
}

bool RecordingGfxDevice::GetMode(int32_t adapter, int32_t index, GfxDisplayMode* out)
{
    if (index < 0 || index >= ModeCount(adapter))
        return false;
    *out = adapters[adapter].modes[index];
    return true;
}

bool RecordingGfxDevice::CheckMultisample(int32_t adapter, GfxDeviceType, GfxFormat, bool, int32_t)
{
    // One flag per adapter answers for every format and sample count.
    return adapter >= 0 && adapter < adapters.Count() && adapters[adapter].multisample;
}

bool RecordingGfxDevice::CheckDepthFormat(int32_t, GfxDeviceType, GfxFormat, GfxFormat depth)
{
    return Contains(depthFormats, depth);
}

bool RecordingGfxDevice::IsTextureFormatSupported(int32_t, GfxDeviceType, GfxFormat, GfxFormat format)
{
    return Contains(textureFormats, format);
}

bool RecordingGfxDevice::CreateDevice(const GfxPresentParams& params)
{
    // The old device goes first, so a refused creation leaves no device at all, and none of the
    // old textures.
    ReleaseDevice();
    ++creationAttempts;
    // Counts down once per refusal: with createFailures at 2 the first two calls fail and the
    // third goes on to the checks below.
    if (createFailures > 0) {
        --createFailures;
        m_lastError = "device refused";
        return false;
    }
    // Unlike the countdown, these refusals last as long as their flags are set. One back buffer
    // passes, two don't.
    if ((refuseTwoBackBuffers && params.backBufferCount > 1) || (refuseMultisampling && params.multisamples > 0)) {
        m_lastError = "present parameters refused";
        return false;
    }
    // Only accepted parameters are listed, whereas creationAttempts counts the refused calls too.
    creations.Add(params);
    m_hasDevice = true;
    cursorShown = true;
    return true;
}

void RecordingGfxDevice::ReleaseDevice()
{
    // Without a device nothing happens, so releases counts devices really given up and calling
    // this twice, as the destructor may, does no harm.
    if (!m_hasDevice)
        return;
    // Textures that the caller hasn't released are deleted with the device, so pointers to them
    // must not be used afterwards.
    for (Texture* texture : m_textures)
        delete texture;
    m_textures.Clear();
    depthSurfaceWidth = depthSurfaceHeight = 0;
    m_hasDevice = false;
    ++releases;
}

bool RecordingGfxDevice::CreateDepthSurface(int32_t width, int32_t height)
{
    if (!m_hasDevice || failDepthSurface)
        return false;
    depthSurfaceWidth = width;
    depthSurfaceHeight = height;
    return true;
}

void RecordingGfxDevice::SetRenderState(GfxRenderState renderState, uint32_t value)
{
    // Counted even when the value stays the same, so redundant changes show up in the number.
    ++renderStateChanges;
    m_renderStates[int(renderState)] = value;
}

uint32_t RecordingGfxDevice::GetRenderState(GfxRenderState renderState) const
{
    return m_renderStates[int(renderState)];
}

void RecordingGfxDevice::SetStageState(int32_t stage, GfxStageState stageState, uint32_t value)
{
    // A stage out of range is ignored here and reads as 0 in GetStageState.
    if (stage >= 0 && stage < kGfxStageCount)
        m_stageStates[stage][int(stageState)] = value;
}

uint32_t RecordingGfxDevice::GetStageState(int32_t stage, GfxStageState stageState) const
{
    return stage >= 0 && stage < kGfxStageCount ? m_stageStates[stage][int(stageState)] : 0;
}

void RecordingGfxDevice::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, float, float)
{
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
}

void RecordingGfxDevice::Clear(uint32_t flags, uint32_t color, float, uint32_t)
{
    lastClearFlags = flags;
    lastClearColor = color;
}

bool RecordingGfxDevice::ReadBackBuffer(int32_t, int32_t, int32_t width, int32_t height, uint32_t* out)
{
    if (!m_hasDevice)
        return false;
    // The picture is the last clear colour throughout: draws leave no trace in it and the position
    // asked for plays no part. out needs room for width * height pixels.
    for (int32_t i = 0; i < width * height; ++i)
        out[i] = lastClearColor;
    return true;
}

void RecordingGfxDevice::SetGammaRamp(const uint16_t* red, const uint16_t*, const uint16_t*)
{
    ++gammaRamps;
    // Only the red ramp is kept, and red must point to at least as many entries as lastGammaRed
    // holds.
    std::memcpy(lastGammaRed, red, sizeof lastGammaRed);
}

GfxTexture* RecordingGfxDevice::CreateTexture(int32_t width, int32_t height, int32_t levels, GfxFormat format,
                                              GfxPool pool)
{
    // A format that is neither made of blocks nor has a size per pixel is refused, since no level
    // size could be worked out for it.
    if (!m_hasDevice || failTextures || width < 1 || height < 1 || levels < 1 ||
        !(GfxIsBlockFormat(format) || GfxBytesPerPixel(format) > 0))
        return nullptr;
    Texture* texture = new (AllocKind::Debug) Texture;
    texture->width = width;
    texture->height = height;
    texture->format = format;
    texture->pool = pool;
    for (int32_t level = 0; level < levels; ++level) {
        // Every level is zero-filled and sized from its own sides. At 4 bytes per pixel, 8 by 2
        // with three levels gives 8 by 2, 4 by 1 and 2 by 1, which is 64, 16 and 8 bytes.
        const int32_t size = int32_t(GfxLevelByteSize(format, LevelSide(width, level), LevelSide(height, level)));
        texture->levels.Add(Array<uint8_t>(size, 0, AllocKind::Debug));
    }
    m_textures.Add(texture);
    return texture;
}

void RecordingGfxDevice::ReleaseTexture(GfxTexture* texture)
{
    // Only a texture on the device's list is deleted; null or an unknown pointer is ignored.
    for (int32_t i = 0; i < m_textures.Count(); ++i) {
        if (m_textures[i] == texture) {
            delete m_textures[i];
            m_textures.RemoveAt(i);
            return;
        }
    }
}

int32_t RecordingGfxDevice::TextureLevelCount(const GfxTexture* texture) const
{
    return static_cast<const Texture*>(texture)->levels.Count();
}

bool RecordingGfxDevice::LockTexture(GfxTexture* texture, int32_t level, const GfxRect* rect, bool, GfxLockedRect* out)
{
    Texture* t = static_cast<Texture*>(texture);
    // Compares the count before this lock, so failLockAt 0 fails the first lock counted. Failed
    // locks count as well, since the increment comes first.
    if (locks++ == failLockAt || level < 0 || level >= t->levels.Count())
        return false;
    out->pitch = RowPitch(t->format, LevelSide(t->width, level));
    out->bits = t->levels[level].begin();
    // Moves to the rectangle's first pixel: in a level 8 pixels wide at 4 bytes each the pitch is
    // 32, so top 2 and left 3 give 2 * 32 + 3 * 4 = 76. For block formats bits stays at the start
    // of the level.
    if (rect && !GfxIsBlockFormat(t->format))
        out->bits += rect->top * out->pitch + rect->left * GfxBytesPerPixel(t->format);
    return true;
}

bool RecordingGfxDevice::UnlockTexture(GfxTexture*, int32_t)
{
    // LockTexture hands out the storage itself, so there is nothing to write back.
    return true;
}

bool RecordingGfxDevice::CopyTextureRect(GfxTexture* source, GfxTexture* destination, const GfxRect& rect)
{
    Texture* from = static_cast<Texture*>(source);
    Texture* to = static_cast<Texture*>(destination);
    const int32_t bpp = GfxBytesPerPixel(from->format);
    // The pixels go to the same place in the destination, so the rectangle has to fit both
    // textures. The formats must match because bytes are copied without conversion.
    if (from->format != to->format || bpp == 0 || rect.left < 0 || rect.top < 0 || rect.right > from->width ||
        rect.bottom > from->height || rect.right > to->width || rect.bottom > to->height)
        return false;
    // Copies level 0 only, row by row, since the two textures may differ in width and so in where
    // each row starts.
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        std::memcpy(to->levels[0].begin() + (y * to->width + rect.left) * bpp,
                    from->levels[0].begin() + (y * from->width + rect.left) * bpp, size_t((rect.right - rect.left) * bpp));
    return true;
}

bool RecordingGfxDevice::CopyFrameToTexture(GfxTexture* target)
{
    if (!target)
        return false;
    // The number of draws so far places the copy among them: 3 means after draws 0 to 2 and before
    // draw 3.
    frameCopies.Add(FrameCopy{target, draws.Count()});
    return true;
}

void RecordingGfxDevice::SetVertexData(int32_t buffer, const void* vertices, int32_t bytes)
{
    if (buffer < 0 || buffer >= kGfxVertexBufferCount)
        return;
    Array<uint8_t>& data = vertexData[buffer];
    // Each upload replaces the buffer's former contents, so pointers that Vertex returned earlier
    // must not be kept across it.
    data.Clear();
    const auto* from = static_cast<const uint8_t*>(vertices);
    for (int32_t i = 0; i < bytes; ++i)
        data.Add(from[i]);
    ++vertexUploads;
}

void RecordingGfxDevice::SetIndexData(int32_t stream, const uint16_t* indices, int32_t count)
{
    if (stream < 0 || stream >= kGfxIndexStreamCount)
        return;
    Array<uint16_t>& data = indexData[stream];
    data.Clear();
    for (int32_t i = 0; i < count; ++i)
        data.Add(indices[i]);
    ++indexUploads;
}

const uint8_t* RecordingGfxDevice::Vertex(int32_t buffer, GfxVertexLayout layout, int32_t index) const
{
    if (buffer < 0 || buffer >= kGfxVertexBufferCount)
        return nullptr;
    const Array<uint8_t>& data = vertexData[buffer];
    const int32_t stride = kGfxVertexStride[int(layout)];
    // The whole vertex must lie within the data: with a stride of 32 and 100 bytes, index 2 ends
    // at 96 and is found, while index 3 would end at 128 and gives null.
    return index >= 0 && (index + 1) * stride <= data.Count() ? data.At(index * stride) : nullptr;
}

void RecordingGfxDevice::SetTexture(int32_t stage, GfxTexture* texture)
{
    // Two stages are tracked, the same two that DrawIndexed records; others are ignored.
    if (stage >= 0 && stage < 2)
        m_boundTextures[stage] = texture;
}

void RecordingGfxDevice::SetTransform(const float matrix[16])
{
    std::memcpy(m_transform, matrix, sizeof m_transform);
}

bool RecordingGfxDevice::SetRenderTarget(GfxTexture* target)
{
    // The current target goes into each following draw, while targets keeps every switch in order,
    // repeats and nulls included.
    m_target = target;
    targets.Add(target);
    return true;
}

void RecordingGfxDevice::DrawIndexed(GfxPrimitive primitive, int32_t buffer, GfxVertexLayout layout,
                                     int32_t stream, int32_t firstIndex, int32_t primitiveCount)
{
    Draw draw;
    draw.buffer = buffer;
    draw.primitive = primitive;
    draw.layout = layout;
    draw.stream = stream;
    draw.firstIndex = firstIndex;
    draw.primitiveCount = primitiveCount;
    draw.textures[0] = m_boundTextures[0];
    draw.textures[1] = m_boundTextures[1];
    draw.target = m_target;
    // States and transform are copied by value, so later changes leave this record alone. Stage
    // states and the uploaded vertices and indices aren't copied: the record only names their
    // buffer and stream, whose contents a later upload replaces.
    std::memcpy(draw.renderStates, m_renderStates, sizeof draw.renderStates);
    std::memcpy(draw.transform, m_transform, sizeof draw.transform);
    draws.Add(draw);
}

} // namespace vyk
