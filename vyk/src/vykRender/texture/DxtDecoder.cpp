/*
 * Chooses how DXT levels are decoded and supplies the scalar path. DxtDecode asks for the best
 * path once and hands over to DxtDecodeWith, which checks the arguments, swaps a path the
 * processor lacks for the scalar one and dispatches. The checks sit there because the vector
 * entries rely on them. DecodeDxt1Block stands apart and goes straight to DxtBlockScalar.
 */
#include "vykRender/texture/DxtDecoder.h"

#include "vykRender/texture/DxtBlocks.h"

namespace vyk {

namespace {

bool ProcessorHas(DxtPath path)
{
#if defined(__x86_64__)
    switch (path) {
    case DxtPath::Scalar: return true;
    case DxtPath::Sse2: return true;
    // The init call lets the query work even when reached from a static constructor that runs
    // before the runtime's own.
    case DxtPath::Avx2: __builtin_cpu_init(); return __builtin_cpu_supports("avx2");
    }
    return false;
#else
    return path == DxtPath::Scalar;
#endif
}

bool IsDecodedFormat(GfxFormat format)
{
    // The empty body leaves only the switch's answer, so this check accepts exactly the formats
    // the decoders dispatch on.
    return DxtWithFormat(format, [](auto) {});
}

// The scalar path writes a full block as it writes an edge block, all four rows of it.
template <class T>
struct ScalarBlockWriter {
    static void Write(const uint8_t* block, int32_t kind, typename T::Pixel* first, int32_t stride)
    {
        typename T::Pixel texels[16];
        DxtBlockScalar<T>(block, kind, texels);
        for (int y = 0; y < 4; ++y)
            std::memcpy(first + int64_t(y) * stride, texels + 4 * y, 4 * sizeof texels[0]);
    }
};

} // namespace

bool DxtPathAvailable(DxtPath path)
{
    static const bool avx2 = ProcessorHas(DxtPath::Avx2);
    return path == DxtPath::Avx2 ? avx2 : ProcessorHas(path);
}

DxtPath BestDxtPath()
{
    if (DxtPathAvailable(DxtPath::Avx2))
        return DxtPath::Avx2;
    if (DxtPathAvailable(DxtPath::Sse2))
        return DxtPath::Sse2;
    return DxtPath::Scalar;
}

void DxtDecodeWith(DxtPath path, const uint8_t* blocks, int32_t width, int32_t height, GfxFormat format,
                   uint8_t* pixels, int32_t kind)
{
    if (kind < 1 || kind > 5 || width < 1 || height < 1 || !IsDecodedFormat(format))
        return;
    // AVX2 code on a processor without it would raise an illegal instruction.
    if (!DxtPathAvailable(path))
        path = DxtPath::Scalar;
    switch (path) {
#if defined(__x86_64__)
    case DxtPath::Avx2: DxtDecodeAvx2(blocks, width, height, format, pixels, kind); return;
    case DxtPath::Sse2: DxtDecodeSse2(blocks, width, height, format, pixels, kind); return;
#endif
    default: DxtDecodeThrough<ScalarBlockWriter>(blocks, width, height, format, pixels, kind); return;
    }
}

void DxtDecode(const uint8_t* blocks, int32_t width, int32_t height, GfxFormat format, uint8_t* pixels,
               int32_t kind)
{
    static const DxtPath best = BestDxtPath();
    DxtDecodeWith(best, blocks, width, height, format, pixels, kind);
}

void DecodeDxt1Block(const uint8_t* block, uint16_t* out, int32_t strideBytes)
{
    uint16_t texels[16];
    DxtBlockScalar<DxtToA1R5G5B5>(block, 1, texels);
    // The stride counts bytes, so rows advance through a byte pointer; all 16 pixels are written,
    // with no clipping.
    uint8_t* row = reinterpret_cast<uint8_t*>(out);
    for (int y = 0; y < 4; ++y, row += strideBytes)
        std::memcpy(row, texels + 4 * y, sizeof(uint16_t) * 4);
}

} // namespace vyk
