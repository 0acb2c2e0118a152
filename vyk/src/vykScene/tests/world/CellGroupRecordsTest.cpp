/*
 * Checks how the records of a cell group (terrains, cameras, lights, markers, splines and cells)
 * are stored and read back. A test fills a RecordBytes stream, either through a record's own Write
 * or field by field for the older layouts that Write no longer produces, and then reads the same
 * bytes. The records lie back to back, so they must be read in the order they were written, and a
 * reader that takes too many or too few bytes spoils the next one. A record's Read returns false
 * on success and true when it refuses.
 */
#include "vykScene/world/CellGroupRecords.h"

#include "tests/support/LogCapture.h"
#include "vykFile/chunk/ChunkHeader.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/renderdata/RenderModelElements.h"
#include "vykScene/tests/world/CellWorldFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using namespace celltest;
using vyk::ChunkOutput;
using vyk::EditCell;
using vyk::EditMarker;
using vyk::EditOriginMarker;
using vyk::EditTerrain;
using vyk::OutCamera;
using vyk::OutLight;
using vyk::OutSpline;
using vyk::ResourceInput;
using vyk::Vec4;

// The int32 form of a name: its position in the test's table.
void WriteIndex(RecordBytes& bytes, const char* name)
{
    // IndexOf adds a name that the table does not hold yet, so the first name written gets
    // position 0 and the next new one position 1. A name written again gets the position it
    // already has.
    bytes.Out().WriteInt32(bytes.table.IndexOf(Name(name)));
}

// A render data block of one position.
RefCountPtr<vyk::RenderModelData> OnePosition(const Vec3& position)
{
    RefCountPtr<vyk::RenderModelData> data = new vyk::RenderModelData;
    auto* positions = new vyk::RME_Vectors;
    positions->records.Add(position);
    // The block goes under the position index, the same one that FirstPosition looks up after a
    // round trip.
    data->SetElementMarked(vyk::RenderModelElementIndex::position, positions);
    return data;
}

// The cast relies on the element at the position index being an RME_Vectors, as OnePosition makes
// it. A missing or empty element gives {-1, -1, -1}, which no test here stores, so lost render
// data fails the comparison and does not read out of range.
Vec3 FirstPosition(const vyk::RenderModelData& data)
{
    const auto* positions =
        static_cast<const vyk::RME_Vectors*>(data.GetElement(vyk::RenderModelElementIndex::position));
    return positions && positions->records.Count() > 0 ? positions->records[0] : Vec3{-1, -1, -1};
}

// GoogleTest builds a new fixture object for each test, so the symbol scope and the captured log
// belong to one test at a time. Members are destroyed in reverse order: the log capture ends
// before the symbol scope does.
class CellGroupRecordsTest : public ::testing::Test {
protected:
    SymbolScope symbols;
    LogCapture log;
};

