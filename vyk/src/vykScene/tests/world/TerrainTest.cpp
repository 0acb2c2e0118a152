/*
 * Checks how a terrain ties together a model, a render instance, a collideable and static lighting
 * over its lifetime. The fixture builds models with or without render object and collision, and
 * Make turns them into terrains whose two matrices differ, so a test can see which one is in use.
 * Fake placements and a one-entry lighting table record what the terrain hands them or asks of
 * them. The collision manager and the deferred deleter are shared services that have to exist
 * before the terrains are made. Destruction order matters too, and is observed through a model
 * that logs its own end.
 */
#include "vykScene/world/Terrain.h"

#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykRender/device/RenderObject.h"
#include "vykRender/model/Model.h"
#include "vykRender/placement/StaticModelInst.h"
#include "vykRender/renderdata/ModelKeywords.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/StaticCollideableTree.h"
#include "vykScene/tests/collision/CollisionFixtures.h"
#include "vykScene/tests/world/TerrainFakes.h"
#include "vykScene/world/StaticLightingTable.h"
#include "vykSys/time/DeferredDeleter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using terraintest::FakePlacement;
using terraintest::PlacingRenderModel;
using vyk::Matrix;
using vyk::RefCountPtr;
using vyk::RenderModelData;
using vyk::Symbol;
using vyk::Terrain;
using vyk::Vec3;

using Log = std::vector<std::string>;

Matrix Translated(const Vec3& position)
{
    Matrix transform;
    transform.SetTranslation(position);
    return transform;
}

// A rigid model that notes, as it goes, whether the collision manager still holds a record of the
// collideable it watches.
class WatchedModel final : public vyk::RigidModel {
public:
    WatchedModel(vyk::RigidRenderModel* renderObject, vyk::CollisionModelChain* collision,
                 const vyk::KeywordTable& attributes, Log& log)
        : RigidModel(Symbol::FromText("rock"), nullptr, renderObject, collision, attributes), m_log(log)
    {
    }
    // Runs when the last reference to the model goes, and needs the collision manager to be alive
    // still. The watched collideable may already be destroyed by then, so its address is compared
    // but never followed.
    ~WatchedModel() override
    {
        vyk::CollisionManager* manager = vyk::CollisionManager::Instance();
        bool registered = false;
        for (const vyk::CollideableData* record : manager->AllRecords())
            registered = registered || record->owner == watched;
        m_log.emplace_back(registered ? "model gone, collideable registered" : "model gone, collideable removed");
    }

    // Set once the terrain exists, because the collideable is created along with it.
    const vyk::Collideable* watched = nullptr;

private:
    // Refers to the test's log, which therefore has to be declared before whatever keeps the model
    // alive.
    Log& m_log;
};

// The static lighting of one object, filed under its lower-case name.
class OneEntryLighting final : public vyk::StaticLightingTable {
public:
    explicit OneEntryLighting(const char* lowerCaseName)
        : name(Symbol::FromText(lowerCaseName)), entry(new RenderModelData)
    {
        // Constructing the table makes it the current one, replacing any earlier table.
        // Destruction leaves no table at all; it does not bring the earlier one back.
        SetInstance(this);
    }
    ~OneEntryLighting() { SetInstance(nullptr); }

    bool BeginCellGroupRead(const Symbol&, bool*) override { return false; }
    void EndCellGroupRead() override {}
    RefCountPtr<RenderModelData> FindLighting(const Symbol& lowerCaseName) override
    {
        // Noted before the comparison, so lookups that find nothing are recorded as well.
        asked.push_back(lowerCaseName.CText());
        return lowerCaseName == name ? entry : nullptr;
    }
    void RemoveLighting(const Symbol& lowerCaseName) override
    {
        removed.push_back(lowerCaseName.CText());
        if (lowerCaseName == name)
            entry = nullptr;
    }

    Symbol name;
    RefCountPtr<RenderModelData> entry;
    std::vector<std::string> asked;
    std::vector<std::string> removed;
};

class TerrainTest : public ::testing::Test {
protected:
    // A destructor's body runs before the members are destroyed, so the deleter goes while the
    // collision manager and the symbols still exist.
    ~TerrainTest() override { DeferredDeleter::Destroy(); }

