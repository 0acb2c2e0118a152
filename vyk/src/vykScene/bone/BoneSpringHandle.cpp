/*
 * Moves bones by simulating mass points: each update gathers spring forces, moves the free
 * particles under them, the sphere pushes, gravity and an extra force, and writes the new bone
 * positions into the entity's world-matrix map. Fixed particles read their place from the
 * animation instead and so carry its motion into the springs. Particles have to exist before the
 * springs that name their joints, since a spring is stored as two indices into the particle array.
 */
#include "vykScene/bone/BoneSpringHandle.h"

#include "vykAnim/runtime/AnimInst.h"
#include "vykAnim/runtime/MatrixMaps.h"
#include "vykRender/device/RenderDevice.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"

#include <cmath>

using vyk::BoneKey;
using vyk::Matrix;
using vyk::Vec3;

namespace {

const vyk::Vec4 kForceColor{1.0f, 0.0f, 0.0f, 1.0f};
const vyk::Vec4 kVelocityColor{0.0f, 1.0f, 0.0f, 1.0f};

// Joint ids compare without their node kind (bits 12 to 14).
bool SameJoint(uint32_t a, uint32_t b)
{
    return vyk::MapJointId(a) == vyk::MapJointId(b);
}

void AddLine(vyk::RenderDevice* device, const Vec3& from, const Vec3& to, const vyk::Vec4& color)
{
    if (device)
        device->DebugLines().Add({color, from, color, to});
}

} // namespace

BoneSpringHandle::BoneSpringHandle(int32_t machine, vyk::AnimationInst* instance, vyk::AnimPriority* data,
                                   const BoneSpringSetup& setup)
    : BoneHandle(vyk::g_boneControlAFSFactory, machine, instance, data)
{
    // Nothing of the set-up is added without an entity, so the three arrays stay empty.
    if (!m_entity) {
        DebugPrint("BoneSpringHandle: no animation instance with state machines; the bones stay as animated\n");
        return;
    }
    // Particles go first because AddSpring looks its ends up among them and drops a spring whose
    // joint has none.
    for (int32_t i = 0; i < setup.particleCount; ++i)
        AddParticle(setup.particles[i].joint, setup.particles[i].mass, setup.particles[i].fixed != 0);
    for (int32_t i = 0; i < setup.springCount; ++i) {
        const BoneSpringSpringRecord& spring = setup.springs[i];
        // The records carry no rest length, so the pose at set-up time decides it.
        AddSpring(spring.jointA, spring.jointB, spring.stiffness, spring.damping, -1.0f);
    }
    for (int32_t i = 0; i < setup.sphereCount; ++i)
        AddSphere(setup.spheres[i]);
}

int32_t BoneSpringHandle::Update(float* step, void*)
{
    const float dt = *step;
    *step = 0.0f;
    // Velocities are distances over the step: without time passing there is nothing to integrate.
    if (dt <= 0.0f || !LiveInstance())
        return 0;
    const float invDt = 1.0f / dt;
    vyk::WorldMatrixMap* map = WorldMap();
    // Gathered before any particle moves, so that no spring sees one end already moved and the
    // other not yet.
    AddSpringForces();
    // MoveFree reads these centres, so they catch up with their bones before the first particle
    // moves.
    for (Sphere& sphere : m_spheres) {
        Matrix bone;
        LiveInstance()->GetBoneMatrix(sphere.jointKey, &bone);
        bone.Transform(&sphere.centre, sphere.offset);
    }
    for (Particle& particle : m_particles) {
        if (particle.fixed) {
            const Vec3 now = PivotInWorld(particle);
            // Taken before position is overwritten. A pivot that went 0.2 units in a step of 0.1
            // gets a speed of 2, which the damping of its springs reads in the next update.
            particle.velocity = (now - particle.position) * invDt;
            particle.position = now;
            // Springs add force to fixed ends too; dropping it here keeps it from piling up until
            // the particle is set free.
            particle.force.Zero();
            continue;
        }
        MoveFree(particle, dt);
        // Without a map the particles still move, but no bone is placed.
        if (map)
            PlaceBone(particle, *map);
    }
    return 0;
}

void BoneSpringHandle::AddSpringForces()
{
    Particle* particles = m_particles.begin();
    for (const Spring& spring : m_springs) {
        Particle& a = particles[spring.a];
        Particle& b = particles[spring.b];
        const Vec3 d = b.position - a.position;
        const float length = d.Length();
        // Ends in one place have no direction to push along.
        if (!(length > 0.0f))
            continue;
        // Unit vector from a to b. The dot product with it keeps just the part of the relative
        // velocity that lies along the spring, so sideways swinging is not damped.
        const Vec3 n = d * (1.0f / length);
        const float f = spring.damping * (b.velocity - a.velocity).Dot(n) - spring.stiffness * (length - spring.restLength);
        a.force += n * f;
        b.force -= n * f;
    }
}