// One record of each of six kinds shares the stream. The fields mostly get values of their own,
// because a field that a writer dropped would come back at its default, and a default expected
// here would hide that.
TEST_F(CellGroupRecordsTest, EveryWriterWritesTheLatestVersionThatItsReaderReadsBack)
{
    RecordBytes bytes;
    ChunkOutput& out = bytes.Out();
    EditTerrain terrain;
    terrain.name = Name("pillar");
    terrain.externalModel = Name("boxcreature");
    terrain.modelIndex = 7;
    terrain.position = {1, 2, 3};
    terrain.rotation = {0.5f, 0, -0.5f};
    terrain.renderData = OnePosition({4, 5, 6});
    terrain.Write(out);
    OutCamera camera;
    camera.id = 12;
    camera.position = {1, 1, 1};
    camera.rotation = {0, 1, 0};
    camera.fieldOfView = 1.2f;
    camera.nearDistance = 0.25f;
    camera.farDistance = 900;
    camera.Write(out);
    OutLight spot;
    spot.name = vyk::String::FromText("altar lamp");
    spot.position = {0, 3, 0};
    spot.color = Vec4{1, 0.5f, 0.25f, 1};
    spot.level = 2;
    spot.farFadeStart = 5;
    spot.farFadeEnd = 10;
    spot.nearFadeStart = 0.5f;
    spot.nearFadeEnd = 1;
    spot.farFadeEnabled = spot.nearFadeEnabled = spot.staticLighting = true;
    spot.kind = OutLight::kSpot;
    spot.rotation = {-1.5f, 0, 0};
    spot.innerAngle = 20;
    spot.outerAngle = 35;
    // Only the middle one of the three flags is set, so a reader or writer that swaps two
    // neighbouring flags is noticed.
    spot.terrainFlag2 = true;
    spot.terrainIndices.Add(3);
    spot.terrainIndices.Add(0);
    spot.Write(out);
    EditMarker marker;
    marker.modelIndex = 1;
    // Index 0 is a real reel here; a marker whose record has no reel index reads back as -1, so
    // the two must stay distinct.
    marker.reelIndex = 0;
    marker.name = Name("dais");
    marker.label = Name("Start");
    marker.position = {9, 0, 9};
    marker.flag = true;
    marker.intValue = -4;
    marker.floatValue = 0.75f;
    marker.Write(out);
    EditOriginMarker origin;
    origin.name = Name("crypt_origin");
    origin.vector = {0, 0, 1};
    origin.Write(out);
    OutSpline spline;
    spline.name = Name("procession");
    spline.pointValues.Add(17);
    spline.points.Add({0, 0, 0});
    spline.inHandles.Add({-1, 0, 0});
    spline.outHandles.Add({1, 0, 0});
    spline.Write(out);

    // A failed ASSERT returns from this lambda only, not from the test body. That is enough here,
    // since a refused record leaves the input at an unknown place and the reads after it would
    // mean nothing.
    bytes.Read([&](ResourceInput& input) {
        EditTerrain t;
        ASSERT_FALSE(t.Read(input));
        EXPECT_EQ(t.name, Name("pillar"));
        EXPECT_EQ(t.externalModel, Name("boxcreature"));
        EXPECT_EQ(t.modelIndex, 7);
        EXPECT_EQ(t.position, (Vec3{1, 2, 3}));
        EXPECT_EQ(t.rotation, (Vec3{0.5f, 0, -0.5f}));
        ASSERT_TRUE(t.renderData);
        EXPECT_EQ(FirstPosition(*t.renderData), (Vec3{4, 5, 6}));
        OutCamera c;
        ASSERT_FALSE(c.Read(input));
        EXPECT_EQ(c.id, 12);
        EXPECT_EQ(c.fieldOfView, 1.2f);
        EXPECT_EQ(c.nearDistance, 0.25f);
        EXPECT_EQ(c.farDistance, 900.0f);
        OutLight l;
        ASSERT_FALSE(l.Read(input));
        EXPECT_STREQ(l.name.CText(), "altar lamp");
        EXPECT_EQ(l.color.y, 0.5f);
        EXPECT_EQ(l.nearFadeStart, 0.5f);
        EXPECT_TRUE(l.farFadeEnabled && l.nearFadeEnabled && l.staticLighting);
        EXPECT_EQ(l.kind, OutLight::kSpot);
        EXPECT_EQ(l.rotation, (Vec3{-1.5f, 0, 0}));
        EXPECT_EQ(l.outerAngle, 35.0f);
        EXPECT_TRUE(!l.terrainFlag1 && l.terrainFlag2 && !l.terrainFlag3);
        ASSERT_EQ(l.terrainIndices.Count(), 2);
        EXPECT_EQ(l.terrainIndices[0], 3);
        EditMarker m;
        ASSERT_FALSE(m.Read(input));
        EXPECT_EQ(m.modelIndex, 1);
        EXPECT_EQ(m.reelIndex, 0);
        EXPECT_EQ(m.name, Name("dais"));
        EXPECT_EQ(m.label, Name("Start")) << "only the name is lower-cased";
        EXPECT_TRUE(m.flag);
        EXPECT_EQ(m.intValue, -4);
        EXPECT_EQ(m.floatValue, 0.75f);
        EditOriginMarker o;
        ASSERT_FALSE(o.Read(input));
        EXPECT_EQ(o.name, Name("crypt_origin"));
        EXPECT_EQ(o.vector, (Vec3{0, 0, 1}));
        OutSpline s;
        ASSERT_FALSE(s.Read(input));
        EXPECT_EQ(s.name, Name("procession"));
        ASSERT_EQ(s.points.Count(), 1);
        EXPECT_EQ(s.pointValues[0], 17u);
        EXPECT_EQ(s.inHandles[0], (Vec3{-1, 0, 0}));
        EXPECT_EQ(s.outHandles[0], (Vec3{1, 0, 0}));
        // Nothing may be left over: together with the reads above this shows that each writer and
        // its reader agree on the size of the record.
        EXPECT_EQ(input.BytesLeft(), 0u);
        EXPECT_FALSE(input.Failed());
    });
}

