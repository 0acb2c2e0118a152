// The stored form of render data, the payload of an "rmd" chunk: int32 version (0, 1 or 2), then, for
// versions 1 and 2 inside a "default" wrapper chunk, one chunk per element. Reader and writer share one
// table of the element chunks, in the order they are written.

#include "vykRender/renderdata/RenderModelData.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykRender/renderdata/ModelChunkReader.h"
#include "vykRender/renderdata/ModelRecordWriter.h"
#include "vykRender/texture/PixmapLookup.h"

#include <type_traits>

namespace vyk {

namespace {

using Slot = RenderModelElementIndex;

// The version WriteChunks stores and also the highest one ReadChunks accepts, so raising it
// changes both sides together. WritePrims passes it on as the layout of the primitive groups.
constexpr int32_t kWrittenVersion = 2;
constexpr int32_t kElementChunkVersion = 0;

// ReadImageElement reads these records straight into memory, so a new member or a change of
// padding would shift every record after the first. The build stops here instead.
static_assert(sizeof(MaterialControl) == 12 && sizeof(MatLyrControls) == 12 && sizeof(MatLyrColor) == 48 &&
                  sizeof(TexCoord) == 8 && sizeof(ModelColor) == 4 && sizeof(TexExtents) == 16,
              "records read as their memory image have their stored size");

// What each read function of the table needs, bundled so that they all fit one function pointer
// type.
struct ReadContext {
    ModelChunkReader& reader;
    RenderModelData& data;
    // Primitive groups are stored in the payload's version, version 0 payloads holding version 1 groups.
    int32_t recordVersion;
};

// Checks the kind tag before the cast and answers null on a mismatch, which the count functions
// turn into -1.
template <typename E>
const E* As(const RenderModelElement& element)
{
    return element.Kind() == E::kKind ? static_cast<const E*>(&element) : nullptr;
}

// Elements whose records are stored as their memory image; 16-bit records are padded to 4 after the list.
template <typename E>
bool ReadImageElement(ReadContext& context, int32_t slot)
{
    using Record = std::remove_reference_t<decltype(std::declval<E>().records[0])>;
    RefCountPtr<E> element = new E;
    if (!context.reader.ReadCountedImages(element->records))
        return false;
    // Decided at compile time from the record size. Three 16-bit records take 6 bytes, so 2 more
    // are skipped to reach 8; an even count needs no skip.
    if constexpr (sizeof(Record) == 2)
        context.reader.SkipOddPad(element->records.Count());
    // Reached only after the whole list was read, so a failed read never puts a partial element
    // into the slot.
    context.data.SetElementMarked(slot, element.Get());
    return true;
}

// Keeps an empty list (0) apart from an element of another kind (-1): WriteChunks may still write
// the first but skips the second.
template <typename E>
int32_t ImageCount(const RenderModelElement& element)
{
    const E* records = As<E>(element);
    return records ? records->Count() : -1;
}

// Primitive groups can't be read as a memory image, because their stored layout depends on the
// record version.
bool ReadPrims(ReadContext& context, int32_t slot)
{
    RefCountPtr<RME_primgroups> element = new RME_primgroups;
    if (!context.reader.ReadPrimGroups(element->records, context.recordVersion))
        return false;
    context.data.SetElementMarked(slot, element.Get());
    return true;
}

bool ReadSkeleton(ReadContext& context, int32_t slot)
{
    RefCountPtr<RME_skeleton> element = new RME_skeleton;
    if (!context.reader.ReadJoints(element->records))
        return false;
    context.data.SetElementMarked(slot, element.Get());
    return true;
}

bool ReadAttributes(ReadContext& context, int32_t slot)
{
    KeywordTable table;
    table.Load(context.reader.Input(), context.reader.SourceName());
    context.data.SetElementMarked(slot, new RME_InputModelAttributes(table));
    return true;
}

bool ReadPixmaps(ReadContext& context, int32_t slot)
{
    ResourceInput& in = context.reader.Input();
    RefCountPtr<RME_pixmaps> element = new RME_pixmaps;
    int32_t count = 0;
    // Four bytes is the least an entry can take: its frame count alone, when it has no frames.
    if (!context.reader.ReadCount(count, sizeof(int32_t)))
        return false;
    element->records = Array<PixmapEntry>(count, PixmapEntry(), AllocKind::RModel);
    for (PixmapEntry& entry : element->records) {
        int32_t frames = in.ReadInt32();
        // Tested before Reserve, so that a frame count that doesn't fit ends the read before
        // memory is set aside for it.
        if (!context.reader.CountFits(frames, sizeof(int16_t)))
            return false;
        entry.frames.Reserve(frames);
        // Adds one pixmap for each stored name, so frame f of the file stays frame f in memory,
        // including frames written as "$default".
        for (int32_t f = 0; f < frames; ++f)
            entry.frames.Add(PixmapLookup::FindOrDefault(in.ReadSymbolRef()));
        // An entry with frames starts on its first one; an entry without any keeps the default
        // values of PixmapEntry.
        if (frames > 0) {
            entry.currentPixmap = entry.frames[0];
            entry.currentFrame = 0;
        }
    }
    context.data.SetElementMarked(slot, element.Get());
    return true;
}

void WritePrims(ChunkOutput& out, const RenderModelElement& element)
{
    // Must be the version WriteChunks stores at the head of the payload, since the reader picks
    // the group layout from that number.
    ModelRecords::WritePrimGroupList(out, As<RME_primgroups>(element)->records, kWrittenVersion);
}

void WriteSkeleton(ChunkOutput& out, const RenderModelElement& element)
{
    BoneData::WriteArray(out, As<RME_skeleton>(element)->records);
}

void WriteAttributes(ChunkOutput& out, const RenderModelElement& element)
{
    As<RME_InputModelAttributes>(element)->table.Save(out);
}

// The element holds a keyword table instead of a record list, so its count is the number of
// fields.
int32_t AttributesCount(const RenderModelElement& element)
{
    const RME_InputModelAttributes* attributes = As<RME_InputModelAttributes>(element);
    return attributes ? attributes->table.GetFieldCount() : -1;
}

// Turns a typed list writer into the signature the table wants. The writer is a template argument,
// so each instance is a plain function. The result of As is used without a null test because
// WriteChunks calls write only after count has confirmed the kind.
template <typename E, void (*WriteRecords)(ChunkOutput&, const decltype(E::records)&)>
void WriteRecordsOf(ChunkOutput& out, const RenderModelElement& element)
{
    WriteRecords(out, As<E>(element)->records);
}

// Needed because a function pointer doesn't carry default arguments: WriteVec3List takes a count
// label as well and so doesn't match the writer type of WriteRecordsOf.
void WriteVectors(ChunkOutput& out, const Array<Vec3>& vectors)
{
    ModelRecords::WriteVec3List(out, vectors);
}

// One element chunk: its id, its slot (the first of four for a set or layer chunk, whose payload starts
// with the int32 set or layer), and how it is read and written. count answers the element's record count,
// -1 when the slot holds an element of another kind, which is not written.
struct ElementChunk {
    const char* id;
    int32_t slot;
    const char* indexLabel; // null: one slot, no index
    // True where an empty list is stored too, so that reading it back gives the slot an empty
    // element rather than none.
    bool writtenEmpty;
    bool (*read)(ReadContext& context, int32_t slot);
    int32_t (*count)(const RenderModelElement& element);
    void (*write)(ChunkOutput& out, const RenderModelElement& element);
};

// The row order sets the order of chunks in the file. Reading goes by id, so it doesn't depend on
// that order. Slots holding the same kind of element share their functions, as position, normals
// and vmopdir do; a row whose functions name another kind than its slot holds would count -1 and
// never be written.
const ElementChunk kElementChunks[] = {
    {"position", Slot::position, nullptr, false, ReadImageElement<RME_Vectors>, ImageCount<RME_Vectors>,
     WriteRecordsOf<RME_Vectors, WriteVectors>},
    {"normals", Slot::normals, nullptr, false, ReadImageElement<RME_Vectors>, ImageCount<RME_Vectors>,
     WriteRecordsOf<RME_Vectors, WriteVectors>},
    {"prims", Slot::prims, nullptr, false, ReadPrims, ImageCount<RME_primgroups>, WritePrims},
    {"textures", Slot::textures, nullptr, false, ReadImageElement<RME_uint16s>, ImageCount<RME_uint16s>,
     WriteRecordsOf<RME_uint16s, ModelRecords::WriteUInt16List>},
    {"uvs", Slot::uvs0, "set", false, ReadImageElement<RME_texcoords>, ImageCount<RME_texcoords>,
     WriteRecordsOf<RME_texcoords, ModelRecords::WriteTexCoordList>},
    {"edgelist", Slot::edgelist, nullptr, true, ReadImageElement<RME_edges>, ImageCount<RME_edges>,
     WriteRecordsOf<RME_edges, ModelRecords::WriteUInt16List>},
    {"triedges", Slot::triedges, nullptr, true, ReadImageElement<RME_triedges>, ImageCount<RME_triedges>,
     WriteRecordsOf<RME_triedges, ModelRecords::WriteInt16List>},
    {"mdlattr", Slot::mdlattr, nullptr, true, ReadAttributes, AttributesCount, WriteAttributes},
    {"diffuse", Slot::diffuse, nullptr, false, ReadImageElement<RME_modelcolors>, ImageCount<RME_modelcolors>,
     WriteRecordsOf<RME_modelcolors, ModelRecords::WriteColorList>},
    {"colorext", Slot::colorext, nullptr, false, ReadImageElement<RME_modelcolors>, ImageCount<RME_modelcolors>,
     WriteRecordsOf<RME_modelcolors, ModelRecords::WriteColorList>},
    {"skeleton", Slot::skeleton, nullptr, false, ReadSkeleton, ImageCount<RME_skeleton>, WriteSkeleton},
    {"mtlctrl", Slot::mtlctrl, nullptr, false, ReadImageElement<RME_material_controls>,
     ImageCount<RME_material_controls>, WriteRecordsOf<RME_material_controls, ModelRecords::WriteMaterialControls>},
    {"mlyrcolr", Slot::mlyrcolr0, "layer", false, ReadImageElement<RME_matlyr_colors>,
     ImageCount<RME_matlyr_colors>, WriteRecordsOf<RME_matlyr_colors, ModelRecords::WriteMatLyrColors>},
    {"mlyrctrl", Slot::mlyrctrl0, "layer", false, ReadImageElement<RME_matlyr_controls>,
     ImageCount<RME_matlyr_controls>, WriteRecordsOf<RME_matlyr_controls, ModelRecords::WriteMatLyrControls>},
    {"texture", Slot::texture0, "layer", false, ReadPixmaps, ImageCount<RME_pixmaps>,
     WriteRecordsOf<RME_pixmaps, ModelRecords::WritePixmapEntries>},
    {"vtxweigh", Slot::vtxweigh, nullptr, false, ReadImageElement<RME_floats>, ImageCount<RME_floats>,
     WriteRecordsOf<RME_floats, ModelRecords::WriteFloatList>},
    {"jointidx", Slot::jointidx, nullptr, false, ReadImageElement<RME_uint16s>, ImageCount<RME_uint16s>,
     WriteRecordsOf<RME_uint16s, ModelRecords::WriteUInt16List>},
    {"vmopdir", Slot::vmopdir, nullptr, false, ReadImageElement<RME_Vectors>, ImageCount<RME_Vectors>,
     WriteRecordsOf<RME_Vectors, WriteVectors>},
    {"vmocdir", Slot::vmocdir, nullptr, false, ReadImageElement<RME_modelcolors>, ImageCount<RME_modelcolors>,
     WriteRecordsOf<RME_modelcolors, ModelRecords::WriteColorList>},
    {"vmouvdir", Slot::vmouvdir, nullptr, false, ReadImageElement<RME_texcoords>, ImageCount<RME_texcoords>,
     WriteRecordsOf<RME_texcoords, ModelRecords::WriteTexCoordList>},
};

const ElementChunk* FindElementChunk(const ChunkHeader& header)
{
    for (const ElementChunk& chunk : kElementChunks) {
        if (header.IdEquals(chunk.id))
            return &chunk;
    }
    // Null for an id that isn't in the table; ReadChunks then passes over that chunk, so unknown
    // elements don't fail the load.
    return nullptr;
}

void ReadElementChunk(ReadContext& context, const ElementChunk& chunk)
{
    int32_t slot = chunk.slot;
    if (chunk.indexLabel) {
        int32_t index = context.reader.Input().ReadInt32();
        // A "texture" chunk with index 2 goes to slot texture0 + 2. An index outside the range
        // would land on a slot of some other element, so such a chunk is dropped before its
        // records are read.
        if (index < 0 || index >= RenderModelData::kLayerCount)
            return;
        slot += index;
    }
    chunk.read(context, slot);
}

} // namespace

// Fails only on an unknown version. Elements are read into this object one by one, and a chunk
// that can't be read leaves its slot unset without changing the result.
bool RenderModelData::ReadChunks(ResourceInput& input, const char* sourceName)
{
    int32_t version = input.ReadInt32();
    if (version < 0 || version > kWrittenVersion)
        return false;
    bool wrapped = version > 0;
    // A payload with a version but no wrapper chunk counts as valid and empty.
    if (wrapped && !input.EnterNextChunk())
        return true;
    ModelChunkReader reader(input, "RenderModelData::ReadChunks", sourceName);
    // Versions 1 and 2 pass through as the group layout, while 0 becomes 1.
    ReadContext context{reader, *this, version > 0 ? version : 1};
    reader.ForEachSubChunk([&](const ChunkHeader& header) {
        if (const ElementChunk* chunk = FindElementChunk(header))
            ReadElementChunk(context, *chunk);
    });
    // Pairs with EnterNextChunk above; version 0 payloads entered no wrapper, so there is none to
    // leave.
    if (wrapped)
        input.LeaveChunk();
    return true;
}

void RenderModelData::WriteChunks(ChunkOutput& output) const
{
    output.SetLabel("version").WriteInt32(kWrittenVersion);
    output.BeginDefaultChunk(kElementChunkVersion);
    for (const ElementChunk& chunk : kElementChunks) {
        // Indexed rows are tried once per set or layer, the others once with index 0, which leaves
        // the slot as the table gives it.
        int32_t indices = chunk.indexLabel ? kLayerCount : 1;
        for (int32_t index = 0; index < indices; ++index) {
            const RenderModelElement* element = GetEffectiveElement(chunk.slot + index);
            if (!element)
                continue;
            int32_t count = chunk.count(*element);
            // Settled before BeginChunk, so that a skipped element leaves no empty chunk behind.
            // It also guarantees the write function an element of its own kind.
            if (count < 0 || (count == 0 && !chunk.writtenEmpty))
                continue;
            output.BeginChunk(chunk.id, kElementChunkVersion);
            // Comes ahead of the records because ReadElementChunk takes the index off the input
            // before it calls the read function.
            if (chunk.indexLabel)
                output.SetLabel(chunk.indexLabel).WriteInt32(index);
            chunk.write(output, *element);
            output.EndChunk();
        }
    }
    // Closes the "default" wrapper opened before the loop.
    output.EndChunk();
}

} // namespace vyk