// Completes the force AddSpringForces began, then steps the velocity and moves the position with
// the new velocity. With mass 2, gravity -10 on one axis, dt 0.1 and no other force, the force is
// -20, the velocity changes by -20 * 0.05 = -1 and a particle at rest moves by -0.1.
void BoneSpringHandle::MoveFree(Particle& particle, float dt)
{
    // The push is 0 at the surface and grows inwards: radius 2, strength 10 and distance 1 give (4
    // - 1) * 10 = 30 along d. The division by the root only brings d to unit length.
    for (const Sphere& sphere : m_spheres) {
        const Vec3 d = particle.position - sphere.centre;
        const float squared = d.Dot(d);
        // A particle right at the centre has no way out to be pushed along.
        if (squared < sphere.radiusSquared && squared > 0.0f)
            particle.force += d * ((sphere.radiusSquared - squared) * sphere.strength / std::sqrt(squared));
    }
    // The mass cancels against inverseMass below, so gravity accelerates light and heavy particles
    // alike; extraForce is not scaled and moves heavy ones less.
    particle.force += gravity * particle.mass;
    particle.force += extraForce;
    vyk::RenderDevice* device = vyk::RenderDevice::Instance();
    // Drawn before the step, while the force is complete and not yet cleared.
    AddLine(device, particle.position, particle.position + particle.force, kForceColor);
    AddLine(device, particle.position, particle.position + particle.velocity, kVelocityColor);
    particle.velocity += particle.force * (dt * particle.inverseMass);
    particle.position += particle.velocity * dt;
    particle.force.Zero();
}

vyk::WorldMatrixMap* BoneSpringHandle::WorldMap() const
{
    return m_entity ? m_entity->GetWorldMap() : nullptr;
}

// Keeps the rotation found in the entry and solves for the translation: with a turned pivot of (0,
// 1, 0) and the particle at (5, 3, 0) the bone goes to (5, 2, 0), which puts the pivot on the
// particle.
void BoneSpringHandle::PlaceBone(Particle& particle, vyk::WorldMatrixMap& map)
{
    if (!particle.entry)
        particle.entry = &map.At(int32_t(vyk::BoneKeyIndex(particle.jointKey)));
    Vec3 turned;
    particle.entry->RotateVector(particle.pivot, &turned);
    particle.entry->SetTranslation(particle.position - turned);
}

// Several particles may sit on one bone and share its map entry. Each of them drops its pointer,
// which would otherwise refer to the removed entry; PlaceBone looks the entry up again when it is
// null.
void BoneSpringHandle::ReleaseBone(const Particle& particle, vyk::WorldMatrixMap& map)
{
    const uint32_t index = vyk::BoneKeyIndex(particle.jointKey);
    map.Remove(int32_t(index));
    for (Particle& other : m_particles) {
        if (vyk::BoneKeyIndex(other.jointKey) == index)
            other.entry = nullptr;
    }
}

// With a live instance the key is written even when the result is false, so callers must not use
// it then.
bool BoneSpringHandle::FindJoint(int32_t joint, BoneKey* key) const
{
    if (!LiveInstance())
        return false;
    *key = LiveInstance()->FindBone(joint);
    return vyk::BoneKeyIndex(*key) != 0xFFFF;
}

Vec3 BoneSpringHandle::PivotInWorld(const Particle& particle) const
{
    Matrix bone;
    LiveInstance()->GetBoneMatrix(particle.jointKey, &bone);
    Vec3 world;
    bone.Transform(&world, particle.pivot);
    return world;
}

// Searches from the back, so of several particles on one joint the one added last counts.
int32_t BoneSpringHandle::LastParticleOf(int32_t joint) const
{
    for (int32_t i = m_particles.Count() - 1; i >= 0; --i) {
        if (SameJoint(vyk::BoneKeyId(m_particles[i].jointKey), uint32_t(joint)))
            return i;
    }
    return -1;
}

// The mass is stored even when it is refused. An inverse mass of 0 goes with the forced fixed
// state, and the message is left out if the caller asked for a fixed particle anyway.
void BoneSpringHandle::SetMass(Particle& particle, float mass, bool fixed) const
{
    particle.mass = mass;
    if (mass > 0.0f) {
        particle.fixed = fixed ? 1 : 0;
        particle.inverseMass = 1.0f / mass;
        return;
    }
    if (!fixed)
        DebugPrint("BoneSpringHandle: the particle of joint %d has mass %g, not above 0; it stays fixed\n",
                   int32_t(vyk::BoneKeyId(particle.jointKey)), double(mass));
    particle.fixed = 1;
    particle.inverseMass = 0.0f;
}

