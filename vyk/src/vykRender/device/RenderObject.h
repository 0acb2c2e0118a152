#pragma once

#include <cstdint>

// The render objects: the device's drawable form of a model's render data, made by the device's
// RenderModelBuilder and kept by the model. The model layer calls them only through these interfaces; the
// device supplies the implementations. Render objects are not counted: the model that asked for one deletes
// it through the virtual destructor.

namespace vyk {

class AnimationInst;
class RenderContext;
class RenderModelData;
class StaticModelInst;
struct StaticModelInstRecord;
struct Vec3;

// What a render object may report about itself, by kind: flags (1 to 6: 5 tri-stripped, 6 holds morph data),
// counts (0 triangles, 1 vertices, 2 bones) and a float (0). A render object without one reports every
// count 0 and every flag false.
class RenderObjectState {
public:
    virtual ~RenderObjectState() = default;
    virtual bool GetFlag(int32_t kind) const = 0;
    virtual int32_t GetCount(int32_t kind) const = 0;
    virtual float GetFloat(int32_t kind) const = 0;
};

// One level of detail of an animated (skinned) model. An instance's render context is attached to every
// level once, at the instance's creation; drawing then goes through the level chosen for the frame.
class AnimRenderModel {
public:
    virtual ~AnimRenderModel() = default;

    // Called when an instance's pose is updated, with its skeleton instance and draw flags.
    virtual void InstanceHook(int32_t /*value*/, AnimationInst* /*skeletonInstance*/, uint16_t /*drawFlags*/) {}
    virtual void Draw(RenderContext* context) = 0;
    virtual void ModelHook(int32_t /*value*/) {}
    // Gives an instance's context to this object; `levelIndex` is the object's place in the model's chain of
    // levels of detail.
    virtual void AttachContext(RenderContext* /*context*/, int32_t /*levelIndex*/) {}
    // Null when the object keeps no state record.
    virtual RenderObjectState* GetState() { return nullptr; }
    // The render data the object was built from (not counted); null when it keeps none.
    virtual RenderModelData* GetRenderData() { return nullptr; }
    // Drops the positions, primitive groups and skeleton elements once the model's own users no longer need
    // them.
    virtual void ReleaseSourceElements() {}
    // The bounding sphere in model space; false, with the outputs untouched, when the object has none.
    virtual bool GetBoundingSphere(Vec3* /*centre*/, float* /*radius*/) { return false; }
};

// The render object of a rigid model or a cell model. `fogged` (initially 1) is whether fog applies to it;
// `userValue` (initially 0) is a value its model or placements store on it.
class RigidRenderModel {
public:
    virtual ~RigidRenderModel() = default;

    virtual void Draw(RenderContext* context) = 0;
    // Gives an instance's context to this object.
    virtual void AttachContext(RenderContext* context) = 0;
    virtual RenderObjectState* GetState() = 0;
    // The render data the object was built from (not counted).
    virtual RenderModelData* GetRenderData() = 0;
    // Drops the positions, primitive groups and skeleton elements once the model's own users no longer need
    // them.
    virtual void ReleaseSourceElements() {}
    virtual void SetName(const char* name) = 0;
    virtual bool GetFlag() = 0;
    // A placement of this object in a cell; the record's counted reference is released. Null when the
    // placement cannot be made.
    virtual StaticModelInst* CreateInstance(StaticModelInstRecord& record) = 0;
    virtual void SetUserValue(int32_t value) { m_userValue = value; }
    virtual int32_t GetUserValue() { return m_userValue; }
    // The model's "SkySphere" attribute; a device that reads it from the render data does nothing here.
    virtual void MarkSkySphere() = 0;
    virtual void SetFogged(int32_t fogged) { m_fogged = fogged; }
    // Three device hooks without an effect on this device; the query answers -1.
    virtual void DeviceHook() {}
    virtual void DeviceHookValue(int32_t /*value*/) {}
    virtual int32_t DeviceQuery(int32_t /*value*/) { return -1; }
    // The model-space bounds; false, with the outputs untouched, when the object has none.
    virtual bool GetBoundingSphere(Vec3* /*centre*/, float* /*radius*/) { return false; }
    virtual bool GetBoundingBox(Vec3* /*minimum*/, Vec3* /*maximum*/) { return false; }

    bool IsFogged() const { return m_fogged != 0; }

protected:
    RigidRenderModel() = default;

    int32_t m_fogged = 1;
    int32_t m_userValue = 0;
};

} // namespace vyk
