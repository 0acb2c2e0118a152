#pragma once

#include "vykRender/renderdata/RenderModelData.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"

#include <cstdint>
#include <memory>

namespace vyk {

class AnimationInst;
class Skeleton;
struct Vec4;

// The overrides of RenderModelData that act on one drawn instance's own data, listed once: the render
// context declares them, and the model instance that forwards them to its context declares them alike.
#define VYK_RENDER_DATA_OVERRIDES                                                                    \
    virtual bool OverrideMaterialLayer(int32_t key, int32_t layer);                                  \
    virtual bool ResetMaterialLayerColors(int32_t key, int32_t layer);                               \
    virtual bool SetMaterialLayerColor(int32_t kind, const Vec4& color, int32_t key, int32_t layer); \
    virtual bool SetMaterialLayerControl(bool on, int32_t key, int32_t layer);                       \
    virtual bool SetTextureFrame(int32_t key, int32_t frame, int32_t layer);                         \
    virtual bool SetTextureTransform(int32_t key, const Matrix& matrix, int32_t layer);              \
    virtual bool RestoreMaterialLayer(int32_t key, int32_t layer);                                   \
    virtual bool DropMaterialLayerOverrides();                                                       \
    virtual int32_t GetTextureFrameCount(int32_t key, int32_t layer);                                \
    virtual int32_t GetTextureFrame(int32_t key, int32_t layer);

// The render state of one drawn model instance: its world transform, draw flags, level of detail, skeleton
// instance and, once the instance changes anything, its own render data whose parent is the model's shared
// data. The render device makes contexts and implements the data slots; the overrides go through
// GetWritableRenderData, so that the first one gives the instance its own data. A context owns its skeleton
// instance, not its skeleton.
class RenderContext {
public:
    // Keeps the low 16 bits of the draw flags; takes ownership of the skeleton instance (null for rigid
    // instances).
    RenderContext(const Matrix& worldTransform, uint32_t drawFlags, AnimationInst* skeletonInstance,
                  const Skeleton* skeleton);
    virtual ~RenderContext();

    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    // Whether there is a skeleton instance and a skeleton of more than one joint.
    virtual bool IsSkinned() const;
    // With data: installs it as the instance's data (the first time a clone of it, whose parent is the
    // model's data; later merged into the instance's data). Then, and with null, applies the instance's data
    // to the device object and clears its dirty mask. Answers 0.
    virtual int32_t SetRenderData(RenderModelData* data) = 0;
    // The instance's own data when it has one, else the model's data; null when there is neither.
    virtual RefCountPtr<RenderModelData> GetRenderData() const = 0;

    // The overrides of RenderModelData, on the instance's own data. Without any render data they fail.
    VYK_RENDER_DATA_OVERRIDES
    // Sets or clears the mask bits in the flags of every effective material entry (written in place, as the
    // device layer reads them); true also without material entries.
    virtual bool SetMaterialFlags(int32_t mask, bool on);
    // Applies the skeleton instance's texture offsets and brings the device object up to date.
    virtual bool Commit();

    // Device-specific: switching the instance's drawing to blended (a colour with alpha below 1) and back to
    // opaque, and a device query that the PC context answers false.
    virtual void UseBlendedDrawing() = 0;
    virtual void UseOpaqueDrawing() = 0;
    virtual bool DeviceQuery() = 0;

    // The instance's own data, given to it first when it has none yet: an empty data whose parent is the
    // model's. Null when the context has no render data at all.
    RefCountPtr<RenderModelData> GetWritableRenderData();

    const Matrix& WorldTransform() const { return m_worldTransform; }
    void SetWorldTransform(const Matrix& transform) { m_worldTransform = transform; }
    uint16_t DrawFlags() const { return m_drawFlags; }
    void SetDrawFlags(uint16_t flags) { m_drawFlags = flags; }
    // The level of detail of the last draw; 0 at first.
    uint16_t LodIndex() const { return m_lodIndex; }
    void SetLodIndex(uint16_t index) { m_lodIndex = index; }
    AnimationInst* SkeletonInstance() const { return m_skeletonInstance.get(); }
    const Skeleton* GetSkeleton() const { return m_skeleton; }

private:
    Matrix m_worldTransform;
    uint16_t m_drawFlags;
    uint16_t m_lodIndex = 0;
    std::unique_ptr<AnimationInst> m_skeletonInstance;
    const Skeleton* m_skeleton;
};

} // namespace vyk
