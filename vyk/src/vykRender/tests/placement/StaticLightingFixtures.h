#pragma once

// Lighting blocks built byte by byte, as the lighting tools write them, and a device that makes pixmaps.

#include "tests/support/RecordingRenderDevice.h"
#include "vykRender/tests/renderdata/ModelFakes.h"
#include "vykRender/texture/ImageDescription.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lighttest {

// The image flag the reader sets on every image it accepts.
inline constexpr uint8_t kDataPresent = 0x1;

struct Block {
    static constexpr uint8_t kPaletteByte = 0x5A;
    static constexpr uint8_t kPixelByte = 0x11;

    // Component k of colour i, exact in a float.
    static float ColourValue(int32_t i, int32_t k) { return float(i % 8) * 0.125f + float(k) * 0.25f - 0.25f; }

    Block& U8(uint8_t v)
    {
        bytes.push_back(char(v));
        return *this;
    }
    Block& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    Block& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
    Block& F(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return U32(bits);
    }
    Block& Text(const std::string& text)
    {
        bytes += text;
        return *this;
    }
    Block& Append(const Block& other) { return Text(other.bytes); }

    // Name, the three flag bytes and the group flags.
    Block& Header(const std::string& name, uint8_t lit, uint8_t lightmaps, uint8_t noLightmapColours,
                  const std::vector<uint8_t>& groups)
    {
        U32(uint32_t(name.size())).Text(name).U8(lit).U8(lightmaps).U8(noLightmapColours);
        U32(uint32_t(groups.size()));
        for (uint8_t g : groups)
            U8(g);
        return *this;
    }
    // The count, then that many colours.
    Block& Colours(int32_t count)
    {
        U32(uint32_t(count));
        for (int32_t i = 0; i < count; ++i)
            F(ColourValue(i, 0)).F(ColourValue(i, 1)).F(ColourValue(i, 2)).F(ColourValue(i, 3));
        return *this;
    }
    // An image's name and header alone: what the reader takes of an image it refuses.
    Block& ImageHeader(const std::string& name, uint8_t bitsPerPixel, uint16_t width, uint16_t height,
                       uint16_t paletteEntries = 0, uint16_t flags = 0)
    {
        U32(uint32_t(name.size())).Text(name);
        U16(paletteEntries ? 1 : 0).U8(bitsPerPixel).U8(32).U16(paletteEntries).U16(flags).U16(width).U16(height);
        return *this;
    }
    // A whole image: header, palette (with entries) of 32-bit entries, then width x height x bits / 8 bytes.
    Block& Image(const std::string& name, uint8_t bitsPerPixel, uint16_t width, uint16_t height,
                 uint16_t paletteEntries = 0, uint16_t flags = 0)
    {
        ImageHeader(name, bitsPerPixel, width, height, paletteEntries, flags);
        bytes.append(size_t(paletteEntries) * 4, char(kPaletteByte));
        bytes.append(size_t(width) * height * bitsPerPixel / 8, char(kPixelByte));
        return *this;
    }

    std::string bytes;
};

// What the device was given to make a pixmap of.
struct MadeImage {
    int32_t width;
    int32_t height;
    uint8_t sourceFlags;
    uint8_t formatFlags;
};

// A recording device that makes a fake pixmap of every image and keeps what it was given.
class PixmapDevice : public vyk::RecordingRenderDevice {
public:
    vyk::Pixmap* CreatePixmap(const vyk::ImageDescription& image) override
    {
        images.push_back({image.width, image.height, image.sourceFlags, image.formatFlags});
        return new rendertest::FakePixmap;
    }

    std::vector<MadeImage> images;
};

} // namespace lighttest
