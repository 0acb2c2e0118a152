/*
 * Reads precomputed lighting blocks into a lighting record, turns them into render elements, and
 * opens the lighting files. ReadObject picks a reader by version; both readers start with
 * ReadLightingHeader, then version 2 takes its lightmap images, and the colour block comes last.
 * The input is consumed strictly forward, so the order of reads is the file layout, and each new
 * RawReader carries on where the previous one stopped. Errors pass upwards as negative results,
 * while the severe message goes through the StaticLightingFiles service, which remembers having
 * printed it.
 */
#include "vykRender/placement/StaticLightingData.h"

#include "vykFile/chunk/ByteOrder.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/fs/File.h"
#include "vykFile/fs/FileSystem.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/texture/Pixmap.h"
#include "vykRender/texture/PixmapManager.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"

#include <cstring>
#include <memory>

namespace vyk {

namespace {

// ReadLightmapImage's answer for data that ends inside the image, as opposed to an image that is bad.
constexpr int32_t kImageCutShort = -2;

// Reads the block's values as they lie, little-endian and unaligned. Once the data runs out every later
// read gives zeros and the reader stays failed.
class RawReader {
public:
    explicit RawReader(ResourceInput& input) : m_input(input) {}

    bool Bytes(void* out, uint32_t count)
    {
        // A short read wipes the whole destination, including bytes that did arrive, so callers
        // may read several values in a row and test Cut once before using them.
        if (m_cut || m_input.Read(out, count) != count) {
            m_cut = true;
            std::memset(out, 0, count);
        }
        return !m_cut;
    }
    uint8_t U8()
    {
        uint8_t value = 0;
        Bytes(&value, 1);
        return value;
    }
    uint16_t U16()
    {
        uint8_t bytes[2];
        Bytes(bytes, 2);
        return LoadLE16(bytes);
    }
    uint32_t U32()
    {
        uint8_t bytes[4];
        Bytes(bytes, 4);
        return LoadLE32(bytes);
    }
    // count colours of four floats each.
    bool Colours(Array<Vec4>& out, int32_t count)
    {
        const uint32_t size = uint32_t(count) * StaticLightingData::kColourSize;
        // Tested before allocating, and out is cleared only after all bytes are in, so a failed
        // read leaves the caller's array as it was. ReadColourCount has already limited count,
        // which keeps size at or below 32768 * 16 = 524288 bytes.
        if (m_input.BytesLeft() < size) {
            m_cut = true;
            return false;
        }
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
        if (!Bytes(bytes.get(), size))
            return false;
        out.Clear();
        out.Reserve(count);
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* c = bytes.get() + i * StaticLightingData::kColourSize;
            out.Add(Vec4{LoadLEFloat(c), LoadLEFloat(c + 4), LoadLEFloat(c + 8), LoadLEFloat(c + 12)});
        }
        return true;
    }
    bool Cut() const { return m_cut; }

private:
    ResourceInput& m_input;
    bool m_cut = false;
};

// A colour count outside its limit is the sign of a misaligned file.
bool ReadColourCount(RawReader& in, int32_t* count)
{
    *count = int32_t(in.U32());
    // Cut has to be tested as well, because exhausted data reads as a count of 0, which would pass
    // the range check. Stored values from 0x80000000 up turn negative in the cast and are refused.
    if (in.Cut() || *count < 0 || *count > StaticLightingData::kMaxColours) {
        ReportSevereLightingError();
        return false;
    }
    return true;
}

int32_t BlockCutShort()
{
    ReportSevereLightingError();
    DebugTrace("    Warning: the lighting block ends early.\n");
    return -1;
}

// A block's header as ReadLightingHeader gives it, read the same way by the blocks of both versions.
struct LightingHeader {
    bool hasLighting = false;
    bool hasLightmaps = false;
    bool noLightmapColours = false;
    Array<bool> groupFlags{AllocKind::RenderInst};

