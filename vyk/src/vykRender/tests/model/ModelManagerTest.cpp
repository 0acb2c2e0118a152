/*
 * Exercises the model manager in two settings. The first makes a manager inside the test and gives
 * it small hand-made models, to pin down registration by name, ownership, held pixmaps, warnings
 * and the debug table. The second puts a real model source and its textures into a file system in
 * memory and lets the installed manager find, convert and load them. There the conversion (Build)
 * writes a cooked model and leaves recording on with the fetched pixmaps held, and a later Load or
 * an explicit release lets them go. Tests that stop after Build therefore have to release the
 * pixmaps themselves.
 */
#include "vykRender/model/ModelManager.h"

#include "tests/support/DebugTables.h"
#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestText.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykRender/model/AnimModelInst.h"
#include "vykRender/model/CookedModel.h"
#include "vykRender/model/EditModel.h"
#include "vykRender/model/LightMapGeomBuilder.h"
#include "vykRender/model/LightMapGeomManager.h"
#include "vykRender/tests/model/LightMapFixtures.h"
#include "vykRender/model/Model.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/tests/model/ModelFileFixtures.h"
#include "vykRender/tests/model/RenderObjectFakes.h"
#include "vykRender/tests/renderdata/ModelFakes.h"
#include "vykRender/tests/texture/TextureFixture.h"
#include "vykRender/texture/PixmapManager.h"
#include "vykSys/debug/DebugManager.h"
#include "vykSys/debug/DebugTable.h"

#include "vykFile/tests/MemoryFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using modeltest::Payload;
using rendertest::FakeRigidRenderModel;
using rendertest::RenderObjectRecord;
using vyk::ChunkOutput;
using vyk::Model;
using vyk::ModelManager;
using vyk::RefCountPtr;
using vyk::RigidModel;
using Slot = vyk::RenderModelElementIndex;

namespace {

// Constructing a model with an owner is enough to register it: the callers can Find it without a
// further call. The manager keeps no counted reference, so the returned pointer decides how long
// the model lives.
RefCountPtr<Model> Rigid(const char* name, ModelManager* owner)
{
    return new RigidModel(Sym(name), owner, nullptr, nullptr, vyk::KeywordTable());
}

// A manager of its own (not installed), with the symbol and stream managers and the logs.
class ModelManagerTest : public modeltest::ModelFileTest {
protected:
    // Added in the constructor because gtest runs it before SetUp, where a fixture's services are
    // started.
    ModelManagerTest() { services.push_back(EngineService::Streams); }

