#pragma once

#include "vykRender/renderdata/RenderContext.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>
#include <memory>

namespace vyk {

class AnimRenderModel;
class AnimationInst;
class AnimationSource;
class Matrix;
class Model;
class Skeleton;
struct Box;
struct Vec4;

// Whether animated model instances choose a level of detail on the scripts' say, beside the debug flag
// "Enable Model LODs": the creature script class's natives set and clear it.
extern uint8_t ScriptLodSwitch;

// One drawn instance of a model, owned by its entity or shadow: a counted reference to the model and the
// render context the device made for it (transform, draw flags, level of detail, skeleton instance and the
// per-instance render data overrides). Each draw of an animated model chooses its level of detail from the
// squared distance to the view, reading the model's level lists afresh, so levels added to the model
// later are seen and never dangle. After ReleaseResources every query answers "none" and Draw draws nothing;
// the forwarders need a render context.
class AnimModelInst {
public:
    // The draw flag set while the instance is nearer the view than its model's near distance.
    static constexpr uint16_t kNearFlag = 0x0002;

    // model and source may be null. The render context gets every draw flag; an animated model's levels
    // are all attached to it.
    AnimModelInst(const Matrix& transform, Model* model, AnimationSource* source);
    virtual ~AnimModelInst();
    AnimModelInst(const AnimModelInst&) = delete;
    AnimModelInst& operator=(const AnimModelInst&) = delete;

    // Deletes the render context and releases the model.
    virtual void ReleaseResources();
    virtual uint32_t GetDrawFlags() const;
    // Keeps the low 16 bits.
    virtual void SetDrawFlags(uint32_t flags);
    virtual AnimationInst* GetSkeletonInstance() const;
    // The animation instance that poses the model: the skeleton instance.
    virtual AnimationInst* GetAnimationInst() const { return GetSkeletonInstance(); }
    virtual const Skeleton* GetSkeleton() const;
    // Copies what the matrix's kind says is meaningful, and the kind.
    virtual void SetTransform(const Matrix& transform);
    // The highest level above 0 whose squared switch distance lies strictly below distanceSquared, else 0.
    virtual int32_t SelectLOD(float distanceSquared);
    virtual void UpdatePose(int32_t value);
    // False without a render context or anything to draw.
    virtual bool Draw();
    virtual bool DeviceQuery() const { return false; }

    // The world transform; the identity without a render context.
    virtual const Matrix& GetTransform() const;
    // The render object of the level chosen for that squared distance; null for other than animated models.
    AnimRenderModel* GetLODRenderObject(float distanceSquared) const;
    // Levels of detail of the model (0 for other than animated models) and the render data of one; null for
    // an index outside the list or a level without data.
    virtual int32_t LODCount() const;
    virtual RefCountPtr<RenderModelData> GetLODRenderData(int32_t index) const;
    // A box of no size at the instance's position; false without a render context.
    bool GetBounds(Box* box) const;

    // The render context's per-instance data and overrides (see RenderContext).
    virtual RefCountPtr<RenderModelData> GetRenderData() const;
    virtual int32_t SetRenderData(RenderModelData* data);
    VYK_RENDER_DATA_OVERRIDES

    RenderContext* GetRenderContext() const { return m_renderContext.get(); }
    Model* GetModel() const { return m_model.Get(); }

private:
    // The instance's position: the transform's translation when it has one.
    Vec3 Position() const;

    std::unique_ptr<RenderContext> m_renderContext;
    // The level drawn last; null for rigid and empty models.
    AnimRenderModel* m_currentRenderObject = nullptr;
    float m_nearDistanceSquared;
    RefCountPtr<Model> m_model;
};

} // namespace vyk
