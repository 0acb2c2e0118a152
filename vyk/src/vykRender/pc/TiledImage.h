#pragma once

#include <cstdint>

namespace vyk {

class TextureSlots;

// A vertex of a tile's template: position, depth, colour (0xAARRGGBB) and texture coordinates; 24 bytes.
struct TiledVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint32_t color = 0;
    float u = 0.0f, v = 0.0f;
};

// A picture larger than a texture, in tiles of 256 by 256 texels, each in a slot of its own: front-end
// backgrounds. At most 8 tiles across and 3 down (2048 by 768 pixels); a tile of the last column or row
// uses only the part of its texture that the picture covers.
struct TiledImage {
    static constexpr uint32_t kIdentifier = 0x494D4721; // "!GMI"
    static constexpr int32_t kTileSide = 256;
    static constexpr int32_t kMaxAcross = 8;
    static constexpr int32_t kMaxDown = 3;

    uint32_t identifier = kIdentifier;
    int32_t across = 0;
    int32_t down = 0;
    int32_t kind = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pixelShift = 1; // 1 for two-byte pixels, 2 for four-byte
    int32_t slots[kMaxDown][kMaxAcross] = {};
    TiledVertex vertices[kMaxDown][kMaxAcross][4];
};

// Reads "<name>.raw" through the default file system and makes its tiled image; null, with a message
// naming the file, when it is missing, damaged, of a pixel type other than 0 to 3, or larger than the
// tile table.
TiledImage* LoadTiledRawImage(TextureSlots& slots, const char* name);
// The same from the file's bytes; name is only for messages.
TiledImage* TiledImageFromRaw(TextureSlots& slots, const uint8_t* bytes, int32_t size, const char* name);
// A tiled image of the size and pixel kind (0 to 3) with a slot per tile, not yet filled; null, with a
// message naming the picture, when it needs more tiles than the table holds.
TiledImage* MakeTiledImage(TextureSlots& slots, int32_t width, int32_t height, int32_t kind, const char* name);
// Uploads the picture (width by height pixels of the image's kind, rows packed) into the tiles; texels
// outside the picture are 0.
void FillTiledImage(TextureSlots& slots, TiledImage* image, const uint8_t* pixels);
// Frees every tile's slot and the image. Refuses (with a message) a record that is not a tiled image.
void FreeTiledImage(TextureSlots& slots, TiledImage* image);
void GetTiledImageSize(const TiledImage* image, int32_t* width, int32_t* height);

// Where the quads of a drawn tiled image go (the frame's screen quads): four vertices in the template's
// order and the tile's slot.
using ScreenQuadSink = void (*)(void* context, const TiledVertex quad[4], int32_t slot);

// Draws the image with its top-left corner at (x, y) and the size (width, height), all fractions of the
// screen, at the depth and in the colour (0 to 255 each): one quad per tile, row by row, left to right, in
// screen coordinates (2x - 1, 2y - 1, extent 2 width by 2 height). False, with a message, for a record
// that is not a tiled image.
bool DrawTiledImage(const TiledImage* image, float x, float y, float width, float height, float depth,
                    int32_t red, int32_t green, int32_t blue, int32_t alpha, ScreenQuadSink sink, void* context);

} // namespace vyk