    // ReadLightingHeader's answer.
    int32_t Read(ResourceInput& input, Symbol& name)
    {
        return ReadLightingHeader(input, &hasLighting, &hasLightmaps, &noLightmapColours, groupFlags, name);
    }
};

// A colour count and its colours: the bytes read, or -1 for a bad count or colours cut short.
int32_t ReadColourBlock(ResourceInput& input, Array<Vec4>& colours)
{
    RawReader in(input);
    int32_t count = 0;
    if (!ReadColourCount(in, &count))
        return -1;
    if (!in.Colours(colours, count))
        return BlockCutShort();
    // The 4 is the count itself: 10 colours answer 10 * 16 + 4 = 164.
    return count * StaticLightingData::kColourSize + 4;
}

// ReadLightmapPixmap, telling a cut-short image from a bad one.
bool ReadPixmap(ResourceInput& input, RefCountPtr<Pixmap>& slot, bool* cutShort)
{
    ImageDescription image;
    String name;
    const int32_t read = ReadLightmapImage(input, image, name);
    *cutShort = read == kImageCutShort;
    if (read < 0)
        return false;
    Pixmap* pixmap = CreateNamedPixmap(image, Symbol::FromString(name), PixmapManager::Instance());
    if (!pixmap)
        return false;
    slot = pixmap;
    return true;
}

} // namespace

void* StaticLightingData::operator new(size_t size)
{
    return Alloc(size, AllocKind::RenderInst);
}

// Pairs with operator new above: the unique_ptr in ReadObject deletes through here, so memory from
// Alloc goes back through Free.
void StaticLightingData::operator delete(void* block)
{
    Free(block);
}

void StaticLightingFiles::ReportSevereError()
{
    if (m_reportedSevereError)
        return;
    m_reportedSevereError = true;
    DebugPrint("Severe Error reading lighting.  the file is probably bad.\n");
}

void ReportSevereLightingError()
{
    if (StaticLightingFiles* files = StaticLightingFiles::Instance())
        files->ReportSevereError();
    else
        DebugPrint("Severe Error reading lighting.  the file is probably bad.\n");
}

// On failure the name and the three flags may already have been overwritten; groupFlags is
// replaced only once the whole header has been read.
int32_t ReadLightingHeader(ResourceInput& input, bool* hasLighting, bool* hasLightmaps, bool* noLightmapColours,
                           Array<bool>& groupFlags, Symbol& name)
{
    RawReader in(input);
    const uint32_t nameLength = in.U32();
    if (in.Cut())
        return BlockCutShort();
    // The limit must be checked before the name is copied, as the stack buffer holds exactly
    // kMaxNameLength bytes. A name of the full 1024 characters still fits, since its length is
    // passed along and no terminator is stored.
    if (nameLength > StaticLightingData::kMaxNameLength) {
        ReportSevereLightingError();
        DebugTrace("    Warning: name has %d characters.  possible file misaligment.\n", int32_t(nameLength));
        return -1;
    }
    if (nameLength != 0) {
        char text[StaticLightingData::kMaxNameLength];
        if (!in.Bytes(text, nameLength))
            return BlockCutShort();
        name = Symbol::FromString(String::FromTextLen(text, nameLength));
    }
    *hasLighting = in.U8() != 0;
    *hasLightmaps = in.U8() != 0;
    *noLightmapColours = in.U8() != 0;
    const uint32_t groupCount = in.U32();
    if (in.Cut())
        return BlockCutShort();
    // Guards the fixed flags array below in the same way; 128 groups are still accepted.
    if (groupCount > StaticLightingData::kMaxGroups) {
        ReportSevereLightingError();
        DebugTrace("    Warning: there are %d prims, which is a lot.  possible file misalignment.\n",
                   int32_t(groupCount));
        return -1;
    }
    uint8_t flags[StaticLightingData::kMaxGroups];
    if (!in.Bytes(flags, groupCount))
        return BlockCutShort();
    groupFlags.Clear();
    for (uint32_t g = 0; g < groupCount; ++g)
        groupFlags.Add(flags[g] != 0);
    // 7 is the three flag bytes plus the four of the group count, so 5 groups answer 12. The name
    // and its length field are not counted.
    return int32_t(groupCount) + 7;
}

