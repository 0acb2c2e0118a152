#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>
#include <memory>

namespace vyk {

class AnimModel;
class AnimRenderModel;
class CollisionModelChain;
class CookedModel;
class KeywordTable;
class ModelManager;
class RenderContext;
class RenderObjectState;
class RigidModel;
class RigidRenderModel;
class Skeleton;
struct BoneData;
struct Vec3;

// A named, counted model resource: rigid (one rigid render object) or animated (a skeleton and a chain of
// levels of detail). Made by CreateFromCooked; a model with an owner is in that manager's registry from its
// construction to its destruction. Render objects are not counted: each model deletes the ones it made
// and never those it borrows from its level-of-detail models.
class Model : public TaggedRefCount<AllocKind::Model> {
public:
    // A new model (no references yet) from the cooked model: animated when it has joints and the device
    // builds a skinned render object, else rigid; without drawable data (none, "NoDraw", "ShadowcastOnly",
    // or the builder answering null) a rigid model without a render object. The cooked collision models
    // pass to the new model. Null when the memory cannot be had.
    static Model* CreateFromCooked(CookedModel& cooked, const Symbol& name, ModelManager* owner);

    ~Model() override;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    virtual AnimModel* AsAnimModel() { return nullptr; }
    virtual RigidModel* AsRigidModel() { return nullptr; }
    // Levels of detail and the near distance; only animated models have them.
    virtual void AddLOD(const RefCountPtr<Model>& /*model*/, float /*distance*/) {}
    virtual void SetLODDistance(float /*distance*/) {}
    // Lets the render objects drop the source elements (positions, primitive groups, skeleton).
    virtual void ReleaseSourceElements() {}
    virtual bool GetRenderObjectFlag() { return false; }
    virtual bool IsTransparentToLight() const { return false; }
    virtual bool IsTransparentToLineOfSight() const { return false; }
    virtual bool IsFogged() const = 0;
    virtual void ModelHook(int32_t /*value*/) {}
    virtual void RebuildGeometry() {}
    // Two device hooks without an effect; the query answers -1.
    virtual void DeviceHook(int32_t /*value*/) {}
    virtual int32_t DeviceQuery(int32_t /*value*/) { return -1; }
    // Model-space bounding sphere of the drawn object; false, outputs untouched, without one.
    virtual bool GetBoundingSphere(Vec3* /*centre*/, float* /*radius*/) { return false; }
    // The drawn object's state record, or null (always null on this device).
    virtual RenderObjectState* GetRenderState() { return nullptr; }
    virtual bool HasCollisionModel() const { return false; }
    // Whether the model reports itself busy, so that its creature is not to be picked up now; the
    // engine's own models never are.
    virtual bool IsBusy() const { return false; }

    const Symbol& GetName() const { return m_name; }
    // Only for a model that no manager registers: a registry keys its models by name.
    void SetName(const Symbol& name) { m_name = name; }
    // The manager whose registry holds the model; null for an unregistered model, and after the manager
    // has gone.
    ModelManager* GetOwner() const { return m_owner; }
    // Called by the owner when it goes before the model: the model then unregisters nothing.
    void ClearOwner() { m_owner = nullptr; }

    CollisionModelChain* GetCollisionModel() const;
    const Skeleton* GetSkeleton() const;
    // Deletes the current collision model and keeps the new one (animated and rigid models).
    void SetCollisionModel(CollisionModelChain* collision);

    // Draws the model's own render object with the context, then, when asked and there is one, its collision
    // model for debugging. False, drawing nothing, when there is no render object.
    bool Draw(RenderContext* context, bool drawCollision, int32_t collisionDrawFlags);
    // Counts of kind 0 triangles, 1 vertices, 2 bones; 0 outside those or without a state record.
    int32_t GetRenderStat(int32_t kind);
    // Kind 0: has a collision model; kinds 1 to 6: the state record's flags (5 tri-stripped, 6 VMO data).
    bool QueryFeature(int32_t kind);
    // Flag 0: the state record's float; else 0.
    float GetRenderValue(int32_t flag);

protected:
    // Registers with the owner when there is one.
    Model(const Symbol& name, ModelManager* owner);

private:
    Symbol m_name;
    ModelManager* m_owner;
};

// A model with at most one rigid render object (owned), an optional collision model (owned) and the
// lighting and transparency settings of its attribute keywords.
class RigidModel : public Model {
public:
    enum LightingMode : int32_t { kNoLighting = 0, kVertexLighting = 1, kLightmaps = 2 };

