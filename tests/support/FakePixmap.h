#pragma once

#include "vykRender/texture/Pixmap.h"

#include <cstdint>

namespace vyktest {

// A 32-bit pixmap with nothing in it: a size, a texture key, whether it uses alpha (one that does is
// translucent too) and whether it writes depth, as the test gives them.
class FakePixmap : public vyk::Pixmap {
public:
    explicit FakePixmap(int32_t width = 1, int32_t height = 1, int32_t key = 0, bool alpha = false,
                        bool writesDepth = true)
        : m_width(width), m_height(height), m_key(key), m_alpha(alpha), m_writesDepth(writesDepth)
    {
    }

    bool UsesAlpha() const override { return m_alpha; }
    bool IsTranslucent() const override { return m_alpha; }
    bool WritesDepth() const override { return m_writesDepth; }
    int32_t GetWidth() const override { return m_width; }
    int32_t GetHeight() const override { return m_height; }
    int32_t GetMemorySize() const override { return m_width * m_height * 4; }
    int32_t GetBitsPerPixel() const override { return 32; }
    int32_t TextureKey() const override { return m_key; }

private:
    int32_t m_width;
    int32_t m_height;
    int32_t m_key;
    bool m_alpha;
    bool m_writesDepth;
};

} // namespace vyktest
