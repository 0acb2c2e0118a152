/*
 * Tests the import of a cell group's source file into a cooked payload, and the loading of groups
 * by name through the cell manager. A test builds CellGroupData records or takes a file from the
 * game's data, turns them into bytes, damages them at a known offset where a failure is wanted,
 * and puts them into a file system in memory. Convert then runs the import, and the payload is
 * read back chunk by chunk; names in it resolve through the fixture's symbols, the table the
 * import filled. GetCellGroup goes further, from the stored file to a registered group.
 */
#include "vykScene/world/CellGroupImport.h"

#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/reelfile/AnimReelChunk.h"
#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykRender/model/CookedModel.h"
#include "vykRender/model/EditModel.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/renderdata/RenderModelElements.h"
#include "vykScene/collision/CollisionData.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellGroupData.h"
#include "vykScene/world/CellGroupLoaderContext.h"
#include "vykScene/world/CellBSP.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/tests/world/CellWorldFixture.h"

#include "vykFile/tests/MemoryFiles.h"
#include "vykFile/tests/ChunkBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace {

using celltest::Name;
using celltest::TwoFrameReel;
using vyk::CellGroup;
using vyk::CellGroupData;
using vyk::CellManager;
using vyk::ChunkHeader;
using vyk::ChunkOutput;
using vyk::RefCountPtr;
using vyk::Symbol;
using vyk::Vec3;

// The model's only render element is a position array with this one point, so a test can tell
// models apart after cooking by reading back records[0].
RefCountPtr<vyk::EditModel> PointModel(const Vec3& point)
{
    RefCountPtr<vyk::EditModel> model = new vyk::EditModel;
    model->renderData = new vyk::RenderModelData;
    auto* positions = new vyk::RME_Vectors;
    positions->records.Add(point);
    model->renderData->SetElementMarked(vyk::RenderModelElementIndex::position, positions);
    return model;
}

// A group of two models, two reels, a terrain, a marker and a cell.
void FillWithModelsAndReels(CellGroupData& data)
{
    data.models.Add(PointModel({1, 2, 3}));
    data.models.Add(PointModel({4, 5, 6}));
    data.reels.Add(TwoFrameReel());
    data.reels.Add(TwoFrameReel());
    vyk::EditTerrain terrain;
    terrain.name = Name("floor");
    // Terrain and marker refer to the second model and the second reel by position in the arrays,
    // so a model or reel dropped on the way would leave these indices at the wrong entry or past
    // the end.
    terrain.modelIndex = 1;
    data.terrains.Add(std::move(terrain));
    vyk::EditMarker marker;
    marker.name = Name("dais");
    marker.reelIndex = 1;
    data.markers.Add(marker);
    vyk::EditCell cell;
    cell.name = Name("nave");
    cell.terrainIndices.Add(0);
    data.cells.Add(std::move(cell));
}

std::string SourceFile(const CellGroupData& data)
{
    vyk::MemChunkOutput file(ChunkOutput::kBinary, 256, vyk::AllocKind::Cell);
    data.WriteFile(file);
    return BytesOf(file);
}

// The source file of a group filled by FillWithModelsAndReels.
std::string ModelsAndReelsSource()
{
    CellGroupData data;
    FillWithModelsAndReels(data);
    return SourceFile(data);
}

// The sub-chunks of a payload after its eight bytes of prefix, by id, with their bytes.
std::map<std::string, std::string> SubChunks(const std::string& payload)
{
    std::map<std::string, std::string> chunks;
    size_t at = 8;
    while (at + ChunkHeader::kSize <= payload.size()) {
        uint32_t size;
        // The size is a 32-bit value at offset 8 of the header, after the eight-byte id. It counts
        // the header too, so adding it to the chunk's start gives the next chunk: a chunk at 8
        // with size 48 is followed by one at 56.
        std::memcpy(&size, payload.data() + at + 8, 4);
        // An id of eight characters such as cellmdls fills its field with no terminator, while
        // cells is padded with zeros; strnlen handles both. The stored bytes include the header,
        // so a later comparison covers id and size as well.
        chunks[std::string(payload.data() + at, strnlen(payload.data() + at, 8))] = payload.substr(at, size);
        at += size;
    }
    return chunks;
}

