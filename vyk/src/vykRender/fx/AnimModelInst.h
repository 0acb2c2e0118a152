#pragma once

#include "vykRender/model/RenderModelData.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

namespace vyk {

class AnimationInst;
class Matrix;
struct Vec4;

// What the creature effects need of an animated model instance: its placement, its levels of detail, its
// render data and the per-instance material overrides on it. The model layer's instances implement it.
class AnimModelInst {
public:
    virtual ~AnimModelInst() = default;

    virtual const Matrix& GetTransform() const = 0;
    virtual void SetTransform(const Matrix& transform) = 0;
    virtual void Draw() = 0;
    // The animation instance that poses the model, or null.
    virtual AnimationInst* GetAnimationInst() const = 0;

    // Levels of detail: the highest index above 0 whose threshold lies below the selector, else 0; the
    // instance draws with it from then on.
    virtual int32_t SelectLOD(float selector) = 0;
    virtual int32_t LODCount() const = 0;
    // The render data of a level of detail; null for an index outside the list.
    virtual RefCountPtr<RenderModelData> GetLODRenderData(int32_t index) const = 0;

    // The instance's own current data, else its model's; null without either.
    virtual RefCountPtr<RenderModelData> GetRenderData() const = 0;
    // Merges data into the instance's own data and rebuilds the drawn model; null only rebuilds.
    virtual void SetRenderData(RenderModelData* data) = 0;

    // The material overrides of RenderModelData, on the instance's own data (key 0: every entry).
    virtual bool OverrideMaterialLayer(int32_t key, int32_t layer) = 0;
    virtual bool ResetMaterialLayerColors(int32_t key, int32_t layer) = 0;
    virtual bool SetMaterialLayerColor(int32_t kind, const Vec4& color, int32_t key, int32_t layer) = 0;
    virtual int32_t GetTextureFrameCount(int32_t key, int32_t layer) = 0;
    virtual bool SetTextureFrame(int32_t key, int32_t frame, int32_t layer) = 0;
    // Through the instance's render context.
    virtual bool SetTextureTransform(int32_t key, const Matrix& matrix, int32_t layer) = 0;
};

} // namespace vyk
