// Decodes arbitrary blocks with every path of the DXT decoder: the first four bytes choose the width and
// height (1 to 64 each), the kind (1 to 5) and the destination format; the rest are the blocks (short
// input is padded with zeros). Every path must give the scalar path's bytes and write nothing outside
// the picture.

#include "vykRender/texture/DxtDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace DxtDecodeFuzz {

namespace {

const vyk::GfxFormat kFormats[] = {vyk::kFormatA8R8G8B8, vyk::kFormatR5G6B5, vyk::kFormatA1R5G5B5,
                                   vyk::kFormatA4R4G4B4};

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int32_t width = data[0] % 64 + 1;
    const int32_t height = data[1] % 64 + 1;
    const int32_t kind = data[2] % 5 + 1;
    const vyk::GfxFormat format = kFormats[data[3] % 4];
    const size_t blockBytes = size_t((width + 3) / 4) * ((height + 3) / 4) * (kind == 1 ? 8 : 16);
    std::vector<uint8_t> blocks(blockBytes, 0);
    std::memcpy(blocks.data(), data + 4, size - 4 < blockBytes ? size - 4 : blockBytes);
    const size_t pixelBytes = size_t(width) * height * vyk::GfxBytesPerPixel(format);
    std::vector<uint8_t> reference(pixelBytes);
    vyk::DxtDecodeWith(vyk::DxtPath::Scalar, blocks.data(), width, height, format, reference.data(), kind);
    for (vyk::DxtPath path : {vyk::DxtPath::Sse2, vyk::DxtPath::Avx2}) {
        std::vector<uint8_t> pixels(pixelBytes);
        vyk::DxtDecodeWith(path, blocks.data(), width, height, format, pixels.data(), kind);
        if (pixels != reference)
            std::abort();
    }
    return 0;
}

} // namespace DxtDecodeFuzz
