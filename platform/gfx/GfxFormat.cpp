/*
 * Tells block formats from plain ones and works out a texture level's bytes, from its pixels or
 * from its 4 by 4 blocks.
 */
#include "platform/gfx/GfxFormat.h"

namespace vyk {

bool GfxIsBlockFormat(GfxFormat format)
{
    return format == kFormatDxt1 || format == kFormatDxt2 || format == kFormatDxt3 || format == kFormatDxt4 ||
           format == kFormatDxt5;
}

int32_t GfxBytesPerPixel(GfxFormat format)
{
    switch (format) {
    case kFormatA8R8G8B8:
    case kFormatX8R8G8B8: return 4;
    case kFormatR8G8B8: return 3;
    case kFormatR5G6B5:
    case kFormatX1R5G5B5:
    case kFormatA1R5G5B5:
    case kFormatA4R4G4B4: return 2;
    default: return 0;
    }
}

uint32_t GfxLevelByteSize(GfxFormat format, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return 0;
    if (GfxIsBlockFormat(format)) {
        // Sides round up to whole blocks: a 5 by 2 DXT1 level is 2 by 1 blocks, so 16 bytes.
        const uint32_t blocks = uint32_t((width + 3) / 4) * uint32_t((height + 3) / 4);
        return blocks * (format == kFormatDxt1 ? 8u : 16u);
    }
    return uint32_t(width) * uint32_t(height) * uint32_t(GfxBytesPerPixel(format));
}

} // namespace vyk
