/*
 * Checks how models are made from cooked data, how keywords set up rigid models, how levels of
 * detail are added and let go, and what drawing and render queries answer. The fake render objects
 * write what is asked of them, and their own deletion, into records read by the tests. A record
 * has to outlive the model whose object points to it, so records are declared before models.
 * Ownership is checked through reference counts and the deleted flag.
 */
#include "vykRender/model/Model.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TestText.h"
#include "vykRender/model/CookedModel.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykRender/renderdata/ModelKeywords.h"
#include "vykRender/tests/model/ModelFileFixtures.h"
#include "vykRender/tests/model/RenderObjectFakes.h"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using modeltest::FakeChain;
using rendertest::FakeAnimRenderModel;
using rendertest::FakeRenderState;
using rendertest::FakeRigidRenderModel;
using rendertest::RenderObjectRecord;
using vyk::AnimModel;
using vyk::Model;
using vyk::RefCountPtr;
using vyk::RigidModel;
using vyk::StaticSymbol;

namespace {

// The symbol manager and a device with the fake builder, for each test.
class ModelTest : public modeltest::ModelFileTest {
protected:
    void SetUp() override
    {
        ModelFileTest::SetUp();
        vyk::RenderDevice::SetInstance(&device);
    }
    void TearDown() override
    {
        // The device is a member and dies after TearDown, so the global pointer is cleared here,
        // before it could point to a destroyed object.
        vyk::RenderDevice::SetInstance(nullptr);
        ModelFileTest::TearDown();
    }

    // An animated model of its own render object (recorded in record).
    RefCountPtr<Model> Animated(const char* name, RenderObjectRecord* record)
    {
        // The model takes over the fake render object and deletes it with itself, which sets
        // record->deleted, so record must stay valid until the last reference is gone.
        vyk::Array<vyk::BoneData> joints(2, vyk::BoneData());
        return new AnimModel(Sym(name), nullptr, joints, new FakeAnimRenderModel(nullptr, record), nullptr);
    }

