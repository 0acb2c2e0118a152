#pragma once

#include "platform/gfx/GfxFormat.h"

#include <cstdint>

namespace vyk {

// Decodes DXT1 to DXT5 block images into linear pictures of A8R8G8B8, R5G6B5, A1R5G5B5 or A4R4G4B4,
// for devices that cannot take the block formats. The rounding of the interpolated colours is part of
// the result: every path gives the bytes of the scalar one.
enum class DxtPath : uint8_t { Scalar, Sse2, Avx2 };

// The fastest path this processor runs; the processor is asked once.
DxtPath BestDxtPath();
bool DxtPathAvailable(DxtPath path);

// Decodes a level of width by height texels, ((width + 3) / 4) by ((height + 3) / 4) blocks of 8 bytes
// (kind 1) or 16 bytes (kinds 2 to 5), into pixels, rows width times the format's bytes per pixel apart.
// Edge blocks write only their texels inside the picture. A kind outside 1 to 5, a format other than the
// four, or a size below 1 writes nothing. DXT2 is decoded as DXT3 and DXT4 as DXT5: premultiplied
// colours stay as they are.
void DxtDecode(const uint8_t* blocks, int32_t width, int32_t height, GfxFormat format, uint8_t* pixels,
               int32_t kind);
// The same through one path; a path the processor lacks falls back to the scalar one.
void DxtDecodeWith(DxtPath path, const uint8_t* blocks, int32_t width, int32_t height, GfxFormat format,
                   uint8_t* pixels, int32_t kind);

// One DXT1 block into 4 rows of 4 A1R5G5B5 pixels, rows strideBytes apart (the pixmap's block routine).
void DecodeDxt1Block(const uint8_t* block, uint16_t* out, int32_t strideBytes);

} // namespace vyk
