#pragma once

#include "vykAnim/runtime/AnimOwner.h"
#include "vykRender/model/AnimModelInst.h"
#include "vykRender/placement/Drawable.h"
#include "vykScene/entity/PhysEntity.h"
#include "vykSys/containers/Handle.h"
#include "vykSys/containers/List.h"

#include <memory>

namespace vyk {

class AnimationInst;
class AnimationSource;
class ParticleEffect;
struct AnimMotion;
struct Box;

// A physical entity that an animation instance poses and that the world draws through its cells: it keeps
// a model instance (with the animation instance), a drawable placed in the cells it stands in, a weak
// handle that other objects hold in place of the entity, and the effects that follow it. Joint queries go
// to the animation instance when the model's skeleton has the joint, and fall back to the entity's own
// transform. Made by the creature alone.
class PhysAnimEntity : public PhysEntity, public AnimOwner {
public:
    // The drawable's flag whose culling sphere comes from the animation's attribute channels.
    static constexpr int32_t kBoundsFromAnimation = 0x8;

    // animation may be null: the model instance then has no animation instance.
    PhysAnimEntity(const Matrix& transform, Model* model, AnimationSource* animation);
    // Detaches, destroys the model instance, clears the handle's target, then leaves the cells.
    ~PhysAnimEntity() override;

    // Chooses the animation's level of detail and draws the model instance at the transform; a linked
    // animation instance then moves the entity to its root joint.
    bool Draw(RenderDevice* device) override;
    // Also drops the attached effects, unlinks the animation instance and lets the render context go.
    void Detach() override;
    // Also hands the transform to the animation instance, which forgets its evaluated bones.
    void SetTransform(const Matrix& transform) override;
    using PhysEntity::GetTransform;
    // With local, the joint's pivot; else the pivot placed by the joint's world matrix.
    Vec3 GetBonePosition(int16_t jointId, bool local) override;

    void GetTransform(Matrix* out, int16_t jointId) override;
    // A bone key above 0xFFFF names a joint of the animation instance.
    void GetVelocities(uint32_t boneKey, Vec3* velocity, Vec3* angularVelocity, const Matrix& previous,
                       float dt) override;

    // Called when a drawable list draws the entity; whether the entity drew itself.
    virtual bool DrawFromList() { return false; }
    // The world matrix the animation moved the entity to.
    void SetTransformFromAnimation(const Matrix& world) override;
    // Places the drawable in the cells of the space that the model's bounding sphere touches, or on the
    // space's list of drawables in no cell; the drawable's flag word becomes 0.
    virtual void UpdateCells();
    virtual void LeaveCells();
    // The box around the model's bounding sphere placed by the transform; false without a model or sphere.
    virtual bool GetBounds(Box* out) const;

    // Takes the culling sphere from the animation's attribute channels while they exist, else from the model.
    void UpdateDrawableBounds();
    // Called by the effects that follow the entity: on when they start, off when they stop or end. An
    // effect is attached once, however often it asks.
    void AttachEffect(ParticleEffect* effect, bool on);
    // Queues every attached effect for the frame with the time step.
    void UpdateAttachedEffects(float dt);
    // Keeps the root motion of the animation's last advance, and its length, for those who move the entity.
    void SampleAnimMotion(const AnimMotion& motion);
    const Vec3& AnimMotionTranslation() const { return m_animMotion; }
    float AnimMotionLength() const { return m_animMotionLength; }

    // What other objects hold in place of the entity: its target reads null once the entity is gone.
    const RefCountPtr<Handle<PhysAnimEntity>>& GetHandle() const { return m_handle.Get(); }
    AnimModelInst& GetModelInstance() { return m_modelInstance; }
    // Null without an animation, and after Detach.
    AnimationInst* GetAnimationInst() const { return m_modelInstance.GetAnimationInst(); }
    Drawable& GetDrawable() { return m_drawable; }
    // Null while nothing is attached.
    const List<ParticleEffect*>* AttachedEffects() const { return m_effects.get(); }

private:
    // The entity's drawable: a drawable list drawing it asks the entity to draw itself.
    class DrawableImpl final : public Drawable {
    public:
        void Draw(int32_t key) override;

        // Null until the entity first places it in cells.
        PhysAnimEntity* owner = nullptr;
    };

    // The bone key of the joint of that id in the model's skeleton; false when it has none.
    bool FindJoint(int16_t jointId, uint32_t* key) const;
    // The model's bounding sphere as the culling sphere, or the translation and no radius without one.
    void SetBoundsFromModel();
    void DestroyEffects();
    // The animation instance's part of Detach and destruction.
    void ReleaseAnimation();

    DrawableImpl m_drawable;
    HandleOwner<PhysAnimEntity> m_handle;
    AnimModelInst m_modelInstance;
    std::unique_ptr<List<ParticleEffect*>> m_effects;
    Vec3 m_animMotion;
    float m_animMotionLength = 0.0f;
};

} // namespace vyk
