#pragma once

#include "vykScene/bone/BoneHandle.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

// The records a spring set-up is made of: free particles fall and swing, fixed ones follow the
// animation; springs join two particles by their joints; spheres around joints push free particles out.
struct BoneSpringParticleRecord {
    int32_t fixed;
    float mass;
    int32_t joint;
};
struct BoneSpringSpringRecord {
    int32_t jointA;
    int32_t jointB;
    float damping;
    float stiffness;
};
struct BoneSpringSphereRecord {
    int32_t joint;
    // In the joint's space.
    float offsetX;
    float offsetY;
    float offsetZ;
    float radius;
    float strength;
};
struct BoneSpringSetup {
    int32_t particleCount = 0;
    const BoneSpringParticleRecord* particles = nullptr;
    int32_t springCount = 0;
    const BoneSpringSpringRecord* springs = nullptr;
    int32_t sphereCount = 0;
    const BoneSpringSphereRecord* spheres = nullptr;
};

// Simulates bones as mass points joined by damped springs and pushed out of spheres that other bones
// carry (bones that jiggle). Each free particle places its bone so that the joint's pivot lands on it.
// A step of 0 or less moves nothing; a particle without a mass above 0 stays fixed.
class BoneSpringHandle : public BoneHandle<vyk::boneControlAFSEntity> {
public:
    struct Particle {
        // A fixed particle follows the animation.
        uint8_t fixed = 0;
        vyk::Vec3 position;
        vyk::Vec3 velocity;
        // Accumulated during one update.
        vyk::Vec3 force;
        float inverseMass = 0.0f;
        float mass = 0.0f;
        vyk::BoneKey jointKey = 0;
        // The joint's pivot in its bone's space, which is where the particle sits on the bone.
        vyk::Vec3 pivot;
        // The bone's entry in the world-matrix map once a free particle has placed it: the map's entries
        // stay where they are until the handle removes one.
        vyk::Matrix* entry = nullptr;
    };
    struct Spring {
        int32_t a = 0;
        int32_t b = 0;
        float restLength = 0.0f;
        float stiffness = 0.0f;
        float damping = 0.0f;
    };
    struct Sphere {
        vyk::BoneKey jointKey = 0;
        // In the joint's space.
        vyk::Vec3 offset;
        // In the world, recomputed each update.
        vyk::Vec3 centre;
        float radiusSquared = 0.0f;
        float strength = 0.0f;
    };

    // Takes the machine with the bone-control function state, then adds the set-up's particles, springs
    // and spheres in order. data is the machine's priority table (owned).
    BoneSpringHandle(int32_t machine, vyk::AnimationInst* instance, vyk::AnimPriority* data,
                     const BoneSpringSetup& setup);

    // Once per animation update; the whole step is consumed. 0.
    int32_t Update(float* step, void* extra) override;

    // Updates the particles and springs of the set-up that match, adds the others; spheres are left.
    void UpdateParams(const BoneSpringSetup& setup);
    // At the joint's pivot as the animation places it now; a joint the skeleton lacks is refused.
    void AddParticle(int32_t joint, float mass, bool fixed);
    void UpdateParticle(const BoneSpringParticleRecord& record);
    // Between the last particles of the two joints; a negative rest length takes their distance now. A
    // joint without a particle is refused.
    void AddSpring(int32_t jointA, int32_t jointB, float stiffness, float damping, float restLength);
    // Matches a spring from A to B, never one from B to A.
    void UpdateSpring(const BoneSpringSpringRecord& record);
    void AddSphere(const BoneSpringSphereRecord& record);

    // Acceleration of every free particle.
    vyk::Vec3 gravity;
    // Force on every free particle.
    vyk::Vec3 extraForce;

    const vyk::Array<Particle>& Particles() const { return m_particles; }
    const vyk::Array<Spring>& Springs() const { return m_springs; }
    const vyk::Array<Sphere>& Spheres() const { return m_spheres; }

private:
    // Null without an entity, and once its filter manager is gone.
    vyk::WorldMatrixMap* WorldMap() const;
    // The joint's key in the instance's skeleton, false when it has none or the handle has no entity.
    bool FindJoint(int32_t joint, vyk::BoneKey* key) const;
    // The world position of the particle's pivot as the animation places it now.
    vyk::Vec3 PivotInWorld(const Particle& particle) const;
    // The index of the last particle of the joint, -1 when none.
    int32_t LastParticleOf(int32_t joint) const;
    // Sets mass and fixed; a mass of 0 or less is refused and leaves the particle fixed.
    void SetMass(Particle& particle, float mass, bool fixed) const;
    void AddSpringForces();
    void MoveFree(Particle& particle, float dt);
    // Places the particle's bone so that its joint's pivot lands on the particle.
    void PlaceBone(Particle& particle, vyk::WorldMatrixMap& map);
    // Gives the particle's bone back to the animation.
    void ReleaseBone(const Particle& particle, vyk::WorldMatrixMap& map);

    vyk::Array<Particle> m_particles{vyk::AllocKind::VykScene};
    vyk::Array<Spring> m_springs{vyk::AllocKind::VykScene};
    vyk::Array<Sphere> m_spheres{vyk::AllocKind::VykScene};
};
