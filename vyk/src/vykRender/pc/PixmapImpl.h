#pragma once

#include "vykRender/texture/Pixmap.h"

#include <cstddef>
#include <cstdint>

namespace vyk {

class TextureSlots;
struct ImageDescription;

// What a pixmap needs of the device's texture slots. Keys are slot numbers, plus 2048 for the second
// bank (the lightmap stage's); 0 means no texture. Formats are the source kinds of TextureSlots: 3 is
// 32-bit ARGB (B, G, R, A in memory), 5 to 9 DXT1 to DXT5.
class PixmapTextures {
public:
    virtual ~PixmapTextures() = default;
    // A key of the bank with a texture of the size, format and levels (0 counts as 1); 0 when none is free.
    virtual int32_t AllocTextureSlot(int32_t width, int32_t height, int32_t format, int32_t levels,
                                     int32_t bank) = 0;
    // Converts and uploads the levels of the slot, largest first, from bytes holding all of them.
    virtual void UploadTexturePixels(int32_t key, const uint8_t* pixels, size_t bytes, int32_t width,
                                     int32_t height) = 0;
    virtual void FreeTextureSlot(int32_t key) = 0;
    // The "ReducedTextures" setting: 4-bit images are sampled down to 256 per side.
    virtual bool ReducedTextures() const = 0;
};

// The device's texture slots seen as pixmap textures.
class SlotPixmapTextures : public PixmapTextures {
public:
    SlotPixmapTextures(TextureSlots& slots, bool reducedTextures) : m_slots(slots), m_reduced(reducedTextures) {}
    int32_t AllocTextureSlot(int32_t width, int32_t height, int32_t format, int32_t levels, int32_t bank) override;
    void UploadTexturePixels(int32_t key, const uint8_t* pixels, size_t bytes, int32_t width,
                             int32_t height) override;
    void FreeTextureSlot(int32_t key) override;
    bool ReducedTextures() const override { return m_reduced; }

private:
    TextureSlots& m_slots;
    bool m_reduced;
};

// The device's pixmap: a texture slot holding the image. DDS data goes up in its own format (DXT1 to
// DXT5, 32-bit RGBA, or 24-bit RGB widened to 32 bits) with the flags its format gives; the other images
// become 32-bit textures that are neither translucent nor write depth: 32-bit pixels as they are, 24-bit
// ones opaque, 4-bit palette indices as opaque grey of the inverted palette alpha (the lightmaps' form).
// A DDS whose header promises more than its data holds, or whose format is none of those, gets no texture
// (key 0) and a message naming the texture. Every DDS with a mip count of 0 gets 1 written back into
// its header, which the loader's bytes therefore must allow.
class PixmapImpl : public Pixmap {
public:
    // The side 4-bit images are sampled down to under "ReducedTextures".
    static constexpr int32_t kReducedSide = 256;

    // name is only used in messages.
    PixmapImpl(PixmapTextures& textures, const ImageDescription& image, const char* name = "");
    ~PixmapImpl() override;

    int32_t TextureKey() const override { return m_textureKey; }
    bool UsesAlpha() const override { return m_translucent; }
    bool IsTranslucent() const override { return m_translucent; }
    bool WritesDepth() const override { return m_depthWriting; }
    int32_t GetWidth() const override { return m_width; }
    int32_t GetHeight() const override { return m_height; }
    int32_t GetMemorySize() const override { return int32_t(int64_t(m_bitsPerPixel) * m_height * m_width / 8); }
    int32_t GetBitsPerPixel() const override { return m_bitsPerPixel; }

private:
    void FromDds(const ImageDescription& image, const char* name);
    void FromImage(const ImageDescription& image, const char* name);

    PixmapTextures& m_textures;
    int32_t m_textureKey = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_bitsPerPixel = 0;
    bool m_translucent = false;
    bool m_depthWriting = false;
};

} // namespace vyk
