#include "vykRender/pc/PixmapImpl.h"

#include "vykFile/chunk/ByteOrder.h"
#include "vykRender/pc/TextureSlots.h"
#include "vykRender/texture/ImageDescription.h"
#include "vykRender/texture/TextureFile.h"
#include "vykSys/containers/Array.h"
#include "vykSys/log/DebugLog.h"

#include <cstring>

namespace vyk {

namespace {

constexpr int32_t kFormatArgb = TextureSlots::k8888;
constexpr int32_t kMaxLevels = 17; // a 65535-texel side has 16 halvings and the last level
// Converted pixels are held in one array of 32-bit texels counted in int32_t bytes.
constexpr uint64_t kMaxTexels = 0x1FFFFFFF;

struct DdsFormat {
    char fourCC[5];
    int32_t format;
    bool translucent;
    bool depthWriting;
};

// DXT3 and DXT5 carry alpha that blends; DXT5's soft edges also must not write depth.
constexpr DdsFormat kDdsFormats[] = {
    {"DXT1", TextureSlots::kDxt1, false, true}, {"DXT2", TextureSlots::kDxt2, false, true},
    {"DXT3", TextureSlots::kDxt3, true, true},  {"DXT4", TextureSlots::kDxt4, false, true},
    {"DXT5", TextureSlots::kDxt5, true, false},
};

bool RefuseTexture(const char* name, const char* reason)
{
    DebugPrint("Texture: %s has no texture: %s.\n", name && *name ? name : "(unnamed)", reason);
    return false;
}

// The bytes of a level chain of the given levels, halving each side down to 1; DXT levels are whole
// 4 by 4 blocks of blockBytes, the others bytesPerPixel per texel.
uint64_t ChainBytes(int32_t width, int32_t height, int32_t levels, int32_t blockBytes, int32_t bytesPerPixel)
{
    uint64_t total = 0;
    for (int32_t level = 0; level < levels; ++level) {
        if (blockBytes)
            total += uint64_t((width + 3) / 4) * uint64_t((height + 3) / 4) * uint64_t(blockBytes);
        else
            total += uint64_t(width) * uint64_t(height) * uint64_t(bytesPerPixel);
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    return total;
}

// The levels a chain can have at most: down to a 1 by 1 level.
int32_t MostLevels(int32_t width, int32_t height)
{
    int32_t levels = 1;
    for (int32_t side = width > height ? width : height; side > 1; side /= 2)
        ++levels;
    return levels;
}

// 24-bit (b0, b1, b2) texels as 32-bit ones with opaque alpha, appended to what the array holds. Every
// byte is written once, without clearing the storage first. Four texels at a time are three
// little-endian words in and four out.
void Widen24(const uint8_t* from, uint64_t texels, Array<uint8_t>& to)
{
    uint8_t* out = to.AddUninitialized(int32_t(texels * 4));
    constexpr uint32_t kOpaque = 0xFF000000u;
    uint64_t i = 0;
    for (; i + 4 <= texels; i += 4) {
        uint32_t in[3];
        std::memcpy(in, from + i * 3, sizeof in);
        const uint32_t wide[4] = {in[0] | kOpaque, (in[0] >> 24) | (in[1] << 8) | kOpaque,
                                  (in[1] >> 16) | (in[2] << 16) | kOpaque, (in[2] >> 8) | kOpaque};
        std::memcpy(out + i * 4, wide, sizeof wide);
    }
    for (; i < texels; ++i) {
        out[i * 4] = from[i * 3];
        out[i * 4 + 1] = from[i * 3 + 1];
        out[i * 4 + 2] = from[i * 3 + 2];
        out[i * 4 + 3] = 0xFF;
    }
}

} // namespace

int32_t SlotPixmapTextures::AllocTextureSlot(int32_t width, int32_t height, int32_t format, int32_t levels,
                                             int32_t bank)
{
    return m_slots.AllocTexture(width, height, format, levels < 1 ? 1 : levels, bank == 1);
}

void SlotPixmapTextures::UploadTexturePixels(int32_t key, const uint8_t* pixels, size_t, int32_t width,
                                             int32_t height)
{
    // The pixmap has checked the bytes against every level the slot was made with.
    m_slots.UploadTexturePixels(key, pixels, width, height);
}

void SlotPixmapTextures::FreeTextureSlot(int32_t key)
{
    m_slots.FreeTextureSlot(key);
}

PixmapImpl::PixmapImpl(PixmapTextures& textures, const ImageDescription& image, const char* name)
    : m_textures(textures)
{
    if (image.IsDds())
        FromDds(image, name);
    else
        FromImage(image, name);
}

PixmapImpl::~PixmapImpl()
{
    if (m_textureKey)
        m_textures.FreeTextureSlot(m_textureKey);
}

void PixmapImpl::FromDds(const ImageDescription& image, const char* name)
{
    const uint8_t* file = image.pixels;
    if (!file || image.dataLength < TextureFile::kDdsHeaderSize) {
        RefuseTexture(name, "its DDS header is cut short");
        return;
    }
    const uint32_t height = LoadLE32(file + TextureFile::kDdsHeight);
    const uint32_t width = LoadLE32(file + TextureFile::kDdsWidth);
    uint32_t mipCount = LoadLE32(file + TextureFile::kDdsMipCount);
    const uint32_t flags = LoadLE32(file + TextureFile::kDdsFormatFlags);
    const uint32_t rgbBits = LoadLE32(file + TextureFile::kDdsBitCount);
    if (mipCount == 0) {
        // Whoever reads the header after us sees the one level it has.
        mipCount = 1;
        StoreLE32(const_cast<uint8_t*>(file) + TextureFile::kDdsMipCount, mipCount);
    }
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF) {
        RefuseTexture(name, "its DDS sides are 0 or larger than 65535");
        return;
    }
    m_width = int32_t(width);
    m_height = int32_t(height);
    m_bitsPerPixel = int32_t(rgbBits);
    if (mipCount > uint32_t(MostLevels(m_width, m_height)) || mipCount > uint32_t(kMaxLevels)) {
        RefuseTexture(name, "its DDS mip count is more than its sides allow");
        return;
    }
    const int32_t levels = int32_t(mipCount);

