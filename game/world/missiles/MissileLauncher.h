#pragma once

#include "vykScene/creature/WeakCreature.h"
#include "vykScene/template/StructImage.h"
#include "vykSys/math/Vec3.h"

#include <cstddef>
#include <cstdint>

class Creature;

// How a launcher fires its missiles, as it lies in a class's tune image: the missile's class (a name slot),
// the bone it leaves from when there is no launcher creature, two words the missile is handed unchanged
// (the first the damage, as a float), its speed, whether it is turned along its flight (align mode 1), the
// chance in percent that it is aimed at the target, the band beside the target a miss passes through (at
// the target's distance) and the widest turn, in degrees, from the launch direction towards its aim.
struct LaunchDescriptionRecord {
    int32_t missileClass;
    int32_t spawnBone;
    int32_t words[2];
    float speed;
    int32_t alignMode;
    float hitChance;
    float missRadiusMin;
    float missRadiusMax;
    float maxRedirect;
};
static_assert(sizeof(LaunchDescriptionRecord) == 40);

// A read-only view of a launch description at an offset of a tune image: every field is read within the
// image, so a short or damaged image reads its missing fields as 0 and its class as none. It does not own
// the image.
class LaunchDescription {
public:
    static constexpr int32_t kAlignAlongFlight = 1;

    LaunchDescription() = default;
    LaunchDescription(const vyk::StructImageView& image, int64_t offset) : m_image(image), m_offset(offset) {}

    // Null when none.
    const char* MissileClass() const
    {
        return m_image.Text(m_offset + offsetof(LaunchDescriptionRecord, missileClass));
    }
    int32_t SpawnBone() const { return Word(offsetof(LaunchDescriptionRecord, spawnBone)); }
    int32_t PassWord(int32_t i) const { return Word(offsetof(LaunchDescriptionRecord, words) + 4 * (i & 1)); }
    float Speed() const { return Float(offsetof(LaunchDescriptionRecord, speed)); }
    int32_t AlignMode() const { return Word(offsetof(LaunchDescriptionRecord, alignMode)); }
    float HitChance() const { return Float(offsetof(LaunchDescriptionRecord, hitChance)); }
    float MissRadiusMin() const { return Float(offsetof(LaunchDescriptionRecord, missRadiusMin)); }
    float MissRadiusMax() const { return Float(offsetof(LaunchDescriptionRecord, missRadiusMax)); }
    float MaxRedirect() const { return Float(offsetof(LaunchDescriptionRecord, maxRedirect)); }

private:
    int32_t Word(int64_t field) const { return m_image.Word(m_offset + field); }
    float Float(int64_t field) const { return m_image.Float(m_offset + field); }

    vyk::StructImageView m_image;
    int64_t m_offset = 0;
};

// The record a spawned missile's behaviour starts from: who it flies for, the creature it left (or null),
// the description's two words, the creature it was fired at and its velocity. Plain, since the missile
// creature owns and frees it.
struct MissileSpawnRecord {
    Creature* owner;
    Creature* launcher;
    int32_t words[2];
    Creature* target;
    vyk::Vec3 velocity;
};

// Fires missile creatures at a target for an owner, from a bone of a launcher creature (a bow, a turret) or
// of the owner itself. Each shot is aimed at the target's bone 14 by chance or beside it, and its direction
// bent towards that aim within the description's limit. The creatures it names are held weakly; on
// destruction it tells the target that the attack stopped.
class MissileLauncher {
public:
    // The bone aimed at on a target.
    static constexpr int16_t kAimBone = 14;

    MissileLauncher() = default;
    virtual ~MissileLauncher();
    MissileLauncher(const MissileLauncher&) = delete;
    MissileLauncher& operator=(const MissileLauncher&) = delete;

    // The spawn bone is the launcher's answer to GetMissileSpawnBoneIDMsg, or the description's without one.
    void Init(Creature* owner, Creature* target, Creature* launcher, const LaunchDescription& launch);
    // Fires one missile; a class that spawns nothing is reported. Always true.
    bool Launch();
    // With the enemies' "range combat stuff" flag: the two miss circles about the target's aim bone.
    void DrawDebug();
    // Bends the direction (a unit vector) towards the aim chosen along toTarget: at the target by the hit
    // chance, else at a random point of the miss band about it, as long as that lies within maxRedirect
    // degrees of the direction. Draws from the engine's generator.
    void Redirect(vyk::Vec3* direction, const vyk::Vec3& toTarget) const;

    Creature* Owner() const { return m_owner.Get(); }
    Creature* Target() const { return m_target.Get(); }
    Creature* Launcher() const { return m_launcher.Get(); }
    int32_t SpawnBone() const { return m_spawnBone; }

private:
    WeakCreature m_owner;
    WeakCreature m_target;
    LaunchDescription m_launch;
    WeakCreature m_launcher;
    int32_t m_spawnBone = 0;
};

// The Euler rotation that turns the x axis along the direction (heading about z, pitch about y, positive
// downwards).
vyk::Vec3 RotationAlong(const vyk::Vec3& direction);
