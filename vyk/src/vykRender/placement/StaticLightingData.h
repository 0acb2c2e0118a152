#pragma once

#include "vykRender/renderdata/RenderModelElements.h"
#include "vykRender/texture/ImageDescription.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

#include <cstddef>
#include <cstdint>

namespace vyk {

class LightMapGeomBuilder;
class Pixmap;
class RenderModelData;
class ResourceInput;

// The precomputed lighting of one placed model: a lightmap per primitive group with its texture
// coordinates, or colours per vertex. The "drawn" arrays are what the render data's lighting elements are
// built from; the reads keep them copies of the arrays they fill.
//
// The lighting files store one block per placed model, read byte by byte without alignment: uint32 name
// length (at most kMaxNameLength), the name, three flag bytes (has lighting, has lightmaps, no lightmap
// colours), uint32 group count (at most kMaxGroups), a flag byte per group, then (version 2, with
// lighting and lightmaps) a lightmap image per flagged group, then (with lighting; version 2 only when
// lightmap colours are not left out) an int32 colour count (at most kMaxColours) and the colours as four
// floats each. A block cut short by the end of its data fails to read.
class StaticLightingData {
public:
    // flags
    static constexpr uint16_t kHasLightmaps = 0x1;
    static constexpr uint16_t kHasVertexColours = 0x2;
    static constexpr uint16_t kNoLightmapColours = 0x4;

    static constexpr uint32_t kMaxNameLength = 1024;
    static constexpr uint32_t kMaxGroups = 128;
    static constexpr int32_t kMaxColours = 32768;
    // Bytes of a stored colour.
    static constexpr int32_t kColourSize = 16;

    StaticLightingData() = default;
    StaticLightingData(const StaticLightingData&) = delete;
    StaticLightingData& operator=(const StaticLightingData&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // The block of a version-1 file (vertex colours only): the bytes read, or -1 when the block is bad.
    // Sets kHasVertexColours, whatever the block holds.
    static int32_t ReadVersion1(ResourceInput& input, StaticLightingData& record, Symbol& name);
    // The block of a version-2 file: the bytes read after the header (the colours' bytes when colours
    // were read, else the header's), or -1 when the block is bad. A bad colour count fails the read too,
    // after the lightmaps were read; the flags and colour arrays then stay as they were.
    static int32_t ReadVersion2(ResourceInput& input, StaticLightingData& record, Symbol& name);
    // The lighting manager's read of one object: the block of a file of that version (1 or 2; others
    // read nothing) into a temporary record whose lighting elements then go into the target data.
    static void ReadObject(ResourceInput& input, RenderModelData& target, Symbol& name, int32_t version);

    uint16_t flags = 0;
    // One per primitive group; null where a group has no lightmap.
    Array<RefCountPtr<Pixmap>> lightmapPixmaps{AllocKind::RenderInst};
    Array<TexCoord> lightmapUVs{AllocKind::RenderInst};
    Array<Vec4> vertexColours{AllocKind::RenderInst};
    Array<Vec4> lightmapColours{AllocKind::RenderInst};
    Array<Vec4> vertexColoursDrawn{AllocKind::RenderInst};
    Array<Vec4> lightmapColoursDrawn{AllocKind::RenderInst};
    // The build running on this record, set only for the length of StaticModelInst::BuildLightmapGeometry;
    // the builder lives on that call's stack.
    LightMapGeomBuilder* builder = nullptr;
};

// A lightmap image as stored: a 12-byte header {uint16 kind (1: palettised), uint8 bits per pixel, uint8
// bits per palette entry, uint16 palette entries, uint16 flags, uint16 width, uint16 height}, the palette
// (palettised only) and the pixels.
struct LightmapImageHeader {
    static constexpr uint32_t kSize = 12;
    static constexpr uint16_t kPalettised = 1;
    static constexpr uint16_t kMaxSide = 2048;
    static constexpr uint8_t kMaxBitsPerPixel = 32;
    // flags: the image holds its data; set by the reader.
    static constexpr uint16_t kDataPresent = 0x1;
    // flags: the pixels are a whole DDS file.
    static constexpr uint16_t kWholeDdsFile = 0x2;
};

// The header of a lighting block. Answers the bytes read after the name (group count + 7), or -1, after
// the severe lighting message, for a name or a group count above its limit or a block cut short. A name
// length of 0 leaves the name as it was.
int32_t ReadLightingHeader(ResourceInput& input, bool* hasLighting, bool* hasLightmaps, bool* noLightmapColours,
                           Array<bool>& groupFlags, Symbol& name);
// One lightmap image and its name into an image that owns its palette and pixels. Negative when the name
// is too long, the image's depth is not 1 to 32 bits, a side is not 1 to kMaxSide, or the data is cut
// short; otherwise the bytes read.
int32_t ReadLightmapImage(ResourceInput& input, ImageDescription& image, String& name);
// Reads an image and makes the named pixmap of it with the pixmap manager, stored in the slot in place of
// what it held; false, leaving the slot alone, when the image cannot be read or no pixmap was made.
bool ReadLightmapPixmap(ResourceInput& input, RefCountPtr<Pixmap>& slot);

// Turns a lighting record into the lighting elements of an instance's render data, replacing the ones it
// had: the extended vertex colours without lightmaps; with lightmaps, the lightmap pixmaps (one entry of
// one frame per pixmap) and the diffuse colours. A record with lightmaps but no pixmaps leaves all three
// empty. Each element stored is marked dirty.
void BuildPixmapElements(RenderModelData& data, const StaticLightingData& record);
// The colours packed one byte a component, R in the low byte: each component limited to 0..1, times 255,
// truncated. Null for no colours.
RME_modelcolors* BuildModelColors(const Array<Vec4>& colours);

// The state the lighting files keep through a run: the current lighting file, the read position in it, and
// whether the severe lighting message was printed.
class StaticLightingFiles : public Service<StaticLightingFiles, AllocKind::RenderInst, "StaticLightingFiles"> {
public:
    // Makes the path the current lighting file. Reading: 0 when the file opens and is not empty (the read
    // position goes back to 0), else -1. Writing: creates the file with int32 1 and the version and answers
    // 0, or -1 when it cannot be created. Through the default file system.
    int32_t Open(const String& path, bool forReading, int32_t version);
    const String& CurrentFile() const { return m_file; }
    uint32_t ReadPosition() const { return m_readPosition; }
    // "Severe Error reading lighting.  the file is probably bad." the first time; afterwards nothing.
    void ReportSevereError();

private:
    String m_file;
    uint32_t m_readPosition = 0;
    bool m_reportedSevereError = false;
};

// The service's Open; -1 without the service.
int32_t OpenLightingFile(const String& path, bool forReading, int32_t version);
// The service's ReportSevereError; without the service the message is printed every time.
void ReportSevereLightingError();

} // namespace vyk
