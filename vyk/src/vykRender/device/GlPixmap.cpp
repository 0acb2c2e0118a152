/*
 * Expands a texture file's pixels into a temporary buffer of four bytes per texel, whatever the
 * source depth, and uploads that buffer to a slot taken from the texture slots. The slot is given
 * back on destruction, so the texture slots must outlive the pixmap.
 */
#include "vykRender/device/GlPixmap.h"

#include "vykRender/texture/ImageDescription.h"
#include "vykRender/texture/TextureSlots.h"
#include "vykSys/containers/Array.h"

namespace vyk {

namespace {

// A palette entry of 24 or 32 bits (B, G, R[, A]) as B, G, R, A.
void PaletteColor(const ImageDescription& image, int32_t index, uint8_t* out)
{
    const int32_t bytes = image.paletteEntryBits == 32 ? 4 : 3;
    // An index beyond the palette, or a missing palette, gives opaque black instead of a read
    // outside the table.
    if (!image.palette || index >= image.paletteEntries) {
        out[0] = out[1] = out[2] = 0;
        out[3] = 255;
        return;
    }
    const uint8_t* entry = image.palette + index * bytes;
    out[0] = entry[0];
    out[1] = entry[1];
    out[2] = entry[2];
    out[3] = bytes == 4 ? entry[3] : 255;
}

} // namespace

GlPixmap::GlPixmap(TextureSlots& slots, const ImageDescription& image)
    : m_slots(slots), m_width(image.width), m_height(image.height), m_bitsPerPixel(image.bitsPerPixel)
{
    const int32_t texels = m_width * m_height;
    const int32_t depth = image.bitsPerPixel;
    // Leaving here keeps slot 0, which the destructor and GetMemorySize take as no texture; the
    // size and depth stay those of the image.
    if (image.IsDds() || !image.pixels || texels <= 0 || (depth != 32 && depth != 24 && depth != 4))
        return;
    Array<uint8_t> pixels{AllocKind::Texture};
    pixels.AddEach(texels * 4, [](int32_t) { return uint8_t(0); });
    for (int32_t i = 0; i < texels; ++i) {
        uint8_t* to = pixels.At(i * 4);
        if (depth == 32) {
            for (int32_t k = 0; k < 4; ++k)
                to[k] = image.pixels[i * 4 + k];
        } else if (depth == 24) {
            to[0] = image.pixels[i * 3];
            to[1] = image.pixels[i * 3 + 1];
            to[2] = image.pixels[i * 3 + 2];
            to[3] = 255;
        } else {
            const uint8_t pair = image.pixels[i / 2];
            // Two texels share a byte, the even one in the low half: 0x52 gives texel 0 entry 2
            // and texel 1 entry 5. The count runs on across rows, so rows have no padding.
            PaletteColor(image, (i & 1) ? pair >> 4 : pair & 15, to);
        }
        // Alpha of just 0 and 255 is a cut-out and does not count as translucent; one value in
        // between is enough.
        if (to[3] != 255 && to[3] != 0)
            m_translucent = true;
    }
    m_slot = slots.AllocTexture(m_width, m_height, TextureSlots::k8888, 1, false);
    if (m_slot)
        slots.UploadTexturePixels(m_slot, pixels.begin(), m_width, m_height);
}

GlPixmap::~GlPixmap()
{
    if (m_slot)
        m_slots.FreeTextureSlot(m_slot);
}

} // namespace vyk
