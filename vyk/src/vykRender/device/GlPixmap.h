#pragma once

#include "vykRender/texture/Pixmap.h"

#include <cstdint>

namespace vyk {

class TextureSlots;
struct ImageDescription;

// A pixmap in a texture slot of the PC device, made from a texture file's description: 32-bit pixels as
// they are, 24-bit ones with opaque alpha, 4-bit colour-mapped ones through their palette. Any other
// kind of image gives a pixmap without a texture (slot 0). The pixels are copied; the description may
// go after construction.
class GlPixmap : public Pixmap {
public:
    GlPixmap(TextureSlots& slots, const ImageDescription& image);
    ~GlPixmap() override;

    int32_t Slot() const { return m_slot; }
    bool UsesAlpha() const override { return m_bitsPerPixel == 32; }
    bool IsTranslucent() const override { return m_translucent; }
    int32_t GetWidth() const override { return m_width; }
    int32_t GetHeight() const override { return m_height; }
    int32_t GetMemorySize() const override { return m_slot ? m_width * m_height * 4 : 0; }
    int32_t GetBitsPerPixel() const override { return m_bitsPerPixel; }

private:
    TextureSlots& m_slots;
    int32_t m_slot = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_bitsPerPixel = 0;
    bool m_translucent = false;
};

} // namespace vyk
