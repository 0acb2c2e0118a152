/*
 * Stretches a rigid model over the whole display and draws it with a warp effect set on the
 * device. The model is looked up by name and checked step by step, and a failed check returns
 * before the effect is set. Placement comes from the model's bounding box and the display size.
 */
#include "vykRender/fx/FullScreenWarpSetup.h"

#include "vykRender/device/RenderDevice.h"
#include "vykRender/device/RenderObject.h"
#include "vykRender/model/Model.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/renderdata/RenderContext.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"

namespace vyk {

namespace {

// Every drawable part of the model is drawn.
constexpr uint32_t kDrawEverything = 0x0FFFFFFF;

} // namespace

void SetupFullScreenWarp(const char* modelName, WarpVertexFunction vertex, WarpParameterFunction parameter,
                         WarpFinishedFunction finished)
{
    RenderDevice* device = RenderDevice::Instance();
    ModelManager* models = ModelManager::Instance();
    if (!device || !models || !modelName)
        return;
    device->BeginFrame();
    RefCountPtr<Model> model = models->GetModel(Symbol::FromText(modelName));
    if (!model) {
        DebugPrint("Unable to get model %s\n", modelName);
        return;
    }
    RigidModel* rigid = model->AsRigidModel();
    if (!rigid) {
        DebugPrint("DrawFullScreen expects RigidModel in %s\n", modelName);
        return;
    }
    RigidRenderModel* renderModel = rigid->GetRenderObject();
    if (!renderModel) {
        DebugPrint("DrawFullScreen expects RigidRenderModel in %s\n", modelName);
        return;
    }
    Vec3 minimum, maximum;
    // The extents are divisors below, so a flat box must not get through; written as negated
    // comparisons, the tests reject NaN bounds as well.
    if (!renderModel->GetBoundingBox(&minimum, &maximum) || !(maximum.x > minimum.x) || !(maximum.y > minimum.y)) {
        DebugPrint("SetupFullScreenWarp: the model %s has no extent to stretch over the display\n", modelName);
        return;
    }
    int32_t width = 0, height = 0;
    device->GetDisplaySize(&width, &height);
    const float scaleX = float(width) / (maximum.x - minimum.x);
    const float scaleY = float(height) / (maximum.y - minimum.y);
    Matrix placement;
    placement.PostScale(scaleX, scaleY, 1.0f);
    // The offset is multiplied by the scale because it applies after scaling. For x from -1 to 3
    // on a width of 800 the scale is 200 and the offset -200, so the edges land at -400 and 400,
    // centred on the origin.
    placement.PostTranslate(-0.5f * (minimum.x + maximum.x) * scaleX, -0.5f * (minimum.y + maximum.y) * scaleY, 0.0f);

    const FullScreenWarp warp(vertex ? vertex : DefaultWarpVertex, parameter ? parameter : DefaultWarpParameter,
                              finished ? finished : WarpNeverFinishes);
    device->SetFullScreenFx(&warp);
    // Both passes draw the same picture, and a pass that gets no context still ends its frame.
    for (int32_t buffer = 0; buffer < 2; ++buffer) {
        device->SetView(nullptr);
        if (RenderContext* context = device->CreateFrameRenderContext(placement, kDrawEverything, nullptr, nullptr))
            renderModel->Draw(context);
        device->EndFrame();
    }
}

} // namespace vyk
