#pragma once

#include "game/player/classdata/MalrekDarkGiftTune.h"

#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>

// One sphere of the body the super jump sweeps along its arc: its radius and its centre's height above the
// player's feet (units).
struct MalrekBodySphere {
    float radius;
    float height;
};

// The super jump's and telekinesis' values in the class data, after the dark gifts' record (little-endian,
// packed; the names are name slots as in MalrekClassRecord). The super jump: the aim's distance band, its
// turn rate (degrees a second) and distance rate (units a second), the line of sight's lift, the ground
// probe's depth (below the aim, negative), the flight's speed and rise, the three markers' classes and spins
// (turns a second) with their drop speed, the preview's flyer class, effect and slowdown, the attack's lead
// (seconds), the body's spheres, the ground probe's lift, the wall slide's delay (seconds) and step, the
// landing room's probe count and radius, a creature target's rise and retarget delay (seconds), the
// targeting and blocked auras and the preview's rise scale. Telekinesis: the carry effects of an attackable
// creature and of any other, the carry time (seconds), the player's hand bone and the creature's target
// bone, the impact's effect and sound, and the strike's damage. Last, the super jump's restart time and the
// landing locks in and out of combat (seconds).
struct MalrekSuperJumpTune {
    static constexpr int32_t kBodySphereCount = 3;

    float superJumpMinDistance;
    float superJumpMaxDistance;
    float superJumpTurnRate;
    float superJumpDistanceRate;
    float superJumpLosLift;
    float superJumpProbeDepth;
    float superJumpSpeed;
    float superJumpRise;
    int32_t markerAClass; // name slot
    int32_t markerBClass; // name slot
    int32_t markerCClass; // name slot
    float markerASpin;
    float markerBSpin;
    float markerCSpin;
    float markerDropSpeed;
    int32_t previewFlyerClass; // name slot
    int32_t previewEffectName; // name slot
    float previewSlowdown;
    float attackLeadTime;
    MalrekBodySphere superJumpBodySpheres[kBodySphereCount];
    float superJumpProbeLift;
    float wallSlideDelay;
    float wallSlideStep;
    int32_t landingRoomProbes;
    float landingRoomRadius;
    float creatureTargetRise;
    float creatureRetargetDelay;
    int32_t targetingAura; // name slot
    int32_t blockedAura;   // name slot
    float previewRiseScale;
    int32_t telekinesisCarryEffectAttack; // name slot
    int32_t telekinesisCarryEffectObject; // name slot
    float telekinesisCarryTime;
    int32_t telekinesisHandBone;
    int32_t telekinesisTargetBone;
    int32_t telekinesisImpactEffect; // name slot
    int32_t telekinesisImpactSound;  // name slot
    float telekinesisDamage;
    float superJumpRestartTime;
    float landingLockCombat;
    float landingLockNormal;
};
static_assert(sizeof(MalrekSuperJumpTune) == 184);

constexpr int64_t kMalrekSuperJumpTuneOffset = kMalrekDarkGiftTuneOffset + int64_t(sizeof(MalrekDarkGiftTune));

// The names the record's slots give; empty for a slot the image does not hold.
struct MalrekSuperJumpNames {
    vyk::String markerAClass;
    vyk::String markerBClass;
    vyk::String markerCClass;
    vyk::String previewFlyerClass;
    vyk::String previewEffectName;
    vyk::String targetingAura;
    vyk::String blockedAura;
    vyk::String telekinesisCarryEffectAttack;
    vyk::String telekinesisCarryEffectObject;
    vyk::String telekinesisImpactEffect;
    vyk::String telekinesisImpactSound;
};

// The record within the class data image: a short image reads zeros for what it lacks, and no names.
MalrekSuperJumpTune ReadMalrekSuperJumpTune(const void* image, int32_t size, MalrekSuperJumpNames* names);
