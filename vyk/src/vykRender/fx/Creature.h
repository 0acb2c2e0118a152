#pragma once

#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"

#include <cstdint>

namespace vyk {

class AnimModelInst;
class Collideable;
class CreatureShadow;

// Creature flag bits that the update-rate scheduler and the override sets read and write.
namespace CreatureFlag {
enum : uint32_t {
    SkipFrame = 0x2,      // not simulated this frame
    AlwaysSimulate = 0x4, // stepped with the frame's dt whatever its distance
    HasVMOSet = 0x400,    // the creature has an entry in the CreatureVMOManager
    KeepTimeWhileFar = 0x800,
};
}

// Entity flag bits of the creature's drawable and placement.
namespace EntityFlag {
enum : uint32_t {
    SkipFrame = 0x2, // mirrors the creature's skip state; while set the creature is not re-placed in cells
};
}

// The scheduling state the update-rate scheduler keeps in each creature and the creature tick obeys.
struct CreatureSimState {
    float simStepDt = 0.0f;   // seconds simulated this frame; 0: no step
    float simAccum = 0.0f;    // seconds accumulated towards the next step
    float simNearSq = 0.0f;   // squared near and far distances
    float simFarSq = 0.0f;
    float simSize = 0.0f;     // size in sized mode, never below 24 once set
    float simFarTimer = 0.0f; // seconds to a far creature's next step (sized mode)
    float simViewDistSq = 0.0f; // squared distance to the nearest view as last measured (sized mode)
};

// What the render-side creature services (update rates, shadows, override sets, colour ramps, texture
// animation) need of a creature. The scene's creature entity implements it; the services never own one.
class Creature {
public:
    virtual const char* GetName() const = 0;
    virtual Vec3 GetPosition() const = 0;
    // Rotation about z, radians.
    virtual float GetHeading() const = 0;
    virtual const Matrix& GetTransform() const = 0;
    // The frame counter when the creature was last drawn, and when it last handled a ProcessMsg.
    virtual uint32_t LastDrawnFrame() const = 0;
    virtual uint32_t LastProcessedFrame() const = 0;

    virtual uint32_t& Flags() = 0;
    virtual uint32_t& EntityFlags() = 0;
    virtual CreatureSimState& SimState() = 0;
    // Whether the creature lives in the level's common space.
    virtual bool InCommonSpace() const = 0;

    // The model instance, null without a model.
    virtual AnimModelInst* GetModelInst() const = 0;
    // The model's bounding sphere; false when there is no model or it reports none.
    virtual bool GetBoundingSphere(Vec3* centre, float* radius) const = 0;
    // A bone's world position.
    virtual Vec3 GetBonePosition(int32_t bone) = 0;
    // The part collision probes ignore, or null.
    virtual Collideable* GetCollideable() const = 0;

    virtual CreatureShadow* GetShadow() const = 0;
    // Deletes the old shadow and keeps the new one (or none).
    virtual void SetShadow(CreatureShadow* shadow) = 0;
    // The nearest light above the point among the lights of the creature's cells, one that drops more than
    // minRatio times its horizontal distance; false when there is none.
    virtual bool FindShadowLight(Vec3* light, const Vec3& position, float minRatio) = 0;

    // The model's material-layer colours of kinds 2, 1 and 8; an alpha below 1 blends the model.
    virtual void SetCreatureModelColors(const Vec4& kind2, const Vec4& kind1, const Vec4& kind8) = 0;
    // The fog-like tint drawn around the creature while amount is above 0.
    virtual void SetFadeColor(const Vec4& color, float amount) = 0;

protected:
    ~Creature() = default;
};

} // namespace vyk
