#pragma once

#include "vykRender/texture/ImageDescription.h"

#include <cstdint>
#include <memory>

namespace vyk {

// The texture file formats, told apart by their bytes since every texture file carries the same extension.
// Every size, offset and count a header gives is checked against the file before the description points
// anywhere, so that a description made from a file never leads outside it.
struct TextureFile {
    // DirectDraw surface: "DDS ", a 124-byte header, then the mip levels.
    static constexpr uint32_t kDdsMagic = 0x20534444;
    static constexpr uint32_t kDdsHeaderSize = 128;
    // DDS header fields, from the file's first byte, and the pixel-format flags.
    static constexpr uint32_t kDdsHeight = 12;
    static constexpr uint32_t kDdsWidth = 16;
    static constexpr uint32_t kDdsMipCount = 28;
    static constexpr uint32_t kDdsFormatFlags = 80;
    static constexpr uint32_t kDdsFourCC = 84;
    static constexpr uint32_t kDdsBitCount = 88;
    static constexpr uint32_t kDdsFormatAlphaPixels = 0x1;
    static constexpr uint32_t kDdsFormatFourCC = 0x4;
    static constexpr uint32_t kDdsFormatRgb = 0x40;
    // Truevision TGA: an 18-byte header; a file may end in the 26-byte footer whose last 18 bytes are the
    // signature "TRUEVISION-XFILE." and a zero byte.
    static constexpr uint32_t kTgaHeaderSize = 18;
    static constexpr uint32_t kTgaFooterSize = 26;
    // The engine's raw image: "!WAR" and a 72-byte header, whose fields lie at these offsets: the pixels'
    // offset and the pixel type (uint32), width and height (int16), the header's depth (uint8) and an
    // extra value (int16).
    static constexpr uint32_t kRawMagic = 0x52415721;
    static constexpr uint32_t kRawHeaderSize = 72;
    static constexpr uint32_t kRawDataOffset = 4;
    static constexpr uint32_t kRawType = 12;
    static constexpr uint32_t kRawWidth = 20;
    static constexpr uint32_t kRawHeight = 24;
    static constexpr uint32_t kRawBitsPerPixel = 32;
    static constexpr uint32_t kRawExtra = 68;
};

// Recognises the texture file (DDS, uncompressed TGA of image type 1 or 2, or raw "!WAR") in the bytes and
// describes it; the description points into the bytes. Null, with a message naming the texture, when the
// bytes are in no known format or are damaged. A TGA or DDS texture whose name holds "_BUMP" is marked as a
// bump map.
std::unique_ptr<ImageDescription> LoadTextureFile(const uint8_t* data, uint32_t size, const char* name);

} // namespace vyk