    RefCountPtr<vyk::Model> Rigid(bool renderObject, bool collision, bool sky = false)
    {
        vyk::KeywordTable attributes;
        if (sky)
            attributes.SetBool(vyk::ModelKeyword::SkySphere, true);
        // Keeps a plain pointer to the newest render object so that tests can inspect it; each
        // call overwrites it, with null when the model gets none.
        renderModel = renderObject ? new PlacingRenderModel : nullptr;
        return new vyk::RigidModel(Symbol::FromText("rock"), nullptr, renderModel,
                                   collision ? collisiontest::SphereModel(1, vyk::kCollisionSolid) : nullptr,
                                   attributes);
    }
    RefCountPtr<Terrain> Make(vyk::Model* model, const char* name = "Rock", const Matrix& world = Translated({5, 0, 0}),
                              RenderModelData* data = nullptr)
    {
        // The world matrix defaults to x = 5 and the render instance's matrix is fixed at x = 7,
        // so a transform read back shows its source.
        return new Terrain(Symbol::FromText(name), world, Translated({7, 0, 0}), data, model, nullptr, 4);
    }
    static FakePlacement* Placement(const Terrain& terrain)
    {
        // The cast holds because PlacingRenderModel creates no other kind of instance; a terrain
        // without a render instance gives null.
        return static_cast<FakePlacement*>(terrain.GetRenderInst());
    }

    // Members are built in this order and destroyed in reverse, so the symbols outlive the
    // collision manager.
    SymbolScope symbols;
    vyktest::ScopedService<vyk::CollisionManager> collision;
    DeferredDeleter* deleter = DeferredDeleter::Create();
    PlacingRenderModel* renderModel = nullptr;
};

TEST_F(TerrainTest, ATerrainIsPlacedThroughItsRenderInstanceAndRegistersItsCollisionModel)
{
    RefCountPtr<vyk::Model> model = Rigid(true, true);
    RefCountPtr<Terrain> terrain = Make(model.Get());
    ASSERT_NE(Placement(*terrain), nullptr);
    EXPECT_EQ(renderModel->name, "Rock");
    EXPECT_EQ(terrain->GetTransform(), Translated({7, 0, 0})) << "the render instance's matrix";
    EXPECT_EQ(Placement(*terrain)->GetTerrain(), terrain.Get());

    vyk::TerrainCollideable* collideable = terrain->GetCollideable();
    ASSERT_NE(collideable, nullptr);
    EXPECT_EQ(Terrain::FromCollideable(collideable), terrain.Get());
    const vyk::CollideableData* record = collideable->Registration();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->categories, 0x10002Cu | 0x1 | 0x400 | 0x200000);
    EXPECT_EQ(record->mask, 0u);
    EXPECT_STREQ(record->name.CText(), "rock");
    // The collision side is registered with the render instance's matrix at x = 7, not the world
    // matrix at x = 5, so that what is drawn and what is hit coincide.
    EXPECT_EQ(record->transform, Translated({7, 0, 0}));
    // Starting from ones shows that the call writes the zeros itself.
    Vec3 velocity{1, 1, 1};
    Vec3 angularVelocity{1, 1, 1};
    collideable->GetVelocities(0, &velocity, &angularVelocity, Matrix(), 1.0f);
    EXPECT_EQ(velocity, Vec3());
    EXPECT_EQ(angularVelocity, Vec3());

    terrain->SetRenderState(1);
    EXPECT_EQ(Placement(*terrain)->renderStates, (std::vector<int32_t>{1}));
    // A collideable that belongs to no terrain, and null, both have to give null instead of a
    // wrong cast.
    collisiontest::Body body;
    EXPECT_EQ(Terrain::FromCollideable(&body), nullptr);
    EXPECT_EQ(Terrain::FromCollideable(nullptr), nullptr);
}

TEST_F(TerrainTest, ASkySphereGetsNoCollideable)
{
    // The model does have a collision model, so the missing collideable is due to the sky
    // attribute alone.
    RefCountPtr<vyk::Model> model = Rigid(true, true, true);
    RefCountPtr<Terrain> terrain = Make(model.Get());
    EXPECT_EQ(terrain->Flags() & Terrain::kSkySphere, Terrain::kSkySphere);
    EXPECT_EQ(Placement(*terrain)->sky, 1);
    EXPECT_EQ(terrain->GetCollideable(), nullptr);
    EXPECT_EQ(collision->AllRecords().Count(), 1) << "the dummy's record alone";
}

TEST_F(TerrainTest, WithoutARenderObjectTheTerrainKeepsItsMatrixAndTheLightingOperationsDoNothing)
{
    RefCountPtr<vyk::Model> model = Rigid(false, false);
    // Without a render instance the terrain falls back to the world matrix, here (5, 6, 7), and
    // the (7, 0, 0) that Make also passes goes unused.
    RefCountPtr<Terrain> terrain = Make(model.Get(), "Rock", Translated({5, 6, 7}));
    EXPECT_EQ(terrain->GetRenderInst(), nullptr);
    EXPECT_EQ(terrain->GetTransform(), Translated({5, 6, 7}));
    // The input is empty. The two readers report that nothing was done with different values, 0
    // for vertex lighting and -1 for lightmaps.
    vyk::MemResourceInput input(nullptr, 0);
    EXPECT_EQ(terrain->ReadVertexLighting(input), 0);
    EXPECT_EQ(terrain->ReadLightmaps(input), -1);
    EXPECT_TRUE(terrain->RebuildGeometry());
    vyk::Box box;
    EXPECT_FALSE(terrain->GetBox(&box));
    EXPECT_EQ(terrain->GetRenderData(), nullptr);
    ASSERT_NE(terrain->GetCollideable(), nullptr) << "a collideable, unregistered without collision models";
    EXPECT_EQ(terrain->GetCollideable()->Registration(), nullptr);
    Matrix placed;
    // The collideable can give its place even though no record of it exists in the collision
    // manager.
    terrain->GetCollideable()->GetTransform(&placed, 3);
    EXPECT_EQ(placed, Translated({5, 6, 7}));
}

