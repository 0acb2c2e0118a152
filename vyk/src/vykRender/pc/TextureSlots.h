#pragma once

#include "platform/gfx/GfxDevice.h"
#include "vykSys/containers/Array.h"

#include <cstdint>

class PcSettings;

namespace vyk {

// A pixel layout: format code (for block formats the four-character code), channel masks, per-channel
// conversion factors (16.16, source kinds only), the bit position of each mask's lowest bit and bytes
// per pixel. Fourteen 32-bit words.
struct PixelFormatDesc {
    uint32_t format = kFormatUnknown;
    uint32_t alphaMask = 0, redMask = 0, greenMask = 0, blueMask = 0;
    uint32_t alphaScale = 0, redScale = 0, greenScale = 0, blueScale = 0;
    uint32_t alphaShift = 0, redShift = 0, greenShift = 0, blueShift = 0;
    uint32_t bytesPerPixel = 0;
};

// What a kind of source pixels is and the device format chosen to stand in for it.
struct TextureKindInfo {
    PixelFormatDesc source;
    PixelFormatDesc destination;
};

// One of the 4096 texture slots. Slot 0 and slot 2048 are always in use without a texture: they stand
// for no texture.
struct TextureSlot {
    static constexpr int32_t kFree = -1;
    static constexpr int32_t kInUse = 0;

    int32_t width = 0; // after halving
    int32_t height = 0;
    int32_t state = kFree;
    int32_t kind = 0;
    int32_t levels = 0;
    GfxTexture* texture = nullptr;
    bool halved = false;
    // The size and level count asked for, before halving: an empty slot comes back at them.
    int32_t askedWidth = 0;
    int32_t askedHeight = 0;
    int32_t askedLevels = 0;
};

// The pixels a slot is rebuilt from after the device is made again: the source pixels of the last upload
// (source layout), or the device's own pixels read back before it went (in the same layout, since they
// are only read back where the two layouts are one). A record without pixels but marked reserved comes
// back as an empty texture.
struct SavedTexture {
    Array<uint8_t> pixels{AllocKind::Texture};
    bool reserved = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t kind = 0;
    int32_t levels = 0; // asked for at allocation
    uint32_t format = kFormatUnknown;

    bool IsKept() const { return reserved || pixels.Count() > 0; }
};

// The texture slots of the graphics device: the device format chosen for each kind of source pixels,
// slots and their textures, conversion and upload of source pixels (DXT decoded in software where the
// device cannot take it), and the saved copies that bring every slot back at its number after the device
// is made again. The device (or none, between devices) is handed over by the creation code.
class TextureSlots {
public:
    static constexpr int32_t kSlotCount = 4096;
    static constexpr int32_t kPoolSize = 2048; // slots 0-2047: pool 0; 2048-4095: the second stage's pool
    static constexpr int32_t kKindCount = 12;

    // Source pixel kinds.
    enum Kind : int32_t {
        k1555 = 0, k565 = 1, k4444 = 2, k8888 = 3,
        kDxt1 = 5, kDxt2 = 6, kDxt3 = 7, kDxt4 = 8, kDxt5 = 9,
        kMovieDevice = 10, kMovieSystem = 11,
    };

    TextureSlots();
    ~TextureSlots();
    TextureSlots(const TextureSlots&) = delete;
    TextureSlots& operator=(const TextureSlots&) = delete;

    // The device the slots' textures live on (null between devices) and what its formats are tested
    // against.
    void SetDevice(GfxDevice* device, int32_t adapter, GfxDeviceType type, GfxFormat backBuffer);
    bool HasDevice() const;

    // Chooses each kind's device format; a kind of 0 to 3 without any ends in the fatal box.
    void PickTextureFormats(const PcSettings& settings);
    const TextureKindInfo& KindInfo(int32_t kind) const { return m_kinds[kind]; }

    // A slot of any free number; 0 when none.
    int32_t AllocTexture(int32_t width, int32_t height, int32_t kind, int32_t levels, bool secondStage);
    // A slot of the given number (1 to 4095), or of any free number of the pool with -1.
    int32_t AllocTextureSlot(int32_t width, int32_t height, int32_t kind, int32_t slot, int32_t levels,
                             bool secondStage);
    // Converts and uploads a mip chain in the kind's source layout, largest level first.
    void UploadTexturePixels(int32_t slot, const uint8_t* pixels, int32_t width, int32_t height);
    void FreeTextureSlot(int32_t slot);
    // After each device creation: frees every slot and rebuilds the saved ones at their numbers.
    bool ResetTextureSlots();
    // Before the device goes: keeps what every slot needs to come back and releases the textures.
    void SaveTexturesForReset();

    // For the movie player.
    bool GetTextureSlotInfo(int32_t slot, GfxFormat* format, int32_t* width, int32_t* height) const;
    bool LockTextureSlot(int32_t slot, GfxLockedRect* out, const GfxRect* rect);
    bool UnlockTextureSlot(int32_t slot);
    bool CopyTextureSlot(int32_t source, int32_t destination, const GfxRect& rect);

    static uint32_t SurfaceByteSize(const PixelFormatDesc& desc, int32_t width, int32_t height);

    const TextureSlot& Slot(int32_t slot) const { return m_slots[slot]; }
    const SavedTexture& Saved(int32_t slot) const { return m_saved[slot]; }
    // The settings read at allocation and upload: ReducedTextures and MipMap.
    void SetOptions(bool reducedTextures, bool mipMap)
    {
        m_reducedTextures = reducedTextures;
        m_mipMap = mipMap;
    }

private:
    bool IsValidSlot(int32_t slot) const { return slot > 0 && slot < kSlotCount && slot != kPoolSize; }
    void ConvertTexturePixels(const TextureSlot& slot, int32_t level, const uint8_t* source, int32_t width,
                              int32_t height);
    // Converts the levels the source bytes cover (all of them when the caller gives the whole chain).
    void Upload(int32_t slot, const uint8_t* pixels, uint64_t available, int32_t width, int32_t height);
    void KeepSourceCopy(int32_t slot, const uint8_t* pixels, int32_t width, int32_t height, int32_t copiedLevels);
    // Reads a slot's levels back into its saved record; false when a level cannot be locked.
    bool ReadBack(int32_t slot);

    TextureKindInfo m_kinds[kKindCount];
    Array<TextureSlot> m_slots{AllocKind::Texture};
    Array<SavedTexture> m_saved{AllocKind::Texture};
    GfxDevice* m_device = nullptr;
    int32_t m_adapter = 0;
    GfxDeviceType m_deviceType = GfxDeviceType::Hardware;
    GfxFormat m_backBuffer = kFormatX8R8G8B8;
    bool m_reducedTextures = false;
    bool m_mipMap = true;
    bool m_saveArmed = false;
    bool m_rebuildSaved = false; // the first reset only empties the saved table
};

} // namespace vyk
