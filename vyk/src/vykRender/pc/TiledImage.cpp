/*
 * Splits a picture too large for one texture into 256-texel tiles, each in its own texture slot,
 * and draws it as one quad per tile. Loading runs from the file's bytes through header checks to
 * an image with allocated slots, whose tiles are then filled with pixels. The tile templates made
 * at allocation record how much of each texture the picture covers, and drawing takes both sizes
 * and texture coordinates from them. The image holds slot numbers, not textures, so it must be
 * freed through the same TextureSlots that made it.
 */
#include "vykRender/pc/TiledImage.h"

#include "vykFile/chunk/ByteOrder.h"
#include "vykFile/fs/FileSystem.h"
#include "vykRender/pc/TextureSlots.h"
#include "vykRender/texture/TextureFile.h"
#include "vykSys/log/DebugLog.h"

#include <cstring>

namespace vyk {

namespace {

// Tests for null before reading the identifier, so callers can pass a missing image straight in.
bool IsTiledImage(const TiledImage* image)
{
    return image && image->identifier == TiledImage::kIdentifier;
}

} // namespace

TiledImage* MakeTiledImage(TextureSlots& slots, int32_t width, int32_t height, int32_t kind, const char* name)
{
    if (width < 1 || height < 1 || kind < TextureSlots::k1555 || kind > TextureSlots::k8888) {
        DebugPrint("MakeTiledImage: '%s' is %d by %d pixels of kind %d, which no tiled image holds\n", name, width,
                   height, kind);
        return nullptr;
    }
    // Rounds up so that a partly covered tile still counts: 640 by 480 pixels gives 895 / 256 = 3
    // across and 735 / 256 = 2 down.
    const int32_t across = (width + TiledImage::kTileSide - 1) / TiledImage::kTileSide;
    const int32_t down = (height + TiledImage::kTileSide - 1) / TiledImage::kTileSide;
    if (across > TiledImage::kMaxAcross || down > TiledImage::kMaxDown) {
        DebugPrint("MakeTiledImage: '%s' (%d by %d pixels) needs %d by %d tiles; a tiled image holds at most %d by %d\n",
                   name, width, height, across, down, TiledImage::kMaxAcross, TiledImage::kMaxDown);
        return nullptr;
    }
    TiledImage* image = new (AllocKind::Texture) TiledImage;
    image->across = across;
    image->down = down;
    image->kind = kind;
    image->width = width;
    image->height = height;
    image->pixelShift = kind == TextureSlots::k8888 ? 2 : 1;
    for (int32_t i = 0; i < down; ++i) {
        // The last row covers only what is left: for height 480, (480 - 256) / 256 = 0.875. An
        // exact multiple such as 512 gives 1.
        const float v = i == down - 1 ? float(height - TiledImage::kTileSide * i) / TiledImage::kTileSide : 1.0f;
        for (int32_t j = 0; j < across; ++j) {
            const float u = j == across - 1 ? float(width - TiledImage::kTileSide * j) / TiledImage::kTileSide : 1.0f;
            TiledVertex* corners = image->vertices[i][j];
            // Corners run top left, top right, bottom left, bottom right. Coordinates not set here
            // keep their default 0; position and colour are supplied at drawing.
            corners[1].u = corners[3].u = u;
            corners[2].v = corners[3].v = v;
            image->slots[i][j] = slots.AllocTexture(TiledImage::kTileSide, TiledImage::kTileSide, kind, 0, false);
        }
    }
    return image;
}

// The pixels must hold width * height texels of the image's kind. One scratch tile serves all the
// uploads in turn.
void FillTiledImage(TextureSlots& slots, TiledImage* image, const uint8_t* pixels)
{
    if (!IsTiledImage(image))
        return;
    const int32_t bytesPerPixel = 1 << image->pixelShift;
    const int32_t tileRow = TiledImage::kTileSide * bytesPerPixel;
    Array<uint8_t> scratch(TiledImage::kTileSide * tileRow, 0, AllocKind::Texture);
    for (int32_t i = 0; i < image->down; ++i) {
        for (int32_t j = 0; j < image->across; ++j) {
            const int32_t left = TiledImage::kTileSide * j;
            const int32_t columns = image->width - left < TiledImage::kTileSide ? image->width - left
                                                                                  : TiledImage::kTileSide;
            for (int32_t l = 0; l < TiledImage::kTileSide; ++l) {
                uint8_t* line = scratch.begin() + l * tileRow;
                const int32_t sourceLine = TiledImage::kTileSide * i + l;
                // Clearing first removes the previous tile's texels, so the part right of or below
                // the picture stays 0.
                std::memset(line, 0, size_t(tileRow));
                if (sourceLine < image->height)
                    std::memcpy(line, pixels + (int64_t(sourceLine) * image->width + left) * bytesPerPixel,
                                size_t(columns) * bytesPerPixel);
            }
            slots.UploadTexturePixels(image->slots[i][j], scratch.begin(), TiledImage::kTileSide,
                                      TiledImage::kTileSide);
        }
    }
}

void FreeTiledImage(TextureSlots& slots, TiledImage* image)
{
    if (!image)
        return;
    if (!IsTiledImage(image)) {
        DebugPrint("FreeTiledImage: the record is not a tiled image\n");
        return;
    }
    // The tile counts bound the used part of the slot table, and the slots must go before the
    // record that holds their numbers.
    for (int32_t i = 0; i < image->down; ++i)
        for (int32_t j = 0; j < image->across; ++j)
            slots.FreeTextureSlot(image->slots[i][j]);
    delete image;
}

void GetTiledImageSize(const TiledImage* image, int32_t* width, int32_t* height)
{
    *width = IsTiledImage(image) ? image->width : 0;
    *height = IsTiledImage(image) ? image->height : 0;
}

bool DrawTiledImage(const TiledImage* image, float x, float y, float width, float height, float depth,
                    int32_t red, int32_t green, int32_t blue, int32_t alpha, ScreenQuadSink sink, void* context)
{
    if (!IsTiledImage(image)) {
        DebugPrint("DrawTiledImage: the record is not a tiled image\n");
        return false;
    }
    // Channels are not clamped: a value above 255 would spill into its neighbour. Alpha 255 with
    // red 128 alone gives 0xFF800000.
    const uint32_t color = uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
    // Corner 3 holds a tile's covered fraction, so the sums are the picture's size in tiles: 640
    // pixels give 1 + 1 + 0.5 = 2.5. One row and one column are enough, as the fractions repeat.
    float across = 0.0f, down = 0.0f;
    for (int32_t j = 0; j < image->across; ++j)
        across += image->vertices[0][j][3].u;
    for (int32_t i = 0; i < image->down; ++i)
        down += image->vertices[i][0][3].v;
    // Size of a whole tile on a screen 2 units wide: at width 1, 2 / 2.5 = 0.8, and the
    // half-covered last tile takes 0.4.
    const float tileWidth = 2.0f * width / across;
    const float tileHeight = 2.0f * height / down;
    for (int32_t i = 0; i < image->down; ++i) {
        for (int32_t j = 0; j < image->across; ++j) {
            const float left = 2.0f * x - 1.0f + tileWidth * float(j);
            const float top = 2.0f * y - 1.0f + tileHeight * float(i);
            TiledVertex quad[4];
            for (int k = 0; k < 4; ++k) {
                const TiledVertex& t = image->vertices[i][j][k];
                // Scaling by u and v shrinks an edge tile's quad to its covered part, so the
                // padding is not stretched into view.
                quad[k] = TiledVertex{left + tileWidth * t.u, top + tileHeight * t.v, depth, color, t.u, t.v};
            }
            // The quad is a local, so a sink that needs it after returning must copy it.
            sink(context, quad, image->slots[i][j]);
        }
    }
    return true;
}

TiledImage* TiledImageFromRaw(TextureSlots& slots, const uint8_t* bytes, int32_t size, const char* name)
{
    // The size test comes first, so the header fields are read only when the whole header is
    // there.
    if (size < int32_t(TextureFile::kRawHeaderSize) || LoadLE32(bytes) != TextureFile::kRawMagic) {
        DebugPrint("LoadTiledRawImage: '%s' is not a raw image\n", name);
        return nullptr;
    }
    const int64_t offset = int32_t(LoadLE32(bytes + TextureFile::kRawDataOffset));
    const uint32_t type = LoadLE32(bytes + TextureFile::kRawType);
    const int32_t width = int16_t(LoadLE16(bytes + TextureFile::kRawWidth));
    const int32_t height = int16_t(LoadLE16(bytes + TextureFile::kRawHeight));
    if (type > TextureSlots::k8888) {
        DebugPrint("LoadTiledRawImage: '%s' has pixels of type %u; a tiled image takes types 0 to 3\n", name, type);
        return nullptr;
    }
    // In 64 bits because 32767 by 32767 four-byte pixels overflow 32. Sizes and offsets read as
    // negative are refused below; bytes after the pixels are allowed.
    const int64_t pixelBytes = int64_t(width) * height * (type == TextureSlots::k8888 ? 4 : 2);
    if (width < 1 || height < 1 || offset < 0 || offset + pixelBytes > size) {
        DebugPrint("LoadTiledRawImage: '%s' is damaged: %d by %d pixels at %lld do not fit in its %d bytes\n", name,
                   width, height, static_cast<long long>(offset), size);
        return nullptr;
    }
    TiledImage* image = MakeTiledImage(slots, width, height, int32_t(type), name);
    if (image)
        FillTiledImage(slots, image, bytes + offset);
    return image;
}

TiledImage* LoadTiledRawImage(TextureSlots& slots, const char* name)
{
    FileSystem* fileSystem = FileSystem::Default();
    if (!fileSystem)
        return nullptr;
    String path = String::FromText(name);
    path.AppendCText(".raw");
    Array<uint8_t> bytes(AllocKind::Texture);
    if (!fileSystem->ReadFile(path, bytes))
        return nullptr;
    // Passes the full path so messages show the extension. The file's bytes are released on
    // return.
    return TiledImageFromRaw(slots, bytes.begin(), bytes.Count(), path.CText());
}

} // namespace vyk