int32_t ReadLightmapImage(ResourceInput& input, ImageDescription& image, String& name)
{
    RawReader in(input);
    const uint32_t nameLength = in.U32();
    if (in.Cut())
        return kImageCutShort;
    if (nameLength > StaticLightingData::kMaxNameLength)
        return -1;
    char text[StaticLightingData::kMaxNameLength];
    if (!in.Bytes(text, nameLength))
        return kImageCutShort;
    name = String::FromTextLen(text, nameLength);

    const uint16_t kind = in.U16();
    const uint8_t bitsPerPixel = in.U8();
    const uint8_t paletteEntryBits = in.U8();
    const uint16_t paletteEntries = in.U16();
    const uint16_t flags = in.U16();
    const uint16_t width = in.U16();
    const uint16_t height = in.U16();
    if (in.Cut())
        return kImageCutShort;
    // These limits also bound the size arithmetic below: the largest image is 2048 * 2048 * 32
    // bits, or 16 MiB, so narrowing the byte counts to 32 bits loses nothing.
    if (bitsPerPixel < 1 || bitsPerPixel > LightmapImageHeader::kMaxBitsPerPixel || width < 1 ||
        width > LightmapImageHeader::kMaxSide || height < 1 || height > LightmapImageHeader::kMaxSide)
        return -1;

    // Palette entries are counted in bits: 256 entries of 24 bits take 768 bytes. For any other
    // kind the two palette fields are kept in the image but no palette bytes are expected.
    const uint32_t paletteSize =
        kind == LightmapImageHeader::kPalettised ? uint32_t(paletteEntries) * paletteEntryBits / 8 : 0;
    const uint64_t pixelBits = uint64_t(width) * height * bitsPerPixel;
    const uint32_t pixelSize = uint32_t(pixelBits / 8);
    // Comes before either buffer is allocated, so data too short for the palette and pixels leaves
    // the image untouched, although name has been set by then.
    if (uint64_t(input.BytesLeft()) < uint64_t(paletteSize) + pixelSize)
        return kImageCutShort;

    // The image owns its buffers from here on. The pixel buffer is rounded up to whole bytes, so that a
    // small image of under 8 bits per pixel still has every texel the device reads.
    image.ownsData = 1;
    image.formatFlags = uint8_t(kind);
    image.bitsPerPixel = bitsPerPixel;
    image.paletteEntryBits = paletteEntryBits;
    image.paletteEntries = paletteEntries;
    // Flag bits beyond the DDS bit are not carried: in the engine's image record they mark a raw image,
    // whose header a lightmap does not have.
    image.sourceFlags = uint8_t((flags & LightmapImageHeader::kWholeDdsFile) | LightmapImageHeader::kDataPresent);
    image.width = width;
    image.height = height;
    if (paletteSize != 0) {
        auto* palette = static_cast<uint8_t*>(Alloc(paletteSize, AllocKind::Texture));
        image.palette = palette;
        in.Bytes(palette, paletteSize);
    }
    // A 3 x 3 image at 4 bits has 36 bits: the file supplies 4 bytes, the buffer gets 5, and
    // clearing it first gives the last byte a defined value. dataLength stays at the 4 bytes read.
    const uint32_t bufferSize = uint32_t((pixelBits + 7) / 8);
    auto* pixels = static_cast<uint8_t*>(Alloc(bufferSize, AllocKind::Texture));
    std::memset(pixels, 0, bufferSize);
    image.pixels = pixels;
    in.Bytes(pixels, pixelSize);
    image.dataLength = pixelSize;
    // The size was checked above, so this catches an input that delivers less than BytesLeft
    // announced.
    if (in.Cut())
        return kImageCutShort;
    // An 8-character name and 4 pixel bytes without a palette answer 4 + 8 + 12 + 4 = 28.
    return int32_t(4 + nameLength + LightmapImageHeader::kSize + paletteSize + pixelSize);
}

bool ReadLightmapPixmap(ResourceInput& input, RefCountPtr<Pixmap>& slot)
{
    bool cutShort = false;
    return ReadPixmap(input, slot, &cutShort);
}

int32_t StaticLightingData::ReadVersion1(ResourceInput& input, StaticLightingData& record, Symbol& name)
{
    LightingHeader header;
    int32_t result = header.Read(input, name);
    if (result < 0)
        return -1;
    if (header.hasLighting) {
        // Colours are read into a local array first, so a bad colour block leaves both of the
        // record's arrays and its flags unchanged.
        Array<Vec4> colours{AllocKind::RenderInst};
        const int32_t read = ReadColourBlock(input, colours);
        if (read < 0)
            return -1;
        record.vertexColours = colours;
        record.vertexColoursDrawn = colours;
        // With 2 groups and 10 colours the result is 9 + 164 = 173.
        result += read;
    }
    record.flags |= kHasVertexColours;
    return result;
}