TEST_F(CellGroupRecordsTest, NamesAreInt16ReferencesOrInt32TablePositionsByField)
{
    RecordBytes bytes;
    // This takes position 0, so "floor" gets position 1. A name field that was left at zero then
    // cannot pass for the right reference.
    bytes.table.IndexOf(Name("padding"));
    EditTerrain terrain;
    terrain.name = Name("floor");
    terrain.Write(bytes.Out());
    EditMarker marker;
    marker.name = Name("floor");
    marker.Write(bytes.Out());
    const std::string written = bytes.Bytes();
    int16_t terrainName;
    int32_t markerName;
    // The terrain name follows the int32 version, hence offset 4. The 49 bytes are 4 for the
    // version, 2 + 2 for the two names, 4 for the model index, 36 for position, rotation and
    // scale, and 1 for the render data flag. The next int32 is aligned to 52, and three int32
    // fields later the marker's name stands at 64.
    std::memcpy(&terrainName, written.data() + 4, 2);
    // The terrain takes 49 bytes; the marker starts at 52 with its version, model and reel index.
    std::memcpy(&markerName, written.data() + 64, 4);
    EXPECT_EQ(terrainName, 1);
    EXPECT_EQ(markerName, 1);
    EXPECT_EQ(bytes.table.SymbolAt(1), Name("floor"));
}

// Version 1 has a table position for the name and no external model; version 2 stores both names
// as symbols; version 3 adds a flag and the render data; version 4 adds the scale. One EditTerrain
// reads all four in turn, so each read must also clear what the one before it left.
TEST_F(CellGroupRecordsTest, OlderTerrainVersionsTakeTheirDefaultsAndEveryScaleIsOne)
{
    RecordBytes bytes;
    ChunkOutput& out = bytes.Out();
    out.WriteInt32(1);
    WriteIndex(bytes, "slab");
    out.WriteInt32(2);
    out.WriteVec3({1, 0, 0});
    out.WriteVec3({0, 1, 0});
    out.WriteInt32(2);
    out.WriteSymbol(Name("wall"));
    out.WriteSymbol(Name("crate"));
    out.WriteInt32(-1);
    out.WriteVec3({2, 0, 0});
    out.WriteVec3({0, 2, 0});
    out.WriteInt32(3);
    out.WriteSymbol(Name("step"));
    out.WriteSymbol(Symbol());
    out.WriteInt32(4);
    out.WriteVec3({3, 0, 0});
    out.WriteVec3({0, 3, 0});
    // The flag announces the render data chunks that come next. With false the record would end
    // here.
    out.WriteBool(true);
    OnePosition({7, 7, 7})->WriteChunks(out);
    EditTerrain scaled;
    scaled.name = Name("scaled");
    // The reader has to step over these 12 bytes even though it gives back a scale of one;
    // otherwise the final BytesLeft check would not be 0.
    scaled.scale = {2, 3, 4};
    scaled.Write(out);

    bytes.Read([&](ResourceInput& input) {
        EditTerrain t;
        // These stand for the remains of an earlier read. Version 1 stores neither field, so the
        // reader has to reset both itself.
        t.externalModel = Name("stale");
        t.renderData = OnePosition({1, 1, 1});
        ASSERT_FALSE(t.Read(input));
        EXPECT_EQ(t.name, Name("slab"));
        EXPECT_TRUE(t.externalModel.IsEmpty());
        EXPECT_EQ(t.modelIndex, 2);
        EXPECT_EQ(t.rotation, (Vec3{0, 1, 0}));
        EXPECT_EQ(t.scale, (Vec3{1, 1, 1}));
        EXPECT_FALSE(t.renderData) << "version 1 holds no render data";
        ASSERT_FALSE(t.Read(input));
        EXPECT_EQ(t.name, Name("wall"));
        EXPECT_EQ(t.externalModel, Name("crate"));
        EXPECT_EQ(t.modelIndex, -1);
        EXPECT_EQ(t.position, (Vec3{2, 0, 0}));
        EXPECT_FALSE(t.renderData);
        ASSERT_FALSE(t.Read(input));
        EXPECT_EQ(t.name, Name("step"));
        ASSERT_TRUE(t.renderData);
        EXPECT_EQ(FirstPosition(*t.renderData), (Vec3{7, 7, 7}));
        ASSERT_FALSE(t.Read(input));
        EXPECT_EQ(t.name, Name("scaled"));
        EXPECT_EQ(t.scale, (Vec3{1, 1, 1})) << "a stored scale does not take effect";
        EXPECT_EQ(input.BytesLeft(), 0u);
    });
}