    int32_t format = 0;
    int32_t blockBytes = 0;
    int32_t bytesPerPixel = 4;
    bool widen = false;
    if (flags & TextureFile::kDdsFormatFourCC) {
        for (const DdsFormat& known : kDdsFormats) {
            if (std::memcmp(file + TextureFile::kDdsFourCC, known.fourCC, 4) == 0) {
                format = known.format;
                m_translucent = known.translucent;
                m_depthWriting = known.depthWriting;
            }
        }
        if (!format) {
            RefuseTexture(name, "its DDS FourCC is none of DXT1 to DXT5");
            return;
        }
        blockBytes = format == TextureSlots::kDxt1 ? 8 : 16;
    } else if ((flags & TextureFile::kDdsFormatRgb) && (flags & TextureFile::kDdsFormatAlphaPixels)) {
        if (rgbBits != 32) {
            RefuseTexture(name, "its DDS RGBA pixels are not 32-bit");
            return;
        }
        format = kFormatArgb;
        m_translucent = true;
        m_depthWriting = false;
    } else if (flags & TextureFile::kDdsFormatRgb) {
        if (rgbBits != 24) {
            RefuseTexture(name, "its DDS RGB pixels are not 24-bit");
            return;
        }
        format = kFormatArgb;
        m_depthWriting = true;
        bytesPerPixel = 3;
        widen = true;
    } else {
        RefuseTexture(name, "its DDS pixel format is neither FourCC nor RGB");
        return;
    }

