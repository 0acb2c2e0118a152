/*
 * Recognises a texture's format by its bytes and describes it with pointers into those bytes.
 * LoadTextureFile tries the DDS magic, then the TGA header test, then the raw magic, and passes
 * the bytes to CheckDds, DescribeTga or DescribeRaw. Each of these compares the sizes in the
 * header with the file's length, in 64-bit sums, and reports a failure through Refuse. CheckDds
 * fills in nothing, since DDS data is passed on whole. The bump flag is added last, from the
 * texture's name.
 */
#include "vykRender/texture/TextureFile.h"

#include "vykApp/system/System.h"
#include "vykFile/chunk/ByteOrder.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"

#include <cstring>
#include <iterator>

namespace vyk {

namespace {

// The texture-data log, in the user's data folder.
constexpr const char* kTextureDataLog = "texture_data.txt";

constexpr char kTgaSignature[] = "TRUEVISION-XFILE.";
constexpr uint32_t kTgaSignatureSize = sizeof kTgaSignature; // with its zero byte

// TGA header fields.
constexpr uint32_t kTgaIdLength = 0;
constexpr uint32_t kTgaColorMapType = 1;
constexpr uint32_t kTgaImageType = 2;
constexpr uint32_t kTgaColorMapLength = 5;
constexpr uint32_t kTgaColorMapEntryBits = 7;
constexpr uint32_t kTgaWidth = 12;
constexpr uint32_t kTgaHeight = 14;
constexpr uint32_t kTgaPixelDepth = 16;
constexpr uint8_t kTgaColorMapped = 1;
constexpr uint8_t kTgaTrueColor = 2;

// DDS header fields, from the file's first byte, and the pixel-format flags.
constexpr uint32_t kDdsSize = 4;
constexpr uint32_t kDdsFlags = 8;
constexpr uint32_t kDdsCaps2 = 112;
constexpr uint32_t kDdsHasMipCount = 0x20000;
constexpr uint32_t kDdsFormatLuminance = 0x20000;
constexpr uint32_t kDdsFormatAlpha = 0x2;
constexpr uint32_t kDdsCubeOrVolume = 0x200 | 0x200000;

// What a raw image's type says of its palette and depth; a depth of 0 takes the header's.
struct RawLayout {
    uint8_t paletteEntryBits;
    uint16_t paletteEntries;
    uint8_t bitsPerPixel;
    uint8_t formatFlags;
};

// Types 0 to 3 are unpaletted pixels of the upload's source kinds (1555, 565, 4444, 8888), whose depth
// is fixed by the kind; 4 to 7 are paletted; 8 and above keep a palette pointer with no entries.
constexpr RawLayout kRawLayouts[] = {
    {0, 0, 16, ImageDescription::kTrueColor},     {0, 0, 16, ImageDescription::kTrueColor},
    {0, 0, 16, ImageDescription::kTrueColor},     {0, 0, 32, ImageDescription::kTrueColor},
    {16, 256, 8, ImageDescription::kColorMapped}, {32, 256, 8, ImageDescription::kColorMapped},
    {16, 16, 4, ImageDescription::kColorMapped},  {32, 16, 4, ImageDescription::kColorMapped},
};
constexpr RawLayout kRawLayoutHigh = {0, 0, 0, ImageDescription::kColorMapped};
// Below this type the pixels start at the data offset; from it on, the palette pointer is set as
// well.
constexpr uint32_t kRawUnpalettedTypes = 4;

// Returns false in each case, so that a failed check can report its reason and leave in one
// statement.
bool Refuse(const char* name, const char* reason)
{
    DebugPrint("Texture: %s is damaged: %s.\n", name, reason);
    return false;
}

uint64_t PixelBytes(uint32_t width, uint32_t height, uint32_t bitsPerPixel)
{
    // Rows are packed without padding and only the total is rounded up: 3 by 3 pixels at 4 bits
    // are 36 bits, so 5 bytes. The cast makes the whole product 64-bit, as 65535 by 65535 at 32
    // bits would overflow 32.
    return (uint64_t(width) * height * bitsPerPixel + 7) / 8;
}

// This format has no magic at its start, so the image type and depth must serve. Neither magic can
// pass by mistake: the third byte, read here as the type, is 'S' in DDS files and 'A' in raw ones.
// The length test also covers the header reads in DescribeTga.
bool IsTga(const uint8_t* data, uint32_t size)
{
    if (size < TextureFile::kTgaHeaderSize)
        return false;
    const uint8_t type = data[kTgaImageType];
    const uint8_t depth = data[kTgaPixelDepth];
    return (type == kTgaColorMapped || type == kTgaTrueColor)
        && (depth == 8 || depth == 16 || depth == 24 || depth == 32);
}

bool HasTgaFooter(const uint8_t* data, uint32_t size)
{
    // The length is tested first, so that the signature's address cannot fall before the data.
    return size >= TextureFile::kTgaHeaderSize + TextureFile::kTgaFooterSize
        && std::memcmp(data + size - kTgaSignatureSize, kTgaSignature, kTgaSignatureSize) == 0;
}

// Every index of a colour-mapped image names an entry of its map.
bool IndicesInMap(const uint8_t* pixels, uint64_t count, uint32_t depth, uint32_t entries)
{
    for (uint64_t i = 0; i < count; ++i) {
        // The caller lets only depths 8 and 16 through, so anything but 8 means two bytes, low
        // byte first.
        const uint32_t index = depth == 8 ? pixels[i] : LoadLE16(pixels + 2 * i);
        if (index >= entries)
            return false;
    }
    return true;
}

bool DescribeTga(const uint8_t* data, uint32_t size, const char* name, ImageDescription& image)
{
    // The footer, and whatever extension area stands before it, is not image data.
    const uint64_t end = HasTgaFooter(data, size) ? size - TextureFile::kTgaFooterSize : size;
    const uint8_t mapType = data[kTgaColorMapType];
    const uint8_t type = data[kTgaImageType];
    const uint32_t mapLength = LoadLE16(data + kTgaColorMapLength);
    const uint8_t entryBits = data[kTgaColorMapEntryBits];
    const uint32_t width = LoadLE16(data + kTgaWidth);
    const uint32_t height = LoadLE16(data + kTgaHeight);
    const uint8_t depth = data[kTgaPixelDepth];

    // The position moves over the header, the id field and the colour map in file order, and each
    // step is checked against the end before it is used.
    uint64_t position = uint64_t(TextureFile::kTgaHeaderSize) + data[kTgaIdLength];
    if (position > end)
        return Refuse(name, "its id field runs past the end of the file");
    if (mapType > 1)
        return Refuse(name, "its colour-map type is neither 0 nor 1");
    if (width == 0 || height == 0)
        return Refuse(name, "it has no pixels");
    // A true-colour image may carry a map too, and it has to be stepped over to reach the pixels.
    if (mapType == 1) {
        if (entryBits != 15 && entryBits != 16 && entryBits != 24 && entryBits != 32)
            return Refuse(name, "its colour-map entries are not 15, 16, 24 or 32 bits");
        // Entries take whole bytes: 15 bits give (15 + 7) / 8 = 2, so 256 of them take 512 bytes.
        const uint64_t mapBytes = uint64_t(mapLength) * ((entryBits + 7u) / 8u);
        if (position + mapBytes > end)
            return Refuse(name, "its colour map runs past the end of the file");
        image.palette = data + position;
        image.paletteEntryBits = entryBits;
        image.paletteEntries = uint16_t(mapLength);
        image.formatFlags |= ImageDescription::kColorMapped;
        position += mapBytes;
    }
    const uint64_t pixelBytes = PixelBytes(width, height, depth);
    if (position + pixelBytes > end)
        return Refuse(name, "its pixels run past the end of the file");
    if (type == kTgaColorMapped) {
        if (mapType == 0 || mapLength == 0)
            return Refuse(name, "it is colour-mapped but has no colour map");
        if (depth != 8 && depth != 16)
            return Refuse(name, "its colour-map indices are not 8 or 16 bits");
        // This reads every pixel, so it must come after the range check and the depth check above.
        if (!IndicesInMap(data + position, uint64_t(width) * height, depth, mapLength))
            return Refuse(name, "a pixel names an entry beyond its colour map");
        image.formatFlags |= ImageDescription::kColorMapped | ImageDescription::kHasImageData;
    } else {
        image.formatFlags |= ImageDescription::kTrueColor | ImageDescription::kHasImageData;
    }
    image.pixels = data + position;
    image.bitsPerPixel = depth;
    // Both sides were read from 16-bit fields, so the casts lose nothing.
    image.width = uint16_t(width);
    image.height = uint16_t(height);
    return true;
}

// The bits per pixel of a DDS pixel format that is not block-compressed, or 0 for one not known; for a
// block-compressed one, the bytes per 4 by 4 block in blockBytes.
uint32_t DdsPixelBits(const uint8_t* data, uint32_t& blockBytes)
{
    const uint32_t flags = LoadLE32(data + TextureFile::kDdsFormatFlags);
    const uint32_t bits = LoadLE32(data + TextureFile::kDdsBitCount);
    blockBytes = 0;
    // Tested before the other flags, because a block-compressed format is sized by its code and
    // not by the bit count.
    if (flags & TextureFile::kDdsFormatFourCC) {
        const uint8_t* code = data + TextureFile::kDdsFourCC;
        if (code[0] != 'D' || code[1] != 'X' || code[2] != 'T' || code[3] < '1' || code[3] > '5')
            return 0;
        // DXT1 stores a 4 by 4 block in 8 bytes, DXT2 to DXT5 in 16.
        blockBytes = code[3] == '1' ? 8 : 16;
        // The 0 does not mean unknown here: the caller refuses a format only when blockBytes is 0
        // as well.
        return 0;
    }
    if (flags & TextureFile::kDdsFormatRgb)
        return bits == 16 || bits == 24 || bits == 32 ? bits : 0;
    if (flags & (kDdsFormatLuminance | kDdsFormatAlpha))
        return bits == 8 || bits == 16 ? bits : 0;
    return 0;
}

bool CheckDds(const uint8_t* data, uint32_t size, const char* name)
{
    // The length test comes first and covers all the header reads below. The size field does not
    // count the 4 bytes of the magic, so it must be 124.
    if (size < TextureFile::kDdsHeaderSize || LoadLE32(data + kDdsSize) != TextureFile::kDdsHeaderSize - 4)
        return Refuse(name, "its DDS header is cut short or of the wrong size");
    const uint32_t width = LoadLE32(data + TextureFile::kDdsWidth);
    const uint32_t height = LoadLE32(data + TextureFile::kDdsHeight);
    // The sides are 32-bit fields here; the limit keeps the byte sums below far from overflowing
    // 64 bits.
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF)
        return Refuse(name, "its DDS sides are 0 or larger than 65535");
    if (LoadLE32(data + kDdsCaps2) & kDdsCubeOrVolume)
        return Refuse(name, "it is a cube map or a volume, not a flat texture");
    uint32_t blockBytes = 0;
    const uint32_t bits = DdsPixelBits(data, blockBytes);
    if (bits == 0 && blockBytes == 0)
        return Refuse(name, "its DDS pixel format is not one a texture can have");
    uint32_t levels = 1;
    // A count of 0 is taken as one level, just as when the flag is not set.
    if (LoadLE32(data + kDdsFlags) & kDdsHasMipCount)
        levels = LoadLE32(data + TextureFile::kDdsMipCount) ? LoadLE32(data + TextureFile::kDdsMipCount) : 1;
    // Counts the halvings of the longer side down to 1: 256 by 64 allows 9 levels. With sides up
    // to 65535 there are at most 16, which keeps the shifts below under 32.
    uint32_t possible = 1;
    for (uint32_t side = width > height ? width : height; side > 1; side >>= 1)
        ++possible;
    if (levels > possible)
        return Refuse(name, "it claims more mip levels than its size allows");
    uint64_t bytes = 0;
    for (uint32_t level = 0; level < levels; ++level) {
        // The shorter side reaches 0 first and is held at 1: level 7 of 256 by 64 is 2 by 1.
        const uint32_t w = width >> level ? width >> level : 1;
        const uint32_t h = height >> level ? height >> level : 1;
        // Blocks count whole, so a 2 by 1 level in DXT1 still takes one block of 8 bytes.
        bytes += blockBytes ? uint64_t((w + 3) / 4) * ((h + 3) / 4) * blockBytes : PixelBytes(w, h, bits);
    }
    if (TextureFile::kDdsHeaderSize + bytes > size)
        return Refuse(name, "its mip levels run past the end of the file");
    return true;
}

bool DescribeRaw(const uint8_t* data, uint32_t size, const char* name, ImageDescription& image)
{
    if (size < TextureFile::kRawHeaderSize)
        return Refuse(name, "its raw header is cut short");
    const int32_t dataOffset = int32_t(LoadLE32(data + TextureFile::kRawDataOffset));
    const uint32_t type = LoadLE32(data + TextureFile::kRawType);
    const int16_t width = int16_t(LoadLE16(data + TextureFile::kRawWidth));
    const int16_t height = int16_t(LoadLE16(data + TextureFile::kRawHeight));
    // Types past the table share one layout, so a type from the file cannot index outside it.
    const RawLayout& layout = type < std::size(kRawLayouts) ? kRawLayouts[type] : kRawLayoutHigh;
    const uint8_t headerBits = data[TextureFile::kRawBitsPerPixel];
    const uint8_t bitsPerPixel = layout.bitsPerPixel ? layout.bitsPerPixel : headerBits;

    // An offset of 2^31 or more turns negative as int32_t and fails the first test, so the cast in
    // the second changes nothing. An offset equal to the size passes here but fails the range
    // check below, as there is at least one byte of pixels.
    if (dataOffset < int32_t(TextureFile::kRawHeaderSize) || uint32_t(dataOffset) > size)
        return Refuse(name, "its data offset lies outside the file");
    if (width <= 0 || height <= 0)
        return Refuse(name, "its width or height is not above 0");
    // Types 4 to 7 take their depth from the table, whatever the header says.
    if (type < kRawUnpalettedTypes && headerBits != layout.bitsPerPixel)
        return Refuse(name, "its bits per pixel do not suit its pixel type");
    if (bitsPerPixel == 0 || bitsPerPixel > 32)
        return Refuse(name, "its bits per pixel are 0 or above 32");
    // Type 4 has 256 entries of 16 bits, 512 bytes; type 6 has 16 of them, 32 bytes; types from 8
    // on have none.
    const uint64_t paletteBytes = uint64_t(layout.paletteEntries) * ((layout.paletteEntryBits + 7u) / 8u);
    if (uint64_t(dataOffset) + paletteBytes + PixelBytes(uint32_t(width), uint32_t(height), bitsPerPixel) > size)
        return Refuse(name, "its palette and pixels run past the end of the file");

    // All checks are done by now, so a refused image leaves the description untouched.
    image.sourceFlags |= ImageDescription::kRawImage;
    image.formatFlags = layout.formatFlags;
    image.bitsPerPixel = bitsPerPixel;
    image.width = uint16_t(width);
    image.height = uint16_t(height);
    image.rawExtra = int16_t(LoadLE16(data + TextureFile::kRawExtra));
    image.rawHeader = data;
    if (type < kRawUnpalettedTypes) {
        image.pixels = data + dataOffset;
        return true;
    }
    // From type 8 on paletteBytes is 0, so the palette and the pixels point at the same byte.
    image.palette = data + dataOffset;
    image.paletteEntryBits = layout.paletteEntryBits;
    image.paletteEntries = layout.paletteEntries;
    image.pixels = data + dataOffset + paletteBytes;
    return true;
}

// With the flag "Print Texture Stats At Startup", the texture's name goes to the texture-data log on
// the Texture channel. The main log's file is put back afterwards, so that its lines keep their file.
void LogTextureData(const char* name)
{
    if (!DebugFlags::IsSet(kDebugEngine, DebugEngineFlag::PrintTextureStatsAtStartup) || SaveFolder().IsEmpty())
        return;
    DebugFileLog& log = DebugFileLog::Main();
    // The name is copied before the log is switched to the other file, to be set again at the end;
    // an empty copy stands for no file.
    const String previous = String::FromText(log.FileName() ? log.FileName() : "");
    OpenDebugLogFile((SaveFolder() + String::FromText(kTextureDataLog)).CText());
    log.PrintChannel(kDebugChannelTexture, "%s\n", name);
    log.SetFileName(previous.IsEmpty() ? nullptr : previous.CText());
}

} // namespace