// All four records are read into one OutLight, so a field that a version lacks must go back to its
// default and not keep the value of the record before. A wrong length in one of the older layouts
// shows up as a wrong version number at the next record.
TEST_F(CellGroupRecordsTest, OlderLightVersionsReadTheirTailsAndLeaveTheRestAtTheDefaults)
{
    RecordBytes bytes;
    ChunkOutput& out = bytes.Out();
    // Version 0: far fade only, then an int16 that is skipped.
    out.WriteInt32(0);
    out.WriteVec3({1, 2, 3});
    out.WriteVec4({0.5f, 0.5f, 0.5f, 1});
    // The level is 3, and the far fade runs from 4 to 8. Version 0 has no near fade, so the reader
    // must leave that at 0 and disabled.
    out.WriteFloat(3);
    out.WriteFloat(4);
    out.WriteFloat(8);
    out.WriteBool(true);
    out.WriteBool(true);
    out.WriteInt16(0x5555);
    // Version 1: both fades, then one byte that is skipped.
    out.WriteInt32(1);
    out.WriteVec3({4, 5, 6});
    out.WriteVec4({1, 1, 1, 1});
    out.WriteFloat(1);
    out.WriteFloat(2);
    out.WriteFloat(6);
    out.WriteFloat(0.5f);
    out.WriteFloat(1.5f);
    // The order is far fade, near fade, static lighting. The pattern false, true, false would not
    // survive a swap of neighbours.
    out.WriteBool(false);
    out.WriteBool(true);
    out.WriteBool(false);
    out.WriteUInt8(0x77);
    // Version 2: version 3 without the name; a directed light has a rotation and no cone.
    out.WriteInt32(2);
    out.WriteVec3({0, 0, 0});
    out.WriteVec4({0, 0, 1, 1});
    // This gives level 0, the far fade 1 to 2 and the near fade 3 to 4.
    for (int i = 0; i < 5; ++i)
        out.WriteFloat(float(i));
    out.WriteBool(false);
    out.WriteBool(false);
    out.WriteBool(true);
    out.WriteUInt8(OutLight::kDirected);
    out.WriteVec3({-0.5f, 0, 0});
    out.WriteBool(true);
    out.WriteBool(false);
    out.WriteBool(true);
    out.WriteUInt8(0);
    // One terrain index follows, and its value is 4. The three flags and the byte after them fill
    // four bytes, so this count is already aligned.
    out.WriteInt32(1);
    out.WriteInt32(4);
    // Version 3 of an omni light: no rotation and no cone in the file.
    OutLight omni;
    omni.name = vyk::String::FromText("candle");
    omni.terrainIndices.Add(2);
    omni.Write(out);

    bytes.Read([&](ResourceInput& input) {
        OutLight l;
        // An old name and cone angle are planted here, because version 0 stores neither and must
        // still clear them.
        l.name = vyk::String::FromText("stale");
        l.innerAngle = 9;
        ASSERT_FALSE(l.Read(input));
        EXPECT_STREQ(l.name.CText(), "");
        EXPECT_EQ(l.position, (Vec3{1, 2, 3}));
        EXPECT_EQ(l.level, 3.0f);
        EXPECT_EQ(l.farFadeEnd, 8.0f);
        EXPECT_TRUE(l.farFadeEnabled && l.staticLighting);
        EXPECT_FALSE(l.nearFadeEnabled);
        EXPECT_EQ(l.nearFadeEnd, 0.0f);
        EXPECT_EQ(l.kind, OutLight::kOmni);
        EXPECT_EQ(l.innerAngle, 0.0f);
        EXPECT_EQ(l.terrainIndices.Count(), 0);
        ASSERT_FALSE(l.Read(input));
        EXPECT_EQ(l.position, (Vec3{4, 5, 6}));
        EXPECT_EQ(l.nearFadeStart, 0.5f);
        EXPECT_EQ(l.nearFadeEnd, 1.5f);
        EXPECT_TRUE(!l.farFadeEnabled && l.nearFadeEnabled && !l.staticLighting);
        ASSERT_FALSE(l.Read(input));
        EXPECT_STREQ(l.name.CText(), "");
        EXPECT_EQ(l.kind, OutLight::kDirected);
        EXPECT_EQ(l.rotation, (Vec3{-0.5f, 0, 0}));
        EXPECT_EQ(l.outerAngle, 0.0f);
        EXPECT_TRUE(l.terrainFlag1 && !l.terrainFlag2 && l.terrainFlag3);
        ASSERT_EQ(l.terrainIndices.Count(), 1);
        EXPECT_EQ(l.terrainIndices[0], 4);
        // An omni light has no rotation in its record, so only a reset by the reader can turn this
        // into zeros.
        l.rotation = {5, 5, 5};
        ASSERT_FALSE(l.Read(input));
        EXPECT_STREQ(l.name.CText(), "candle");
        EXPECT_EQ(l.rotation, (Vec3{0, 0, 0}));
        EXPECT_EQ(l.innerAngle, 0.0f);
        EXPECT_EQ(input.BytesLeft(), 0u);
    });
}

