/*
 * Checks model files from the writing and the reading side. A Write callback fills a chunk output,
 * Payload keeps the resulting bytes in memory, and CookedModel::Load reads them back, which lets a
 * test compose odd files by hand. Other tests load source models, cook them with WriteCooked, and
 * compare the reloaded render data with the source; the last one writes a source file to a scratch
 * folder and loads it again. The collision hook, the option and the default file system are shared
 * by the whole process, so tests that set them limit how long the setting lasts.
 */
#include "vykRender/model/CookedModel.h"

#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/PosixHDFileSystem.h"
#include "vykRender/model/EditModel.h"
#include "vykRender/renderdata/ModelKeywords.h"
#include "vykRender/tests/model/ModelFileFixtures.h"
#include "vykSys/debug/Options.h"
#include "vykSys/text/String.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

using modeltest::AddTexture;
using modeltest::Chunk;
using modeltest::GameData;
using modeltest::LoadSourceFile;
using modeltest::ModelFileTest;
using modeltest::Payload;
using modeltest::Slot;
using vyk::ChunkOutput;
using vyk::CookedModel;
using vyk::EditModel;
using vyk::RefCountPtr;
using vyk::RenderModelData;

namespace {

using Write = std::function<void(ChunkOutput&)>;

// A render data holding n positions.
RefCountPtr<RenderModelData> Positions(int32_t n)
{
    RefCountPtr<RenderModelData> data = new RenderModelData;
    auto* positions = new vyk::RME_Vectors;
    // The records differ in x, so no two of them are the same.
    for (int32_t i = 0; i < n; ++i)
        positions->records.Add({float(i), 0.0f, 0.0f});
    data->SetElementMarked(Slot::position, positions);
    return data;
}

// Returns -1 when the render data or its position element is missing, which keeps that apart from
// an element with 0 records.
int32_t PositionCount(const CookedModel& model)
{
    auto* positions = model.renderData ? model.renderData->GetElementAs<vyk::RME_Vectors>(Slot::position) : nullptr;
    return positions ? positions->Count() : -1;
}

Write CookedPayload(int32_t version, const char* container, const Write& subChunks)
{
    // Captures by value, because the returned function runs after the arguments are gone. The
    // container is copied only as a pointer, so callers pass string literals. The version stands
    // in front of the container chunk, not inside it.
    return [=](ChunkOutput& out) {
        out.WriteInt32(version);
        Chunk(out, container, 3, [&] { subChunks(out); });
    };
}

std::unique_ptr<CookedModel> Load(Payload& payload)
{
    return std::unique_ptr<CookedModel>(CookedModel::Load(payload.Input(), "cooked.chn"));
}

TEST_F(ModelFileTest, OldCookedVersionGivesTheMessageAndNoModel)
{
    LogCapture log;
    // The container is empty but well formed, so the version alone causes the refusal. The result
    // is null together with the log message, never a half-filled model.
    Payload payload(CookedPayload(104, "default", [](ChunkOutput&) {}));
    EXPECT_EQ(Load(payload), nullptr);
    EXPECT_TRUE(log.Has({"old cooked model version - must rebuild bigfile\n"})) << log.All();
}

// One row of the table below: subChunks writes the contents of the container, and check looks at
// the model read from it.
struct CookedCase {
    const char* name;
    Write subChunks;
    std::function<void(const CookedModel&)> check;
};

void WriteRmd(ChunkOutput& out, int32_t positions)
{
    Chunk(out, "rmd", 0, [&] { Positions(positions)->WriteChunks(out); });
}

TEST_F(ModelFileTest, CookedSubChunksFollowTheirRules)
{
    const CookedCase cases[] = {
        {"\"rmd\" then \"rendmodl\": the element set is kept",
         [](ChunkOutput& out) {
             // The counts 2 and 5 tell which set survived. The first one read stays, and neither
             // the chunk in between nor the later set replaces it.
             WriteRmd(out, 2);
             Chunk(out, "rendmodl", 0, [&] { out.WriteInt32(0).WriteInt32(1); });
             WriteRmd(out, 5);
         },
         [](const CookedModel& model) { EXPECT_EQ(PositionCount(model), 2); }},
        {"an empty sub-chunk is skipped whatever its id",
         [](ChunkOutput& out) {
             // If the empty chunk counted as a set, the rule above would make it win and the three
             // positions after it would be lost.
             Chunk(out, "rmd", 0, [] {});
             WriteRmd(out, 3);
         },
         [](const CookedModel& model) { EXPECT_EQ(PositionCount(model), 3); }},
        {"\"flagarr\" of count 0 replaces the attributes read before",
         [](ChunkOutput& out) {
             // One attribute is written first so that there is something to lose: the field count
             // must fall from 1 to 0. No element set is written, so the render data stays null.
             vyk::KeywordTable table;
             table.SetBool(vyk::ModelKeyword::NoFog, true);
             Chunk(out, "mdlattr", 0, [&] { table.Save(out); });
             Chunk(out, "flagarr", 0, [&] { out.WriteInt16(0).WriteInt16(0); });
         },
         [](const CookedModel& model) {
             EXPECT_EQ(model.attributes.GetFieldCount(), 0);
             EXPECT_EQ(model.renderData.Get(), nullptr);
         }},
        {"render data is finished with the joints and the attributes",
         [](ChunkOutput& out) {
             // The file holds no skeleton or attribute element and no \"mdlattr\" chunk. Load
             // itself must add both elements to the render data, the skeleton one with an entry
             // for each of the two joints. The unknown chunk at the end must not stop that.
             WriteRmd(out, 1);
             vyk::Array<vyk::BoneData> joints(2, vyk::BoneData());
             Chunk(out, "modlskel", 0, [&] { vyk::BoneData::WriteArray(out, joints); });
             Chunk(out, "unknown", 0, [&] { out.WriteInt32(1); });
         },
         [](const CookedModel& model) {
             EXPECT_EQ(model.joints.Count(), 2);
             EXPECT_EQ(model.renderData->GetElementAs<vyk::RME_skeleton>(Slot::skeleton)->Count(), 2);
             EXPECT_NE(model.renderData->GetElement(Slot::mdlattr), nullptr);
         }},
        {"\"collmodc\" is skipped without a collision hook",
         [](ChunkOutput& out) { Chunk(out, "collmodc", 2, [&] { out.WriteInt32(1); }); },
         [](const CookedModel& model) { EXPECT_EQ(model.collisionModels, nullptr); }},
    };
    for (const CookedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The container's id does not matter to the reader, so every case must come out the same
        // under a made-up one.
        for (const char* container : {"default", "whatever"}) {
            Payload payload(CookedPayload(CookedModel::kVersion, container, c.subChunks));
            std::unique_ptr<CookedModel> model = Load(payload);
            ASSERT_NE(model, nullptr);
            c.check(*model);
        }
    }
}

// A source model with collision of two primitives and the given attributes.
RefCountPtr<EditModel> CollidingModel(std::initializer_list<const vyk::StaticSymbol*> flags)
{
    RefCountPtr<EditModel> model = new EditModel;
    auto* collision = new modeltest::FakeCollisionSource;
    // Two primitives, matched by the two attribute tables added below; the cooked model is later
    // expected to have two as well.
    collision->primitives = {1, 2};
    // The defaults belong to the collision as a whole and come back as collisionAttributes of the
    // cooked model, which is where the flag is looked for.
    collision->defaults.SetBool(vyk::ModelKeyword::Water, true);
    collision->perPrimitive.Add(vyk::KeywordTable());
    collision->perPrimitive.Add(vyk::KeywordTable());
    // The model's smart pointer owns the collision source from here on.
    model->collisionData.reset(collision);
    for (const vyk::StaticSymbol* flag : flags)
        model->attributes.SetBool(*flag, true);
    return model;
}

// Searches the raw bytes for the letters of the id without parsing chunks, so it tells presence
// only as long as no other text in the data contains them.
bool HasChunk(const std::string& bytes, const char* id)
{
    return bytes.find(std::string(id)) != std::string::npos;
}

TEST_F(ModelFileTest, CookingWritesCollisionOnlyWhereItCollides)
{
    // Lives until the end of the test, so the same hook serves both the cooking and the reading
    // back of each case.
    modeltest::RecordingCollisionHook hook;
    using namespace vyk::ModelKeyword;
    struct Case {
        const char* name;
        std::initializer_list<const vyk::StaticSymbol*> flags;
        int32_t target;
        int32_t option;
        bool written;
    };
    // Collision is left out when the flags rule out both ordinary and camera collision, or when
    // NoCollisionModel is set. On platform 0 the first pair of flags is not enough: the chunk is
    // still written unless the option is 1. NoCollide alone keeps it, as cameras still need it.
    const Case cases[] = {
        {"no collide on platform 2", {&NoCollide, &NoCameraCollide}, 2, 0, false},
        {"no collide on platform 0", {&NoCollide, &NoCameraCollide}, 0, 0, true},
        {"no collide on platform 0 with the option", {&NoCollide, &NoCameraCollide}, 0, 1, false},
        {"camera only and no camera on platform 3", {&CameraCollideOnly, &NoCameraCollide}, 3, 0, false},
        {"no collide alone still collides with cameras", {&NoCollide}, 2, 0, true},
        {"no collision model on platform 2", {&NoCollisionModel}, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in every case, also to 0, so that the 1 of the third case does not leak into the
        // fourth.
        Args::SetInt("DontLoadExtraCollisionGeom", c.option);
        // Without this the exact comparison below would also see the calls of earlier cases.
        hook.calls.clear();
        RefCountPtr<EditModel> model = CollidingModel(c.flags);
        Payload payload([&](ChunkOutput& out) { model->WriteCooked(out, c.target); });
        EXPECT_EQ(HasChunk(payload.Bytes(), "collmodc"), c.written);
        if (!c.written)
            continue;
        // The chain is built from the source first and written afterwards, and cooking makes no
        // other call to the hook. The reading call appears only after Load.
        EXPECT_EQ(hook.calls, (std::vector<std::string>{"BuildFromSource 2 0", "WriteChain"}));
        std::unique_ptr<CookedModel> cooked = Load(payload);
        ASSERT_NE(cooked, nullptr);
        EXPECT_TRUE(cooked->collisionAttributes.GetBool(Water));
        EXPECT_EQ(cooked->primitiveAttributes.Count(), 2);
        ASSERT_NE(cooked->collisionModels, nullptr);
        // The cast holds because the chain was made by the recording hook, which deals in
        // FakeChain.
        EXPECT_EQ(static_cast<modeltest::FakeChain*>(cooked->collisionModels.get())->count, 2);
        EXPECT_EQ(hook.calls.back(), "ReadChain 1 2");
    }
    // Puts the option back for the tests that run later in the same process.
    Args::SetInt("DontLoadExtraCollisionGeom", 0);
}

TEST_F(ModelFileTest, CookingLeavesOutWhatTheModelLacks)
{
    RefCountPtr<EditModel> model = new EditModel;
    // A model with nothing in it still cooks; it just gets none of the four chunks, instead of
    // empty ones.
    Payload bare([&](ChunkOutput& out) { model->WriteCooked(out, 0); });
    for (const char* id : {"rmd", "collmodc", "modlskel", "mdlattr"})
        EXPECT_FALSE(HasChunk(bare.Bytes(), id)) << id;
    // Without a collision hook nothing is built even for collision data.
    RefCountPtr<EditModel> colliding = CollidingModel({});
    Payload noHook([&](ChunkOutput& out) { colliding->WriteCooked(out, 0); });
    EXPECT_FALSE(HasChunk(noHook.Bytes(), "collmodc"));
}

// Cooks the model in memory and reads the cooked form back.
std::unique_ptr<CookedModel> CookAndReload(const EditModel& model)
{
    // The payload and its bytes end with this function, so the returned model can rely only on
    // what it holds itself.
    Payload cooked([&](ChunkOutput& out) { model.WriteCooked(out, 0); });
    return std::unique_ptr<CookedModel>(CookedModel::Load(cooked.Input(), "cooked"));
}

TEST_F(ModelFileTest, BoxCreatureReadsConvertsCooksAndReadsBack)
{
    // The texture store is passed in because the file names its textures, which are checked by
    // name further down.
    RefCountPtr<EditModel> model = modeltest::LoadBoxCreature(Pixmaps());
    ASSERT_NE(model.Get(), nullptr);
    ASSERT_NE(model->renderData.Get(), nullptr);
    const RenderModelData& data = *model->renderData;
    // Two boxes with six faces of four vertices make 48, and two triangles a face make 24.
    EXPECT_EQ(data.GetElementAs<vyk::RME_Vectors>(Slot::position)->Count(), 48);
    EXPECT_EQ(data.GetElementAs<vyk::RME_texcoords>(Slot::uvs0)->Count(), 48);
    EXPECT_EQ(data.CountTriangles(), 24);
    ASSERT_EQ(model->skeleton.Count(), 3);
    EXPECT_EQ(model->skeleton[2].name, "head");
    // The last joint's vertex range must end exactly at the vertex count, or some vertices would
    // lie outside it.
    EXPECT_EQ(model->skeleton[2].firstVertIndex + model->skeleton[2].numVerts, 48);
    EXPECT_TRUE(model->attributes.GetBool(vyk::ModelKeyword::SmoothLighting));
    // It stands with z up, about 70 units tall: the head (vertices 24 to 47) sits on the body, whose pivots
    // are model-space points on its axis.
    const auto& positions = data.GetElementAs<vyk::RME_Vectors>(Slot::position)->records;
    for (int32_t i = 0; i < 48; ++i) {
        // The body spans z 12.8 to 51.2, which is 32 plus or minus 19.2, and the head 51.2 to
        // 70.4, which is 60.8 plus or minus 9.6. The extra 0.001 allows for float rounding.
        EXPECT_NEAR(positions[i].z, i < 24 ? 32.0f : 60.8f, i < 24 ? 19.201f : 9.601f) << i;
        EXPECT_LE(std::abs(positions[i].y), i < 24 ? 16.0f : 9.6f) << i;
    }
    EXPECT_EQ(model->skeleton[1].Pivot_Vec, (vyk::Vec3{0.0f, 0.0f, 32.0f}));
    EXPECT_EQ(model->skeleton[2].Pivot_Vec, (vyk::Vec3{0.0f, 0.0f, 51.2f}));
    // The head's bottom face (its -z face, vertices 28 to 31) bends with the body joint.
    const auto& joints = data.GetElementAs<vyk::RME_uint16s>(Slot::jointidx)->records;
    const auto& weights = data.GetElementAs<vyk::RME_floats>(Slot::vtxweigh)->records;
    // These vertices lie where the head meets the body, at the height of the head's pivot.
    // Vertices 24 and 47, checked after the loop, belong to the head joint 2.
    for (int32_t i = 28; i < 32; ++i) {
        EXPECT_NEAR(positions[i].z, 51.2f, 1e-4f) << i;
        EXPECT_EQ(joints[i], 1) << i;
        EXPECT_EQ(weights[i], 0.5f) << i;
    }
    EXPECT_EQ(joints[24], 2);
    EXPECT_EQ(joints[47], 2);
    // The head's texture has alpha: its layer is drawn translucent; the body's is not.
    const auto& controls = data.GetElementAs<vyk::RME_matlyr_controls>(Slot::mlyrctrl0)->records;
    // The second layer is the head's, the first the body's; the flag is tested as a bit because
    // others may be set beside it.
    ASSERT_EQ(controls.Count(), 2);
    EXPECT_EQ(controls[0].flags & vyk::MatLyrControls::kTranslucent, 0);
    EXPECT_NE(controls[1].flags & vyk::MatLyrControls::kTranslucent, 0);
    EXPECT_STREQ(data.GetElementAs<vyk::RME_pixmaps>(Slot::texture0)->records[1].currentPixmap->GetName().CText(),
                 "boxcreature_head");

    // data refers into the source model, so the model has to stay alive and unchanged until the
    // comparison below.
    std::unique_ptr<CookedModel> cooked = CookAndReload(*model);
    ASSERT_NE(cooked, nullptr);
    ASSERT_NE(cooked->renderData.Get(), nullptr);
    EXPECT_EQ(modeltest::ElementDifference(data, *cooked->renderData), "");
    EXPECT_EQ(cooked->joints.Count(), 3);
    EXPECT_TRUE(cooked->attributes.GetBool(vyk::ModelKeyword::SmoothLighting));
}

TEST_F(ModelFileTest, CrateIsRigidWithOneColourSet)
{
    // Registered before the load, so that the texture is already there when the file is read.
    AddTexture(Pixmaps(), "crate");
    RefCountPtr<EditModel> model = LoadSourceFile(GameData("resources/models/crate/crate.chn"));
    ASSERT_NE(model.Get(), nullptr);
    ASSERT_NE(model->renderData.Get(), nullptr);
    EXPECT_EQ(model->skeleton.Count(), 0);
    // A model without joints must have no skeleton element at all, not one with zero entries.
    EXPECT_EQ(model->renderData->GetElement(Slot::skeleton), nullptr);
    // One colour for each of the 24 vertices. A second set would sit in the next slot, which has
    // to be empty.
    EXPECT_EQ(model->renderData->GetElementAs<vyk::RME_modelcolors>(Slot::diffuse)->Count(), 24);
    EXPECT_EQ(model->renderData->GetElement(Slot::diffuse + 1), nullptr);
    EXPECT_TRUE(model->attributes.GetBool(vyk::ModelKeyword::VertexLighting));
    // A unit box standing on the ground with z up: its corners at z 0 and 1, centred on the z axis.
    const auto& positions = model->renderData->GetElementAs<vyk::RME_Vectors>(Slot::position)->records;
    ASSERT_EQ(positions.Count(), 24);
    for (int32_t i = 0; i < 24; ++i) {
        // Exact comparison is fine here, since 0, 0.5 and 1 have exact float values.
        EXPECT_TRUE(positions[i].z == 0.0f || positions[i].z == 1.0f) << i << ": " << positions[i].z;
        EXPECT_EQ(std::abs(positions[i].x), 0.5f) << i;
        EXPECT_EQ(std::abs(positions[i].y), 0.5f) << i;
    }
    std::unique_ptr<CookedModel> cooked = CookAndReload(*model);
    ASSERT_NE(cooked, nullptr);
    EXPECT_EQ(modeltest::ElementDifference(*model->renderData, *cooked->renderData), "");
}

// The device draws no model without a texture: the cursor, coloured by its vertices, names a plain one.
TEST_F(ModelFileTest, MenuCursorIsOneTexturedQuadInTheScreensPlane)
{
    AddTexture(Pixmaps(), "curser");
    // Starts before the load, so that anything the load reports is caught.
    LogCapture log;
    RefCountPtr<EditModel> model = LoadSourceFile(GameData("resources/models/hud/curser.chn"));
    ASSERT_NE(model.Get(), nullptr);
    ASSERT_NE(model->renderData.Get(), nullptr);
    EXPECT_EQ(model->skeleton.Count(), 0);
    // Two triangles over four vertices: the corners on the diagonal are shared, not repeated.
    EXPECT_EQ(model->renderData->CountTriangles(), 2);
    EXPECT_EQ(model->renderData->GetElementAs<vyk::RME_modelcolors>(Slot::diffuse)->Count(), 4);
    const auto* textures = model->renderData->GetElementAs<vyk::RME_pixmaps>(Slot::texture0);
    ASSERT_NE(textures, nullptr);
    ASSERT_EQ(textures->Count(), 1);
    // Stops the test before the name is read through a null pointer on the next line.
    ASSERT_NE(textures->records[0].currentPixmap, nullptr);
    EXPECT_STREQ(textures->records[0].currentPixmap->GetName().CText(), "curser");
    // 0.025 on a side about its origin, flat at z 0.
    const auto& positions = model->renderData->GetElementAs<vyk::RME_Vectors>(Slot::position)->records;
    ASSERT_EQ(positions.Count(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(positions[i].z, 0.0f) << i;
        // Half of the 0.025 side, so the quad reaches equally far to both sides of its origin.
        EXPECT_EQ(std::abs(positions[i].x), 0.0125f) << i;
        EXPECT_EQ(std::abs(positions[i].y), 0.0125f) << i;
    }
    // Checked before cooking, so only messages from the load and the checks above can count
    // against it.
    EXPECT_TRUE(log.lines.empty()) << log.All();
    std::unique_ptr<CookedModel> cooked = CookAndReload(*model);
    ASSERT_NE(cooked, nullptr);
    EXPECT_EQ(modeltest::ElementDifference(*model->renderData, *cooked->renderData), "");
}

TEST_F(ModelFileTest, ModelFileWritesTheRecordThatReadsBack)
{
    modeltest::RecordingCollisionHook hook;
    RefCountPtr<EditModel> model = modeltest::LoadBoxCreature(Pixmaps());
    ASSERT_NE(model.Get(), nullptr);
    auto* collision = new modeltest::FakeCollisionSource;
    // Values that differ from one another, so the comparison at the end would notice a lost or
    // reordered primitive.
    collision->primitives = {4, 5, 6};
    model->collisionData.reset(collision);
    ScratchFolder folder;
    std::string path = folder / "written.chn";
    // Kept so that the default can be put back after the write; the scratch file system is
    // released when this test ends and must not remain the default.
    vyk::FileSystem* previous = vyk::FileSystem::Default();
    vyk::RefCountPtr<vyk::FileSystem> hostFiles =
        new vyk::FileSystem(new vyk::PosixHDFileSystem(vyk::String::FromText(folder.Path().c_str()),
                                                     vyk::PosixHDFileSystem::kFixedDisk),
                           vyk::String(), vyk::PosixHDFileSystem::kFixedDisk);
    vyk::FileSystem::SetDefault(hostFiles.Get());
    vyk::Array<RefCountPtr<EditModel>> models;
    // An empty list of models is refused with false.
    EXPECT_FALSE(vyk::WriteModelFile("written.chn", ChunkOutput::kBinary, models));
    models.Add(model);
    // Below the scratch folder, not the installation's data folder.
    vyk::HDPathMode = vyk::kHDPathRooted;
    // The result is stored and asserted only after the default file system is back. A failed
    // ASSERT returns from the test at once and would otherwise skip the restoring.
    bool written = vyk::WriteModelFile("written.chn", ChunkOutput::kBinary, models);
    vyk::FileSystem::SetDefault(previous);
    ASSERT_TRUE(written);
    // Read through the full path, as the default file system no longer points at the scratch
    // folder.
    RefCountPtr<EditModel> back = LoadSourceFile(path);
    ASSERT_NE(back.Get(), nullptr);
    ASSERT_NE(back->renderData.Get(), nullptr);
    EXPECT_EQ(modeltest::ElementDifference(*model->renderData, *back->renderData), "");
    EXPECT_EQ(back->skeleton.Count(), 3);
    // The cast is valid because reading goes through the recording hook, which supplies the fake
    // collision source.
    auto* backCollision = static_cast<modeltest::FakeCollisionSource*>(back->collisionData.get());
    ASSERT_NE(backCollision, nullptr);
    EXPECT_EQ(backCollision->primitives, (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_EQ(hook.calls.back(), "ReadSource 2");
}

} // namespace
