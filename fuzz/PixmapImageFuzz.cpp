// Feeds arbitrary bytes to the device pixmap as a DDS file, or as a 4, 24 or 32-bit image of a size the
// bytes give. Every byte the pixmap hands to the texture slots is read here, so that the sanitizer sees
// any upload that reaches past the data.

#include "fuzz/FuzzSupport.h"
#include "vykRender/pc/PixmapImpl.h"
#include "vykRender/texture/ImageDescription.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace PixmapImageFuzz {

namespace {

class ReadingTextures : public vyk::PixmapTextures {
public:
    int32_t AllocTextureSlot(int32_t width, int32_t height, int32_t, int32_t, int32_t bank) override
    {
        if (width < 1 || height < 1)
            __builtin_trap();
        return bank == 1 ? 2049 : 1;
    }
    void UploadTexturePixels(int32_t, const uint8_t* pixels, size_t bytes, int32_t, int32_t) override
    {
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < bytes; ++i)
            sum = sum + pixels[i];
    }
    void FreeTextureSlot(int32_t) override {}
    bool ReducedTextures() const override { return reduced; }

    bool reduced = false;
};

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    if (size < 1)
        return 0;
    ReadingTextures textures;
    textures.reduced = (data[0] & 0x80) != 0;
    const int32_t mode = data[0] & 3;
    ++data;
    --size;
    vyk::ImageDescription image;
    // The pixmap writes a missing mip count back into the header: it gets bytes of its own.
    std::vector<uint8_t> bytes;
    if (mode == 0) {
        bytes.assign(data, data + size);
        image.sourceFlags = vyk::ImageDescription::kWholeDdsFile;
        image.pixels = bytes.data();
        image.dataLength = uint32_t(bytes.size());
        vyk::PixmapImpl pixmap(textures, image, "fuzz.dds");
        return 0;
    }
    if (size < 4)
        return 0;
    // Sides of up to 1023 by 127 keep each run short; the pixels are the rest of the bytes, zero-filled to the
    // size the sides promise, as the texture file reader guarantees.
    const uint16_t width = uint16_t((data[0] | data[1] << 8) & 0x3FF);
    const uint16_t height = uint16_t(data[2] & 0x7F);
    data += 4;
    size -= 4;
    static constexpr uint8_t kDepths[4] = {0, 4, 24, 32};
    const uint8_t depth = kDepths[mode];
    uint8_t palette[16 * 4] = {};
    if (depth == 4) {
        const size_t paletteBytes = size < sizeof palette ? size : sizeof palette;
        std::memcpy(palette, data, paletteBytes);
        data += paletteBytes;
        size -= paletteBytes;
        image.palette = palette;
        image.paletteEntries = 16;
        image.paletteEntryBits = 32;
    }
    bytes.assign((size_t(width) * height * depth + 7) / 8, 0);
    if (!bytes.empty())
        std::memcpy(bytes.data(), data, size < bytes.size() ? size : bytes.size());
    image.bitsPerPixel = depth;
    image.width = width;
    image.height = height;
    image.pixels = bytes.empty() ? nullptr : bytes.data();
    vyk::PixmapImpl pixmap(textures, image, "fuzz");
    return 0;
}

} // namespace PixmapImageFuzz