    LogCapture log;
};

// An index other than -1 is looked up as an index and gets no second try by name. The name counts
// when the index is -1, and then without regard to case.
TEST_F(ModelManagerTest, CellModelsTakeTheStoredLightmapGeometryOfTheirCellIndexElseOfTheirName)
{
    ModelManager manager;
    // Neither the builders below nor AddCellModel is handed a geometry manager, so the shared one
    // has to exist from here until the Destroy at the end.
    vyk::LightMapGeomManager::Create();
    const auto sourceWithRecord = [&](int32_t index, const char* name) {
        RefCountPtr<vyk::EditModel> source = new vyk::EditModel;
        // The source keeps plain data of its own, and the builder works on a separate equal mesh.
        // A second UV set found on the source later can then have come from AddCellModel alone.
        source->renderData = lightmaptest::MakeLightMapData({{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2});
        RefCountPtr<vyk::RenderModelData> built = lightmaptest::MakeLightMapData({{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2});
        vyk::LightMapGeomBuilder builder(index, Sym(name), Sym(name), 2, built.Get(), false);
        EXPECT_EQ(builder.Build(false), 0);
        return source;
    };
    RefCountPtr<vyk::EditModel> cell = sourceWithRecord(3, "rock");
    RefCountPtr<vyk::EditModel> named = sourceWithRecord(-1, "rock");
    RefCountPtr<vyk::EditModel> other = sourceWithRecord(-1, "tree");
    // Index 3 matches the first record although the name does not. The next call has index -1 and
    // finds "rock" through "Rock". The last has index 4, which no record carries, and stays
    // without geometry even though a record named "tree" exists.
    manager.AddCellModel(*cell, 0, 3, Sym("ignored"));
    manager.AddCellModel(*named, 0, -1, Sym("Rock"));
    manager.AddCellModel(*other, 0, 4, Sym("tree"));
    EXPECT_NE(cell->renderData->GetElement(Slot::uvs0 + 1), nullptr);
    EXPECT_NE(named->renderData->GetElement(Slot::uvs0 + 1), nullptr);
    EXPECT_EQ(other->renderData->GetElement(Slot::uvs0 + 1), nullptr);
    vyk::LightMapGeomManager::Destroy();
}

// A second model of the same name takes over the entry. The older one must check on destruction
// that the entry is still its own: removing by name alone would make the newer model unfindable.
TEST_F(ModelManagerTest, DestroyingAnOlderModelOfANameLeavesTheNewerOneFound)
{
    ModelManager manager;
    RefCountPtr<Model> first = Rigid("crate", &manager);
    RefCountPtr<Model> second = Rigid("crate", &manager);
    EXPECT_EQ(manager.Find(Sym("crate")), second.Get());
    // This drops the last reference and so runs the model's destructor while the newer model is
    // registered.
    first.Release();
    EXPECT_EQ(manager.Find(Sym("crate")), second.Get());
    second.Release();
    EXPECT_EQ(manager.Find(Sym("crate")), nullptr);
}

// Deleting the manager splits its models in two: those somebody still holds lose their owner and
// live on, those nobody holds are deleted with it.
TEST_F(ModelManagerTest, HeldModelsOutliveTheManagerAndUnregisterNothing)
{
    auto* manager = new ModelManager;
    RefCountPtr<Model> model = Rigid("crate", manager);
    RenderObjectRecord loose;
    // No counted pointer takes this model, so the manager's destructor is what has to delete it.
    // The record sees that through the render object that goes down with the model.
    new RigidModel(Sym("loose"), manager, new FakeRigidRenderModel(nullptr, &loose), nullptr, vyk::KeywordTable());
    delete manager;
    EXPECT_EQ(model->GetOwner(), nullptr);
    EXPECT_TRUE(loose.deleted);
    // The model dies after its manager. Its owner is null by now, which keeps the destructor from
    // unregistering with a deleted object.
    model.Release();
}

// The name is looked up before the input is touched. This early way out also skips the end of
// recording, so the flag set here survives, unlike after a real load.
TEST_F(ModelManagerTest, LoadingARegisteredNameReadsNothing)
{
    ModelManager manager;
    RefCountPtr<Model> model = Rigid("crate", &manager);
    manager.SetRecording(true);
    Payload payload([](ChunkOutput& out) { out.WriteInt32(vyk::CookedModel::kVersion).WriteInt32(0); });
    vyk::MemResourceInput& input = payload.Input();
    const uint32_t before = input.BytesLeft();
    EXPECT_EQ(manager.Load(input, Sym("crate")), model.Get());
    EXPECT_EQ(input.BytesLeft(), before);
    EXPECT_TRUE(manager.IsRecording());
}

// Holding a pixmap has an effect during recording alone. A load that really reads ends the
// recording and drops the references, whether it succeeds or fails.
TEST_F(ModelManagerTest, ALoadDropsTheHeldPixmapsAndEndsRecording)
{
    ModelManager manager;
    RefCountPtr<vyk::Pixmap> pixmap = new rendertest::FakePixmap;
    manager.HoldPixmap(pixmap.Get());
    EXPECT_EQ(manager.HeldPixmapCount(), 0);

    manager.SetRecording(true);
    manager.HoldPixmap(pixmap.Get());
    // One reference is the test's own and one the manager's. The count falls back to 1 after the
    // load.
    EXPECT_EQ(pixmap->GetRefCount(), 2);
    // The smallest cooked model that loads: the current version number followed by an empty
    // "default" chunk.
    Payload payload([](ChunkOutput& out) {
        out.WriteInt32(vyk::CookedModel::kVersion);
        modeltest::Chunk(out, "default", [] {});
    });
    RefCountPtr<Model> model = static_cast<Model*>(manager.Load(payload.Input(), Sym("bare")));
    ASSERT_TRUE(model);
    EXPECT_EQ(manager.Find(Sym("bare")), model.Get());
    EXPECT_EQ(manager.HeldPixmapCount(), 0);
    EXPECT_FALSE(manager.IsRecording());
    EXPECT_EQ(pixmap->GetRefCount(), 1);

    // An unreadable cooked model gives nothing, and still ends recording.
    manager.SetRecording(true);
    // Even the version just before the current one is refused.
    Payload old([](ChunkOutput& out) { out.WriteInt32(vyk::CookedModel::kVersion - 1); });
    EXPECT_EQ(manager.Load(old.Input(), Sym("old")), nullptr);
    EXPECT_FALSE(manager.IsRecording());
}

// Warnings are collected under an index and printed by ReportWarnings, which also empties the
// list. The model's name may arrive after the warnings, since the text is put together when it is
// reported.
TEST_F(ModelManagerTest, WarningsPrintOnceWithTheirModel)
{
    ModelManager manager;
    manager.ReportWarnings();
    EXPECT_EQ(log.Count("ModelWarning"), 0);
    manager.AddWarning(3, vyk::String::FromText("bad uvs"));
    manager.AddWarning(3, vyk::String::FromText("no normals"));
    manager.SetWarningModel(3, Sym("crate"));
    manager.ReportWarnings();
    EXPECT_TRUE(log.Has({"ModelWarning:: model crate idx 3   bad uvs\n"})) << log.All();
    EXPECT_EQ(log.Count("no normals"), 1);
    manager.ReportWarnings();
    // Still the two lines of the first report: the second one had nothing left to print.
    EXPECT_EQ(log.Count("ModelWarning"), 2);
}

// The debug manager has to be up before the model manager, whose table is looked up in it. The
// inner block destroys the model and its manager before Shutdown.
TEST_F(ModelManagerTest, TheModelsTableShowsARowPerModel)
{
    vyk::DebugManager::Startup();
    {
        ModelManager manager;
        RenderObjectRecord record;
        auto* renderObject = new FakeRigidRenderModel(nullptr, &record);
        // Declared before the model, so it outlives the render object that points to it.
        rendertest::FakeRenderState state;
        state.counts[0] = 12;
        state.counts[1] = 30;
        state.flags[5] = true;
        renderObject->state = &state;
        RefCountPtr<Model> model = new RigidModel(Sym("crate"), &manager, renderObject, nullptr, vyk::KeywordTable());
        vyk::Debug::Table* table = vyktest::FindDebugTable("Models");
        ASSERT_TRUE(table);
        const std::string text = vyk::DebugManager::FormatTable(*table).CText();
        EXPECT_NE(text.find("Name\tNum Tris\tNum Verts\tNum Bones\tTri-Stripped\tHas VMO data (RMD)"), std::string::npos)
            << text;
        // The row follows the fake state: 12 triangles from counts[0], 30 vertices from counts[1],
        // stripped from flags[5]. The model has no skeleton and shows 0 bones.
        EXPECT_NE(text.find("crate\t12\t30\t0\ttrue\tfalse"), std::string::npos) << text;
    }
    vyk::DebugManager::Shutdown();
}

// A file that cannot be opened gives an empty string and no error, so callers have to check the
// size where it matters.
std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The root is a string the build defines. The relative path comes without a leading slash.
std::string GameData(const std::string& relative)
{
    return std::string(VYK_GAME_DATA) + "/" + relative;
}

// A device whose pixmaps are made from the texture files.
class PixmapModelDevice : public rendertest::ModelDevice {
public:
    vyk::Pixmap* CreatePixmap(const vyk::ImageDescription& image) override { return new texturetest::TestPixmap(image); }
};

// The box creature's source file and textures in a data root in memory, read through the stream manager,
// the resource manager and the pixmap manager, with the model manager installed.
class ModelDataTest : public EngineFixture {
protected:
    // The device and the settings must be in place before the base class starts the services. The
    // files can follow only afterwards, because their keys are paths the running resource manager
    // resolves.
    void SetUp() override
    {
        vyk::RenderDevice::SetInstance(&device);
        services = {EngineService::Models};
        settings.dataPath = "c:/game/data/";
        settings.loadOverrideFile = false;
        EngineFixture::SetUp();
        manager = ModelManager::Instance();
        for (const char* texture : {"boxcreature_body", "boxcreature_head"}) {
            // Stored under the resolved path, so that the later lookup by plain texture name
            // arrives at these bytes.
            files.backEnd->files[Path(vyk::kResourceTexture, texture)] =
                FileBytes(modeltest::BundledTexture(texture));
        }
        source = FileBytes(GameData("resources/models/boxcreature/boxcreature.chn"));
        // Stops here when the real file could not be read. Otherwise the tests would fail later
        // with misleading load errors.
        ASSERT_GT(source.size(), 100u);
        PutSource(source);
    }
    // The reverse of SetUp: the services go first, while the device is still installed, and the
    // device pointer is cleared before the member it refers to is destroyed.
    void TearDown() override
    {
        EngineFixture::TearDown();
        vyk::RenderDevice::SetInstance(nullptr);
    }

    static std::string Path(vyk::ResourceType type, const char* name)
    {
        return vyk::ResourceManager::Instance()->ResolvePath(type, vyk::String::FromText(name)).CText();
    }
    void PutSource(const std::string& bytes) { files.backEnd->files[Path(vyk::kResourceModel, "boxcreature")] = bytes; }
    // The source with its "model" chunk's id, header version and first int32 changed.
    std::string Patched(const char* id, uint32_t version, int32_t first) const
    {
        // Works on a copy, so the stored source stays good for the next case. Counted from the
        // chunk's start, the id takes bytes 0 to 7, the version starts at 12 and the first int32
        // at 16; the four bytes at 8 stay as they are.
        std::string bytes = source;
        // The length is given because the id is padded with zeros, at which a plain C string would
        // end.
        const size_t at = bytes.find(std::string("model\0\0\0", 8));
        EXPECT_NE(at, std::string::npos);
        // Copies eight bytes, so the id needs seven characters and its closing zero: "texture"
        // fits exactly, and "model" is filled up with two zeros.
        std::memcpy(&bytes[at], id, 8);
        std::memcpy(&bytes[at + 12], &version, 4);
        std::memcpy(&bytes[at + 16], &first, 4);
        return bytes;
    }
    // Imports into a payload: whether it succeeded, and what it wrote.
    bool Import(Payload** written)
    {
        // The writer runs while the payload is being constructed, so the result is known by the
        // return. The payload is allocated on failure too, and the caller has to delete it.
        bool imported = false;
        *written = new Payload([&](ChunkOutput& out) { imported = manager->Build(out, Sym("boxcreature"), 0, 0); });
        return imported;
    }

    ScopedMemoryFileSystem files;
    LogCapture log;
    PixmapModelDevice device;
    ModelManager* manager = nullptr;
    std::string source;
};

// The render data the load hook was called with.
std::vector<const vyk::RenderModelData*> g_hooked;
// A plain function can carry no state, hence the global list. The pointers are not counted, so
// they serve for counting and a null test and are not to be followed later.
void RecordLoadedRenderData(vyk::RenderModelData& data)
{
    g_hooked.push_back(&data);
}

TEST_F(ModelDataTest, TheLoadHookSeesTheRenderDataOfEachModelRead)
{
    // The list outlives a single test, so it is emptied before use.
    g_hooked.clear();
    manager->SetRenderDataLoadHook(RecordLoadedRenderData);
    RefCountPtr<Model> model = manager->GetModel(Sym("boxcreature"));
    ASSERT_TRUE(model) << log.All();
    EXPECT_EQ(g_hooked.size(), 1u);
    EXPECT_NE(g_hooked[0], nullptr);
    manager->GetModel(Sym("boxcreature"));
    EXPECT_EQ(g_hooked.size(), 1u) << "a registered model is not read again";
    manager->SetRenderDataLoadHook(nullptr);
}

TEST_F(ModelDataTest, TheBoxCreatureLoadsByNameIntoAnAnimatedModel)
{
    // A marker: a load that succeeds has to clear it, while the failed one at the end has to leave
    // it.
    vyk::PixmapManager::Instance()->SetLastMissingResource(Sym("gone"));
    // Asked for in mixed case, yet expected under its lower case name below.
    RefCountPtr<Model> model = manager->GetModel(Sym("BoxCreature"));
    ASSERT_TRUE(model) << log.All();
    ASSERT_NE(model->AsAnimModel(), nullptr);
    EXPECT_STREQ(model->GetName().CText(), "boxcreature");
    EXPECT_EQ(model->GetSkeleton()->JointCount(), 3);
    EXPECT_EQ(model->GetOwner(), manager);
    // One render object built so far. The same count after the second call shows that nothing was
    // built again.
    EXPECT_EQ(device.builder->records.size(), 1u);
    EXPECT_TRUE(vyk::PixmapManager::Instance()->LastMissingResource().IsEmpty());
    // The conversion's pixmaps were held until the model was loaded; now the model's data holds them.
    EXPECT_FALSE(manager->IsRecording());
    EXPECT_EQ(manager->HeldPixmapCount(), 0);
    EXPECT_NE(vyk::PixmapManager::Instance()->Find(Sym("boxcreature_head")), nullptr) << log.All();

    // The creature effects' instances come from the same model, their context bound to its data.
    std::unique_ptr<vyk::AnimModelInst> instance(manager->CreateModelInst(Sym("boxcreature")));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetModel(), model.Get());
    EXPECT_EQ(instance->LODCount(), 1);
    EXPECT_NE(instance->GetRenderData(), nullptr);
    instance.reset();

    // A second call reads nothing: the source is gone, the registered model answers.
    files.backEnd->files.clear();
    EXPECT_EQ(manager->GetModel(Sym("boxcreature")).Get(), model.Get());
    EXPECT_EQ(device.builder->records.size(), 1u);

    // A missing model leaves the last missing resource alone.
    vyk::PixmapManager::Instance()->SetLastMissingResource(Sym("gone"));
    EXPECT_FALSE(manager->GetModel(Sym("nowhere")));
    EXPECT_STREQ(vyk::PixmapManager::Instance()->LastMissingResource().CText(), "gone");
}

// Build converts and writes but registers no model, so Find still gives null afterwards.
TEST_F(ModelDataTest, ImportWritesACookedModelThatReadsBack)
{
    Payload* written = nullptr;
    ASSERT_TRUE(Import(&written)) << log.All();
    std::unique_ptr<Payload> payload(written);
    // Recording goes on until the model is loaded: the pixmaps the conversion fetched are held.
    EXPECT_TRUE(manager->IsRecording());
    EXPECT_GE(manager->HeldPixmapCount(), 2);
    // Read directly and not through the manager's Load, which is why recording does not end here
    // and the pixmaps are released by hand below.
    std::unique_ptr<vyk::CookedModel> cooked(vyk::CookedModel::Load(payload->Input(), "cooked"));
    ASSERT_NE(cooked, nullptr);
    ASSERT_TRUE(cooked->renderData);
    EXPECT_EQ(cooked->renderData->GetElementAs<vyk::RME_Vectors>(modeltest::Slot::position)->Count(), 48);
    EXPECT_EQ(cooked->joints.Count(), 3);
    EXPECT_EQ(manager->Find(Sym("boxcreature")), nullptr);
    manager->ReleaseHeldPixmaps();
}

TEST_F(ModelDataTest, AHeaderOfVersion4SkipsOneInt32BeforeTheRecord)
{
    // 0x7777 is no record version, so the import can succeed only if the value is skipped. The
    // same number under header version 5 is an error in the next test.
    PutSource(Patched("model\0\0", 4, 0x7777));
    Payload* written = nullptr;
    EXPECT_TRUE(Import(&written)) << log.All();
    std::unique_ptr<Payload> payload(written);
    std::unique_ptr<vyk::CookedModel> cooked(vyk::CookedModel::Load(payload->Input(), "cooked"));
    ASSERT_NE(cooked, nullptr);
    EXPECT_EQ(cooked->joints.Count(), 3);
    manager->ReleaseHeldPixmaps();
}

TEST_F(ModelDataTest, ImportErrorsNameTheModelAndTheFile)
{
    struct Case {
        const char* name;
        std::string file;
        const char* error;
    };
    const Case cases[] = {
        {"not a chunk file", "hello, model", "Not a resource file."},
        {"a first chunk other than model", Patched("texture", 5, 5), "Not a model resource file."},
        // From version 5 the int32 is the record's version, and 0x7777 is none.
        {"an unsupported model version", Patched("model\0\0", 5, 0x7777), "Failed loading resource file"},
    };
    const std::string expectedStart = "Error loading model boxcreature from file " + Path(vyk::kResourceModel, "boxcreature") + ".  ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the counts below cover this import alone.
        log.lines.clear();
        PutSource(c.file);
        Payload* written = nullptr;
        EXPECT_FALSE(Import(&written));
        std::unique_ptr<Payload> payload(written);
        // A failed import writes no bytes, so no half-made cooked model can be left behind.
        EXPECT_EQ(payload->Bytes(), "");
        EXPECT_EQ(log.Count((expectedStart + c.error + "\n").c_str()), 1) << log.All();
        // Together with the exact line above, this shows that one failure gives a single message.
        EXPECT_EQ(log.Count("Error loading model"), 1) << log.All();
        manager->ReleaseHeldPixmaps();
    }
    // With no file at all the import reports the same error as for a file that is not made of
    // chunks.
    files.backEnd->files.clear();
    Payload* written = nullptr;
    EXPECT_FALSE(Import(&written));
    delete written;
    EXPECT_TRUE(log.Has({"Not a resource file."})) << log.All();
    EXPECT_TRUE(manager->Models().IsEmpty());
}

} // namespace
