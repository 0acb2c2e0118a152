// Feeds arbitrary bytes to the texture file reader as a texture file. A description it makes must lead
// only into the bytes given: every palette entry and pixel it claims is read here, so that the sanitizer
// sees any that lie outside.

#include "fuzz/FuzzSupport.h"
#include "vykRender/texture/TextureFile.h"

#include <cstdint>
#include <cstdlib>

namespace TextureFileFuzz {

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    auto image = vyk::LoadTextureFile(data, uint32_t(size), "fuzz_BUMP");
    if (!image)
        return 0;
    uint64_t pixelBytes = image->IsDds() ? image->dataLength
                                         : (uint64_t(image->width) * image->height * image->bitsPerPixel + 7) / 8;
    const uint64_t paletteBytes = uint64_t(image->paletteEntries) * ((image->paletteEntryBits + 7) / 8);
    volatile uint8_t sum = 0;
    for (uint64_t i = 0; i < pixelBytes; ++i)
        sum = sum + image->pixels[i];
    for (uint64_t i = 0; i < paletteBytes; ++i)
        sum = sum + image->palette[i];
    if (image->IsRaw() && size < vyk::TextureFile::kRawHeaderSize)
        abort();
    return 0;
}

} // namespace TextureFileFuzz
