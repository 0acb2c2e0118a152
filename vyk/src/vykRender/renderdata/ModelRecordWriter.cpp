/*
 * Writes model records to a ChunkOutput, for both the binary form and the text dump. Labels and
 * heading lines name the values for the dump, while the order and width of the Write calls fix the
 * stored layout, which readers such as ModelChunkReader follow field by field. Larger records are
 * built from the smaller writers, and a list is a count followed by its records. Lists of 16-bit
 * or 8-bit values are padded afterwards with Align, so a change of order, width or padding here
 * needs the same change in the reader.
 */
#include "vykRender/renderdata/ModelRecordWriter.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykRender/renderdata/SourceRecords.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

#include <cstdio>

namespace vyk {

namespace {

// What a frame or texture without a pixmap is written as: the name every reader falls back to.
StaticSymbol g_defaultPixmapName("$default");

// The "# Array<type>" line of the text dump, then the count.
void BeginArray(ChunkOutput& out, const char* typeName, int32_t count)
{
    // The longest type name passed in this file, "vyk::PlatformMaterial", makes a line of 30
    // characters; snprintf would cut a line too long for the buffer and still terminate it.
    char line[96];
    std::snprintf(line, sizeof line, "# Array<%s>", typeName);
    out.WriteTextLine(line);
    out.SetLabel("count").WriteInt32(count);
}

void WriteCount(ChunkOutput& out, const char* label, int32_t count)
{
    out.SetLabel(label).WriteInt32(count);
}

// A heading line, then the vector's components.
void WriteNamedVec3(ChunkOutput& out, const char* name, const Vec3& vector)
{
    out.WriteTextLine(name);
    ModelRecords::WriteVec3(out, vector);
}

// A null pixmap still gets a name, so its texture or frame is written like the others and the
// count written before the list stays true.
const Symbol& NameOf(const Pixmap* pixmap)
{
    return pixmap ? pixmap->GetName() : g_defaultPixmapName.Get();
}

// The int32 position of a name in the output's symbol table; -1, which reads back as no name, for an
// output without one.
int32_t NamePosition(ChunkOutput& out, const Symbol& name)
{
    SymbolTable* table = out.GetSymbolTable();
    return table ? table->IndexOf(name) : -1;
}

// Writes the count and then calls writeOne with each record and its index. Nothing is padded here,
// so a caller whose records can end off a 4-byte boundary has to call Align itself.
template <typename T, typename WriteOne>
void WriteList(ChunkOutput& out, const char* countLabel, const Array<T>& list, WriteOne writeOne)
{
    WriteCount(out, countLabel, list.Count());
    for (int32_t i = 0; i < list.Count(); ++i)
        writeOne(list[i], i);
}

// A list whose records each start with a heading line: the record's name and its index.
template <typename T, typename WriteOne>
void WriteIndexedList(ChunkOutput& out, const char* countLabel, const char* recordName, const Array<T>& list,
                      WriteOne writeOne)
{
    // The index is used up by the heading, so writeOne gets the record alone.
    WriteList(out, countLabel, list, [&](const T& record, int32_t i) {
        out.WriteTextLine(recordName, ChunkOutput::kIndexed, i);
        writeOne(record);
    });
}

} // namespace

namespace ModelRecords {

// Takes x, y, z and w as r, g, b and a, 16 bytes for one colour; WriteColorBytes stores a colour
// in 4.
void WriteColorFloats(ChunkOutput& out, const Vec4& color)
{
    out.SetLabel("r").WriteFloat(color.x);
    out.SetLabel("g").WriteFloat(color.y);
    out.SetLabel("b").WriteFloat(color.z);
    out.SetLabel("a").WriteFloat(color.w);
}

// The four single bytes fill 4 bytes together, so colour lists need no padding.
void WriteColorBytes(ChunkOutput& out, const ModelColor& color)
{
    out.SetLabel("r").WriteUInt8(color.r);
    out.SetLabel("g").WriteUInt8(color.g);
    out.SetLabel("b").WriteUInt8(color.b);
    out.SetLabel("a").WriteUInt8(color.a);
}

void WriteColorList(ChunkOutput& out, const Array<ModelColor>& colors)
{
    WriteList(out, "nColors", colors, [&](const ModelColor& color, int32_t) { WriteColorBytes(out, color); });
}

// Each group carries its own count, so groups may differ in length and an empty one is just a
// zero. Groups of 2 and 0 colours take 4 bytes for the group count, 4 + 8 for the first and 4 for
// the second, 20 in all.
void WriteColorGroups(ChunkOutput& out, const Array<Array<ModelColor>>& groups)
{
    WriteList(out, "nModelColorGroups", groups,
              [&](const Array<ModelColor>& group, int32_t) { WriteColorList(out, group); });
}

void WriteLayerColorEntry(ChunkOutput& out, const LayerColorEntry& entry)
{
    out.SetLabel("kindMask").WriteUInt32(entry.kindMask);
    // The entry keeps its channels as separate fields; they are gathered into a temporary colour
    // so that the byte order is decided in WriteColorBytes alone.
    WriteColorBytes(out, ModelColor{entry.r, entry.g, entry.b, entry.a});
    out.SetLabel("value").WriteFloat(entry.value);
}

void WriteLayerColorEntries(ChunkOutput& out, const Array<LayerColorEntry>& entries)
{
    WriteList(out, "nColors", entries, [&](const LayerColorEntry& entry, int32_t) { WriteLayerColorEntry(out, entry); });
}

void WriteTextureRef(ChunkOutput& out, const Texture& texture)
{
    const Symbol& name = NameOf(texture.pixmap.Get());
    // The label is the pixmap's name itself, so the dump shows the name beside a number that means
    // something only together with the symbol table.
    out.SetLabel(name.CText()).WriteInt32(NamePosition(out, name));
}

void WriteMaterialLayer(ChunkOutput& out, const MaterialLayer& layer)
{
    out.SetLabel("layerFlags").WriteUInt32(layer.layerFlags);
    out.SetLabel("layerValue").WriteFloat(layer.layerValue);
    BeginArray(out, "vyk::Texture", layer.textures.Count());
    for (const Texture& texture : layer.textures)
        WriteTextureRef(out, texture);
    // The two 16-bit parameters fill 4 bytes together, so the count of colour entries can follow
    // without padding.
    out.SetLabel("layerParam1").WriteUInt16(layer.layerParam1);
    out.SetLabel("layerParam2").WriteInt16(layer.layerParam2);
    WriteLayerColorEntries(out, layer.colorEntries);
}

void WriteMaterialData(ChunkOutput& out, const MaterialData& material)
{
    out.SetLabel("materialID").WriteUInt32(material.materialID);
    out.SetLabel("flags").WriteUInt32(material.flags);
    BeginArray(out, "vyk::MaterialLayer", material.layers.Count());
    for (const MaterialLayer& layer : material.layers)
        WriteMaterialLayer(out, layer);
}

void WritePlatformMaterial(ChunkOutput& out, const PlatformMaterial& material)
{
    out.SetLabel("Platform").WriteInt32(material.Platform);
    BeginArray(out, "vyk::MaterialData", material.materials.Count());
    for (const MaterialData& entry : material.materials)
        WriteMaterialData(out, entry);
}

// The nesting is written depth first: each platform is followed by its materials, each material by
// its layers and each layer by its textures and colour entries. Each of these lists has its count
// directly before it, and a reader has to walk them in the same order, as no sizes or offsets are
// stored to skip by.
void WritePlatformMaterials(ChunkOutput& out, const Array<PlatformMaterial>& materials)
{
    BeginArray(out, "vyk::PlatformMaterial", materials.Count());
    for (const PlatformMaterial& material : materials)
        WritePlatformMaterial(out, material);
}

void WriteFloatList(ChunkOutput& out, const Array<float>& values)
{
    WriteList(out, "nFloats", values, [&](float value, int32_t) { out.WriteFloat(value); });
}

void WriteUInt32List(ChunkOutput& out, const Array<uint32_t>& values)
{
    WriteList(out, "nUints", values, [&](uint32_t value, int32_t) { out.WriteUInt32(value); });
}

void WriteUInt16List(ChunkOutput& out, const Array<uint16_t>& values)
{
    WriteList(out, "nUint16s", values, [&](uint16_t value, int32_t) { out.WriteUInt16(value); });
    // An odd count leaves the output 2 bytes short of a 4-byte boundary: 3 values take 6 bytes and
    // get 2 of padding. The count does not include the padding.
    out.Align();
}

void WriteInt16List(ChunkOutput& out, const Array<int16_t>& values)
{
    WriteList(out, "nint16s", values, [&](int16_t value, int32_t) { out.WriteInt16(value); });
    // Padded in the same way as the unsigned list.
    out.Align();
}

// ReadPrimGroup takes its offsets as a memory image of such records, so u and v have to be written
// in the order in which the struct holds them.
void WriteTexCoord(ChunkOutput& out, const TexCoord& coord)
{
    out.SetLabel("u").WriteFloat(coord.u);
    out.SetLabel("v").WriteFloat(coord.v);
}

void WriteTexCoordList(ChunkOutput& out, const Array<TexCoord>& coords)
{
    WriteList(out, "nTexcoords", coords, [&](const TexCoord& coord, int32_t) { WriteTexCoord(out, coord); });
}

void WriteTexCoordGroups(ChunkOutput& out, const Array<Array<TexCoord>>& groups)
{
    BeginArray(out, "vyk::TexCoordGroup", groups.Count());
    for (const Array<TexCoord>& group : groups) {
        // The UV headings start again from 0 in each group.
        WriteIndexedList(out, "nCoords", "UV", group, [&](const TexCoord& coord) { WriteTexCoord(out, coord); });
    }
}

// In a group's rebuild data these four floats are read back one by one for the whole extents, but
// as a memory image for the sub-group list. The order here therefore has to suit both the reader's
// calls and the layout of the struct.
void WriteTexExtents(ChunkOutput& out, const TexExtents& extents)
{
    out.SetLabel("minU").WriteFloat(extents.minU);
    out.SetLabel("minV").WriteFloat(extents.minV);
    out.SetLabel("maxU").WriteFloat(extents.maxU);
    out.SetLabel("maxV").WriteFloat(extents.maxV);
}

void WriteTexExtentsList(ChunkOutput& out, const Array<TexExtents>& list)
{
    WriteIndexedList(out, "nTexExtents", "TEXEXTENTS", list,
                     [&](const TexExtents& extents) { WriteTexExtents(out, extents); });
}

void WriteVec3(ChunkOutput& out, const Vec3& vector)
{
    out.SetLabel("x").WriteFloat(vector.x);
    out.SetLabel("y").WriteFloat(vector.y);
    out.SetLabel("z").WriteFloat(vector.z);
}

// A null countLabel leaves the count out, for lists whose length the reader already knows from an
// earlier value, as in WriteMorphTarget.
void WriteVec3List(ChunkOutput& out, const Array<Vec3>& vectors, const char* countLabel)
{
    if (countLabel)
        WriteCount(out, countLabel, vectors.Count());
    for (const Vec3& vector : vectors)
        WriteVec3(out, vector);
}

// One vertex takes 32 bytes: two vectors of 12, a float and two 16-bit indices, which together
// keep the next vertex on a 4-byte boundary. The index appears only in the heading.
void WriteVertex(ChunkOutput& out, const SourceVertex& vertex, int32_t index)
{
    out.WriteTextLine("vertex", ChunkOutput::kIndexed, index);
    WriteNamedVec3(out, "localPos", vertex.localPos);
    WriteNamedVec3(out, "normal", vertex.normal);
    out.SetLabel("secondWeight").WriteFloat(vertex.secondWeight);
    out.SetLabel("texCoordIdx").WriteUInt16(vertex.texCoordIdx);
    out.SetLabel("secondJointIdx").WriteUInt16(vertex.secondJointIdx);
}

void WriteVertexList(ChunkOutput& out, const Array<SourceVertex>& vertices)
{
    WriteList(out, "nVertices", vertices, [&](const SourceVertex& vertex, int32_t i) { WriteVertex(out, vertex, i); });
}

void WriteRebuildData(ChunkOutput& out, const RebuildData& data)
{
    out.WriteTextLine("RebuildData");
    // WritePrimGroup leaves its 16-bit indices unpadded when rebuild data follows, and this closes
    // them: 5 indices take 10 bytes and get 2 more. ReadPrimGroup aligns at the same point, before
    // it reads the sub-group count.
    out.Align();
    // The dimensions are always written, so the flag that announces them is always set.
    out.SetLabel("numSubGroups").WriteUInt32((data.numSubGroups & RebuildData::kSubGroupMask) |
                                             RebuildData::kHasLightmapDimensions);
    // The three lists each have their own count and are not checked against numSubGroups or each
    // other. ReadPrimGroup takes them in this order, with the overall extents after them.
    out.WriteTextLine("subGroupFaces");
    WriteUInt32List(out, data.subGroupFaces);
    out.WriteTextLine("offsets");
    WriteTexCoordList(out, data.offsets);
    out.WriteTextLine("subGroupTexExtents");
    WriteTexExtentsList(out, data.subGroupTexExtents);
    WriteTexExtents(out, data.extents);
    out.WriteTextLine("lightmapDimensions");
    // Width and height fill 4 bytes together, so the adc count that WritePrimGroup writes next
    // starts on a 4-byte boundary.
    out.SetLabel("width").WriteUInt16(data.lightmapWidth);
    out.SetLabel("height").WriteUInt16(data.lightmapHeight);
}

void WritePrimGroup(ChunkOutput& out, const PrimGroup& group, int32_t recordVersion, int32_t index)
{
    out.WriteTextLine("PrimGroup", ChunkOutput::kIndexed, index);
    out.SetLabel("MaterialIdx").WriteUInt32(group.MaterialIdx);
    out.SetLabel("NTris").WriteUInt16(group.NTris);
    out.SetLabel("NStrips").WriteUInt16(group.NStrips);
    // With NStrips 3 and the lengths 7 and 5, the output gets 7, 5 and 0; with NStrips 1 it gets
    // only the 7.
    out.WriteTextLine("strip lens");
    // Readers take NStrips lengths whatever the list holds.
    for (int32_t i = 0; i < group.NStrips; ++i)
        out.WriteUInt16(i < group.stripLengths.Count() ? group.stripLengths[i] : 0);
    // ReadPrimGroup aligns here only when NStrips is not zero. Without strips the 8 bytes before
    // this point already end on a boundary, so both sides still agree.
    out.Align();
    out.WriteTextLine("Tri Coords");
    out.SetLabel("nIndices").WriteInt32(group.indices.Count());
    for (uint16_t vertex : group.indices)
        out.WriteUInt16(vertex);
    // Version 0 ends with the indices, so their padding has to be written here; otherwise
    // WriteRebuildData does it.
    if (recordVersion == 0) {
        out.Align();
        return;
    }
    WriteRebuildData(out, group.rebuildData);
    out.SetLabel("NAdcs").WriteUInt16(static_cast<uint16_t>(group.adcFlags.Count()));
    for (uint8_t flag : group.adcFlags)
        out.WriteUInt8(flag);
    // One padding closes the 2-byte count and the flags together, so 5 flags, ending after 7
    // bytes, get 1 more byte.
    out.Align();
}

// The version is not stored with the list. Whoever writes it has to record it elsewhere, because
// ReadPrimGroups must be given a version to know where each group ends.
void WritePrimGroupList(ChunkOutput& out, const Array<PrimGroup>& groups, int32_t recordVersion)
{
    WriteList(out, "nPrimGroups", groups,
              [&](const PrimGroup& group, int32_t i) { WritePrimGroup(out, group, recordVersion, i); });
}

// Writes the tag one character at a time, then the size and the data. The size is that of the data
// alone, and no padding is added here: the two list writers below align after each block.
void WritePlatformDataBlock(ChunkOutput& out, const PlatformDataBlock& block)
{
    for (size_t i = 0; i < PlatformDataBlock::kTagSize; ++i)
        out.SetLabel("tag").WriteChar(block.Tag()[i]);
    out.SetLabel("size").WriteUInt32(block.Size());
    // The binary form takes the data in one call, while the dump gets it byte by byte as numbers.
    if (out.IsBinary()) {
        out.WriteBytes(block.Data(), static_cast<int32_t>(block.Size()));
        return;
    }
    for (uint32_t i = 0; i < block.Size(); ++i)
        out.WriteUInt8(block.Data()[i]);
}

void WritePlatformDataBlockList(ChunkOutput& out, const Array<PlatformDataBlock>& blocks)
{
    WriteIndexedList(out, "nPlatformDataBlocks", "PlatformDataBlock", blocks,
                     [&](const PlatformDataBlock& block) {
                         WritePlatformDataBlock(out, block);
                         out.Align();
                     });
}

void WritePlatformDataBlockRefs(ChunkOutput& out, const Array<RefCountPtr<PlatformDataBlock>>& blocks)
{
    WriteIndexedList(out, "nPlatformDataBlocks", "PlatformDataBlock", blocks,
                     [&](const RefCountPtr<PlatformDataBlock>& block) {
                         // A null pointer is written as a default-made block, so the records still
                         // match the count and the heading indices. The conditional mixes a block
                         // with a new one and so yields a temporary, which lasts until the call
                         // returns.
                         WritePlatformDataBlock(out, block ? *block : PlatformDataBlock());
                         out.Align();
                     });
}

void WriteMaterialControls(ChunkOutput& out, const Array<MaterialControl>& controls)
{
    WriteIndexedList(out, "nControls", "MaterialControl", controls, [&](const MaterialControl& control) {
        out.SetLabel("materialID").WriteInt32(control.materialID);
        out.SetLabel("flags").WriteInt32(control.flags);
        out.SetLabel("layerCount").WriteInt32(control.layerCount);
    });
}

// The colours inside a record have no count in the output, so a reader has to know beforehand how
// many each record holds.
void WriteMatLyrColors(ChunkOutput& out, const Array<MatLyrColor>& colors)
{
    WriteIndexedList(out, "nColors", "MatLyrColor", colors, [&](const MatLyrColor& color) {
        for (const Vec4& kindColor : color.colors)
            WriteColorFloats(out, kindColor);
    });
}

void WriteMatLyrControls(ChunkOutput& out, const Array<MatLyrControls>& controls)
{
    WriteIndexedList(out, "nControls", "MatLyrControls", controls, [&](const MatLyrControls& control) {
        out.SetLabel("flags").WriteInt32(control.flags);
        out.SetLabel("value").WriteFloat(control.value);
        out.SetLabel("param1").WriteInt16(control.param1);
        out.SetLabel("param2").WriteInt16(control.param2);
    });
}

// Each entry has its own frame count. Unlike WriteTextureRef, which looks up a table position and
// writes that number, this hands the symbol itself to the output; a null frame gets the default
// name.
void WritePixmapEntries(ChunkOutput& out, const Array<PixmapEntry>& entries)
{
    WriteIndexedList(out, "nPixmapEntries", "PixmapEntry", entries, [&](const PixmapEntry& entry) {
        out.SetLabel("nFrames").WriteInt32(entry.frames.Count());
        for (const RefCountPtr<Pixmap>& frame : entry.frames) {
            const Symbol& name = NameOf(frame.Get());
            out.SetLabel(name.CText()).WriteSymbol(name);
        }
    });
}

void WritePS2NTuple(ChunkOutput& out, const PS2NTuple& tuple)
{
    // The length of the first index list stands for all the lists and for the flags, as only this
    // one count is stored.
    int32_t count = tuple.indices[0].Count();
    out.SetLabel("kind").WriteInt32(tuple.kind);
    out.SetLabel("n").WriteInt32(tuple.values.Count());
    out.SetLabel("count").WriteInt32(count);
    for (int16_t value : tuple.values)
        out.WriteInt16(value);
    // Each list is fitted to count: with count 3, a list holding 4 and 9 is written as 4, 9, 0,
    // and a list of five values loses its last two. Without this, a reader would take the
    // following values from the wrong place.
    for (const Array<int16_t>& list : tuple.indices) {
        for (int32_t i = 0; i < count; ++i)
            out.WriteInt16(i < list.Count() ? list[i] : 0);
    }
    // The 16-bit marker is always written, but the flag bytes follow only when it is 1. They are
    // fitted to count as well: with count 4 and two flags, two zeros are added.
    bool hasFlags = !tuple.flags.IsEmpty();
    out.SetLabel("hasFlags").WriteInt16(hasFlags ? 1 : 0);
    for (int32_t i = 0; hasFlags && i < count; ++i)
        out.WriteUInt8(i < tuple.flags.Count() ? tuple.flags[i] : 0);
    // The values, indices, marker and flags run on without gaps, so one padding at the end brings
    // the next tuple to a boundary.
    out.Align();
}

// Each group is a count and its tuples. WritePS2NTuple pads its own end, so nothing is aligned
// here.
void WriteNTupleGroups(ChunkOutput& out, const Array<Array<PS2NTuple>>& groups)
{
    WriteList(out, "nNTupleGroups", groups, [&](const Array<PS2NTuple>& group, int32_t) {
        WriteList(out, "  groupSize", group, [&](const PS2NTuple& tuple, int32_t) { WritePS2NTuple(out, tuple); });
    });
}

// There is no padding between the two lists, only after the second, and a reader must not align
// between them. An entry of the first takes 6 bytes, so with 3 entries the second count starts at
// byte 4 + 18 = 22; with 3 bones after it the whole ends at 32 and needs no padding.
void WritePS2BoneCollector(ChunkOutput& out, const PS2BoneCollector& collector)
{
    WriteList(out, "NumInVertBoneMap", collector.vertBoneMap, [&](const VertBoneMapEntry& entry, int32_t) {
        out.WriteUInt16(entry.vertex);
        out.WriteInt16(entry.bone0);
        out.WriteInt16(entry.bone1);
    });
    WriteList(out, "nBoneIdxs", collector.boneIdxs, [&](int16_t bone, int32_t) { out.WriteInt16(bone); });
    out.Align();
}

void WriteMorphTarget(ChunkOutput& out, const MorphTarget& target)
{
    out.SetLabel("morphID").WriteInt32(target.morphID);
    // This one count, taken from the positions, stands for the normals too. Both lists are written
    // without counts, so they have to be equally long for the colours to be found after them;
    // colours and texture coordinates carry their own.
    out.SetLabel("nDisplacements").WriteInt32(target.positions.Count());
    WriteVec3List(out, target.positions, nullptr);
    WriteVec3List(out, target.normals, nullptr);
    WriteColorList(out, target.colors);
    WriteTexCoordList(out, target.texCoords);
}

} // namespace ModelRecords

// Counterpart of ReadJoints: the order and widths of the fields have to match it, 104 bytes for
// each joint. The names are stored as positions, so the symbol table used here has to reach the
// reader along with the records.
void BoneData::WriteArray(ChunkOutput& out, const Array<BoneData>& joints)
{
    BeginArray(out, "vyk::BoneData", joints.Count());
    for (const BoneData& joint : joints) {
        // The joint keeps its name as a string, which is turned into a symbol to look up its
        // position. An output without a symbol table gets -1 for every joint.
        out.SetLabel("name").WriteInt32(NamePosition(out, Symbol::FromString(joint.name)));
        out.SetLabel("stateMask").WriteUInt32(joint.stateMask);
        out.SetLabel("stateVal").WriteUInt32(joint.stateVal);
        out.SetLabel("boneIdx").WriteInt32(joint.boneIdx);
        out.SetLabel("currentMatrixIndex").WriteInt32(joint.currentMatrixIndex);
        out.SetLabel("parentMatrixIndex").WriteInt32(joint.parentMatrixIndex);
        out.SetLabel("firstCollidePrimIndex").WriteInt32(joint.firstCollidePrimIndex);
        out.SetLabel("numCollidePrim").WriteInt32(joint.numCollidePrim);
        out.SetLabel("firstVertIndex").WriteInt32(joint.firstVertIndex);
        out.SetLabel("numVerts").WriteInt32(joint.numVerts);
        out.SetLabel("chanMask").WriteUInt16(joint.chanMask);
        out.SetLabel("rotOrder").WriteUInt16(joint.rotOrder);
        WriteNamedVec3(out, "Pivot_Vec", joint.Pivot_Vec);
        WriteNamedVec3(out, "RO_Vec", joint.RO_Vec);
        WriteNamedVec3(out, "JO_Vec", joint.JO_Vec);
        WriteNamedVec3(out, "Rot_Vec", joint.Rot_Vec);
        WriteNamedVec3(out, "Scl_Vec", joint.Scl_Vec);
    }
}

} // namespace vyk
