#pragma once

#include "game/player/behaviors/JumpController.h"
#include "game/player/classdata/MalrekDarkGiftTune.h"
#include "game/player/classdata/MalrekSelectTune.h"
#include "game/player/classdata/MalrekSuperJumpTune.h"
#include "vykScene/collision/TargetTest.h"
#include "vykScene/query/ViewVolume.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/String.h"

#include <cstdint>

// The player's tuning: the numbers every player behaviour reads, taken from the player class's class data
// when the root behaviour applies it (angles in radians, limit angles as cosines, the interaction range
// squared). The values given here are the constructor's; the members without one are 0 until the class
// data is applied. The names of the selections' end sound, auras, reticles and marks (empty for none) are
// those of its base. Owned by the player state.
struct MalrekTuning : MalrekSelectNames {
    MalrekTuning()
    {
        for (vyk::TargetTest& test : targetTests)
            test.Reset();
    }

    int32_t word0 = 0;
    // A landing surface's normal must rise above the larger of this and the super-jump slope cosine.
    float floorSlopeCosine = 0.7373f;
    float constant1 = 1.0f;
    float constant392 = 392.0f;
    // The magnitude of the gravity the player starts with and returns to on the ground.
    float gravity = 784.0f;
    // Turn rates standing, running and walking back, radians per second per unit of stick, and the base
    // playback rate of the two run animations.
    float readyTurnRate = 0.0f;
    float runTurnRate = 4.0f;
    float walkBackTurnRate = 0.0f;
    float runAnimRate = 0.0f;
    bool movementSwitch = false;
    float constant20 = 20.0f;
    float factors[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Cosines of the two limit angles; the second is a grab behaviour's.
    float limitCosines[2] = {0.0f, 0.0f};
    // The engage bands: four front, side and rear distance thresholds with their ranks, the front
    // half-angle and the side limit.
    float frontDistances[4] = {};
    int32_t frontRanks[4] = {};
    float sideDistances[4] = {};
    int32_t sideRanks[4] = {};
    float rearDistances[4] = {};
    int32_t rearRanks[4] = {};
    float frontHalfAngle = 0.0f;
    float sideLimit = 0.0f;
    // Radians per second.
    float turnRates[3] = {};
    // MalrekState::CanStealthKill: the cosine the two facings must exceed, the cosine the approach must
    // exceed, and the distance the target must lie within.
    float stealthKillFacingCosine = 0.0f;
    float stealthKillApproachCosine = 0.0f;
    float stealthKillDistance = 0.0f;
    // The grab test, then three more; MalrekState::CanGrab asks the first.
    vyk::TargetTest targetTests[4];
    // The jumps solved from the class data: the normal jump with its profiles (by JumpDirection), the
    // sideways vertical jump, and the combat jumps (up, forward, back, side, forward dash, back dash) with
    // the profiles of all but the up jump.
    JumpController normalJump;
    JumpController sideVertJump;
    JumpProfile normalProfiles[kJumpDirectionCount];
    JumpController combatJumps[6];
    JumpProfile combatProfiles[5];
    // The head look-at: update and blend values and the angle limits of bones 15, 16, 23 and 24, radians.
    float lookAtUpdate = 0.0f;
    float lookAtBlend = 0.0f;
    float lookAtLimits[4][3] = {};
    // Ledges: probe height, probe length, inset, raise, and the cosines of the wall and top angles.
    float ledge[6] = {};
    vyk::ViewVolume viewVolume;
    int32_t block[8] = {};
    float superJumpSlopeCosine = 0.0f;
    float interactionRangeSquared = 0.0f;
    int32_t trailingWord = 0;
    bool trailingSwitch = true;
    int32_t lastWord = 0;
    float lastValue = 5.0f;

    // Locomotion, copied from the class data's locomotion record (see MalrekMoveTune for the meanings):
    // angles in degrees, rates in degrees per second.
    float stickDeadZone = 0.0f;
    float runLeanSpeed = 0.0f;
    float runLeanAngle = 0.0f;
    float runLeanRate = 0.0f;
    float airTurnRate = 0.0f;
    float glideTurnRate = 0.0f;
    float walkOffValue = 0.0f;
    float walkOffGravity = 0.0f;
    float walkOffSpeed = 0.0f;
    float maxGlideDistance = 0.0f;
    float landTimerNormal = 0.0f;
    float landTimerCombat = 0.0f;
    float landProbeDistance = 0.0f;
    float landProbeDepth = 0.0f;
    float fallToDeathTime = 0.0f;
    float fallToDeathGravity = 0.0f;
    // Empty for no scream.
    vyk::String fallToDeathSound;

    // Melee attacks, from the class data's attack record: the reach, the height difference and the cone
    // (cosine off the facing) within which a creature is touched, and the camera shake's three values.
    float attackReach = 0.0f;
    float attackHeightReach = 0.0f;
    float attackConeCos = 0.0f;
    float attackShakeA = 0.0f;
    float attackShakeB = 0.0f;
    float attackShakeC = 0.0f;

    // Ladders, ledges and walls, from the class data's climb record (see MalrekClimbTune for the meanings);
    // the ledge's turn rate in radians per second.
    float ladderTopProbeHeight = 0.0f;
    float ladderTopProbeReach = 0.0f;
    float ladderTopProbeRadius = 0.0f;
    float ladderBottomProbeFrom = 0.0f;
    float ladderBottomProbeTo = 0.0f;
    float ladderExitDelay = 0.0f;
    float edgeHangTime = 0.0f;
    float edgeRegrabDelay = 0.0f;
    float edgeHangDistance = 0.0f;
    float edgeApproachSpeed = 0.0f;
    float edgeTurnRate = 0.0f;
    float edgeHangDrop = 0.0f;
    float wallHugProbeRadius = 0.0f;
    float wallHugProbeHeight = 0.0f;
    float wallHugProbeReach = 0.0f;
    float wallHugProbeSide = 0.0f;
    float wallHugPeekOffset = 0.0f;
    float wallHugPeekRate = 0.0f;

    // Death, rebirth, drowning and hit reactions, copied from the class data's record of them (see
    // MalrekHarmTune for the meanings); an empty name plays no sound or effect.
    vyk::String deathSound;
    float deathSoundTime = 0.0f;
    vyk::String deathDustEffect;
    float deathDustTime = 0.0f;
    float deathFadeEndTime = 0.0f;
    float deathScreenCutTime = 0.0f;
    vyk::String rebirthSound;
    float rebirthSoundTime = 0.0f;
    float rebirthTint[3] = {};
    vyk::String rebirthEffect;
    float rebirthSpread = 0.0f;
    float rebirthSpeedMin = 0.0f;
    float rebirthSpeedMax = 0.0f;
    float rebirthDuration = 0.0f;
    float rebirthTintStart = 0.0f;
    float rebirthScreenFadeTime = 0.0f;
    float drownTime = 0.0f;
    float drownCutTime = 0.0f;
    float hitReactHoldOff = 0.0f;
    int32_t getUpPresses = 0;

    // Engaging, combat mode, contacts and awareness (from the class data's engage record): the height
    // window of an engage candidate, the combat-mode timeout, the approach distance with the smallest
    // approach scale, the contact radii out of and in combat with a contact's height window, the
    // interaction angle (radians) and the seconds between two awareness passes.
    float engageHeightHigh = 0.0f;
    float engageHeightLow = 0.0f;
    float combatTimeout = 0.0f;
    float approachDistance = 0.0f;
    float approachMinScale = 0.0f;
    float contactRadius = 0.0f;
    float combatContactRadius = 0.0f;
    float contactUpperHeight = 0.0f;
    float contactLowerHeight = 0.0f;
    float interactionAngle = 0.0f;
    float awarenessPeriod = 0.0f;

    // Feeding, from the class data's feed record: the test a creature victim must pass before the bite
    // (its bone the victim's feeding bone), the classes spawned at the victim and the effects at the mouth
    // and of the finish (empty for none), the special finish's chance in percent and the style number.
    vyk::TargetTest feedingTargetTest;
    vyk::String feedEmitterClass;
    vyk::String feedStreamClass;
    vyk::String feedMouthEffect;
    vyk::String feedFinishEffect;
    float feedSpecialFinishChance = 0.0f;
    int32_t feedStyle = 0;

    // The charm and telekinesis selections' aiming, from the class data's select record as it stands
    // (degrees, degrees per second, units, seconds), and the view creatures are selected within.
    MalrekSelectTune select{};
    vyk::ViewVolume selectViewVolume;

    // Combos, cinematics and free flight (from the class data's combo record): the seconds the react rules
    // wait after a combo before the next attack, the particle effect that follows a struck creature's blood
    // trail (empty for none), the test that lines the player up behind a stealth-kill victim, and the free
    // flight's speeds (units per second) and turn rate (radians per second).
    float attackTimerReset = 0.0f;
    vyk::String bloodEffect;
    vyk::TargetTestTuneBlock stealthKillAlign = {};
    float flySpeed = 0.0f;
    float flyFastSpeed = 0.0f;
    float flyTurnRate = 0.0f;

    // Blocking, seconds: the guard's rise before a hit is blocked, how long a guard lasts without a blow,
    // the least time between two presses and how long the top level is marked as recoiling; the dark-gift
    // charge a blocked blow gives, and a blocked blow of class 4.
    float blockReadyTime = 0.2f;
    float blockHoldTime = 1.0f;
    float blockPressInterval = 0.3f;
    float blockRecoilTime = 0.5f;
    float blockChargePoints = 2.0f;
    float blockChargePointsClass4 = 5.0f;

    // The combat stance: a lock target nearer than facingRange (units) faces the player's stance, a move
    // without a lock is told to the farthest creature in sight within nudgeRange; the side jump's root
    // motion is scaled by sideJumpScaleNear up to sideJumpNear from the lock target and by
    // sideJumpScaleFar from sideJumpFar, linearly between; a side jump that leaves the ground falls at
    // fallSpeed (units per second, up positive) under fallGravity.
    float facingRange = 150.0f;
    float nudgeRange = 72.0f;
    float sideJumpNear = 40.0f;
    float sideJumpFar = 120.0f;
    float sideJumpScaleNear = 0.6f;
    float sideJumpScaleFar = 1.0f;
    float fallSpeed = 0.0f;
    float fallGravity = -784.0f;

    // The dark gifts (from the class data's dark-gift record, as it stands but for the angles, which are
    // radians here): the charm's range and near share, stealth's turn rate, the rupture's damage, flash and
    // emitter class, the charge move's shake, the speed attack's time scales, rate (a second), sounds and
    // alignment table, and the super-jump attack camera's offsets and pitch.
    float charmRange = 0.0f;
    float charmNearFraction = 0.0f;
    float stealthTurnRate = 0.0f;
    float ruptureDamage = 0.0f;
    vyk::Vec4 ruptureFlashColour;
    float ruptureFlashTimes[4] = {};
    vyk::String ruptureEmitterClass;
    float furyShakeA = 0.0f;
    float furyShakeB = 0.0f;
    float furyShakeC = 0.0f;
    float speedStartScale = 1.0f;
    float speedFreezeScale = 1.0f;
    float speedScaleRate = 0.0f;
    vyk::String speedFreezeSound;
    vyk::String speedNormalSound;
    MalrekSpeedAlign speedAlignTable[MalrekDarkGiftTune::kSpeedAlignCount] = {};
    float superJumpCamOffsetX = 0.0f;
    float superJumpCamOffsetZ = 0.0f;
    float superJumpCamPitch = 0.0f;

    // The super jump and telekinesis (from the class data's super-jump record, as it stands but for the
    // turn rate, which is radians a second here, and the room probe count, held to 0..kMaxRoomProbes).
    static constexpr int32_t kMaxRoomProbes = 32;
    float superJumpMinDistance = 0.0f;
    float superJumpMaxDistance = 0.0f;
    float superJumpTurnRate = 0.0f;
    float superJumpDistanceRate = 0.0f;
    float superJumpLosLift = 0.0f;
    float superJumpProbeDepth = 0.0f;
    float superJumpSpeed = 0.0f;
    float superJumpRise = 0.0f;
    vyk::String markerAClass;
    vyk::String markerBClass;
    vyk::String markerCClass;
    float markerASpin = 0.0f;
    float markerBSpin = 0.0f;
    float markerCSpin = 0.0f;
    float markerDropSpeed = 0.0f;
    vyk::String previewFlyerClass;
    vyk::String previewEffectName;
    float previewSlowdown = 1.0f;
    float attackLeadTime = 0.0f;
    MalrekBodySphere superJumpBodySpheres[MalrekSuperJumpTune::kBodySphereCount] = {};
    float superJumpProbeLift = 0.0f;
    float wallSlideDelay = 0.0f;
    float wallSlideStep = 0.0f;
    int32_t landingRoomProbes = 0;
    float landingRoomRadius = 0.0f;
    float creatureTargetRise = 0.0f;
    float creatureRetargetDelay = 0.0f;
    vyk::String targetingAura;
    vyk::String blockedAura;
    float previewRiseScale = 1.0f;
    vyk::String telekinesisCarryEffectAttack;
    vyk::String telekinesisCarryEffectObject;
    float telekinesisCarryTime = 0.0f;
    int32_t telekinesisHandBone = 0;
    int32_t telekinesisTargetBone = 0;
    vyk::String telekinesisImpactEffect;
    vyk::String telekinesisImpactSound;
    float telekinesisDamage = 0.0f;
    // What a super jump's end sets its restart timer and the landing lock to (seconds).
    float superJumpRestartTime = 0.0f;
    float landingLockCombat = 0.0f;
    float landingLockNormal = 0.0f;
    // The ranged fight: the bolt's speed and the attack timer's value after each shot.
    float boltSpeed = 0.0f;
    float crossbowTime = 0.0f;
};
