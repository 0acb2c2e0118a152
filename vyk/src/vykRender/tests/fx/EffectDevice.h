/*
 * A recording device for full-screen effect tests: it logs the settings of the effects passed to
 * it and projects points with a fixed scale, so expected values can be worked out by hand.
 */
#pragma once

#include "tests/support/RecordingRenderDevice.h"
#include "vykRender/device/FullScreenFx.h"

#include <vector>

namespace fxtest {

using vyk::FullScreenBlur;
using vyk::FullScreenFx;
using vyk::FullScreenWarp;
using vyk::Vec3;
using vyk::WarpFinishedFunction;
using vyk::WarpParameterFunction;
using vyk::WarpVertexFunction;

// Keeps a copy of each effect it is given (the caller's effect goes when the call returns).
class EffectDevice : public vyk::RecordingRenderDevice {
public:
    // A kind of -1 records a call with a null effect. Only the fields of the matching kind are
    // filled; the others keep their defaults.
    struct Given {
        int32_t kind = -1;
        float amount = 0.0f;
        WarpVertexFunction vertex = nullptr;
        WarpParameterFunction parameter = nullptr;
        WarpFinishedFunction finished = nullptr;
    };
    bool SetFullScreenFx(const FullScreenFx* effect) override
    {
        Given given;
        if (effect) {
            given.kind = effect->GetKind();
            if (given.kind == FullScreenFx::kBlur)
                given.amount = static_cast<const FullScreenBlur*>(effect)->amount;
            if (given.kind == FullScreenFx::kWarp) {
                const auto* warp = static_cast<const FullScreenWarp*>(effect);
                given.vertex = warp->vertex;
                given.parameter = warp->parameter;
                given.finished = warp->finished;
            }
        }
        // Null effects are logged too, so the entries match the calls in number and order.
        effects.push_back(given);
        RecordingRenderDevice::SetFullScreenFx(effect);
        return true;
    }
    // The null view's projection.
    bool ProjectToScreen(const Vec3& point, Vec3* out) const override
    {
        // The point (160, 120, z) gives (0.5, 0.5, 0.5): depth is constant and z is ignored.
        out->Set(point.x / 320.0f, point.y / 240.0f, 0.5f);
        return true;
    }
    std::vector<Given> effects;
};

} // namespace fxtest