// The same marker is written in each of its four versions. Version 2 adds the reel index, version
// 3 the flag, and version 4 an integer and a float, so the records grow from 40 to 44, 48 and 56
// bytes.
TEST_F(CellGroupRecordsTest, MarkerVersionsAddReelFlagAndNumbersAndNamesAreLowerCased)
{
    RecordBytes bytes;
    ChunkOutput& out = bytes.Out();
    for (int32_t version = 1; version <= 4; ++version) {
        out.WriteInt32(version);
        out.WriteInt32(3);
        if (version >= 2)
            out.WriteInt32(5);
        WriteIndex(bytes, "Nave_Door");
        WriteIndex(bytes, "Label");
        out.WriteVec3({1, 2, 3});
        out.WriteVec3({0, 0, 1});
        // The flag is stored as an int32, and any value other than 0 counts as set: 7 reads back
        // as true.
        if (version >= 3)
            out.WriteInt32(7);
        if (version == 4) {
            out.WriteInt32(11);
            out.WriteFloat(2.5f);
        }
    }
    bytes.Read([&](ResourceInput& input) {
        for (int32_t version = 1; version <= 4; ++version) {
            SCOPED_TRACE(version);
            EditMarker m;
            // The nines must vanish: version 1 has to give a reel index of -1, and versions 1 to 3
            // an integer of 0.
            m.reelIndex = 9;
            m.intValue = 9;
            ASSERT_FALSE(m.Read(input));
            EXPECT_EQ(m.modelIndex, 3);
            EXPECT_EQ(m.reelIndex, version >= 2 ? 5 : -1);
            EXPECT_EQ(m.name, Name("nave_door"));
            EXPECT_EQ(m.label, Name("Label"));
            EXPECT_EQ(m.position, (Vec3{1, 2, 3}));
            EXPECT_EQ(m.flag, version >= 3);
            EXPECT_EQ(m.intValue, version == 4 ? 11 : 0);
            EXPECT_EQ(m.floatValue, version == 4 ? 2.5f : 0.0f);
        }
    });
}

