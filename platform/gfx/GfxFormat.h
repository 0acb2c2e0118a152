#pragma once

#include <cstdint>

namespace vyk {

// Pixel, depth and block formats by the numbers the settings file stores for a display mode
// (ScreenDepth) and the texture code keeps in its format descriptions. The block formats are their
// four-character codes read as a little-endian word.
using GfxFormat = uint32_t;

constexpr GfxFormat MakeFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

constexpr GfxFormat kFormatUnknown = 0;
constexpr GfxFormat kFormatR8G8B8 = 20;
constexpr GfxFormat kFormatA8R8G8B8 = 21;
constexpr GfxFormat kFormatX8R8G8B8 = 22;
constexpr GfxFormat kFormatR5G6B5 = 23;
constexpr GfxFormat kFormatX1R5G5B5 = 24;
constexpr GfxFormat kFormatA1R5G5B5 = 25;
constexpr GfxFormat kFormatA4R4G4B4 = 26;
constexpr GfxFormat kFormatD32 = 71;
constexpr GfxFormat kFormatD24S8 = 75;
constexpr GfxFormat kFormatD16 = 80;
constexpr GfxFormat kFormatDxt1 = MakeFourCC('D', 'X', 'T', '1');
constexpr GfxFormat kFormatDxt2 = MakeFourCC('D', 'X', 'T', '2');
constexpr GfxFormat kFormatDxt3 = MakeFourCC('D', 'X', 'T', '3');
constexpr GfxFormat kFormatDxt4 = MakeFourCC('D', 'X', 'T', '4');
constexpr GfxFormat kFormatDxt5 = MakeFourCC('D', 'X', 'T', '5');

// Bytes of one level of a texture of the format: a block format counts whole 4 by 4 blocks of 8 (DXT1)
// or 16 bytes; 0 for a format that is not a texture format.
uint32_t GfxLevelByteSize(GfxFormat format, int32_t width, int32_t height);
// Bytes per pixel of a pixel format; 0 for block, depth and unknown formats.
int32_t GfxBytesPerPixel(GfxFormat format);
bool GfxIsBlockFormat(GfxFormat format);

} // namespace vyk