std::unique_ptr<ImageDescription> LoadTextureFile(const uint8_t* data, uint32_t size, const char* name)
{
    // Logged before the format is known, so refused textures are listed too.
    LogTextureData(name);
    std::unique_ptr<ImageDescription> image(new ImageDescription);
    if (size >= 4 && LoadLE32(data) == TextureFile::kDdsMagic) {
        if (!CheckDds(data, size, name))
            return nullptr;
        // Width, height and depth stay 0 for DDS data; they are found only in the file's own
        // header.
        image->formatFlags = ImageDescription::kTrueColor;
        image->sourceFlags = ImageDescription::kWholeDdsFile;
        image->pixels = data;
        image->dataLength = size;
    } else if (IsTga(data, size)) {
        if (!DescribeTga(data, size, name, *image))
            return nullptr;
    } else if (size >= 4 && LoadLE32(data) == TextureFile::kRawMagic) {
        // Raw images never carry the bump flag.
        return DescribeRaw(data, size, name, *image) ? std::move(image) : nullptr;
    } else {
        DebugPrint("Texture: %s is in an unrecognized format.\n", name);
        return nullptr;
    }
    // The match is case-sensitive and may lie anywhere in the name, which must not be null.
    if (std::strstr(name, "_BUMP"))
        image->formatFlags |= ImageDescription::kBumpMap;
    return image;
}

} // namespace vyk
