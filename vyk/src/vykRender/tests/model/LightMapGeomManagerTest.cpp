/*
 * Tests the database of finished lightmap geometry: how records are keyed, written, read back and
 * applied to render data. Records come from real builds of a small quad; an index of -1 files a
 * record under its model name, and any other index used here files it under that index. Writing
 * empties the database, so the tests can read the bytes into the same manager afterwards. In the
 * file the model records come first, and reading the database stops before the cell group records,
 * which are then taken from the same input one at a time. Damaged and shortened copies of the
 * bytes check the refusals.
 */
#include "vykRender/model/LightMapGeomManager.h"

#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/tests/MemoryFiles.h"
#include "vykRender/model/LightMapGeomBuilder.h"
#include "vykRender/model/Model.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/tests/model/LightMapFixtures.h"
#include "vykRender/tests/model/RenderObjectFakes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using lightmaptest::FirstGroup;
using lightmaptest::MakeLightMapData;
using lightmaptest::Slot;
using vyk::LightMapGeomManager;
using vyk::LightMapGeomRecord;
using vyk::RefCountPtr;
using vyk::RenderModelData;
using vyk::Symbol;

namespace {

Symbol GeoName(const char* text)
{
    return Symbol::FromText(text);
}

// Every call makes separate render data with equal positions. A record built from one quad
// therefore passes the checksum of another, and applying it to one leaves the others untouched.
RefCountPtr<RenderModelData> LitQuad()
{
    return MakeLightMapData({{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {0, 1, 2, 1, 3, 2});
}

// A model that is neither rigid nor animated.
class PlainModel : public vyk::Model {
public:
    PlainModel() : Model(Symbol::FromText("plain"), nullptr) {}
    bool IsFogged() const override { return false; }
};

// A rigid model over the render data, outside every manager.
struct RigidOver {
    // Without an owner the model is known to no manager. A test that wants the manager to find the
    // model by name has to pass the manager here.
    explicit RigidOver(const RefCountPtr<RenderModelData>& data, const char* name = "rock", vyk::ModelManager* owner = nullptr)
        : data(data),
          model(new vyk::RigidModel(Symbol::FromText(name), owner, new rendertest::FakeRigidRenderModel(data.Get(), &record),
                                    nullptr, vyk::KeywordTable()))
    {
    }

    RefCountPtr<RenderModelData> data;
    // The render model keeps a pointer to this record, so the record is declared before the model:
    // it is constructed earlier and destroyed later.
    rendertest::RenderObjectRecord record;
    RefCountPtr<vyk::Model> model;
};

class LightMapGeomManagerTest : public EngineFixture {
protected:
    void SetUp() override
    {
        // The services and settings have to be in place before the base class's SetUp, which
        // starts the engine from them.
        services = {EngineService::Models, EngineService::LightMapGeometry};
        settings.dataPath = "c:/game/data/";
        settings.loadOverrideFile = false;
        EngineFixture::SetUp();
    }

    LightMapGeomManager& Geometry() { return *LightMapGeomManager::Instance(); }

    // Builds the quad's lightmap geometry into the database under the index and name.
    void BuildRecord(int32_t index, const char* name)
    {
        // The assertion below leaves only this helper when it fails, not the test that called it.
        // It also needs a function returning void, which is why the helper has no result.
        RefCountPtr<RenderModelData> data = LitQuad();
        vyk::LightMapGeomBuilder builder(index, GeoName(name), GeoName(name), 2, data.Get(), false);
        ASSERT_EQ(builder.Build(false), 0);
    }

    // The database as written, which empties it.
    std::string Written()
    {
        // Because the database is empty afterwards, a test that still needs its records has to
        // read them back from these bytes or build them again.
        std::string bytes;
        MemoryFile file(&bytes);
        EXPECT_TRUE(Geometry().WriteDatabase(file));
        return bytes;
    }

    LogCapture log;
};

TEST_F(LightMapGeomManagerTest, ChecksumSumsThePositionBitsOfTheSourceGeometry)
{
    RefCountPtr<RenderModelData> none = new RenderModelData;
    // The sum starts from 0x80000000, which is therefore the checksum of data without positions.
    EXPECT_EQ(vyk::ComputeGeometryChecksum(*none), 0x80000000u);
    RefCountPtr<RenderModelData> one = new RenderModelData;
    auto* positions = new vyk::RME_Vectors;
    positions->records.Add({1.0f, 0.0f, 0.0f});
    one->SetElementMarked(Slot::position, positions);
    // The bits of 1.0f are 0x3F800000 and those of 0.0f are zero, so the sum is 0x80000000 +
    // 0x3F800000 = 0xBF800000.
    EXPECT_EQ(vyk::ComputeGeometryChecksum(*one), 0xBF800000u);
    // A child and a grandchild without positions of their own describe the source's geometry.
    RefCountPtr<RenderModelData> child = new RenderModelData;
    child->SetParent(one.Get());
    // The grandchild takes two steps to reach the positions, so looking only at the direct parent
    // would not be enough.
    RefCountPtr<RenderModelData> grandchild = new RenderModelData;
    grandchild->SetParent(child.Get());
    EXPECT_EQ(vyk::ComputeGeometryChecksum(*child), 0xBF800000u);
    EXPECT_EQ(vyk::ComputeGeometryChecksum(*grandchild), 0xBF800000u);
}

TEST_F(LightMapGeomManagerTest, ARecordRoundTripsThroughTheFileAndAppliesToTheSameGeometry)
{
    BuildRecord(4, "rock");
    BuildRecord(-1, "tree");
    const std::string bytes = Written();
    EXPECT_EQ(Geometry().CellGroupRecordCount() + Geometry().ModelRecordCount(), 0);

    vyk::MemResourceInput input(bytes.data(), int32_t(bytes.size()));
    // The flag keeps every model record in the database. The cell group record is only counted,
    // and the input stays at its first byte, which is what lets ReadRecord continue from here.
    const int32_t read = Geometry().ReadDatabase(input, true);
    EXPECT_GT(read, 0);
    ASSERT_NE(Geometry().FindModelRecord(GeoName("tree")), nullptr);
    EXPECT_EQ(Geometry().CellGroupRecordsLeft(), 1);

    RefCountPtr<RenderModelData> model = LitQuad();
    RefCountPtr<RenderModelData> expected = LitQuad();
    // Building the same quad directly gives the values to compare with. The coordinates are
    // compared exactly, since passing through the file must not change a bit of them.
    vyk::LightMapGeomBuilder(4, GeoName("rock"), GeoName("rock"), 2, expected.Get(), false).Build(false);
    LightMapGeomRecord record;
    EXPECT_GT(LightMapGeomManager::ReadRecord(input, record), 0);
    // The cell group record is the last thing in the file, so a reader that took too few bytes
    // would show here.
    EXPECT_EQ(input.BytesLeft(), 0u);
    EXPECT_EQ(Geometry().ApplyRecord(record, model.Get(), 4, GeoName("rock")), 0);
    const auto* coords = model->GetElementAs<vyk::RME_texcoords>(Slot::uvs0 + 1);
    const auto* expectedCoords = expected->GetElementAs<vyk::RME_texcoords>(Slot::uvs0 + 1);
    ASSERT_NE(coords, nullptr);
    ASSERT_EQ(coords->Count(), expectedCoords->Count());
    for (int32_t i = 0; i < coords->Count(); ++i) {
        EXPECT_EQ(coords->records[i].u, expectedCoords->records[i].u) << i;
        EXPECT_EQ(coords->records[i].v, expectedCoords->records[i].v) << i;
    }
    EXPECT_EQ(FirstGroup(*model).rebuildData.lightmapWidth, FirstGroup(*expected).rebuildData.lightmapWidth);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(FirstGroup(*model).indices[i], FirstGroup(*expected).indices[i]) << i;
}

TEST_F(LightMapGeomManagerTest, ApplyingChecksIndexNamePrimGroupsAndChecksum)
{
    BuildRecord(2, "rock");
    const LightMapGeomRecord& record = *Geometry().FindCellGroupRecord(2);
    // A copy that differs only in its index, so that the same geometry can be tried as a model's
    // record too.
    LightMapGeomRecord modelRecord = record;
    modelRecord.index = -1;

    RefCountPtr<RenderModelData> quads[3] = {LitQuad(), LitQuad(), LitQuad()};
    RefCountPtr<RenderModelData> twoGroups = LitQuad();
    twoGroups->GetElementAs<vyk::RME_primgroups>(Slot::prims)->records.Add(FirstGroup(*twoGroups));
    RefCountPtr<RenderModelData> otherTriangles = MakeLightMapData({{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {0, 1, 2});
    // The last vertex goes from (1, 1) to (1, 2). The fixture derives positions from texture
    // coordinates, so this changes the checksum while the counts stay equal.
    RefCountPtr<RenderModelData> moved = MakeLightMapData({{0, 0}, {1, 0}, {0, 1}, {1, 2}}, {0, 1, 2, 1, 3, 2});
    RefCountPtr<RenderModelData> movedLit = MakeLightMapData({{0, 0}, {1, 0}, {0, 1}, {1, 2}}, {0, 1, 2, 1, 3, 2});
    // A lightmap width that is already set marks the prim group as lit.
    movedLit->GetElementAs<vyk::RME_primgroups>(Slot::prims)->records[0].rebuildData.lightmapWidth = 2;
    struct Case {
        const char* what;
        const LightMapGeomRecord* record;
        RenderModelData* data;
        int32_t index;
        const char* name;
        int32_t expected;
    };
    // The answers tell the reasons apart: -1 for the index, -2 for a name or prim groups that do
    // not match, -3 for the checksum. A model already lit answers 2 for changed geometry and keeps
    // what it has. Missing render data answers 0 even though index 5 is wrong as well, so that
    // check comes before the one on the index.
    const Case cases[] = {
        {"another index", &record, quads[0].Get(), 3, "rock", -1},
        {"another name", &record, quads[1].Get(), 2, "tree", -2},
        {"more prim groups", &record, twoGroups.Get(), 2, "rock", -2},
        {"fewer triangles", &record, otherTriangles.Get(), 2, "rock", -2},
        {"changed geometry", &record, moved.Get(), 2, "rock", -3},
        {"changed model, lit already", &modelRecord, movedLit.Get(), -1, "rock", 2},
        {"changed model", &modelRecord, moved.Get(), -1, "rock", -3},
        {"no render data", &record, nullptr, 5, "rock", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Geometry().ApplyRecord(*c.record, c.data, c.index, GeoName(c.name)), c.expected) << c.what;
        if (c.data) {
            // Every refusal has to come before the first change, so no case may have gained
            // lightmap coordinates.
            EXPECT_EQ(c.data->GetElement(Slot::uvs0 + 1), nullptr) << c.what;
        }
    }
    // Without a name the name check is skipped, and the record called "rock" applies.
    EXPECT_EQ(Geometry().ApplyRecord(record, quads[2].Get(), 2, Symbol()), 0);
    EXPECT_NE(quads[2]->GetElement(Slot::uvs0 + 1), nullptr);
}

TEST_F(LightMapGeomManagerTest, ApplyingToAModelNeedsARigidModelWithRenderData)
{
    BuildRecord(-1, "rock");
    const LightMapGeomRecord& record = *Geometry().FindModelRecord(GeoName("rock"));
    EXPECT_EQ(Geometry().ApplyToModel(record, nullptr, -1), LightMapGeomManager::kNoModel);
    RefCountPtr<vyk::Model> plain = new PlainModel;
    EXPECT_EQ(Geometry().ApplyToModel(record, plain.Get(), -1), LightMapGeomManager::kNotRigid);
    RefCountPtr<vyk::Model> empty = new vyk::RigidModel(GeoName("rock"), nullptr, nullptr, nullptr, vyk::KeywordTable());
    EXPECT_EQ(Geometry().ApplyToModel(record, empty.Get(), -1), LightMapGeomManager::kNoRenderData);
    // The model's name differs from the record's in the case of one letter, which must not stop
    // the record from applying.
    RigidOver rigid(LitQuad(), "Rock");
    EXPECT_EQ(Geometry().ApplyToModel(record, rigid.model.Get(), -1), 0);
    EXPECT_NE(rigid.data->GetElement(Slot::uvs0 + 1), nullptr);
}

TEST_F(LightMapGeomManagerTest, ADuplicateKeyIsReportedAndTheNewerRecordWins)
{
    BuildRecord(1, "rock");
    // Cell group records are keyed by index alone, so "stone" replaces "rock" although the names
    // differ. Model records all have the index -1 and are keyed by name.
    BuildRecord(1, "stone");
    BuildRecord(-1, "tree");
    BuildRecord(-1, "tree");
    EXPECT_TRUE(log.Has({"LightMapGeomManager:: adding cellgroup data index 1 already in db"}));
    EXPECT_TRUE(log.Has({"LightMapGeomManager:: adding model data tree already in db"}));
    EXPECT_EQ(Geometry().FindCellGroupRecord(1)->name, GeoName("stone"));
    EXPECT_EQ(Geometry().CellGroupRecordCount(), 1);
    EXPECT_EQ(Geometry().ModelRecordCount(), 1);
}

TEST_F(LightMapGeomManagerTest, DamagedFilesAreRefusedWithoutReadingPastThem)
{
    BuildRecord(-1, "rock");
    BuildRecord(-1, "tree");
    const std::string good = Written();
    // The first model record starts after the tag and the count; its vertex count follows the name.
    const size_t record = 8;
    const size_t vertexCount = record + 12 + 4;
    // After the vertex count come 24 bytes for each of the four vertices, a further count, 2 and
    // 16 bytes a vertex, and two more fields of 4 bytes. That puts the first index at 208, and the
    // six indices of 2 bytes put the lightmap width at 220.
    const size_t firstIndex = vertexCount + 4 + 4 * 24 + 4 + 4 * 2 + 4 * 16 + 4 + 4;
    const auto patched = [&](size_t at, uint32_t value) {
        std::string bytes = good;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    const auto patched16 = [&](size_t at, uint16_t value) {
        std::string bytes = good;
        std::memcpy(bytes.data() + at, &value, 2);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        int32_t expected;
    };
    // Each case changes one field of good bytes. 0x10000000 vertices of 24 bytes come to
    // 0x180000000, more than 32 bits hold, so a byte count kept in 32 bits would wrap. With
    // 0x7FFFFFFF records both records are intact, and the file must still be refused before either
    // is kept. Index 4 is the first one past the four vertices.
    const Case cases[] = {
        {"another tag", patched(0, 0xDEAF0001u), -6},
        {"a name of 1025 bytes", patched(record + 8, 1025), -1},
        {"more vertices than bytes", patched(vertexCount, 0x10000000u), -1},
        {"more records than bytes", patched(4, 0x7FFFFFFFu), -1},
        {"an index beyond the vertices", patched16(firstIndex, 4), -1},
        {"a lightmap wider than 1024", patched16(firstIndex + 12, 2048), -1},
    };
    for (const Case& c : cases) {
        vyk::MemResourceInput input(c.bytes.data(), int32_t(c.bytes.size()));
        EXPECT_EQ(Geometry().ReadDatabase(input, true), c.expected) << c.what;
        // The first bad record ends the read: the good one after it is not kept.
        EXPECT_EQ(Geometry().FindModelRecord(GeoName("tree")), nullptr) << c.what;
        // Anything a case did leave behind must not reach the next one.
        Geometry().Clear();
    }
}

TEST_F(LightMapGeomManagerTest, CellGroupRecordsApplyInTurnAndAFailedApplyAnswersNegative)
{
    for (int32_t index : {0, 2, 3})
        BuildRecord(index, "rock");
    const std::string bytes = Written();
    vyk::MemResourceInput input(bytes.data(), int32_t(bytes.size()));
    ASSERT_GT(Geometry().ReadDatabase(input, false), 0);
    EXPECT_EQ(Geometry().CellGroupRecordsLeft(), 3);

    RigidOver fits(LitQuad());
    RigidOver changed(MakeLightMapData({{0, 0}, {1, 0}, {0, 1}, {5, 5}}, {0, 1, 2, 1, 3, 2}));
    vyk::Model* rock = fits.model.Get();
    vyk::Model* moved = changed.model.Get();

    // The answer is positive when a record was read from the input and 0 when nothing had to be
    // read. Indices have to be asked for in ascending order, because the input is only read
    // forwards.
    EXPECT_GT(Geometry().ApplyNextCellGroupRecord(input, rock, 0), 0);
    // Index 2's record is read and waits while terrain 1 has none.
    EXPECT_GT(Geometry().ApplyNextCellGroupRecord(input, rock, 1), 0);
    // The waiting record counts as left until it is applied. The next call finds it in memory, so
    // it answers 0.
    EXPECT_EQ(Geometry().CellGroupRecordsLeft(), 2);
    EXPECT_EQ(Geometry().ApplyNextCellGroupRecord(input, rock, 2), 0);
    // A record that fails to apply is used up all the same, which leaves none for index 4.
    EXPECT_EQ(Geometry().ApplyNextCellGroupRecord(input, moved, 3), -3);
    EXPECT_EQ(Geometry().CellGroupRecordsLeft(), 0);
    EXPECT_EQ(Geometry().ApplyNextCellGroupRecord(input, rock, 4), 0);
    EXPECT_NE(fits.data->GetElement(Slot::uvs0 + 1), nullptr);

    // A record cut short answers -1 and gives up the rest.
    vyk::MemResourceInput cut(bytes.data(), int32_t(bytes.size()) - 10);
    ASSERT_GT(Geometry().ReadDatabase(cut, false), 0);
    // The answers to these two calls are not checked: they only take the input past the two whole
    // records, to the one that lacks its last 10 bytes.
    Geometry().ApplyNextCellGroupRecord(cut, rock, 0);
    Geometry().ApplyNextCellGroupRecord(cut, rock, 2);
    EXPECT_EQ(Geometry().ApplyNextCellGroupRecord(cut, rock, 3), -1);
    EXPECT_EQ(Geometry().CellGroupRecordsLeft(), 0);
}

TEST_F(LightMapGeomManagerTest, ModelRecordsApplyToLoadedModelsUnlessAllAreKept)
{
    BuildRecord(-1, "rock");
    BuildRecord(-1, "tree");
    const std::string bytes = Written();
    // The model is given to the manager so that the read can find it by name. Its record is then
    // applied at once and not kept, while the one for "tree" waits in the database for a model
    // that is not loaded.
    RigidOver loaded(LitQuad(), "rock", vyk::ModelManager::Instance());
    vyk::MemResourceInput input(bytes.data(), int32_t(bytes.size()));
    EXPECT_GT(Geometry().ReadDatabase(input, false), 0);
    EXPECT_NE(loaded.data->GetElement(Slot::uvs0 + 1), nullptr);
    EXPECT_EQ(Geometry().FindModelRecord(GeoName("rock")), nullptr);
    EXPECT_NE(Geometry().FindModelRecord(GeoName("tree")), nullptr);
}

TEST_F(LightMapGeomManagerTest, AGeoFileIsReadWholeOrRefused)
{
    BuildRecord(-1, "tree");
    BuildRecord(0, "rock");
    BuildRecord(1, "rock");
    const std::string bytes = Written();
    ScopedMemoryFileSystem files;
    const vyk::String path = vyk::ResourceManager::Instance()->ResolvePath(vyk::kResourceLightmapGeometry,
                                                                          vyk::String::FromText("crypt"));
    // The file is stored under the path the resource manager resolves, the one ReadGeoFile will
    // look for.
    files.backEnd->files[path.CText()] = bytes;
    EXPECT_TRUE(Geometry().ReadGeoFile(GeoName("crypt")));
    EXPECT_NE(Geometry().FindModelRecord(GeoName("tree")), nullptr);
    // Unlike ReadDatabase, reading a geo file also brings all the cell group records into the
    // database.
    EXPECT_NE(Geometry().FindCellGroupRecord(1), nullptr);
    Geometry().Clear();
    files.backEnd->files[path.CText()] = bytes.substr(0, bytes.size() - 3);
    // The cut falls in the last record. The read answers false, but the records completed before
    // it stay, so a caller cannot take false to mean that the database is unchanged.
    EXPECT_FALSE(Geometry().ReadGeoFile(GeoName("crypt")));
    EXPECT_NE(Geometry().FindCellGroupRecord(0), nullptr);
    EXPECT_EQ(Geometry().FindCellGroupRecord(1), nullptr);
    EXPECT_FALSE(Geometry().ReadGeoFile(GeoName("missing")));
}

} // namespace
