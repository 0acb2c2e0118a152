/*
 * Checks SetupFullScreenWarp against a recording device, following a model from its name to the
 * two frames drawn with it. The fixture installs its own model manager and device as the global
 * instances, since the call under test takes neither as an argument. Backdrop makes a rigid model
 * under a name, and each test then passes that name to the setup call. What follows is read from
 * three places: the device's call list, its list of effects, and the draw record shared with the
 * fake render model.
 */
#include "vykRender/fx/FullScreenWarpSetup.h"

#include "tests/support/LogCapture.h"
#include "tests/support/SymbolScope.h"
#include "vykRender/model/Model.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/tests/fx/EffectDevice.h"
#include "vykRender/tests/model/RenderObjectFakes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vyk;

namespace {

using rendertest::FakeRigidRenderModel;

// The test only compares this function's address with the one stored in the effect, so the answer
// it gives plays no part.
bool FinishesAtOnce(float)
{
    return true;
}

class FullScreenWarpSetupTest : public testing::Test {
protected:
    void SetUp() override
    {
        RenderDevice::SetInstance(&device);
        ModelManager::SetInstance(&models);
    }
    void TearDown() override
    {
        ModelManager::SetInstance(nullptr);
        RenderDevice::SetInstance(nullptr);
    }
    // A rigid model of the name whose render model spans the box, or has none.
    RefCountPtr<Model> Backdrop(const char* name, bool withRenderModel)
    {
        FakeRigidRenderModel* renderModel = nullptr;
        // Without a render model the name can still be found but there is nothing to draw, which
        // is the second refusal tested below.
        if (withRenderModel) {
            renderModel = new FakeRigidRenderModel(nullptr, &record);
            renderModel->hasBox = true;
            renderModel->boxMinimum = Vec3{-1.0f, -2.0f, 0.0f};
            renderModel->boxMaximum = Vec3{3.0f, 2.0f, 5.0f};
        }
        return new RigidModel(Symbol::FromText(name), &models, renderModel, nullptr, KeywordTable());
    }
    std::vector<RenderOp> Ops() const
    {
        std::vector<RenderOp> ops;
        for (const RenderCall& call : device.Calls())
            ops.push_back(call.op);
        return ops;
    }

    // Members are destroyed in reverse order, so the symbol scope outlives the model manager and
    // the models' names.
    SymbolScope symbols;
    LogCapture log;
    ModelManager models;
    fxtest::EffectDevice device;
    rendertest::RenderObjectRecord record;
};

TEST_F(FullScreenWarpSetupTest, TheModelIsStretchedOverTheDisplayForTwoFramesUnderTheDefaultWarp)
{
    RefCountPtr<Model> model = Backdrop("backdrop", true);
    SetupFullScreenWarp("backdrop", nullptr, nullptr, nullptr);

    // SetFullScreenFx appears once, before the first SetView, so one warp serves both frames and
    // the second frame only sets its view and draws.
    const std::vector<RenderOp> frames = {RenderOp::BeginFrame, RenderOp::SetFullScreenFx,
                                          RenderOp::SetView,    RenderOp::CreateFrameRenderContext,
                                          RenderOp::EndFrame,   RenderOp::SetView,
                                          RenderOp::CreateFrameRenderContext, RenderOp::EndFrame};
    EXPECT_EQ(Ops(), frames);
    ASSERT_EQ(device.effects.size(), 1u);
    EXPECT_EQ(device.effects[0].kind, FullScreenFx::kWarp);
    EXPECT_EQ(device.effects[0].vertex, DefaultWarpVertex);
    EXPECT_EQ(device.effects[0].parameter, DefaultWarpParameter);
    ASSERT_TRUE(device.effects[0].finished);
    // Even at time 1000 the default finished function answers no, so the default warp is not ended
    // by time.
    EXPECT_FALSE(device.effects[0].finished(1000.0f));
    EXPECT_EQ(record.draws.size(), 2u);

    // x -1..3 and y -2..2 over 640 by 480: scaled by 160 and 120, the box's centre (1, 0) moved to the
    // origin; every part drawn.
    const std::vector<double> placement = {160, 0, 0, 0, 0, 120, 0, 0, 0, 0, 1, 0, -160, 0, 0, 1, 0x0FFFFFFF};
    for (const RenderCall* call : device.CallsOf(RenderOp::CreateFrameRenderContext))
        EXPECT_EQ(std::vector<double>(call->values.begin(), call->values.end()), placement);
}

TEST_F(FullScreenWarpSetupTest, TheGivenFunctionsAreUsed)
{
    RefCountPtr<Model> model = Backdrop("backdrop", true);
    SetupFullScreenWarp("backdrop", DefaultWarpVertex, FullScreenFxDefaultParameter, FinishesAtOnce);
    ASSERT_EQ(device.effects.size(), 1u);
    EXPECT_EQ(device.effects[0].parameter, FullScreenFxDefaultParameter);
    EXPECT_EQ(device.effects[0].finished, FinishesAtOnce);
}

TEST_F(FullScreenWarpSetupTest, AModelThatCannotBeDrawnFullScreenIsReportedAndSetsNoWarp)
{
    RefCountPtr<Model> bare = Backdrop("bare", false);
    const struct {
        const char* name;
        const char* message;
    } cases[] = {{"nowhere", "Unable to get model nowhere\n"},
                 {"bare", "DrawFullScreen expects RigidRenderModel in bare\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorded calls are dropped so that the second case does not see the first one's
        // BeginFrame.
        device.ClearCalls();
        SetupFullScreenWarp(c.name, nullptr, nullptr, nullptr);
        EXPECT_TRUE(log.Has({c.message})) << log.All();
        // Both refusals come before the effect and the view are set, so BeginFrame is the only
        // device call recorded.
        EXPECT_EQ(Ops(), std::vector<RenderOp>{RenderOp::BeginFrame});
    }
    EXPECT_TRUE(device.effects.empty());
}

} // namespace