// Each case stores a version number its reader does not accept. The marker and the origin marker
// live outside the table and are captured by reference, so that their names can be examined after
// the refused reads.
TEST_F(CellGroupRecordsTest, ReadersRefuseVersionsTheyDoNotKnowAndMarkersStillLowerCaseTheirNames)
{
    struct Case {
        const char* record;
        int32_t version;
        std::function<bool(ResourceInput&)> read;
    };
    EditMarker marker;
    marker.name = Name("Altar");
    EditOriginMarker origin;
    origin.name = Name("Origin");
    const Case cases[] = {
        {"terrain 0", 0, [](ResourceInput& in) { return EditTerrain().Read(in); }},
        {"terrain 5", 5, [](ResourceInput& in) { return EditTerrain().Read(in); }},
        {"camera 1", 1, [](ResourceInput& in) { return OutCamera().Read(in); }},
        {"light -2", -2, [](ResourceInput& in) { return OutLight().Read(in); }},
        {"light 4", 4, [](ResourceInput& in) { return OutLight().Read(in); }},
        {"marker 0", 0, [&](ResourceInput& in) { return marker.Read(in); }},
        {"marker 5", 5, [&](ResourceInput& in) { return marker.Read(in); }},
        {"origin marker 2", 2, [&](ResourceInput& in) { return origin.Read(in); }},
        {"spline 1", 1, [](ResourceInput& in) { return OutSpline().Read(in); }},
        {"cell 3", 3, [](ResourceInput& in) { return EditCell().Read(in); }},
        {"portal 0", 0, [](ResourceInput& in) { return vyk::EditPortal2().Read(in); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        RecordBytes bytes;
        bytes.Out().WriteInt32(c.version);
        // One int32 follows the version as a probe. If it is still unread after the refusal, the
        // reader stopped at the version and touched none of the fields behind it.
        bytes.Out().WriteInt32(0);
        bytes.Read([&](ResourceInput& input) {
            EXPECT_TRUE(c.read(input));
            EXPECT_EQ(input.BytesLeft(), 4u) << "only the version is read";
        });
    }
    EXPECT_EQ(marker.name, Name("altar"));
    EXPECT_EQ(origin.name, Name("origin"));
    EXPECT_EQ(log.Count("Unable to read version 3 cell"), 1) << "the cell reader prints; the others trace";
    // The shorter text also matches the cell's message, so a count of 1 means that no other reader
    // printed a line of this kind.
    EXPECT_EQ(log.Count("Unable to read version"), 1);
}

// The light is read once undamaged, so that the later refusal can only come from the changed
// count.
TEST_F(CellGroupRecordsTest, CountsTheChunkCannotHoldRefuseTheRecordBeforeAnythingIsSized)
{
    RecordBytes bytes;
    ChunkOutput& out = bytes.Out();
    OutLight light;
    light.Write(out);
    const std::string lightBytes = bytes.Bytes();
    bytes.Read([&](ResourceInput& input) { EXPECT_FALSE(OutLight().Read(input)); });
    std::string damaged = lightBytes;
    // A default light has no terrain indices, so its record ends with their count. 0x40000000
    // indices of 4 bytes are 2^32 bytes, which becomes 0 in 32-bit arithmetic, so a size check
    // that multiplies in 32 bits would let this count through.
    const int32_t huge = 0x40000000;
    std::memcpy(damaged.data() + damaged.size() - 4, &huge, 4);
    vyk::MemResourceInput lightInput(damaged.data(), int32_t(damaged.size()));
    EXPECT_TRUE(OutLight().Read(lightInput));

    RecordBytes spline;
    spline.Out().WriteInt32(OutSpline::kVersion);
    // A point takes 40 bytes: 4 for its value and 12 each for the point and its two handles. Three
    // points need 120, but only 28 bytes follow this count.
    spline.Out().WriteInt32(3);
    spline.Out().WriteInt32(0);
    for (int i = 0; i < 3 * 2; ++i)
        spline.Out().WriteInt32(0);
    spline.Read([&](ResourceInput& input) {
        OutSpline s;
        EXPECT_TRUE(s.Read(input)) << "three points need 120 bytes";
        EXPECT_EQ(s.points.Count(), 0);
    });
}

// A cell record of the version whose "default" chunk holds the given sub-chunks.
void WriteCellHead(ChunkOutput& out, RecordBytes& bytes, int32_t version, const char* name)
{
    // Version 1 stores the cell name as an int32 table position, version 2 as a symbol. The
    // function returns with the "default" chunk still open: the caller adds the sub-chunks and
    // must then call EndChunk once more to close it.
    out.WriteInt32(version);
    if (version == 1)
        WriteIndex(bytes, name);
    else
        out.WriteSymbol(Name(name));
    out.WriteInt32(0);
    out.WriteBox(Box{{-1, -2, -3}, {1, 2, 3}});
    out.BeginDefaultChunk(0);
}

// Writes a complete sub-chunk: the number of portals and then a record for each name. Both the old
// and the new chunk id get the same content here, so only the id can decide whether the portals
// are kept.
void WritePortals(ChunkOutput& out, const char* chunk, std::initializer_list<const char*> adjacent)
{
    out.BeginChunk(chunk, 0);
    out.WriteInt32(int32_t(adjacent.size()));
    for (const char* name : adjacent) {
        vyk::EditPortal2 portal;
        portal.name = Name("door");
        portal.adjacentCell = Name(name);
        portal.polygon.Add({0, 0, 0});
        portal.Write(out);
    }
    out.EndChunk();
}

TEST_F(CellGroupRecordsTest, CellSubChunksByVersionWithOldPortalsAndUnknownIdsSkipped)
{
    RecordBytes bytes;
    ChunkOutput& out = bytes.Out();
    WriteCellHead(out, bytes, 1, "Crypt\\Nave");
    out.BeginChunk("cellattr", 0);
    vyk::KeywordTable attributes;
    attributes.SetBool(Name("FogEnable"), true);
    attributes.Save(out);
    out.EndChunk();
    WritePortals(out, "cellport", {"yard"});
    // An id that the reader does not know stands between two others. Its payload has to be skipped
    // whole, or the portal2 chunk after it would not be found.
    out.BeginChunk("mystery", 0);
    out.WriteInt32(99);
    out.EndChunk();
    WritePortals(out, "portal2", {"stair", "yard"});
    out.BeginChunk("terrains", 0);
    out.WriteInt32(1);
    out.WriteInt32(4);
    out.EndChunk();
    // The inner EndChunk closed "terrains"; this one closes the "default" chunk that WriteCellHead
    // opened.
    out.EndChunk();

    WriteCellHead(out, bytes, 2, "Stair");
    WritePortals(out, "cellport", {"nave"});
    out.BeginChunk("terrains", 0);
    out.WriteInt32(2);
    out.WriteInt32(4);
    out.WriteInt32(5);
    out.EndChunk();
    out.BeginChunk("dbgmodel", 1);
    OnePosition({1, 2, 3})->WriteChunks(out);
    out.EndChunk();
    out.EndChunk();

    bytes.Read([&](ResourceInput& input) {
        EditCell v1;
        ASSERT_FALSE(v1.Read(input));
        EXPECT_EQ(v1.name, Name("Crypt/Nave")) << "backslashes become slashes; the case stays";
        EXPECT_FALSE(v1.boundsEmpty);
        EXPECT_EQ(v1.bounds.max, (Vec3{1, 2, 3}));
        EXPECT_TRUE(v1.attributes.GetBool(Name("FogEnable")));
        // Three portals are in the file, one under the old id and two under portal2. The first in
        // the list must therefore lead to "stair" and not to "yard".
        ASSERT_EQ(v1.portals.Count(), 2) << "only the portal2 portals";
        EXPECT_EQ(v1.portals[0].adjacentCell, Name("stair"));
        EXPECT_EQ(v1.terrainIndices.Count(), 0) << "version 1 reads no terrain list";
        EXPECT_FALSE(v1.debugModel);
        EditCell v2;
        ASSERT_FALSE(v2.Read(input));
        EXPECT_EQ(v2.name, Name("Stair"));
        EXPECT_EQ(v2.portals.Count(), 0) << "version 2 skips old portals silently";
        ASSERT_EQ(v2.terrainIndices.Count(), 2);
        EXPECT_EQ(v2.terrainIndices[1], 5);
        ASSERT_TRUE(v2.debugModel);
        EXPECT_EQ(FirstPosition(*v2.debugModel), (Vec3{1, 2, 3}));
        EXPECT_EQ(input.BytesLeft(), 0u);
    });
    EXPECT_EQ(log.Count("old format portals"), 0) << "the old portals are only traced";
}

// The cell has no portals, terrain indices or debug model of its own. The empty lists leave no
// chunk behind, while the debug model chunk is written all the same, and the cell read back then
// holds a model.
TEST_F(CellGroupRecordsTest, ACellWritesItsAttributesAndDebugModelAlwaysAndTheListsWhenTheyHoldSomething)
{
    RecordBytes bytes;
    EditCell cell;
    cell.name = Name("yard");
    cell.boundsEmpty = false;
    cell.bounds = Box{{0, 0, 0}, {4, 4, 4}};
    cell.Write(bytes.Out());
    const std::string written = bytes.Bytes();
    // Chunk ids stand in the stream as plain text, so searching the raw bytes shows whether a
    // chunk was written without relying on the reader.
    EXPECT_NE(written.find(std::string("cellattr", 8)), std::string::npos);
    EXPECT_NE(written.find(std::string("dbgmodel", 8)), std::string::npos);
    EXPECT_EQ(written.find("portal2"), std::string::npos);
    EXPECT_EQ(written.find("terrains"), std::string::npos);
    bytes.Read([&](ResourceInput& input) {
        EditCell back;
        ASSERT_FALSE(back.Read(input));
        EXPECT_EQ(back.name, Name("yard"));
        EXPECT_EQ(back.bounds.max, (Vec3{4, 4, 4}));
        EXPECT_TRUE(back.debugModel);
    });
}

} // namespace