int32_t StaticLightingData::ReadVersion2(ResourceInput& input, StaticLightingData& record, Symbol& name)
{
    LightingHeader header;
    int32_t result = header.Read(input, name);
    if (result < 0)
        return -1;
    if (header.hasLighting) {
        // One slot per group, flagged or not, so that slot g always belongs to group g.
        ResizeArray(record.lightmapPixmaps, header.groupFlags.Count());
        if (header.hasLightmaps) {
            for (int32_t g = 0; g < header.groupFlags.Count(); ++g) {
                if (!header.groupFlags[g])
                    continue;
                bool cutShort = false;
                if (!ReadPixmap(input, record.lightmapPixmaps[g], &cutShort))
                    record.lightmapPixmaps[g] = nullptr;
                // Without a pixmap the slot is null and the loop moves on, but once the data has
                // run out nothing later in the block can be read.
                if (cutShort)
                    return BlockCutShort();
            }
        }
        if (header.noLightmapColours) {
            record.lightmapColours.Clear();
            record.lightmapColoursDrawn.Clear();
        } else {
            Array<Vec4> colours{AllocKind::RenderInst};
            result = ReadColourBlock(input, colours);
            if (result < 0)
                return -1;
            // The file has a single colour block for both cases; whether the block has lightmaps
            // decides which array it fills, and the drawn copies follow.
            Array<Vec4>& target = header.hasLightmaps ? record.lightmapColours : record.vertexColours;
            target = colours;
            if (!header.hasLightmaps)
                record.vertexColoursDrawn = record.vertexColours;
            record.lightmapColoursDrawn = record.lightmapColours;
        }
    }
    // Cleared first so that a record used before keeps no flags from its earlier block. Lightmaps
    // and vertex colours exclude each other here, and one of the two is set even for a block
    // without lighting.
    record.flags &= uint16_t(~(kHasLightmaps | kHasVertexColours | kNoLightmapColours));
    record.flags |= header.hasLightmaps ? kHasLightmaps : kHasVertexColours;
    if (header.noLightmapColours)
        record.flags |= kNoLightmapColours;
    return result;
}

void StaticLightingData::ReadObject(ResourceInput& input, RenderModelData& target, Symbol& name, int32_t version)
{
    // The record is destroyed when this call returns, so whatever the target keeps must not point
    // into it. An unknown version returns before the target is touched.
    std::unique_ptr<StaticLightingData> record(new StaticLightingData);
    if (version == 1)
        ReadVersion1(input, *record, name);
    else if (version == 2)
        ReadVersion2(input, *record, name);
    else
        return;
    BuildPixmapElements(target, *record);
}

int32_t OpenLightingFile(const String& path, bool forReading, int32_t version)
{
    StaticLightingFiles* files = StaticLightingFiles::Instance();
    return files ? files->Open(path, forReading, version) : -1;
}

int32_t StaticLightingFiles::Open(const String& path, bool forReading, int32_t version)
{
    // Stored before anything can fail, so CurrentFile names the last path tried, even after an
    // answer of -1.
    m_file = path;
    FileSystem* fileSystem = FileSystem::Default();
    if (!fileSystem)
        return -1;
    // The file is closed again on return; a successful open for reading leaves behind just the
    // path and the reset position.
    std::unique_ptr<File> file(fileSystem->Open(path, forReading ? File::kRead : File::kWrite));
    if (!file)
        return -1;
    if (forReading) {
        // An empty file is refused before the reset, so the earlier read position survives the
        // failure.
        if (file->Size() <= 0)
            return -1;
        m_readPosition = 0;
        return 0;
    }
    // Eight little-endian bytes: version 2 is written as 01 00 00 00 02 00 00 00.
    uint8_t header[8];
    StoreLE32(header, 1);
    StoreLE32(header + 4, uint32_t(version));
    if (file->Write(sizeof header, header) != int32_t(sizeof header)) {
        DebugPrint("OpenLightingFile: cannot write the header of '%s'\n", path.CText());
        return -1;
    }
    return 0;
}

} // namespace vyk