// A cell manager over files in memory, with the model side of the import.
class CellGroupImportTest : public EngineFixture {
protected:
    void SetUp() override
    {
        services = {EngineService::Cells};
        settings.dataPath = "c:/game/data/";
        settings.loadOverrideFile = false;
        EngineFixture::SetUp();
        manager = CellManager::Instance();
    }
    void TearDown() override
    {
        // The table is a member and would outlive the engine, as members are destroyed after
        // TearDown returns. Clearing it here lets go of its symbols while the engine is still
        // running.
        symbols.Clear();
        EngineFixture::TearDown();
    }

    // Resolves the name as a cell group resource, so Put stores a file where the import will look
    // for it; the log checks use the same path.
    static std::string Path(const char* name)
    {
        vyk::ResourceManager* resources = vyk::ResourceManager::Instance();
        return resources->ResolvePath(vyk::kResourceCellGroup, vyk::String::FromText(name)).CText();
    }
    void Put(const char* name, const std::string& bytes) { files.backEnd->files[Path(name)] = bytes; }
    // Imports the group into memory: whether it succeeded, and the payload with its names' table.
    bool Convert(const char* name, std::string* payload = nullptr)
    {
        // The import writes its payload to memory, and the names it meets go to the fixture's
        // symbols, so a payload with names in it has to be read with that same table. The payload
        // is handed back on failure too, with whatever had been written by then.
        vyk::MemChunkOutput memory(ChunkOutput::kBinary, 256, vyk::AllocKind::Cell);
        vyk::ResourceOutput output(&memory, &symbols);
        const bool converted = manager->ConvertSource(output, Name(name), 0, 0);
        if (payload)
            *payload = BytesOf(memory);
        return converted;
    }

    ScopedMemoryFileSystem files;
    LogCapture log;
    CellManager* manager = nullptr;
    vyk::SymbolTable symbols;
};

TEST_F(CellGroupImportTest, ModelsAreCookedReelsRepackedAndEveryOtherSubChunkCopiedByteForByte)
{
    const std::string source = ModelsAndReelsSource();
    Put("crypt", source);
    std::string payload;
    ASSERT_TRUE(Convert("crypt", &payload)) << log.All();
    // The prefix in little-endian order: 16-bit 0, 16-bit format version 1, 32-bit content version
    // 1. The length is given because the literal contains zero bytes, at which a plain conversion
    // to string would stop.
    EXPECT_EQ(payload.substr(0, 8), std::string("\0\0\x01\0\x01\0\0\0", 8));

    const std::map<std::string, std::string> chunks = SubChunks(payload);
    for (const char* copied : {"cellinst", "cellmark", "cells"}) {
        ASSERT_TRUE(chunks.count(copied)) << copied;
        EXPECT_NE(source.find(chunks.at(copied)), std::string::npos) << copied << " is the source's, byte for byte";
    }
    vyk::MemResourceInput input(payload.data(), int32_t(payload.size()));
    input.SetSymbolTableShared(&symbols);
    input.Skip(8);
    ChunkHeader header;
    ASSERT_TRUE(input.ReadHeader(header) && input.EnterChunkHeader(header));
    ASSERT_TRUE(header.IdEquals("cellmdls"));
    ASSERT_EQ(input.ReadInt32(), 2);
    // The model records follow the count directly, with no chunk header of their own, so a Load
    // must consume exactly its record for the next one to start in the right place. The x values 1
    // and 4 show that the order survived.
    for (float first : {1.0f, 4.0f}) {
        std::unique_ptr<vyk::CookedModel> model(vyk::CookedModel::Load(input, "crypt"));
        ASSERT_TRUE(model && model->renderData);
        const auto* positions = static_cast<const vyk::RME_Vectors*>(
            model->renderData->GetElement(vyk::RenderModelElementIndex::position));
        ASSERT_TRUE(positions);
        EXPECT_EQ(positions->records[0].x, first);
    }
    input.LeaveChunk();
    ASSERT_TRUE(input.ReadHeader(header) && input.EnterChunkHeader(header));
    ASSERT_TRUE(header.IdEquals("cellanim"));
    ASSERT_EQ(input.ReadInt32(), 2);
    for (int reel = 0; reel < 2; ++reel) {
        // Unlike the models, a reel sits in a chunk of its own inside cellanim, so the loop enters
        // and leaves one for each reel.
        ASSERT_TRUE(input.ReadHeader(header) && input.EnterChunkHeader(header));
        EXPECT_TRUE(header.IdEquals("animreel"));
        RefCountPtr<vyk::AnimReelChunk> chunk = vyk::AnimReelChunk::Read(input, -1);
        ASSERT_TRUE(chunk);
        EXPECT_TRUE(chunk->IsPacked());
        EXPECT_EQ(chunk->nFrames, 2);
        input.LeaveChunk();
    }
    EXPECT_TRUE(vyk::ModelManager::Instance()->IsRecording()) << "the import holds what its models use until the load";
    EXPECT_EQ(log.Count("Error loading cell group"), 0) << log.All();
}