    const uint64_t bytes = ChainBytes(m_width, m_height, levels, blockBytes, bytesPerPixel);
    if (widen && bytes / 3 > kMaxTexels) {
        RefuseTexture(name, "its DDS image is too large for a texture");
        return;
    }
    if (bytes > image.dataLength - TextureFile::kDdsHeaderSize) {
        RefuseTexture(name, "its DDS data is shorter than its header's levels need");
        return;
    }
    // One level fewer than the file's count, as the textures have always been made; a single-level
    // file still gets its level since 0 counts as 1.
    m_textureKey = m_textures.AllocTextureSlot(m_width, m_height, format, levels - 1, 0);
    if (!m_textureKey)
        return;
    const uint8_t* data = file + TextureFile::kDdsHeaderSize;
    if (!widen) {
        m_textures.UploadTexturePixels(m_textureKey, data, size_t(bytes), m_width, m_height);
        return;
    }
    Array<uint8_t> wide{AllocKind::Texture};
    Widen24(data, bytes / 3, wide);
    m_textures.UploadTexturePixels(m_textureKey, wide.begin(), size_t(wide.Count()), m_width, m_height);
}

void PixmapImpl::FromImage(const ImageDescription& image, const char* name)
{
    const int32_t width = image.width;
    const int32_t height = image.height;
    const int32_t depth = image.bitsPerPixel;
    m_width = width;
    m_height = height;
    m_bitsPerPixel = depth;
    if (!image.pixels || width < 1 || height < 1) {
        RefuseTexture(name, "its image is empty");
        return;
    }
    const uint64_t texels = uint64_t(width) * uint64_t(height);
    if (texels > kMaxTexels) {
        RefuseTexture(name, "its image is too large for a texture");
        return;
    }
    Array<uint8_t> pixels{AllocKind::Texture};
    if (depth == 32) {
        m_textureKey = m_textures.AllocTextureSlot(width, height, kFormatArgb, 0, 0);
        if (m_textureKey)
            m_textures.UploadTexturePixels(m_textureKey, image.pixels, size_t(texels * 4), width, height);
        return;
    }
    if (depth == 24) {
        Widen24(image.pixels, texels, pixels);
        m_textureKey = m_textures.AllocTextureSlot(width, height, kFormatArgb, 0, 0);
        if (m_textureKey)
            m_textures.UploadTexturePixels(m_textureKey, pixels.begin(), size_t(pixels.Count()), width, height);
        return;
    }
    if (depth != 4) {
        RefuseTexture(name, "its pixels are neither 4, 24 nor 32 bits deep");
        return;
    }
    // Lightmaps: the palette's alpha is how dark a texel is. Under "ReducedTextures" a side above 256 is
    // sampled at i * side / 256, which stays inside the row whatever the side.
    const bool reduce = m_textures.ReducedTextures();
    const int32_t outWidth = reduce && width > kReducedSide ? kReducedSide : width;
    const int32_t outHeight = reduce && height > kReducedSide ? kReducedSide : height;
    const bool alphaPalette = image.palette && image.paletteEntryBits == 32;
    pixels.AddEach(outWidth * outHeight * 4, [](int32_t) { return uint8_t(0); });
    uint8_t* out = pixels.begin();
    for (int32_t y = 0; y < outHeight; ++y) {
        const int64_t row = int64_t(y) * height / outHeight;
        for (int32_t x = 0; x < outWidth; ++x) {
            const int64_t column = int64_t(x) * width / outWidth;
            const int64_t texel = row * width + column;
            const uint8_t pair = image.pixels[texel / 2];
            const int32_t index = (texel & 1) ? pair >> 4 : pair & 0x0F;
            // Entries the palette lacks count as fully opaque alpha, so black.
            const uint8_t alpha = alphaPalette && index < image.paletteEntries ? image.palette[index * 4 + 3] : 0xFF;
            const uint8_t grey = uint8_t(255 - alpha);
            uint8_t* texelOut = out + (int64_t(y) * outWidth + x) * 4;
            texelOut[0] = texelOut[1] = texelOut[2] = grey;
            texelOut[3] = 0xFF;
        }
    }
    m_width = outWidth;
    m_height = outHeight;
    m_textureKey = m_textures.AllocTextureSlot(outWidth, outHeight, kFormatArgb, 1, 1);
    if (m_textureKey)
        m_textures.UploadTexturePixels(m_textureKey, pixels.begin(), size_t(pixels.Count()), outWidth, outHeight);
}

} // namespace vyk