    // Takes the render object and collision model (either may be null), then applies the attributes.
    RigidModel(const Symbol& name, ModelManager* owner, RigidRenderModel* renderObject,
               CollisionModelChain* collision, const KeywordTable& attributes);
    ~RigidModel() override;

    RigidModel* AsRigidModel() override { return this; }
    void ReleaseSourceElements() override;
    bool GetRenderObjectFlag() override;
    bool IsTransparentToLight() const override { return m_transparentToLight; }
    bool IsTransparentToLineOfSight() const override { return m_transparentToLineOfSight; }
    bool IsFogged() const override;
    bool GetBoundingSphere(Vec3* centre, float* radius) override;
    RenderObjectState* GetRenderState() override;
    bool HasCollisionModel() const override { return m_collision != nullptr; }

    // "SkySphere", "TransparentToLight", "TransparentToLineOfSight", the lighting mode ("Lightmaps", then
    // "VertexLighting", then "NoLighting", the last one set winning, with a message when more than one
    // is), "SmoothLighting", "NoFog". Attributes not set leave the settings as they are.
    virtual void ApplyAttributes(const KeywordTable& attributes);
    virtual void SetTransparentToLight(bool on) { m_transparentToLight = on; }
    virtual void SetTransparentToLineOfSight(bool on) { m_transparentToLineOfSight = on; }

    RigidRenderModel* GetRenderObject() const { return m_renderObject.get(); }
    CollisionModelChain* GetCollision() const { return m_collision.get(); }
    void SetCollision(CollisionModelChain* collision);
    bool IsSkySphere() const { return m_skySphere; }
    int32_t GetLightingMode() const { return m_lightingMode; }
    bool HasSmoothLighting() const { return m_smoothLighting; }

private:
    std::unique_ptr<RigidRenderModel> m_renderObject;
    std::unique_ptr<CollisionModelChain> m_collision;
    bool m_skySphere = false;
    bool m_transparentToLight = false;
    bool m_transparentToLineOfSight = false;
    int32_t m_lightingMode = kLightmaps;
    bool m_smoothLighting = false;
};

// A model with a skeleton (owned), a chain of levels of detail and an optional collision model (owned).
// Level 0 is the model's own skinned render object (owned); level i from 1 is the first render object of
// the i-th added level-of-detail model, which that model keeps and this one holds a reference to. The
// render object and squared switch distance lists run in parallel; distance 0 is level 0's.
class AnimModel : public Model {
public:
    // Builds the skeleton from the joints; takes the render object and collision model (either may be null).
    AnimModel(const Symbol& name, ModelManager* owner, const Array<BoneData>& joints, AnimRenderModel* renderObject,
              CollisionModelChain* collision);
    ~AnimModel() override;

    AnimModel* AsAnimModel() override { return this; }
    // Appends the model's first render object as the next level, switched at distance (compared squared).
    // Ignored when the squared distance lies within 0.1 of an existing level's (level 0's 0 included), and,
    // with a message naming both, when the model is not an animated model with a render object. A model
    // added as its own level holds no reference to itself.
    void AddLOD(const RefCountPtr<Model>& model, float distance) override;
    // Instances nearer than the distance draw with the near flag.
    void SetLODDistance(float distance) override { m_nearDistanceSquared = distance * distance; }
    void ReleaseSourceElements() override;
    bool IsFogged() const override { return false; }
    void ModelHook(int32_t value) override;
    bool GetBoundingSphere(Vec3* centre, float* radius) override;
    RenderObjectState* GetRenderState() override;
    bool HasCollisionModel() const override { return m_collision != nullptr; }

    const Skeleton* GetModelSkeleton() const { return m_skeleton.get(); }
    CollisionModelChain* GetCollision() const { return m_collision.get(); }
    void SetCollision(CollisionModelChain* collision);
    const Array<AnimRenderModel*>& LodRenderObjects() const { return m_lodRenderObjects; }
    const Array<float>& LodDistances() const { return m_lodDistances; }
    float NearDistanceSquared() const { return m_nearDistanceSquared; }

private:
    // Null in the entries of levels that are this model itself.
    Array<RefCountPtr<Model>> m_lodModels;
    std::unique_ptr<Skeleton> m_skeleton;
    std::unique_ptr<AnimRenderModel> m_ownRenderObject;
    Array<AnimRenderModel*> m_lodRenderObjects;
    Array<float> m_lodDistances;
    std::unique_ptr<CollisionModelChain> m_collision;
    float m_nearDistanceSquared;
};

} // namespace vyk
