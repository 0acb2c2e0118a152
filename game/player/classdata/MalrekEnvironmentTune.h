#pragma once

#include "game/planning/walker/PolywalkerParams.h"
#include "game/player/classdata/MalrekEngageRecord.h"
#include "game/player/classdata/MalrekTuneRecord.h"
#include "vykScene/template/StructImage.h"
#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>

// The player's surroundings in the class data: the looping fire and water effects with their bones, the
// water's depths and damage, the effect creatures of fury, weapon glow and wading, the engage marker, the
// ground's slide angle, the shadow and the forward probe. Name slots as in MalrekClassRecord; angles in
// degrees; offsets and depths in units above the player's position.
struct MalrekEnvironmentTune {
    static constexpr int32_t kFireCount = 4;
    // Shallow water's pair, then deep water's; the first of a pair follows the player's speed, the second
    // the movement of the bones under the surface.
    enum WaterSurface : int32_t { kShallowSpeed, kShallowBones, kDeepSpeed, kDeepBones, kWaterSurfaceCount };
    static constexpr int32_t kWaterCount = 2;

    int32_t fireEffects[kFireCount]; // name slots
    int32_t fireBones[kFireCount];
    int32_t waterSurfaceEffects[kWaterSurfaceCount]; // name slots
    int32_t waterEffects[kWaterCount]; // name slots
    float waterProbeTop;
    float waterProbeBottom;
    float swimDepth;
    float surfaceOffset; // the surface effects stand this far above the water
    float wadingValue; // the wading speed factor in shallow water
    float burnRate; // damage per second while burning
    float rumbleInterval; // seconds between two damage rumbles
    float furyMinimum; // the fury points the fury effect needs
    int32_t furyEffect; // name slot
    int32_t furySound; // name slot
    int32_t glowEffect; // name slot
    int32_t glowSound; // name slot
    int32_t glowBone;
    int32_t wadingEffect; // name slot
    int32_t wadingSound; // name slot
    int32_t wadingBone;
    int32_t markerEffect; // name slot
    float slideAngle;
    // The shadow made at the start (kinds of vyk::CreatureShadow) and, for a model shadow, its measures.
    int32_t shadowKind;
    int32_t shadowModel; // name slot
    float shadowMaxDistance;
    float shadowFadeStart;
    float shadowScaleHeight;
    float shadowAlphaHeight;
    float shadowMaxSlope;
    float shadowSizeXBase;
    float shadowSizeXFactor;
    float shadowSizeYBase;
    float shadowSizeYFactor;
    float shadowAlphaTolerance;
    float shadowScaleTolerance;
    float shadowHeadingTolerance;
    int32_t shadowAnchorBone;
    // The light of a volume shadow, from the player's position.
    float shadowLightOffset[3];
    // The forward probe: a sphere of the radius swept from the height above the player by the distance;
    // a wall facing back by more than the angle stops the player; the test a ladder must pass.
    float probeRadius;
    float probeHeight;
    float probeDistance;
    float wallAngle;
    TargetTestTuneBlock ladderTest;
};
static_assert(offsetof(MalrekEnvironmentTune, fireBones) == 16 &&
              offsetof(MalrekEnvironmentTune, waterSurfaceEffects) == 32);
static_assert(offsetof(MalrekEnvironmentTune, waterEffects) == 48 &&
              offsetof(MalrekEnvironmentTune, waterProbeTop) == 56);
static_assert(offsetof(MalrekEnvironmentTune, swimDepth) == 64 && offsetof(MalrekEnvironmentTune, burnRate) == 76);
static_assert(offsetof(MalrekEnvironmentTune, furyEffect) == 88 && offsetof(MalrekEnvironmentTune, glowBone) == 104);
static_assert(offsetof(MalrekEnvironmentTune, wadingBone) == 116 &&
              offsetof(MalrekEnvironmentTune, markerEffect) == 120);
static_assert(offsetof(MalrekEnvironmentTune, slideAngle) == 124 && offsetof(MalrekEnvironmentTune, shadowKind) == 128);
static_assert(offsetof(MalrekEnvironmentTune, shadowAnchorBone) == 184 &&
              offsetof(MalrekEnvironmentTune, shadowLightOffset) == 188);
static_assert(offsetof(MalrekEnvironmentTune, probeRadius) == 200 &&
              offsetof(MalrekEnvironmentTune, ladderTest) == 216);
static_assert(sizeof(MalrekEnvironmentTune) == 316);

// Where the record begins in the image: right after the engage values.
constexpr int64_t kMalrekEnvironmentOffset = kMalrekEngageOffset + int64_t(sizeof(MalrekEngageRecord));

// The record read within the class data image, with its names: a short image gives zeros for the part it
// lacks, said once with the class's name unless the tuning values before it are short too. Keeps a view of the image, which it does not own.
class MalrekEnvironment {
public:
    MalrekEnvironment();
    MalrekEnvironment(const void* image, int32_t size, const char* className);

    const MalrekEnvironmentTune& Tune() const { return m_tune; }
    // The text of one of the record's name slots; "" for none.
    const char* Name(int32_t slot) const;

private:
    MalrekEnvironmentTune m_tune;
    vyk::StructImageView m_image;
};