TEST_F(CellGroupImportTest, EachFailureNamesTheFileAndItsReason)
{
    const std::string good = ModelsAndReelsSource();
    // Offset of the group's prefix: the place of the cellgrup id plus its header. The broken
    // variants below each differ from the good file in one spot, so the reason logged can come
    // from that spot alone.
    const size_t payload = good.find(std::string("cellgrup", 8)) + ChunkHeader::kSize;
    std::string notChunkFile = good;
    std::memcpy(notChunkFile.data(), "vykfilx", 7);
    std::string version1 = good;
    // Byte 12 is the low byte of the outer header's last word, after the eight-byte id and the
    // four-byte size; the file version is read there.
    version1[12] = 1;
    std::string noGroup = good;
    std::memcpy(noGroup.data() + payload - ChunkHeader::kSize, "cellgrop", 8);
    std::string format2 = good;
    // Within the prefix, byte 2 is the low byte of the 16-bit format version and byte 4 that of
    // the 32-bit content version. Raising either one to 2 gives the same reason in the log.
    format2[payload + 2] = 2;
    std::string content2 = good;
    content2[payload + 4] = 2;
    const struct {
        const char* file;
        const std::string* bytes;
        const char* reason;
    } cases[] = {
        {"absent", nullptr, "Can't open file"},
        {"notchunks", &notChunkFile, "Invalid file header"},
        {"version1", &version1, "Unrecognized file version"},
        {"nogroup", &noGroup, "Missing Cell Group Chunk"},
        {"format2", &format2, "Unsupported version"},
        {"content2", &content2, "Unsupported version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.bytes)
            Put(c.file, *c.bytes);
        log.lines.clear();
        EXPECT_FALSE(Convert(c.file));
        EXPECT_EQ(log.Count("Error loading cell group: "), 1) << log.All();
        EXPECT_TRUE(log.Has({"Error loading cell group: ", Path(c.file).c_str(), c.reason})) << log.All();
        // Asked after the log checks, because this call tries the same bad file again and may log
        // on its own.
        EXPECT_EQ(manager->GetCellGroup(Name(c.file)), nullptr);
    }
}

TEST_F(CellGroupImportTest, AReelThatFailsToConvertStaysAsAnEmptyReelSoLaterIndicesMeetTheirReels)
{
    CellGroupData data;
    FillWithModelsAndReels(data);
    // The frame count now disagrees with the data of the two-frame reel, which is what makes its
    // conversion fail. The second reel comes from a separate call and stays intact.
    data.reels[0]->nFrames = 3;
    Put("crypt", SourceFile(data));
    std::string payload;
    ASSERT_TRUE(Convert("crypt", &payload));
    EXPECT_TRUE(log.Has({"Unable to convert cellgroup animreelchunk to animreel", "reel 0", "crypt.chn"}))
        << log.All();
    vyk::MemResourceInput input(payload.data(), int32_t(payload.size()));
    input.Skip(8);
    ChunkHeader header;
    input.ReadHeader(header);
    input.Skip(header.PayloadSize());
    ASSERT_TRUE(input.ReadHeader(header) && input.EnterChunkHeader(header));
    ASSERT_TRUE(header.IdEquals("cellanim"));
    ASSERT_EQ(input.ReadInt32(), 2);
    int32_t frames[2];
    for (int32_t& count : frames) {
        ASSERT_TRUE(input.ReadHeader(header) && input.EnterChunkHeader(header));
        RefCountPtr<vyk::AnimReelChunk> chunk = vyk::AnimReelChunk::Read(input, -1);
        ASSERT_TRUE(chunk);
        EXPECT_TRUE(chunk->CheckBuildable("crypt"));
        count = chunk->nFrames;
        input.LeaveChunk();
    }
    EXPECT_EQ(frames[0], 0) << "the empty reel in the failed one's place";
    EXPECT_EQ(frames[1], 2);
    // The input is still inside cellanim, so zero bytes left means the sub-chunk ends with the
    // second reel, even though other sub-chunks follow it in the payload.
    EXPECT_EQ(input.BytesLeft(), 0u);
}

// A chunk of the id around the payload, which is a multiple of 4 long.
std::string ChunkOf(const char* id, const std::string& payload)
{
    std::string chunk(id, strnlen(id, 8));
    chunk.resize(8, '\0');
    // The size includes the header: a payload of 24 bytes gives 40. The second word is 0, which
    // for the outer vykfile chunk is the file version the import accepts.
    const uint32_t header[2] = {uint32_t(ChunkHeader::kSize + payload.size()), 0};
    chunk.append(reinterpret_cast<const char*>(header), sizeof header);
    return chunk + payload;
}

TEST_F(CellGroupImportTest, AModelThatNamesAMissingTextureIsListedByItsIndex)
{
    // The box creature's source record, whose mesh names two textures that the data in memory lacks, as the
    // group's second model; its names are those of its own file's symbol list, which the group's file takes.
    std::ifstream in(VYK_GAME_DATA "/resources/models/boxcreature/boxcreature.chn", std::ios::binary);
    const std::string boxcreature((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that can't be opened reads as an empty string, so this check stops the test before
    // the offsets below run past the end.
    ASSERT_GT(boxcreature.size(), 64u);
    const auto sizeAt = [&](size_t at) {
        uint32_t size;
        std::memcpy(&size, boxcreature.data() + at + 8, 4);
        return size_t(size);
    };
    const size_t list = ChunkHeader::kSize;
    const size_t model = list + sizeAt(list);
    ASSERT_EQ(boxcreature.compare(model, 5, "model"), 0);
    // Only the record without its chunk header is taken, as the records in cellmdls follow one
    // another without headers.
    const std::string record = boxcreature.substr(model + ChunkHeader::kSize, sizeAt(model) - ChunkHeader::kSize);
    vyk::MemChunkOutput plainModel(ChunkOutput::kBinary, 64, vyk::AllocKind::Cell);
    vyk::WriteModelRecord(*PointModel({1, 1, 1}), plainModel);
    const std::string plain = BytesOf(plainModel);
    // A little-endian count of 2, then the plain model as index 0 and the textured one as index 1,
    // so the index expected below can't be mistaken for a zero default.
    const std::string models = std::string("\x02\0\0\0", 4) + plain + record;
    const std::string payload = std::string("\0\0\x01\0\x01\0\0\0", 8) + ChunkOf("cellmdls", models);
    // The symbol list is copied whole from the creature's file, so the names the record refers to
    // resolve as they did there. It comes before the group chunk, whose names can be resolved only
    // once the list is read.
    Put("crypt", ChunkOf("vykfile", boxcreature.substr(list, sizeAt(list)) + ChunkOf("cellgrup", payload)));

    ASSERT_TRUE(Convert("crypt")) << log.All();
    const vyk::Array<vyk::MissingResource>& missing = manager->GetMissingResources();
    ASSERT_EQ(missing.Count(), 1) << "only the textured model";
    EXPECT_EQ(missing[0].modelIndex, 1);
    EXPECT_EQ(missing[0].name, Name("boxcreature_head")) << "the last of its textures that was missed";
    RefCountPtr<CellGroup> group = manager->GetCellGroup(Name("crypt"));
    EXPECT_EQ(manager->GetMissingResources().Count(), 0) << "the group's load empties the list";
}

TEST_F(CellGroupImportTest, ADamagedModelArrayFailsTheImport)
{
    std::string source = ModelsAndReelsSource();
    const size_t count = source.find(std::string("cellmdls", 8)) + ChunkHeader::kSize;
    std::string huge = source;
    // Sets the top byte of the little-endian count, turning 2 into 0x40000002, over a billion
    // records, far more than the file can hold.
    huge[count + 3] = 0x40;
    Put("huge", huge);
    EXPECT_FALSE(Convert("huge"));
    EXPECT_TRUE(log.Has({"huge.chn", "Damaged model array"})) << log.All();
    std::string unreadable = source;
    // The count stays 2 here and the first byte of the first record is changed, so the failure
    // comes from the record and has its own reason in the log.
    unreadable[count + 4] = 9;
    Put("unreadable", unreadable);
    EXPECT_FALSE(Convert("unreadable"));
    EXPECT_TRUE(log.Has({"unreadable.chn", "Damaged model record"})) << log.All();
}

TEST_F(CellGroupImportTest, GetCellGroupReadsTheFileOnceAndHandsOutAReferenceEachTime)
{
    Put("crypt", ModelsAndReelsSource());
    RefCountPtr<CellGroup> first = manager->GetCellGroup(Name("crypt"));
    ASSERT_TRUE(first) << log.All();
    EXPECT_EQ(first->GetName(), Name("crypt"));
    EXPECT_EQ(manager->Find(Name("crypt")), first.Get());
    // One reference, the caller's: neither the manager's registry nor Find adds one, which is why
    // the group can go away when its callers let go.
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_FALSE(vyk::ModelManager::Instance()->IsRecording()) << "the load's end ends the import's hold";
    // With the files gone a second read could not succeed, so getting the group again proves it
    // came from the registry.
    files.backEnd->files.clear();
    RefCountPtr<CellGroup> second = manager->GetCellGroup(Name("crypt"));
    EXPECT_EQ(second, first) << "the registered group, not a second read";
    EXPECT_EQ(first->GetRefCount(), 2);
    first.Release();
    second.Release();
    EXPECT_EQ(manager->Find(Name("crypt")), nullptr) << "the last reference takes the group out";
}

TEST_F(CellGroupImportTest, ANameWithBackslashesIsLookedUpWithSlashes)
{
    // Only the form with a slash exists as a file. The name is changed before the lookup and the
    // registration, so both spellings give one group and not two copies.
    Put("crypt/lower", ModelsAndReelsSource());
    RefCountPtr<CellGroup> group = manager->GetCellGroup(Name("crypt\\lower"));
    ASSERT_TRUE(group) << log.All();
    EXPECT_EQ(group->GetName(), Name("crypt/lower"));
    EXPECT_EQ(manager->GetCellGroup(Name("crypt/lower")), group);
}

TEST_F(CellGroupImportTest, TheGeometryReadOfAnImportIsConsumedByTheNextGetCellGroup)
{
    CellGroupData data;
    Put("crypt", SourceFile(data));
    // The flag is static and counts for the next GetCellGroup only: that call marks its group's
    // geometryDone and clears the flag.
    CellManager::geometryAlreadyRead = true;
    RefCountPtr<CellGroup> group = manager->GetCellGroup(Name("crypt"));
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->geometryDone);
    EXPECT_FALSE(CellManager::geometryAlreadyRead);
    // Set again for a call that finds no file. If a failed call left the flag set, the next group
    // loaded, even one in another test, would be marked as having its geometry done.
    CellManager::geometryAlreadyRead = true;
    EXPECT_FALSE(manager->GetCellGroup(Name("absent")));
    EXPECT_FALSE(CellManager::geometryAlreadyRead) << "cleared whether a group came back or not";
}

TEST_F(CellGroupImportTest, ACookedPayloadOfAnotherVersionYieldsNoContext)
{
    const struct {
        int16_t format;
        int32_t content;
        const char* printed;
    } cases[] = {
        {2, 1, "Unable to load CellGroup crypt\nNeed to reexport for newer version\n"},
        {1, 2, nullptr},
    };
    for (const auto& c : cases) {
        vyk::MemChunkOutput bytes(ChunkOutput::kBinary, 16, vyk::AllocKind::Cell);
        // The payload is the prefix alone, with one of the two versions off by one, so the loader
        // has to decide before it looks for a sub-chunk.
        bytes.WriteInt16(0);
        bytes.WriteInt16(c.format);
        bytes.WriteInt32(c.content);
        const std::string payload = BytesOf(bytes);
        vyk::MemResourceInput input(payload.data(), int32_t(payload.size()));
        log.lines.clear();
        EXPECT_EQ(manager->LoadCooked(input, Name("crypt")), nullptr);
        EXPECT_EQ(log.lines.size(), c.printed ? 1u : 0u) << "a content version is only traced";
        if (c.printed) {
            EXPECT_TRUE(log.Has({c.printed})) << log.All();
        }
    }
    EXPECT_EQ(manager->Find(Name("crypt")), nullptr);
}

TEST_F(CellGroupImportTest, LoadingARegisteredGroupYieldsItAtOnce)
{
    RefCountPtr<CellGroup> group = new CellGroup(Name("crypt"));
    group->Register(manager);
    const std::string nothing;
    // The input holds no bytes, so the load can succeed only by finding the registered group; one
    // Step is then enough to be done.
    vyk::MemResourceInput input(nothing.data(), 0);
    std::unique_ptr<vyk::ResourceLoaderContext> context(manager->LoadCooked(input, Name("crypt")));
    ASSERT_TRUE(context);
    EXPECT_EQ(context->Step(), vyk::ResourceLoaderContext::kDone);
    EXPECT_EQ(context->GetResult(), group.Get());
}

// The test region of the game's data, as tools/cellgroupgen writes it.
class TestRegionTest : public CellGroupImportTest {
protected:
    void SetUp() override
    {
        CellGroupImportTest::SetUp();
        std::ifstream in(VYK_GAME_DATA "/resources/levels/testcrypt/testcrypt.chn", std::ios::binary);
        source.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_GT(source.size(), 1000u);
        Put("testcrypt", source);
    }

    // The source file's records, as the import reads them.
    void ReadSource(CellGroupData& data)
    {
        // Walks the file in the order it is laid out: outer chunk, symbol list, group chunk. A
        // failed assertion here returns from this function only, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        vyk::MemResourceInput input(source.data(), int32_t(source.size()));
        auto* names = new vyk::SymbolTable;
        input.SetSymbolTable(names, true);
        ASSERT_TRUE(input.EnterNextChunk());
        ASSERT_TRUE(input.EnterNextChunk());
        names->Read(input, nullptr, false);
        input.LeaveChunk();
        ChunkHeader header;
        ASSERT_TRUE(input.ReadHeader(header) && input.EnterChunkHeader(header));
        ASSERT_TRUE(header.IdEquals("cellgrup"));
        // Passes the two 16-bit values of the prefix but leaves the 32-bit content version, which
        // data.Read reads itself.
        input.Skip(4);
        ASSERT_TRUE(data.Read(input, "testcrypt.chn")) << log.All();
    }

    std::string source;
};

TEST_F(TestRegionTest, TheRegionReadsBackWithEveryKindOfRecord)
{
    CellGroupData data;
    ASSERT_NO_FATAL_FAILURE(ReadSource(data));
    EXPECT_EQ(data.models.Count(), 15);
    for (const auto& model : data.models)
        EXPECT_TRUE(model->renderData && model->collisionData);
    ASSERT_EQ(data.reels.Count(), 1);
    ASSERT_EQ(data.terrains.Count(), 16);
    EXPECT_EQ(data.terrains[15].externalModel, Name("boxcreature"));
    EXPECT_TRUE(data.models[6]->attributes.GetBool(Name("FallToDeath"))) << "the pit's walls and floor";
    EXPECT_TRUE(data.models[8]->attributes.GetBool(Name("Ladder"))) << "the gallery's ladder";
    EXPECT_TRUE(data.models[10]->attributes.GetBool(Name("PlanningBarrier"))) << "the yard gate's doorway";
    EXPECT_TRUE(data.models[10]->attributes.GetBool(Name("NoDraw")));
    ASSERT_EQ(data.lights.Count(), 3);
    // The lights are stored in order of their kind, one each of 0, 1 and 2.
    for (uint8_t kind = 0; kind < 3; ++kind)
        EXPECT_EQ(data.lights[kind].kind, kind);
    ASSERT_EQ(data.markers.Count(), 2);
    EXPECT_EQ(data.markers[0].name, Name("crypt_door"));
    EXPECT_EQ(data.markers[0].reelIndex, 0);
    EXPECT_EQ(data.markers[1].label, Name("boxcreature"));
    EXPECT_EQ(data.originMarkers.Count(), 1);
    ASSERT_EQ(data.splines.Count(), 1);
    EXPECT_EQ(data.splines[0].points.Count(), 4);
    EXPECT_EQ(data.cameras.Count(), 1);
    ASSERT_EQ(data.cells.Count(), 4);
    EXPECT_TRUE(data.cells[1].portals[0].polygon.IsEmpty()) << "the crypt's way back has no polygon";
    EXPECT_EQ(data.cells[2].portals[1].passMask, 2u);
    EXPECT_TRUE(data.cells[1].attributes.GetBool(Name("FogEnable")));
    EXPECT_TRUE(data.cells[3].attributes.GetBool(Name("ClipEnable")));
    vyk::Vec4 ambient;
    EXPECT_TRUE(data.attributes.GetColor(Name("ambient"), ambient));
    ASSERT_TRUE(data.bsp);
    EXPECT_EQ(data.bsp->LeafCount(), 4);
    EXPECT_EQ(data.bsp->Depth(), 3);
}

// The region is built at the player's size: a creature steps up at most 8 units, so the stair down from
// the nave's floor (z 0) to the crypt's, 192 below, goes in steps no higher than that, each with a tread at
// least as deep as its rise, within the stair's cell (y 640 to 832).
TEST_F(TestRegionTest, TheStairDescendsToTheCryptInStepsACreatureCanClimb)
{
    CellGroupData data;
    ASSERT_NO_FATAL_FAILURE(ReadSource(data));
    ASSERT_EQ(data.terrains.Count(), 16);
    const vyk::EditTerrain& steps = data.terrains[4];
    ASSERT_EQ(steps.name, Name("stair_steps"));
    // The steps sit at the origin, so their vertices can be compared directly with heights such as
    // the crypt floor's -192.
    EXPECT_EQ(steps.position, Vec3{});
    ASSERT_TRUE(steps.modelIndex >= 0 && steps.modelIndex < data.models.Count());
    const auto* collision = dynamic_cast<const vyk::CollisionData*>(data.models[steps.modelIndex]->collisionData.get());
    ASSERT_TRUE(collision) << "the steps collide";
    EXPECT_EQ(data.terrains[5].name, Name("crypt_floor"));
    EXPECT_EQ(data.terrains[5].position.z, -192.0f);

    // Each height the steps reach, with the extent along y of what lies there: a tread's depth.
    std::map<float, std::pair<float, float>> levels;
    for (const Vec3& v : collision->Vertices()) {
        EXPECT_TRUE(v.y >= 640.0f && v.y <= 832.0f) << v.y;
        // The first vertex at a height sets both ends of the range to its y, and later ones widen
        // it: vertices at z -8 with y 640 and 656 give a depth of 16. Heights are compared
        // exactly, so two that differ by rounding would count as separate levels.
        auto [level, added] = levels.try_emplace(v.z, v.y, v.y);
        level->second = {std::min(level->second.first, v.y), std::max(level->second.second, v.y)};
    }
    ASSERT_GE(levels.size(), 2u);
    EXPECT_EQ(levels.begin()->first, -192.0f) << "down to the crypt's floor";
    EXPECT_EQ(levels.rbegin()->first, 0.0f) << "from the nave's floor";
    float above = 0.0f;
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        // The nave's floor is where the descent starts, so it has no rise of its own, and above
        // already holds its height.
        if (level->first == 0.0f)
            continue;
        // Levels come from the top down. With levels at 0, -8 and -16 both rises are 8, just
        // allowed; without the level at -8 there would be one rise of 16, which fails. The 192
        // units therefore take at least 24 steps.
        const float rise = above - level->first;
        EXPECT_LE(rise, 8.0f) << "the step down to " << level->first;
        EXPECT_GE(level->second.second - level->second.first, rise) << "the tread at " << level->first;
        above = level->first;
    }
}

TEST_F(TestRegionTest, TheRegionImportsToCookedFormAndLoadsByName)
{
    std::string payload;
    ASSERT_TRUE(Convert("testcrypt", &payload)) << log.All();
    const std::map<std::string, std::string> chunks = SubChunks(payload);
    for (const auto& [id, bytes] : chunks) {
        // The models are cooked and the reels repacked, so these two can't be expected to match
        // the source bytes.
        if (id != "cellmdls" && id != "cellanim") {
            EXPECT_NE(source.find(bytes), std::string::npos) << id << " is copied byte for byte";
        }
    }
    vyk::MemResourceInput input(payload.data(), int32_t(payload.size()));
    input.SetSymbolTableShared(&symbols);
    input.Skip(8);
    ChunkHeader header;
    ASSERT_TRUE(input.ReadHeader(header) && input.EnterChunkHeader(header));
    ASSERT_EQ(input.ReadInt32(), 15);
    for (int i = 0; i < 15; ++i) {
        std::unique_ptr<vyk::CookedModel> model(vyk::CookedModel::Load(input, "testcrypt"));
        ASSERT_TRUE(model);
        EXPECT_TRUE(model->collisionModels) << "model " << i << " collides";
    }
    EXPECT_EQ(log.Count("Error"), 0) << log.All();

    // The mixed-case name finds the file stored under the lower-case one, and the group carries
    // the lower-case name.
    RefCountPtr<CellGroup> group = manager->GetCellGroup(Name("TestCrypt"));
    ASSERT_TRUE(group) << log.All();
    EXPECT_EQ(group->GetName(), Name("testcrypt"));
}

} // namespace