TEST_F(TerrainTest, TheLightingIsFoundUnderTheLowerCasedNameAndRemovedOnceTaken)
{
    OneEntryLighting lighting("moorrock");
    // Remembered before the terrain is made, since taking the entry also clears it from the table.
    RenderModelData* lit = lighting.entry.Get();
    RefCountPtr<vyk::Model> model = Rigid(true, false);
    RefCountPtr<Terrain> terrain = Make(model.Get(), "MoorRock");
    EXPECT_EQ(lighting.asked, (std::vector<std::string>{"moorrock"}));
    EXPECT_EQ(lighting.removed, (std::vector<std::string>{"moorrock"}));
    EXPECT_EQ(Placement(*terrain)->data.Get(), lit) << "without data of its own the terrain takes the entry";
    EXPECT_STREQ(terrain->GetName().CText(), "MoorRock");

    // Becomes the current table while the first is still in scope, so the second terrain's lookup
    // goes here and finds an entry again.
    OneEntryLighting merged("moorrock");
    RefCountPtr<RenderModelData> own = new RenderModelData;
    // This name differs from the first terrain's in case, yet both lower-case to "moorrock" and
    // match the entry.
    RefCountPtr<Terrain> second = Make(model.Get(), "MOORROCK", Translated({0, 0, 0}), own.Get());
    EXPECT_EQ(Placement(*second)->data.Get(), own.Get()) << "its own data takes the entry's elements";
    EXPECT_EQ(merged.entry, nullptr);
}

TEST_F(TerrainTest, TerrainsOfAStaticBatchLandInOneTree)
{
    RefCountPtr<vyk::Model> model = Rigid(true, true);
    // The address of this variable identifies the group: the same pointer closes the batch, finds
    // the tree and removes the group, so the variable has to live until the removal.
    const int group = 0;
    // The terrains have to be made between the two batch calls, since they register their
    // collideables on construction.
    collision->BeginStaticBatch();
    RefCountPtr<Terrain> terrains[] = {Make(model.Get(), "a", Translated({0, 0, 0})), Make(model.Get(), "b", Translated({0, 0, 0})),
                                       Make(model.Get(), "c", Translated({0, 0, 0}))};
    collision->EndStaticBatch(&group);
    std::vector<const vyk::Collideable*> walked;
    vyk::StaticCollideableTree::ForEachOverlapping(
        collision->StaticGroupTree(&group), {{-100, -100, -100}, {100, 100, 100}},
        [&](vyk::CollideableData* record) { walked.push_back(record->owner); });
    // Three records walked, with each of the three terrains found among them, means that none is
    // missing, doubled or foreign.
    EXPECT_EQ(walked.size(), 3u);
    for (const RefCountPtr<Terrain>& terrain : terrains) {
        EXPECT_NE(std::find(walked.begin(), walked.end(), terrain->GetCollideable()), walked.end());
        EXPECT_EQ(terrain->GetCollideable()->Registration()->extents, nullptr);
    }
    collision->RemoveStaticGroup(&group);
}

TEST_F(TerrainTest, DestructionRemovesTheCollideableBeforeTheModelGoesAndIsDeferredWhileDeletionIs)
{
    // Declared first so that it outlives the model, whose destructor writes to it.
    Log log;
    auto* renderObject = new PlacingRenderModel;
    // No counted reference is kept here, so the terrain holds the last one and the model dies with
    // it. The plain pointer may not be used once the deferral has ended.
    auto* model = new WatchedModel(renderObject, collisiontest::SphereModel(1, vyk::kCollisionSolid),
                                   vyk::KeywordTable(), log);
    RefCountPtr<Terrain> terrain = Make(model);
    model->watched = terrain->GetCollideable();

    DeferredDeleter::BeginDeferral();
    terrain = nullptr;
    EXPECT_EQ(DeferredDeleter::Count(), 1) << "the last release hands the terrain to the deleter";
    // The model's destructor has not run yet, so the waiting terrain still holds its model.
    EXPECT_TRUE(log.empty());
    DeferredDeleter::EndDeferral();
    // Had the model been released first, its destructor would have found the collideable's record
    // still in the manager and logged "registered".
    EXPECT_EQ(log, (Log{"model gone, collideable removed"}));
}

} // namespace