// Does not look for an existing particle of the joint: a second call adds a second one.
void BoneSpringHandle::AddParticle(int32_t joint, float mass, bool fixed)
{
    Particle particle;
    if (!FindJoint(joint, &particle.jointKey)) {
        DebugPrint("BoneSpringHandle::AddParticle: the skeleton has no joint %d\n", joint);
        return;
    }
    SetMass(particle, mass, fixed);
    LiveInstance()->GetBonePivot(particle.jointKey, &particle.pivot);
    particle.position = PivotInWorld(particle);
    m_particles.Add(particle);
    vyk::WorldMatrixMap* map = WorldMap();
    // PlaceBone only replaces the translation, so the entry starts from the animated matrix to
    // have the bone's rotation.
    if (!particle.fixed && map)
        LiveInstance()->GetBoneMatrix(particle.jointKey, &map->At(int32_t(vyk::BoneKeyIndex(particle.jointKey))));
}

void BoneSpringHandle::UpdateParticle(const BoneSpringParticleRecord& record)
{
    for (Particle& particle : m_particles) {
        if (!SameJoint(vyk::BoneKeyId(particle.jointKey), uint32_t(record.joint)))
            continue;
        // Read before SetMass, which may change the kind on its own when the mass is not above 0.
        const bool wasFixed = particle.fixed != 0;
        SetMass(particle, record.mass, record.fixed != 0);
        particle.velocity.Zero();
        // A particle that changes kind hands its bone over: a fixed one back to the animation, a free one
        // from where the animation has it now.
        vyk::WorldMatrixMap* map = WorldMap();
        const int32_t index = int32_t(vyk::BoneKeyIndex(particle.jointKey));
        if (map && particle.fixed && !wasFixed)
            ReleaseBone(particle, *map);
        else if (map && !particle.fixed && wasFixed)
            LiveInstance()->GetBoneMatrix(particle.jointKey, &map->At(index));
        return;
    }
    AddParticle(record.joint, record.mass, record.fixed != 0);
}

// The ends are kept as indices, which stay valid when the array grows; particles are never taken
// out of it.
void BoneSpringHandle::AddSpring(int32_t jointA, int32_t jointB, float stiffness, float damping, float restLength)
{
    Spring spring;
    spring.a = LastParticleOf(jointA);
    spring.b = LastParticleOf(jointB);
    if (spring.a < 0 || spring.b < 0) {
        DebugPrint("BoneSpringHandle::AddSpring: joint %d has no particle\n", spring.a < 0 ? jointA : jointB);
        return;
    }
    spring.stiffness = stiffness;
    spring.damping = damping;
    spring.restLength =
        restLength < 0.0f ? (m_particles[spring.b].position - m_particles[spring.a].position).Length() : restLength;
    m_springs.Add(spring);
}

// A matching spring keeps its rest length; only a spring added here measures the distance anew.
void BoneSpringHandle::UpdateSpring(const BoneSpringSpringRecord& record)
{
    for (Spring& spring : m_springs) {
        if (SameJoint(vyk::BoneKeyId(m_particles[spring.a].jointKey), uint32_t(record.jointA)) &&
            SameJoint(vyk::BoneKeyId(m_particles[spring.b].jointKey), uint32_t(record.jointB))) {
            spring.stiffness = record.stiffness;
            spring.damping = record.damping;
            return;
        }
    }
    AddSpring(record.jointA, record.jointB, record.stiffness, record.damping, -1.0f);
}

// The centre is left unset, because Update computes it before MoveFree reads it. Storing the
// squared radius lets MoveFree test the distance without a root.
void BoneSpringHandle::AddSphere(const BoneSpringSphereRecord& record)
{
    Sphere sphere;
    if (!FindJoint(record.joint, &sphere.jointKey)) {
        DebugPrint("BoneSpringHandle::AddSphere: the skeleton has no joint %d\n", record.joint);
        return;
    }
    sphere.offset.Set(record.offsetX, record.offsetY, record.offsetZ);
    sphere.radiusSquared = record.radius * record.radius;
    sphere.strength = record.strength;
    m_spheres.Add(sphere);
}

// Particles come first, so that a new spring finds particles added by the same set-up.
void BoneSpringHandle::UpdateParams(const BoneSpringSetup& setup)
{
    for (int32_t i = 0; i < setup.particleCount; ++i)
        UpdateParticle(setup.particles[i]);
    for (int32_t i = 0; i < setup.springCount; ++i)
        UpdateSpring(setup.springs[i]);
}
