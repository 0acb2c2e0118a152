/*
 * Keeps a fixed table of numbered textures in two banks and converts source pixels into formats
 * the device supports. SetDevice comes first, then PickTextureFormats, since allocation and upload
 * read the layouts it fills in. Beside each slot is a saved record, which holds reservations made
 * without a device and the pixels needed to build a texture again. Around a device reset,
 * SaveTexturesForReset completes those records and releases the textures, and ResetTextureSlots
 * makes them again under the same numbers.
 */
#include "vykRender/pc/TextureSlots.h"

#include "vykApp/system/PcSettings.h"
#include "vykRender/device/DeviceError.h"
#include "vykRender/texture/DxtDecoder.h"
#include "vykSys/log/DebugLog.h"

#include <cstring>
#include <utility>

namespace vyk {

namespace {

// The pixel layouts the kinds and their candidates use.
PixelFormatDesc Layout(GfxFormat format)
{
    PixelFormatDesc d;
    d.format = format;
    // The values are the masks of alpha, red, green and blue, four scales left at 0, the four
    // shifts and the bytes per pixel. PickTextureFormats fills in the scales of source layouts. A
    // format with no case, such as the DXT ones, carries just its format.
    switch (format) {
    case kFormatA1R5G5B5: d = {format, 0x8000, 0x7C00, 0x03E0, 0x001F, 0, 0, 0, 0, 15, 10, 5, 0, 2}; break;
    case kFormatR5G6B5: d = {format, 0, 0xF800, 0x07E0, 0x001F, 0, 0, 0, 0, 0, 11, 5, 0, 2}; break;
    case kFormatA4R4G4B4: d = {format, 0xF000, 0x0F00, 0x00F0, 0x000F, 0, 0, 0, 0, 12, 8, 4, 0, 2}; break;
    case kFormatA8R8G8B8:
        d = {format, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, 0, 0, 0, 24, 16, 8, 0, 4};
        break;
    case kFormatX8R8G8B8: d = {format, 0, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, 0, 0, 0, 0, 16, 8, 0, 4}; break;
    default: break;
    }
    return d;
}

// Each kind's source layout, its candidates in order of preference (kinds 0 to 3) and the message when
// none is supported.
struct KindTable {
    GfxFormat source;
    // Entries left out of a shorter list are zero-initialised; the pick passes over
    // kFormatUnknown.
    GfxFormat candidates[4];
    const char* noneMessage;
};

// Indexed by the kind's number, so the rows must stay in the order of the kind constants.
const KindTable kPixelKinds[4] = {
    {kFormatA1R5G5B5, {kFormatA1R5G5B5, kFormatA8R8G8B8, kFormatA4R4G4B4},
     "No texture-format available to pick for 1555 input!"},
    {kFormatR5G6B5, {kFormatR5G6B5, kFormatA1R5G5B5, kFormatA8R8G8B8, kFormatA4R4G4B4},
     "No texture-format available to pick for 0565 input!"},
    {kFormatA4R4G4B4, {kFormatA4R4G4B4, kFormatA8R8G8B8}, "No texture-format available to pick for 4444 input!"},
    {kFormatA8R8G8B8, {kFormatA8R8G8B8, kFormatA4R4G4B4}, "No texture-format available to pick for 8888 input!"},
};

// Indexed by the kind less kDxt1, so the order matters here too.
const GfxFormat kDxtFormats[5] = {kFormatDxt1, kFormatDxt2, kFormatDxt3, kFormatDxt4, kFormatDxt5};

// Largest value of a channel of the mask.
uint32_t ChannelMax(uint32_t mask, uint32_t shift)
{
    // For example 0x7C00 >> 10 is 31, the top of a five-bit channel.
    return mask >> shift;
}

// Factor turning a source channel into the destination's: destination maximum over source maximum, 16.16.
uint32_t Scale(uint32_t sourceMask, uint32_t sourceShift, uint32_t destMask, uint32_t destShift)
{
    // From four bits to eight the factor is (255 << 16) / 15 = 1114112, which is 17.0 in 16.16. A
    // channel the source lacks has a maximum of 0 and gets factor 0 instead of a division by zero.
    const uint32_t sourceMax = ChannelMax(sourceMask, sourceShift);
    return sourceMax == 0 ? 0 : uint32_t((uint64_t(ChannelMax(destMask, destShift)) << 16) / sourceMax);
}

int32_t Halve(int32_t side)
{
    // A side stops at 1 while the other goes on shrinking, as in a mip chain: 8 by 2, 4 by 1, 2 by
    // 1, 1 by 1.
    return side > 1 ? side / 2 : 1;
}

uint32_t ReadPixel(const uint8_t* p, uint32_t bytes)
{
    // Copied with memcpy because the bytes need not be aligned for a wider read. A size other than
    // 4 is read as 16 bits.
    if (bytes == 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void WritePixel(uint8_t* p, uint32_t bytes, uint32_t value)
{
    if (bytes == 4) {
        std::memcpy(p, &value, 4);
    } else {
        const uint16_t v = uint16_t(value);
        std::memcpy(p, &v, 2);
    }
}

uint32_t ConvertChannel(uint32_t pixel, uint32_t sourceMask, uint32_t sourceShift, uint32_t scale, uint32_t destShift,
                        uint32_t destMask)
{
    // Brings the channel down to bit 0, scales it, drops the 16 fraction bits and moves it to its
    // new place. Red of the 4444 pixel 0x0A00 is 10; 10 * 1114112 >> 16 is 170, which lands in
    // 8888 as 0x00AA0000.
    return ((uint32_t((uint64_t((pixel & sourceMask) >> sourceShift) * scale) >> 16)) << destShift) & destMask;
}

// Bytes per row of a level in the layout: a row of pixels, or of blocks.
uint32_t RowBytes(const PixelFormatDesc& desc, int32_t width)
{
    return TextureSlots::SurfaceByteSize(desc, width, 1);
}

int32_t Rows(const PixelFormatDesc& desc, int32_t height)
{
    // Block formats store four pixel rows in each row of blocks, rounded up: a height of 6 takes 2
    // rows and a height of 1 still takes one.
    return GfxIsBlockFormat(desc.format) ? (height + 3) / 4 : height;
}

} // namespace

TextureSlots::TextureSlots()
{
    m_slots = Array<TextureSlot>(kSlotCount, TextureSlot{}, AllocKind::Texture);
    m_saved = Array<SavedTexture>(kSlotCount, SavedTexture{}, AllocKind::Texture);
    // The first slot of each bank is marked in use so that a search cannot hand it out. Slot 0 has
    // to stay reserved because 0 is what a failed allocation returns.
    m_slots[0].state = m_slots[kPoolSize].state = TextureSlot::kInUse;
}

TextureSlots::~TextureSlots()
{
    if (!HasDevice())
        return;
    for (TextureSlot& slot : m_slots)
        if (slot.texture)
            m_device->ReleaseTexture(slot.texture);
}

void TextureSlots::SetDevice(GfxDevice* device, int32_t adapter, GfxDeviceType type, GfxFormat backBuffer)
{
    m_device = device;
    m_adapter = adapter;
    m_deviceType = type;
    m_backBuffer = backBuffer;
}

bool TextureSlots::HasDevice() const
{
    // A device object may be set while it has no device behind it; both must be there before
    // textures can be made or locked.
    return m_device && m_device->HasDevice();
}

uint32_t TextureSlots::SurfaceByteSize(const PixelFormatDesc& desc, int32_t width, int32_t height)
{
    if (GfxIsBlockFormat(desc.format))
        return GfxLevelByteSize(desc.format, width, height);
    return width > 0 && height > 0 ? uint32_t(width) * desc.bytesPerPixel * uint32_t(height) : 0;
}

void TextureSlots::PickTextureFormats(const PcSettings& settings)
{
    // Support depends on the adapter, device type and back buffer given to SetDevice. Without a
    // device object no format counts as supported.
    const auto supported = [this](GfxFormat format) {
        return m_device && m_device->IsTextureFormatSupported(m_adapter, m_deviceType, m_backBuffer, format);
    };
    // These four kinds come before the others because the movie and DXT kinds below fall back on
    // the destinations chosen here.
    for (int32_t kind : {k565, k1555, k4444, k8888}) {
        const KindTable& table = kPixelKinds[kind];
        GfxFormat chosen = kFormatUnknown;
        for (GfxFormat candidate : table.candidates)
            if (candidate != kFormatUnknown && supported(candidate)) {
                chosen = candidate;
                break;
            }
        if (chosen == kFormatUnknown)
            ShowDeviceError("%s", table.noneMessage);
        TextureKindInfo& info = m_kinds[kind];
        info.source = Layout(table.source);
        info.destination = Layout(chosen);
        PixelFormatDesc& s = info.source;
        const PixelFormatDesc& d = info.destination;
        // 565 has no source alpha to scale. The conversion ignores this factor and makes the
        // pixels opaque instead.
        s.alphaScale = kind == k565 ? 65536 : Scale(s.alphaMask, s.alphaShift, d.alphaMask, d.alphaShift);
        s.redScale = Scale(s.redMask, s.redShift, d.redMask, d.redShift);
        s.greenScale = Scale(s.greenMask, s.greenShift, d.greenMask, d.greenShift);
        s.blueScale = Scale(s.blueMask, s.blueShift, d.blueMask, d.blueShift);
    }
    for (int32_t kind : {kMovieDevice, kMovieSystem}) {
        TextureKindInfo& info = m_kinds[kind];
        info.source = Layout(kFormatX8R8G8B8);
        // Reduced quality takes the 565 kind's choice outright; otherwise that choice is the last
        // resort after the two 32-bit formats.
        if (settings.ReduceMovieQuality)
            info.destination = m_kinds[k565].destination;
        else if (supported(kFormatX8R8G8B8))
            info.destination = Layout(kFormatX8R8G8B8);
        else if (supported(kFormatA8R8G8B8))
            info.destination = Layout(kFormatA8R8G8B8);
        else
            info.destination = m_kinds[k565].destination;
    }
    for (int32_t kind = kDxt1; kind <= kDxt5; ++kind) {
        TextureKindInfo& info = m_kinds[kind];
        const GfxFormat dxt = kDxtFormats[kind - kDxt1];
        info.source = Layout(dxt);
        // When DXT is turned off or unsupported, the blocks are decoded on upload. DXT1 has at
        // most one bit of alpha, so it takes the 1555 kind's choice; the others need more and take
        // that of 8888.
        if (!settings.DisableHWDXTC && supported(dxt))
            info.destination = Layout(dxt);
        else
            info.destination = m_kinds[kind == kDxt1 ? k1555 : k8888].destination;
    }
}

int32_t TextureSlots::AllocTexture(int32_t width, int32_t height, int32_t kind, int32_t levels, bool secondStage)
{
    return AllocTextureSlot(width, height, kind, -1, levels, secondStage);
}

int32_t TextureSlots::AllocTextureSlot(int32_t width, int32_t height, int32_t kind, int32_t slot, int32_t levels,
                                       bool secondStage)
{
    // A texture has at least its top level, so a count of zero or less becomes 1.
    if (levels < 1)
        levels = 1;
    if (slot == 0)
        return 0;
    if (kind < 0 || kind >= kKindCount || kind == 4 || width < 1 || height < 1) {
        DebugPrint("TextureSlots::AllocTextureSlot: cannot make a texture of kind %d, %d by %d\n", kind, width, height);
        return 0;
    }
    // The stage only picks the bank that is searched when slot is -1; a forced slot number already
    // says which bank it is in.
    const int32_t first = secondStage ? kPoolSize : 0;
    if (slot != -1) {
        if (!IsValidSlot(slot)) {
            DebugPrint("TextureSlots::AllocTextureSlot: there is no texture slot %d\n", slot);
            return 0;
        }
        if (m_slots[slot].state != TextureSlot::kFree)
            ShowDeviceError("Forced texture-slot not free!");
    }
    // With no device the request is only recorded, and ResetTextureSlots makes the texture later.
    // The search therefore looks for a free saved record, as the slots themselves show nothing of
    // such reservations.
    if (!HasDevice()) {
        if (slot == -1) {
            for (int32_t n = first + 1; n < first + kPoolSize && slot == -1; ++n)
                if (!m_saved[n].IsKept())
                    slot = n;
            if (slot == -1)
                return 0;
        }
        SavedTexture& saved = m_saved[slot];
        // Pixels of an earlier holder must go, or they would be uploaded into the new texture.
        saved.pixels.Clear();
        saved.reserved = true;
        saved.width = width;
        saved.height = height;
        saved.kind = kind;
        saved.levels = levels;
        // The source format is recorded, not the destination, since the kept pixels are in the
        // source layout.
        saved.format = m_kinds[kind].source.format;
        return slot;
    }
    if (slot == -1) {
        for (int32_t n = first + 1; n < first + kPoolSize && slot == -1; ++n)
            if (m_slots[n].state == TextureSlot::kFree)
                slot = n;
        if (slot == -1)
            return 0;
    }
    TextureSlot& s = m_slots[slot];
    // The asked size and level count are kept apart from what is made, so that a rebuild starts
    // from the request and does not halve an already halved size.
    s.askedWidth = width;
    s.askedHeight = height;
    s.askedLevels = levels;
    s.halved = false;
    // Reduced textures lose their largest level: 128 by 128 with 5 levels becomes 64 by 64 with 4.
    // Small textures, and those with one or two levels, keep their size.
    if (m_reducedTextures && width > 64 && height > 64 && levels > 2) {
        width /= 2;
        height /= 2;
        --levels;
        s.halved = true;
    }
    const GfxPool pool = kind == kMovieDevice   ? GfxPool::Default
                         : kind == kMovieSystem ? GfxPool::SystemMemory
                                                : GfxPool::Managed;
    // With mipmapping off just one level is made, while askedLevels still holds the full count.
    const int32_t made = m_mipMap ? levels : 1;
    s.texture = m_device->CreateTexture(width, height, made, m_kinds[kind].destination.format, pool);
    if (!s.texture)
        ShowDeviceError("Can't allocate texture! %d %d", width, height);
    s.width = width;
    s.height = height;
    s.state = TextureSlot::kInUse;
    s.kind = kind;
    s.levels = made;
    return slot;
}

void TextureSlots::ConvertTexturePixels(const TextureSlot& slot, int32_t level, const uint8_t* source, int32_t width,
                                        int32_t height)
{
    // Pixels take one of three ways into the locked level: a plain copy when the layouts agree,
    // decoding for DXT blocks, or a channel by channel conversion.
    const PixelFormatDesc& s = m_kinds[slot.kind].source;
    const PixelFormatDesc& d = m_kinds[slot.kind].destination;
    if (s.format != d.format && slot.kind > kDxt5)
        ShowDeviceError("Unknown texture-format!");
    GfxLockedRect locked;
    if (!m_device->LockTexture(slot.texture, level, nullptr, false, &locked)) {
        DeviceDebugPrint("Can't Lock surface!!!\n");
        return;
    }
    if (s.format == d.format) {
        // Source rows are packed tightly but the locked rows lie pitch bytes apart, so the copy
        // goes row by row. For block formats a row is a row of blocks.
        const uint32_t rowBytes = RowBytes(s, width);
        for (int32_t row = 0; row < Rows(s, height); ++row)
            std::memcpy(locked.bits + int64_t(row) * locked.pitch, source + int64_t(row) * rowBytes, rowBytes);
    } else if (slot.kind >= kDxt1 && slot.kind <= kDxt5) {
        const uint32_t rowBytes = uint32_t(width) * d.bytesPerPixel;
        // The decoder is given no pitch and writes its rows tightly packed. It can write straight
        // into the texture only when the pitch equals the row size; otherwise it fills a temporary
        // buffer that is copied out by rows.
        if (uint32_t(locked.pitch) == rowBytes) {
            // The last argument is the DXT number, 1 to 5, counted from kDxt1.
            DxtDecode(source, width, height, d.format, locked.bits, slot.kind - kDxt1 + 1);
        } else {
            Array<uint8_t> decoded(int32_t(rowBytes * uint32_t(height)), 0, AllocKind::Texture);
            DxtDecode(source, width, height, d.format, decoded.begin(), slot.kind - kDxt1 + 1);
            for (int32_t row = 0; row < height; ++row)
                std::memcpy(locked.bits + int64_t(row) * locked.pitch, decoded.begin() + int64_t(row) * rowBytes,
                            rowBytes);
        }
    } else {
        // A 565 pixel carries no alpha, so each alpha bit of the destination is set to make it
        // opaque. The other kinds start from 0 and convert their own alpha.
        const uint32_t opaque = slot.kind == k565 ? d.alphaMask : 0;
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* in = source + int64_t(y) * width * s.bytesPerPixel;
            uint8_t* out = locked.bits + int64_t(y) * locked.pitch;
            for (int32_t x = 0; x < width; ++x, in += s.bytesPerPixel, out += d.bytesPerPixel) {
                const uint32_t p = ReadPixel(in, s.bytesPerPixel);
                uint32_t value = opaque;
                if (slot.kind != k565)
                    value |= ConvertChannel(p, s.alphaMask, s.alphaShift, s.alphaScale, d.alphaShift, d.alphaMask);
                value |= ConvertChannel(p, s.redMask, s.redShift, s.redScale, d.redShift, d.redMask);
                value |= ConvertChannel(p, s.greenMask, s.greenShift, s.greenScale, d.greenShift, d.greenMask);
                value |= ConvertChannel(p, s.blueMask, s.blueShift, s.blueScale, d.blueShift, d.blueMask);
                WritePixel(out, d.bytesPerPixel, value);
            }
        }
    }
    m_device->UnlockTexture(slot.texture, level);
}

void TextureSlots::UploadTexturePixels(int32_t slot, const uint8_t* pixels, int32_t width, int32_t height)
{
    // The length of the buffer is not known here, so no limit applies: the caller must supply each
    // level that will be read, largest first, in the source layout.
    Upload(slot, pixels, UINT64_MAX, width, height);
}

void TextureSlots::Upload(int32_t slot, const uint8_t* pixels, uint64_t available, int32_t width, int32_t height)
{
    if (slot == 0)
        return;
    if (!IsValidSlot(slot)) {
        DebugPrint("TextureSlots::UploadTexturePixels: there is no texture slot %d\n", slot);
        return;
    }
    if (!HasDevice()) {
        const SavedTexture& saved = m_saved[slot];
        if (saved.kind == kMovieDevice || saved.kind == kMovieSystem)
            ShowDeviceError("Can't convert pixels for a BINK-texture!\n");
        // The copy takes as many levels as were asked for at allocation, so the pixels must hold
        // them all.
        KeepSourceCopy(slot, pixels, width, height, saved.levels);
        return;
    }
    const TextureSlot& s = m_slots[slot];
    if (s.state != TextureSlot::kInUse || !s.texture) {
        DebugPrint("TextureSlots::UploadTexturePixels: texture slot %d holds no texture\n", slot);
        return;
    }
    if (s.kind == kMovieDevice || s.kind == kMovieSystem)
        ShowDeviceError("Can't convert pixels for a BINK-texture!\n");
    const PixelFormatDesc& source = m_kinds[s.kind].source;
    uint64_t offset = 0;
    int32_t w = width, h = height;
    // The texture was made at half size, so the first source level is passed over. For a 128 by
    // 128 image of kind 8888 that moves the offset by 65536 bytes and starts at 64 by 64.
    if (s.halved) {
        offset += SurfaceByteSize(source, w, h);
        w = Halve(w);
        h = Halve(h);
    }
    for (int32_t i = 0; i < m_device->TextureLevelCount(s.texture); ++i) {
        const uint32_t size = SurfaceByteSize(source, w, h);
        // Stops at the first level the buffer does not wholly contain; that level and the smaller
        // ones are left unfilled.
        if (offset + size > available)
            break;
        ConvertTexturePixels(s, i, pixels + offset, w, h);
        offset += size;
        w = Halve(w);
        h = Halve(h);
    }
    if (source.format == m_kinds[s.kind].destination.format && !m_reducedTextures) {
        // The device's own pixels are read back when it goes; an older copy would bring back older pixels.
        m_saved[slot] = SavedTexture{};
        return;
    }
    // Pixels that cannot be read back from the device as they were given are kept here instead.
    // The kind has to be set before KeepSourceCopy, which takes the layout from it.
    SavedTexture& saved = m_saved[slot];
    saved.kind = s.kind;
    saved.format = source.format;
    saved.levels = s.askedLevels;
    // The skipped top level counts too: 5 levels asked and halved makes 4, and 4 + 1 are copied,
    // so a rebuild can skip the top one again.
    const int32_t copied = s.levels + (s.halved ? 1 : 0);
    uint64_t needed = 0;
    w = width;
    h = height;
    for (int32_t i = 0; i < copied; ++i, w = Halve(w), h = Halve(h))
        needed += SurfaceByteSize(source, w, h);
    // If the buffer is shorter than those levels, nothing is copied, and the record keeps only the
    // size, kind and level count.
    KeepSourceCopy(slot, pixels, width, height, needed <= available ? copied : 0);
}

void TextureSlots::KeepSourceCopy(int32_t slot, const uint8_t* pixels, int32_t width, int32_t height,
                                  int32_t copiedLevels)
{
    SavedTexture& saved = m_saved[slot];
    const PixelFormatDesc& source = m_kinds[saved.kind].source;
    uint32_t bytes = 0;
    int32_t w = width, h = height;
    // Sums the levels as they lie in the source, each following the one before it with no gap.
    for (int32_t i = 0; i < copiedLevels; ++i, w = Halve(w), h = Halve(h))
        bytes += SurfaceByteSize(source, w, h);
    saved.pixels = Array<uint8_t>(int32_t(bytes), 0, AllocKind::Texture);
    if (bytes > 0)
        std::memcpy(saved.pixels.begin(), pixels, bytes);
    saved.reserved = true;
    saved.width = width;
    saved.height = height;
}

void TextureSlots::FreeTextureSlot(int32_t slot)
{
    if (!IsValidSlot(slot))
        return;
    TextureSlot& s = m_slots[slot];
    // The texture can be released only through a live device, but the slot and its saved record
    // are cleared either way. A record left behind would bring the texture back at the next reset.
    if (s.texture && HasDevice())
        m_device->ReleaseTexture(s.texture);
    s.texture = nullptr;
    s.state = TextureSlot::kFree;
    m_saved[slot] = SavedTexture{};
}

void TextureSlots::SaveTexturesForReset()
{
    // Saving runs once per reset: it disarms itself at the end and ResetTextureSlots arms it
    // again, so a second call in between does nothing.
    if (!HasDevice() || !m_saveArmed)
        return;
    for (int32_t n = 1; n < kSlotCount; ++n) {
        TextureSlot& slot = m_slots[n];
        if (slot.state != TextureSlot::kInUse || !slot.texture)
            continue;
        SavedTexture& saved = m_saved[n];
        // A record already kept holds the source pixels from the upload and is left as it is.
        if (!saved.IsKept()) {
            const TextureKindInfo& kind = m_kinds[slot.kind];
            saved.kind = slot.kind;
            // Read back only where the device's layout is the source layout and the size is the one asked
            // for, so that the pixels can be uploaded again as they are; any other slot never had its
            // source pixels kept (it was never filled) and comes back empty at its asked size.
            const bool readBack = slot.kind != kMovieDevice && slot.kind != kMovieSystem &&
                                  kind.source.format == kind.destination.format && !slot.halved;
            saved.reserved = true;
            saved.width = slot.askedWidth;
            saved.height = slot.askedHeight;
            saved.levels = slot.askedLevels;
            saved.format = kind.source.format;
            if (readBack && !ReadBack(n))
                DeviceDebugPrint("Can't Lock surface!!!\n");
        }
        // Released after any read back, whether or not that succeeded. The slot stays in use until
        // ResetTextureSlots clears the table.
        m_device->ReleaseTexture(slot.texture);
        slot.texture = nullptr;
    }
    m_saveArmed = false;
}

bool TextureSlots::ReadBack(int32_t n)
{
    const TextureSlot& slot = m_slots[n];
    SavedTexture& saved = m_saved[n];
    const PixelFormatDesc& desc = m_kinds[slot.kind].destination;
    const int32_t levels = m_device->TextureLevelCount(slot.texture);
    // The first pass adds up the size of the levels and the second copies them, largest first and
    // without pitch padding, which is the arrangement Upload reads.
    uint32_t bytes = 0;
    int32_t w = slot.width, h = slot.height;
    for (int32_t i = 0; i < levels; ++i, w = Halve(w), h = Halve(h))
        bytes += SurfaceByteSize(desc, w, h);
    Array<uint8_t> copy(int32_t(bytes), 0, AllocKind::Texture);
    uint8_t* out = copy.begin();
    w = slot.width;
    h = slot.height;
    for (int32_t i = 0; i < levels; ++i, w = Halve(w), h = Halve(h)) {
        GfxLockedRect locked;
        if (!m_device->LockTexture(slot.texture, i, nullptr, true, &locked))
            return false;
        const uint32_t rowBytes = RowBytes(desc, w);
        for (int32_t row = 0; row < Rows(desc, h); ++row, out += rowBytes)
            std::memcpy(out, locked.bits + int64_t(row) * locked.pitch, rowBytes);
        m_device->UnlockTexture(slot.texture, i);
    }
    // Handed over only when all levels have been read, so a failed lock leaves the record without
    // half-filled pixels.
    saved.pixels = std::move(copy);
    return true;
}

bool TextureSlots::ResetTextureSlots()
{
    if (!HasDevice())
        return false;
    // The entries are wiped without releasing their textures, so SaveTexturesForReset has to have
    // released them beforehand.
    for (TextureSlot& slot : m_slots)
        slot = TextureSlot{};
    m_slots[0].state = m_slots[kPoolSize].state = TextureSlot::kInUse;
    // The old records are moved out first because allocating and uploading write to m_saved, while
    // the pixels are still being read from the old ones.
    Array<SavedTexture> saved = std::move(m_saved);
    m_saved = Array<SavedTexture>(kSlotCount, SavedTexture{}, AllocKind::Texture);
    // When the flag is off, the saved textures are dropped for this one reset; it is turned on
    // again below.
    if (m_rebuildSaved) {
        for (int32_t n = 1; n < kSlotCount; ++n) {
            const SavedTexture& record = saved[n];
            if (!record.IsKept() || n == kPoolSize)
                continue;
            // The slot number is forced so that numbers held elsewhere still name the same
            // texture. A slot that cannot be made is skipped and the rest go on.
            if (AllocTextureSlot(record.width, record.height, record.kind, n, record.levels, false) != n)
                continue;
            // The real byte count goes along as the limit, since a record may hold fewer levels
            // than the new texture has.
            if (record.pixels.Count() > 0 && record.kind != kMovieDevice && record.kind != kMovieSystem)
                Upload(n, record.pixels.begin(), uint64_t(record.pixels.Count()), record.width, record.height);
        }
    }
    m_rebuildSaved = true;
    m_saveArmed = true;
    return true;
}

bool TextureSlots::GetTextureSlotInfo(int32_t slot, GfxFormat* format, int32_t* width, int32_t* height) const
{
    // On failure the outputs are left untouched. Otherwise they give the device's format and the
    // size as made, which for a halved slot is half the size asked for.
    if (!IsValidSlot(slot) || m_slots[slot].state != TextureSlot::kInUse)
        return false;
    *format = m_kinds[m_slots[slot].kind].destination.format;
    *width = m_slots[slot].width;
    *height = m_slots[slot].height;
    return true;
}

bool TextureSlots::LockTextureSlot(int32_t slot, GfxLockedRect* out, const GfxRect* rect)
{
    // Locks the largest level made, so a rectangle for a halved slot is in the halved size. A
    // successful lock is ended with UnlockTextureSlot.
    return HasDevice() && IsValidSlot(slot) && m_slots[slot].texture &&
           m_device->LockTexture(m_slots[slot].texture, 0, rect, false, out);
}

bool TextureSlots::UnlockTextureSlot(int32_t slot)
{
    return HasDevice() && IsValidSlot(slot) && m_slots[slot].texture &&
           m_device->UnlockTexture(m_slots[slot].texture, 0);
}

bool TextureSlots::CopyTextureSlot(int32_t source, int32_t destination, const GfxRect& rect)
{
    return HasDevice() && IsValidSlot(source) && IsValidSlot(destination) && m_slots[source].texture &&
           m_slots[destination].texture &&
           m_device->CopyTextureRect(m_slots[source].texture, m_slots[destination].texture, rect);
}

} // namespace vyk