    rendertest::ModelDevice device;
    LogCapture log;
};

TEST_F(ModelTest, CreateFromCookedChoosesTheKindAndKeepsTheCollisionModel)
{
    struct Case {
        const char* name;
        int32_t joints;
        bool renderData;
        const StaticSymbol* attribute;
        bool builderRefuses;
        bool animated;
        bool renderObject;
    };
    // Joints alone do not make a model animated: two joints with NoDraw, without render data or
    // with a refusing builder all end as a rigid model without a render object.
    const Case cases[] = {
        {"joints give an animated model", 2, true, nullptr, false, true, true},
        {"no joints give a rigid model", 0, true, nullptr, false, false, true},
        {"joints with NoDraw give a rigid model without a render object", 2, true, &vyk::ModelKeyword::NoDraw, false,
         false, false},
        {"ShadowcastOnly draws nothing", 0, true, &vyk::ModelKeyword::ShadowcastOnly, false, false, false},
        {"no render data", 2, false, nullptr, false, false, false},
        {"the builder answering null", 2, true, nullptr, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.builder->refuses = c.builderRefuses;
        RefCountPtr<vyk::CookedModel> cooked = new vyk::CookedModel;
        if (c.renderData)
            cooked->renderData = new vyk::RenderModelData;
        for (int32_t i = 0; i < c.joints; ++i)
            cooked->joints.Add(vyk::BoneData());
        if (c.attribute)
            cooked->attributes.SetBool(*c.attribute, true);
        // The raw pointer is kept to compare addresses: reset hands the chain to the cooked model,
        // and creating the model must move that same chain on and leave the cooked pointer null.
        auto* chain = new FakeChain(3);
        cooked->collisionModels.reset(chain);

        RefCountPtr<Model> model = Model::CreateFromCooked(*cooked, Sym("crate"), nullptr);
        ASSERT_TRUE(model);
        EXPECT_EQ(model->AsAnimModel() != nullptr, c.animated);
        EXPECT_EQ(model->GetCollisionModel(), chain);
        EXPECT_EQ(cooked->collisionModels, nullptr);
        cooked.Release();
        if (c.animated) {
            EXPECT_EQ(model->AsAnimModel()->LodRenderObjects().Count(), 1);
            EXPECT_EQ(model->GetSkeleton()->JointCount(), 2);
            continue;
        }
        ASSERT_NE(model->AsRigidModel(), nullptr);
        EXPECT_EQ(model->AsRigidModel()->GetRenderObject() != nullptr, c.renderObject);
        // lastRigid is not reset between cases, so after a case that builds nothing it still
        // points to an earlier object. It is read only where this case made one.
        if (c.renderObject) {
            EXPECT_EQ(device.builder->lastRigid->name, "crate");
        }
    }
}

// The outcome follows a fixed precedence, not the order in which the flags were set: NoLighting
// beats VertexLighting, which beats Lightmaps. In the fourth case Lightmaps is set last and vertex
// lighting still wins. More than one mode gives a single message, even with all three.
TEST_F(ModelTest, ApplyAttributesFollowsTheOrderOfTheKeywords)
{
    using namespace vyk::ModelKeyword;
    struct Case {
        const char* name;
        std::initializer_list<const StaticSymbol*> flags;
        int32_t lightingMode;
        int32_t messages;
    };
    const Case cases[] = {
        {"nothing set keeps lightmaps", {}, RigidModel::kLightmaps, 0},
        {"vertex lighting", {&VertexLighting}, RigidModel::kVertexLighting, 0},
        {"no lighting after lightmaps wins", {&Lightmaps, &NoLighting}, RigidModel::kNoLighting, 1},
        {"vertex lighting after lightmaps wins", {&VertexLighting, &Lightmaps}, RigidModel::kVertexLighting, 1},
        {"all three", {&Lightmaps, &VertexLighting, &NoLighting}, RigidModel::kNoLighting, 1},
    };
    // The model's name contains a percent sign and an s, so the message matches only if the name
    // is printed as text and not used as a format.
    const char* message = "Model 100%s has more than one Lighting Mode.  Don't do that.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        vyk::KeywordTable attributes;
        for (const StaticSymbol* flag : c.flags)
            attributes.SetBool(*flag, true);
        RigidModel model(Sym("100%s"), nullptr, nullptr, nullptr, attributes);
        EXPECT_EQ(model.GetLightingMode(), c.lightingMode);
        EXPECT_EQ(log.Count(message), c.messages) << log.All();
    }

    RenderObjectRecord record;
    auto* renderObject = new FakeRigidRenderModel(nullptr, &record);
    vyk::KeywordTable attributes;
    for (const StaticSymbol* flag : {&SkySphere, &TransparentToLight, &TransparentToLineOfSight, &SmoothLighting, &NoFog})
        attributes.SetBool(*flag, true);
    RigidModel model(Sym("sky"), nullptr, renderObject, nullptr, attributes);
    EXPECT_TRUE(model.IsSkySphere());
    EXPECT_EQ(renderObject->skyMarks, 1);
    EXPECT_TRUE(model.IsTransparentToLight());
    EXPECT_TRUE(model.IsTransparentToLineOfSight());
    EXPECT_TRUE(model.HasSmoothLighting());
    EXPECT_FALSE(model.IsFogged());
    RigidModel plain(Sym("plain"), nullptr, new FakeRigidRenderModel(nullptr, &record), nullptr, vyk::KeywordTable());
    EXPECT_TRUE(plain.IsFogged());
    EXPECT_FALSE(plain.IsSkySphere());
}

TEST_F(ModelTest, AddLODComparesSquaredDistancesWithEveryLevel)
{
    struct Case {
        const char* name;
        std::initializer_list<float> distances;
        std::initializer_list<float> kept; // squared, level 0's included
    };
    const Case cases[] = {
        {"10 then 10.001 is one level", {10.0f, 10.001f}, {0.0f, 100.0f}},
        {"10 then 10.01 are two", {10.0f, 10.01f}, {0.0f, 100.0f, 10.01f * 10.01f}},
        {"0.3 lies within level 0", {0.3f}, {0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sized once, since each fake keeps the address of its record.
        std::deque<RenderObjectRecord> records(c.distances.size() + 1);
        RefCountPtr<Model> base = Animated("base", &records[0]);
        std::vector<RefCountPtr<Model>> levels;
        for (float distance : c.distances) {
            levels.push_back(Animated("level", &records[levels.size() + 1]));
            base->AddLOD(levels.back(), distance);
        }
        const AnimModel& anim = *base->AsAnimModel();
        ASSERT_EQ(anim.LodDistances().Count(), int32_t(c.kept.size()));
        ASSERT_EQ(anim.LodRenderObjects().Count(), int32_t(c.kept.size()));
        int32_t i = 0;
        for (float kept : c.kept)
            EXPECT_FLOAT_EQ(anim.LodDistances()[i++], kept);
        // A kept level holds its model; an ignored one does not.
        for (size_t l = 0; l < levels.size(); ++l) {
            // Ignored levels come last in these cases, so level l was kept exactly when entry l +
            // 1 exists. Two references are the vector's and the base's; one is the vector's alone.
            bool used = l + 1 < c.kept.size();
            EXPECT_EQ(levels[l]->GetRefCount(), used ? 2 : 1) << l;
            if (used) {
                EXPECT_EQ(anim.LodRenderObjects()[int32_t(l) + 1], levels[l]->AsAnimModel()->LodRenderObjects()[0]);
            }
        }
    }
}

// A counted reference to itself would keep the model alive for good, so the self level must leave
// the count at 1. It is still listed, since 5 squared is 25 and far from level 0, and it shares
// the object of level 0.
TEST_F(ModelTest, AddLODOfItselfHoldsNoReferenceAndOfARigidModelIsIgnored)
{
    RenderObjectRecord own;
    RefCountPtr<Model> model = Animated("ghoul", &own);
    model->AddLOD(model, 5.0f);
    EXPECT_EQ(model->GetRefCount(), 1);
    ASSERT_EQ(model->AsAnimModel()->LodRenderObjects().Count(), 2);
    EXPECT_EQ(model->AsAnimModel()->LodRenderObjects()[1], model->AsAnimModel()->LodRenderObjects()[0]);

    RenderObjectRecord rigidRecord;
    RefCountPtr<Model> rigid = new RigidModel(Sym("crate"), nullptr, new FakeRigidRenderModel(nullptr, &rigidRecord),
                                              nullptr, vyk::KeywordTable());
    RefCountPtr<Model> empty =
        new AnimModel(Sym("hollow"), nullptr, vyk::Array<vyk::BoneData>(vyk::AllocKind::Model), nullptr, nullptr);
    // The distances square to 100 and 400, well clear of 0 and 25, so closeness can't be why these
    // levels are refused: the first is rigid and the second has no render object.
    model->AddLOD(rigid, 10.0f);
    model->AddLOD(empty, 20.0f);
    EXPECT_EQ(model->AsAnimModel()->LodRenderObjects().Count(), 2);
    EXPECT_EQ(model->AsAnimModel()->LodDistances().Count(), 2);
    EXPECT_EQ(rigid->GetRefCount(), 1);
    EXPECT_TRUE(log.Has({"'crate'", "'ghoul'"})) << log.All();
    EXPECT_TRUE(log.Has({"'hollow'", "'ghoul'"})) << log.All();

    // Released, the model deletes its own object once, though it is listed twice.
    model.Release();
    EXPECT_TRUE(own.deleted);
}

TEST_F(ModelTest, AnAnimatedModelDeletesOnlyItsOwnLevel)
{
    RenderObjectRecord own;
    RenderObjectRecord borrowed;
    RefCountPtr<Model> level = Animated("far", &borrowed);
    RefCountPtr<Model> model = Animated("near", &own);
    model->AddLOD(level, 10.0f);
    Model* levelModel = level.Get();
    level.Release();
    EXPECT_EQ(levelModel->GetRefCount(), 1);
    model.Release();
    EXPECT_TRUE(own.deleted);
    // The level went with its last holder, and its object with it.
    EXPECT_TRUE(borrowed.deleted);

    RenderObjectRecord kept;
    RefCountPtr<Model> held = Animated("far", &kept);
    {
        // Declared before user, so it is still there when user's fake marks it deleted at the end
        // of the block.
        RenderObjectRecord other;
        RefCountPtr<Model> user = Animated("near", &other);
        user->AddLOD(held, 10.0f);
    }
    EXPECT_FALSE(kept.deleted);
    EXPECT_EQ(held->GetRefCount(), 1);
}

TEST_F(ModelTest, RenderQueriesAskTheStateRecord)
{
    RenderObjectRecord record;
    auto* renderObject = new FakeRigidRenderModel(nullptr, &record);
    RigidModel model(Sym("crate"), nullptr, renderObject, new FakeChain(1), vyk::KeywordTable());
    EXPECT_EQ(model.GetRenderStat(0), 0);
    EXPECT_FALSE(model.QueryFeature(5));
    EXPECT_EQ(model.GetRenderValue(0), 0.0f);

    FakeRenderState state;
    state.counts[0] = 12;
    state.counts[1] = 30;
    state.counts[2] = 3;
    state.flags[5] = true;
    state.flags[6] = true;
    state.value = 2.5f;
    renderObject->state = &state;
    EXPECT_EQ(model.GetRenderStat(0), 12);
    EXPECT_EQ(model.GetRenderStat(2), 3);
    // The fake answers -1 for kinds outside 0 to 2, but the model has to answer 0.
    EXPECT_EQ(model.GetRenderStat(3), 0);
    EXPECT_EQ(model.GetRenderStat(-1), 0);
    // flags[0] was left false, so this true does not come from that flag; the bare model at the
    // end, with no render object, answers false.
    EXPECT_TRUE(model.QueryFeature(0));
    EXPECT_TRUE(model.QueryFeature(5));
    EXPECT_FALSE(model.QueryFeature(7));
    EXPECT_EQ(model.GetRenderValue(0), 2.5f);
    // The fake gives 2.5 for any kind, so the zero for kind 1 is the model's own doing.
    EXPECT_EQ(model.GetRenderValue(1), 0.0f);
    EXPECT_EQ(model.DeviceQuery(4), -1);

    RigidModel bare(Sym("bare"), nullptr, nullptr, nullptr, vyk::KeywordTable());
    EXPECT_FALSE(bare.QueryFeature(0));
    EXPECT_FALSE(bare.GetRenderObjectFlag());
}

TEST_F(ModelTest, DrawDrawsTheOwnObjectAndTheCollisionModelWhenAsked)
{
    modeltest::RecordingCollisionHook hook;
    std::unique_ptr<vyk::RenderContext> context(
        device.CreateRenderContext(vyk::Matrix(), 0x0042, nullptr, nullptr));

    // Without a render object Draw answers false and leaves the collision model alone, though it
    // was asked for.
    RigidModel empty(Sym("empty"), nullptr, nullptr, new FakeChain(2), vyk::KeywordTable());
    EXPECT_FALSE(empty.Draw(context.get(), true, 1));
    EXPECT_TRUE(hook.calls.empty());

    RenderObjectRecord record;
    RefCountPtr<Model> model = Animated("ghoul", &record);
    model->SetCollisionModel(new FakeChain(4));
    EXPECT_TRUE(model->Draw(context.get(), false, 1));
    EXPECT_TRUE(hook.calls.empty());
    EXPECT_TRUE(model->Draw(context.get(), true, 7));
    ASSERT_EQ(record.draws.size(), 2u);
    EXPECT_EQ(record.draws[1].context, context.get());
    // The text joins values from three places: 4 from the chain, 0042 from the flags of the
    // context and 7 from Draw's last argument.
    EXPECT_EQ(hook.calls, (std::vector<std::string>{"DebugDraw 4 kind 1 flags 0042 draw 7"}));
}

} // namespace
