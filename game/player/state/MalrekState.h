#pragma once

#include "game/ai/sense/CreatureSensor.h"
#include "game/ai/combat/CombatGeometry.h"
#include "game/ai/combat/MobMgr.h"
#include "game/messages/ZR2Msg.h"
#include "game/planning/walker/Polywalker.h"
#include "game/player/classdata/MalrekClassData.h"
#include "game/player/classdata/MalrekEnvironmentTune.h"
#include "game/player/gifts/DarkGiftPossessor.h"
#include "game/player/react/ReactTest.h"
#include "game/player/react/ReactTestHistory.h"
#include "game/save/CheckpointID.h"
#include "vykScene/behavior/Behavior.h"
#include "vykScene/bone/BoneOrientHandle.h"
#include "vykScene/bone/BoneSpringHandle.h"
#include "vykScene/collision/TargetTest.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/List.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Quat.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"

#include <cstdint>
#include <memory>

class Creature;
class CreatureFactory;
class MalrekHealth;
class MalrekLore;
struct MalrekTuning;

namespace vyk {
class Behavior;
class ChannelSource;
class ParticleEffect;
class SoundInst;
} // namespace vyk

class InterestingEventMsg;

namespace malrek {

class MalrekTopLevelBehavior;
struct MalrekWeaponDamage;

// The player's state: everything that survives the constant replacement of player behaviours. It owns the
// dark gifts (as their possessor), the react rules' test history, the tuning record and the aura; it
// answers the react rules' player flags and asks creatures with game messages before the rules may start a
// push, a grab or a stealth kill. The root behaviour hands it the player creature, the class data and the
// health and lore objects it owns. Creatures the state refers to without owning them are held by handle:
// one deleted meanwhile reads as none.
class MalrekState : public DarkGiftPossessor, public ReactSubject {
public:
    static constexpr float kMaxChargePoints = 100.0f;
    static constexpr int32_t kTimerCount = 18;
    static constexpr int32_t kHistorySize = 10;
    // The timers the react flags read, seconds.
    enum Timer : int32_t { kReJumpTimer = 0, kReAttackTimer = 1, kReGrabTimer = 2 };
    // Bits of the flags word, one name for each, whoever sets or reads it.
    enum Flag : uint32_t {
        // The free-fly cheat: no integration, the collideable off.
        FreeFly = 0x1,
        // The root behaviour has started.
        Started = 0x2,
        Gliding = 0x8,
        // The jump button was let go after the take-off: a glide may open once it is held again.
        JumpReleased = 0x10,
        HeightHeld = 0x40,
        // Held at the surface of deep water.
        Swimming = 0x80,
        // The root's forward probe met a wall the player faces.
        WallInReach = 0x100,
        WallHugging = 0x200,
        WeaponCarried = 0x400,
        PickupRequested = 0x800,
        DropRequested = 0x1000,
        WeaponHeld = 0x4000,
        // The weapon in hand is held with both hands.
        WeaponTwoHanded = 0x8000,
        LookingAround = 0x10000,
        CombatTurn = 0x20000,
        BlockTurn = 0x40000,
        JumpStarted = 0x80000,
        // The root's movement step keeps the player in the air for one frame, and clears it.
        KeepAirborne = 0x100000,
        SuperJumpBlocked = 0x200000,
        // The ledge-height probe ahead met a wall.
        WallAhead = 0x400000,
        Running = 0x800000,
        // Hits, missiles and reactions pass the player by.
        ActionLock = 0x1000000,
        FaceDown = 0x2000000,
        DirectedJump = 0x4000000,
        WeaponRegionless = 0x8000000,
        WeaponEmpowered = 0x10000000,
        // Wedged between walls while falling.
        Wedged = 0x20000000,
    };
    // Stick directions.
    enum Stick : int32_t { kStickNone, kStickForward, kStickBackward, kStickLeft, kStickRight };
    // The player creature's bones that carry one aura instance each.
    static constexpr int32_t kAuraBones[] = {16, 4, 6, 10, 29, 42, 32, 45, 5, 9, 8};
    // The lines of a ranged stealth kill run from this bone of the weapon to this bone of the target.
    static constexpr int32_t kWeaponAimBone = 9;
    static constexpr int32_t kStealthKillBone = 16;
    // How far a ranged stealth kill's line may pass from the aim ray, units.
    static constexpr float kRangedKillMiss = 6.0f;
    // The stealth-kill marker stands on this bone of the target.
    static constexpr int32_t kMarkerBone = 16;
    // The accessory kind the player wears, and the text its creature's name ends in.
    static constexpr int32_t kAccessoryKind = 1;
    static constexpr const char* kAccessorySuffix = " of malrek";
    // The animation entry a stealth kill's victim is given on its slot when stealth ends with it.
    static constexpr int32_t kStealthEndEntry = 175;
    static constexpr int32_t kStealthEndSlot = 9;
    // Interesting events of the player: leaving stealth, and attacks without and with a weapon in hand.
    static constexpr int32_t kLeftStealthEvent = 13;
    static constexpr int32_t kAttackEvent = 14;
    static constexpr int32_t kWeaponAttackEvent = 15;
    // The player's sensor checks this many sightings an update, every this many seconds.
    // The sensor's range bands and sight.
    static constexpr int32_t kSensorModes = CreatureSensor::kBands | CreatureSensor::kSight;
    static constexpr float kSensorPeriod = 0.25f;
    // A dropped weapon falls onto what a line from 30 units above it to 80 below meets of this mask, and
    // lies one unit above the hit.
    static constexpr uint32_t kWeaponDropMask = 0x200000;
    static constexpr float kWeaponDropAbove = 30.0f;
    static constexpr float kWeaponDropBelow = 80.0f;
    static constexpr float kWeaponDropRest = 1.0f;
    // The weapon state of a dropped weapon.
    static constexpr int32_t kWeaponDropped = 6;
    // The put-away sequences, the player's animation layer they play on and the attack template after.
    static constexpr const char* kWeaponAwaySilent = "WEAPON_AWAY_SILENT_RUNNING::MALREK";
    static constexpr const char* kWeaponAwayRunning = "WEAPON_AWAY_RUNNING::MALREK";
    static constexpr int32_t kWeaponLayer = 6;
    static constexpr int32_t kWeaponAwayAttackTemplate = 7;
    // The class data's six sounds are the player's cues, in this order.
    enum Cue : int32_t {
        stealthEnterCue,
        stealthLoopCue,
        stealthExitCue,
        charmCue,
        superJumpCue,
        telekinesisCue,
    };
    // The stick history's drawing: the heights above the player of the left and the right stick's paths,
    // and the units of a full deflection.
    static constexpr float kLeftStickHeight = 60.0f;
    static constexpr float kRightStickHeight = 70.0f;
    static constexpr float kStickDrawScale = 40.0f;
    // The bone-orient handles the root behaviour makes: the head's look-at, the torso's, and the third,
    // which is the current orient handle. The look-at turns these bones of the player, within the tuning
    // record's limits, toward this bone of what it looks at.
    enum OrientHandle : int32_t { kLookAtOrient, kTorsoOrient, kCurrentOrient, kOrientCount };
    static constexpr int32_t kLookAtBones[] = {15, 16, 23, 24};
    static constexpr int32_t kLookAtTargetBone = 16;
    // The first axis of each look-at bone keeps to this many degrees either way.
    static constexpr float kDegreesToRadians = 0.017453292f;
    static constexpr float kLookAtFirstAxisDegrees = 1.0f;
    // The creature state answers that refuse a stealth kill.
    static constexpr int32_t kStealthKillRefusals[] = {20, 24, 25};

    // Owns the tuning record. Compiles the react rules, once per process.
    explicit MalrekState(MalrekTuning* tune);
    // Ends the gifts' powerups and stops the aura before the possessor goes.
    ~MalrekState() override;

    // The player creature, set by the root behaviour at its start.
    void SetCreature(Creature* player) { creature = player; }
    void SetClassData(const MalrekClassData& classData) { m_classData = classData; }
    const MalrekClassData& ClassData() const { return m_classData; }
    MalrekTuning* Tune() const { return m_tune; }
    // The root behaviour's health and lore objects; not owned.
    void SetHealthAndLore(MalrekHealth* health, MalrekLore* lore)
    {
        m_health = health;
        m_lore = lore;
    }
    MalrekHealth* GetHealth() const { return m_health; }
    MalrekLore* GetLore() const { return m_lore; }

    // The possessor's view of the player.
    vyk::Vec3 GetPosition() const override;
    vyk::Vec3 GetRotation() const override;
    // Stops every aura instance and lets them go.
    void StopAura() override;
    // The named effect on each aura bone, following the player; it must track a creature.
    void StartAura(const vyk::String& effectName) override;
    bool IsInCombatMode() const override { return m_combatMode; }
    // Switching on outside stealth plays the class data's combat sound; the selected powerup follows.
    virtual void SetCombatMode(bool on);

    // The react rules' view of the player.
    bool PlayerFlag(int32_t flag) const override;
    ReactTestHistory& TestHistory() override { return testHistory; }
    const vyk::ChannelSource& InputChannels() const override;

    // The left stick's direction this frame, from the class data's threshold.
    void UpdateStickDirection();
    // Axis 0 (horizontal) or 1 (vertical) of the left stick past the input's dead zone, then rescaled
    // outside the tuning's stickDeadZone to -1..1, its sign kept: 0 inside it.
    float GetStickAxis(int32_t axis) const;
    // Drains the health by the class data's amount each time its period passes.
    void PeriodicHealthTick(float dt);
    // While the stick-history debug flag is on: ages the samples, drops those past their lifetime and adds
    // one of the four analog channels.
    void UpdateInputRecord(float dt, const vyk::ChannelSource& input);
    // While the record is on: each stick's path over the samples, as lines above the player.
    void DrawInputRecord() const;
    // Writes the creator and the frame's game time into the history ring; the position after it, 1 to 10.
    int32_t RecordBehaviorChange(vyk::BehaviorCreator creator);

    // Whether the push target may be pushed (pulled): one that does not answer counts as movable.
    bool CanPush(vyk::Behavior* asking);
    bool CanPull(vyk::Behavior* asking);
    bool CanGrab();
    bool CanStealthKill(Creature* target);
    bool CanDropWeapon() const { return false; }
    // 1 in stealth, else 0.5.
    float GetStealthFactor() const { return stealthState == 1 ? 1.0f : 0.5f; }

    // The root behaviour and feeding; what the animations report of weapons and grabs.
    // The machine a weapon in hand holds its pose on; a dropped weapon ends it.
    static constexpr int32_t kWeaponInHandLayer = 8;
    // The machine of a creature's body: a target whose clip there has its flag channel on forbids grabs.
    static constexpr int32_t kBodyMachine = 0;
    // Whether the player's animation reports a draw or a sheath in progress.
    bool IsDrawSheathRunning() const;
    // The weapon's pose, then each accessory's, read and applied again where the model has an active
    // animation, so that they follow the player's bones after it moved within the frame.
    void RefreshWeaponPose();
    void RefreshAccessoryPoses();
    // The root behaviour sets itself when it is made; it says whether the player may feed and answers
    // the react flags' questions of it.
    void SetTopLevelBehavior(MalrekTopLevelBehavior* root);
    MalrekTopLevelBehavior* TopLevelBehavior() const { return topLevel; }
    // While the root behaviour allows feeding, asks the candidate: one that answers 1 becomes the
    // blood-suck target. No root behaviour or no candidate answers false.
    bool CanBloodSuck();
    MalrekTopLevelBehavior* topLevel = nullptr;

    // The look-at handle's turn rate and blend time, and its bones' angle limits, from the tuning record.
    void SetupLookAtLimits();
    // The limits SetupLookAtLimits gives the look-at bones, by bone, radians.
    static vyk::Map<uint16_t, vyk::WorldOrientMatrixMap::Limits> LookAtLimits(const MalrekTuning& tune);
    // Switching off while looking is allowed stops the head and torso orients and forgets the target.
    void SetLookAtEnabled(bool enabled);
    // Stops the head and torso orients and forgets the target either way.
    void SetLookAtAllowed(bool allowed);
    // While enabled and allowed, a new target: the head tracks a creature's head; none stops both orients.
    void LookAt(Creature* target, int32_t priority);
    // While enabled: the head holds the fixed orientation, and the target is forgotten.
    void LookAtRotation(const vyk::Quat& rotation);

    // The marker over a target the player can stealth-kill: spawned on the target's bone, faded in while
    // the kill is possible and out when it no longer is (a fade time of 0 or less is instant), then deleted.
    void UpdateStealthKillMarker(float dt);

    // Ends stealth: the fade back, the victim's end of stealth (with the flag) or the shadows back on for
    // everybody else, the stealth gift finished, and an event everybody else may notice.
    void LeaveStealth(Creature* victim, bool flag);
    // The player, the weapon and the accessories fade to the stealth colour, or back to white.
    void FadeToStealthColour();
    // (c, c, c, 1) with c = (1 - the stealth factor) x 2: black in stealth.
    vyk::Vec4 StealthColour() const;
    // A cue of the class data starts or stops; nothing for one the class data lacks.
    void StartCue(Cue cue);
    void StopCue(Cue cue);
    void FadeFromStealth();
    // The fade to the stealth colour for the one creature alone: a weapon taken up in stealth fades as
    // the player did.
    void FadeToStealthColour(Creature* one);
    // An attack as creatures notice it: with the engage target, louder in stealth.
    void MakeAttackEvent(InterestingEventMsg& event) const;

    // A weapon of the class at the player, named after it and the player, taken in hand and linked to the
    // player. Refused with a message when the class gives no creature.
    void RebirthWeapon(const vyk::String& className, int32_t value);
    // Lets the weapon in hand go: back to white in stealth, unlinked and detached, told it is dropped and
    // laid on the ground below it; the weapon bits clear.
    void DropWeapon();

    // Plays the weapon's put-away sequence on the player's weapon layer: the silent one in stealth or when
    // not running. A weapon without it is reported.
    void PutWeaponAway(bool running);
    // Asks the weapon for the named sequence and plays it on the player's animation on the layer, as a draw or
    // sheath in progress when it is one; a weapon without it, or no weapon, is reported.
    void PlayWeaponSequence(const char* name, int32_t layer, bool drawOrSheath);

    // The accessory of the kind at the player's bone, when the one slot is free; kinds other than 1 are
    // ignored.
    void AttachAccessory(int32_t kind, int32_t bone);
    void RemoveAccessory(int32_t key);
    // Empties the array, then appends every accessory worn.
    void GetAccessories(vyk::Array<Creature*>& out) const;

    // Selects the gift, shows it on the HUD's selector and tells the player creature.
    void SelectDarkGift(int32_t kind);
    // The gifts of the class data's row for the level (else its default row) become available; with
    // setLore the lore takes the row's level.
    void SetDarkGiftAvailability(const char* levelName, bool setLore);
    // Switches the attacker coordination against the player (1 on, 0 off).
    void SetMobEnabled(int32_t enabled);
    // A new sensor for the player creature over the class data's sense block, as far as the larger of the
    // block's range and the class data's sensor range.
    void RebuildSensor();
    CreatureSensor* Sensor() const { return m_sensor.get(); }

    // The cost of a selected fury or speed gift, else the maximum charge points.
    float GetChargeThreshold() const;
    // The rage bar's colours: those of a selected point-based gift, else white.
    void GetGiftColors(float colorA[4], float colorB[4]) const;

    int32_t AuraCount() const { return m_aura.Count(); }
    vyk::ParticleEffect* AuraInstance(int32_t i) const { return m_aura[i].Get(); }

    // Weapons in hand, checkpoints and what the root behaviour's handlers keep for the player as a whole.
    // The weapon pose word of a drawn weapon.
    static constexpr int32_t kWeaponPoseDrawn = 3;
    // Whether a checkpoint was reached, and the transform to restart at there.
    bool checkpointReached = false;
    vyk::Matrix checkpointTransform;
    // The weapon offered to the player, taken in hand on the pick-up.
    WeakCreature pickupCandidate;
    // The player's bone the sheathed weapon hangs on.
    int32_t sheathBone = -1;
    int32_t weaponPose = 0;
    // The word of the last blur switched on the drawn weapon.
    int32_t blurWord = 0;
    // The factory of the class data's creature class, kept loaded while the player lives.
    vyk::RefCountPtr<CreatureFactory> classFactory;
    // The look the animations set: its three values, and whether it is switched on.
    vyk::Vec3 lookValues;
    bool lookOn = false;
    // The look at creatures stops: both orients, and the target is forgotten.
    void StopLook() { StopLookAt(); }
    // The hit that last struck the player: its attack's serial number (0 for none), the attacker and where
    // it came from, which is the kind of attack its hit sound is chosen by.
    struct LastHit {
        int32_t attackId = 0;
        WeakCreature attacker;
        int32_t source = 0;
    } lastHit;
    // Kept with the player's surroundings: the ground's surface name, the platform and the pressure plate
    // the player stands on and the damage per second that scripts set.
    vyk::String groundSurfaceName;
    WeakCreature connectedPlatform;
    WeakCreature pressurePlate;
    float otherDamageRate = 0.0f;
    // The charm under way, as the HUD's haze shows it: its band (0 for none) and its progress, 0 to 1.
    int32_t charmBand = 0;
    float charmHaze = 0.0f;

    // The behaviour-side fields, read and written by the root behaviour and the player behaviours.
    Creature* creature = nullptr;
    const vyk::ChannelSource* input;
    ReactTestHistory testHistory;
    float playTime = 0.0f;
    float combatStrafeTimer = 0.0f;
    WeakCreature engageTarget;
    int32_t engageTargetBone = -1;
    CheckpointID lastCheckpoint;
    // Made by the root behaviour on the player's animation instance; owned.
    std::unique_ptr<BoneOrientHandle> boneOrients[kOrientCount];
    std::unique_ptr<BoneSpringHandle> boneSpring;
    bool lookAtEnabled = true;
    bool lookAtAllowed = true;
    WeakCreature lookAtTarget;
    // The priority the target was given with.
    int32_t lookAtPriority = 0;
    // Its negation is the react flag "assistedblocking".
    int32_t assistedBlockingOff = 0;
    // The creature the root behaviour spawns from the class data's second class name; let go with the state.
    WeakCreature spawnedCreature;
    // The attackers' coordinator of the player, whose attacksAllowed SetMobEnabled writes.
    vyk::RefCountPtr<MobMgr> mobRecord;
    WeakCreature interactionTarget;
    WeakCreature bloodSuckTarget;
    WeakCreature selectedCreature;
    float timers[kTimerCount] = {};
    // Right after the timers.
    float lastTimes[3] = {-999999.0f, -999999.0f, -999999.0f};
    WeakCreature nearbyWeapon;
    WeakCreature weapon;
    // The ranged fight: the creature aimed at (none when the aim meets no creature), the aim from the
    // crossbow's muzzle to the point aimed at, and the bolts left before a reload.
    WeakCreature rangedTarget;
    vyk::Vec3 aimVector;
    int32_t boltsLoaded = 3;
    int32_t weaponSlot = -1;
    // The attack template the player's attacks read.
    int32_t attackTemplateKind = 0;
    vyk::TargetTest targetTest;
    WeakCreature nearbyInteractable;
    bool charmedCanInteract = false;
    WeakCreature nearbyPushable;
    WeakCreature pushTarget;
    WeakCreature bloodSuckCandidate;
    // 0 off, 1 on.
    uint8_t stealthState = 0;
    uint8_t stealthSub = 0;
    // Null when the player is on no ladder.
    void* ladder = nullptr;
    // 0 none, 1 shallow, 2 deep.
    int32_t waterState = 0;
    float healthClock = 0.0f;
    // 0 normal, 1 sliding, 2 falling.
    int32_t movementState = 0;
    uint32_t flags = 0;
    // Non-zero refuses grabs.
    int32_t grabBlocked = 0;
    int32_t reactChangeCount = 0;
    vyk::BehaviorCreator reactChanges[kHistorySize] = {};
    int32_t historyPos = 0;
    vyk::BehaviorCreator historyCreators[kHistorySize] = {};
    float historyTimes[kHistorySize] = {};
    struct InputSample {
        float age;
        float analog[4];
    };
    struct InputRecord {
        bool enabled = false;
        float lifetime = 1.0f;
        vyk::List<InputSample> samples;
    } inputRecord;
    struct Accessory {
        int32_t key = 0;
        WeakCreature creature;
    };
    // Exactly one slot; a key of 0 is a free one.
    vyk::Array<Accessory> accessories;
    // The class data's six sounds, made by the root behaviour; the state stops and deletes them.
    struct SoundDestroyer {
        void operator()(vyk::SoundInst* sound) const;
    };
    std::unique_ptr<vyk::SoundInst, SoundDestroyer> sounds[MalrekClassRecord::kSoundCount];
    WeakCreature stealthKillMarker;
    // 0 to 1.
    float markerFade = 0.0f;
    // Copied by CanGrab.
    vyk::Vec3 grabCachePosition;
    vyk::Vec3 grabCacheRotation;
    int32_t stickDirection = kStickNone;
    bool stickDirectionChanged = false;
    // The player's two walkers over the planner's faces.
    Polywalker walkers[2];
    // The animation state the player last requested.
    int32_t animState = 0;
    // The slope the player slides on while the movement state is 1.
    vyk::Vec3 slideNormal;
    // A creature the player touches in front and behind, with its position at the last contact step.
    struct Contact {
        bool active = false;
        WeakCreature creature;
        vyk::Vec3 lastPosition;
    };
    enum ContactSlot : int32_t { kContactFront = 0, kContactBack = 1 };
    Contact contacts[2];
    // While above 0 no ledge is found; counted down with the root's timers.
    float ledgeLockout = 0.0f;
    // The landing timer and its start value; the walk-off pair an edge walked off sets.
    float landingTimer[2] = {};
    // Set by the super jump's flight, landing and settling while they wait for the camera's transition.
    uint8_t superJumpCameraWait = 0;
    // Set when a super jump's aiming ends and when it lands: the landing lock, and the restart timer of the
    // aiming's end; each is the timer, counted down with the root's timers, and its start value.
    float landingLockTimer[2] = {};
    float superJumpRestartTimer[2] = {};
    float walkOff[2] = {};
    // How far below a ledge's top the ground must stay clear for the player to hang from it.
    float ledgeHangClearance = 0.0f;
    // The class data's weapon damage table (not owned) and the factor its damages take while the flags
    // word's WeaponEmpowered is set.
    const MalrekWeaponDamage* weaponDamages = nullptr;
    int32_t weaponDamageCount = 0;
    float weaponDamageFactor = 1.0f;

    // The player's surroundings: ground, water, burning, damage over time and stealth ground, kept by the
    // root behaviour's per-frame pass and its end of tick, and their class data (effects, depths, rates,
    // the slide angle, the shadow and the forward probe).
    MalrekEnvironment environment;
    vyk::Vec3 groundNormal{0.0f, 0.0f, 1.0f};
    // The face the ground probe stands the player on, when it met a triangle.
    CFace groundFace;
    bool hasGroundFace = false;
    // Seconds in the air while wedged.
    float airTime = 0.0f;
    // Scripts set it to keep the player out of water.
    bool noWater = false;
    // The fire effects run while the switch is on.
    bool burning = false;
    // Damage per second, beside the scripts' otherDamageRate.
    float burnDamageRate = 0.0f;
    float waterDamageRate = 0.0f;
    float damageRumbleCountdown = 0.0f;
    float damageRumbleStart = 0.0f;
    float wadingSpeedFactor = 0.0f;
    // What the water-surface effects were made with: the two emission intervals of the first effect of a
    // pair, the emission count of the second (indexed as MalrekEnvironmentTune::WaterSurface).
    float waterSurfaceBase[MalrekEnvironmentTune::kWaterSurfaceCount][2] = {};
    // The bone movement under the water of the last eight frames.
    static constexpr int32_t kBoneMovementRing = 8;
    float boneMovement[kBoneMovementRing] = {};
    int32_t boneMovementPos = 0;
    int32_t boneMovementCount = 0;
    // Stealth ground: whether the player can be seen in the shadow (unless locked), how many shadows cover
    // the player, and inside a stealth area the last position in its shadow and whether it is held.
    bool stealthVisible = false;
    bool stealthVisibilityLocked = false;
    int32_t shadowCounter = 0;
    bool stealthAreaHolding = false;
    vyk::Vec3 lastStealthPosition;
    // The forward probe's: the ladder's test and the cosine a wall must face back by.
    vyk::TargetTest ladderTest;
    float wallCosine = 0.0f;
    // Engaging, combat mode, awareness and interaction: the root behaviour's per-frame passes and the
    // player behaviours' target switches.
    // Creature state answers: ready to fight, and the two that put a creature out of the fight.
    static constexpr int32_t kFightingState = 16;
    static constexpr int32_t kOutOfFightStates[] = {24, 25};
    // The direction of a switch to the next creature counterclockwise, all around.
    static constexpr float kSwitchAround = 360.0f;
    // A manual switch holds its target this many seconds against automatic reselection.
    static constexpr float kSwitchHold = 10.0f;
    // The engage sight probe runs between points this high above the player and the candidate.
    static constexpr float kSightLift = 60.0f;
    // The camera mode words of combat (snarling), combat and normal play.
    static constexpr int32_t kCameraSnarl = 3;
    static constexpr int32_t kCameraCombat = 2;
    static constexpr int32_t kCameraNormal = 1;
    // The awareness sectors, and the list of the creatures whose sensor state is 25.
    enum Sector : int32_t { kSectorFront, kSectorNegative, kSectorPositive, kSectorRear, kSectorDown, kSectorCount };
    struct SectorEntry {
        WeakCreature creature;
        float distanceSquared = 0.0f;
    };
    // Chooses the engage target among the sensor's creatures for the direction: 0 keeps a switched target
    // while the switch holds, else the best ranked; +-pi/2 the nearest in angle on that side and 360 the
    // next counterclockwise, never the current one. True when a target is set.
    bool SelectEngageTarget(float direction);
    bool SelectEngageTargetAmong(float direction, const vyk::Array<CreatureSensor::Sensed>& sensed);
    // The angle moved by whole turns into [-pi, pi]; one already inside is left exactly as it is.
    static float WrapRelativeAngle(float angle);
    // While true the root behaviour's combat-mode test does not run.
    bool IsCombatBlocked() const { return combatBlocked != 0; }

    float switchCountdown = 0.0f;
    float switchCountdownCopy = 0.0f;
    int32_t cameraMode = 0;
    int32_t combatBlocked = 0;
    float awarenessCountdown = 0.0f;
    float awarenessCountdownCopy = 0.0f;
    // Each ordered by distance, nearest first.
    vyk::Array<SectorEntry> sectors[kSectorCount];
    int32_t highestAwareness = 0;
    float awareDistance = 0.0f;
    bool suppressInteractionTests = false;
    vyk::Array<WeakCreature> engaged;
    float contactRadius = 0.0f;
    // Set while the player stands in a stealth area (the stealth ground rule's); nothing is engaged there.
    bool inStealthArea = false;

    // Attacks on the player and cinematics, as the player behaviours' shared handlers keep them.
    // The attack the player was last warned of, as its attacker announced it; its type is the kind and its
    // hit reaction the level the hit handler reads.
    GameMsgFields<8> incomingAttack;
    // The drawn weapon's bone tracker, which the guard has follow the blow it meets, and whether it does.
    BoneOrientTracker weaponTracker;
    bool trackingAttacker = false;
    // The phase of the attack warned of (7 when it is over or has struck) and its timer.
    int32_t attackPhase = 0;
    float attackTimer = 0.0f;
    // The player's count of consecutive blocks, which creatures asking for its attack state read.
    int32_t attackCounter = 0;
    // The cinematic playing; none outside cinematics.
    WeakCreature cinematic;
    // Presses of the get-up buttons counted while the player lies on the ground.
    int32_t getUpPresses = 0;
    // Combos, interaction and pushing. The combo running is a stealth kill; the interactable last used and
    // the flag its answer gave; the block held (pushEngaged), the block of the push or pull under way
    // (pushObject) and whether a hold, push or pull runs (pushing). The pushable in reach is pushTarget.
    bool stealthKill = false;
    WeakCreature lastInteracted;
    uint8_t interaction = 0;
    WeakCreature pushEngaged;
    WeakCreature pushObject;
    uint8_t pushing = 0;
    // The walker the hit reactions move the player with, so that a blow never pushes it off the walkable
    // faces.
    Polywalker& HitWalker() { return walkers[0]; }
    // After the player was placed elsewhere at once: the walkers stand where it now stands.
    void Teleported();

private:
    // The push target's answer for the direction (0 push, 2 pull).
    bool CanMovePushTarget(vyk::Behavior* asking, int32_t direction);
    // The head and torso orients stop and the look-at target is forgotten.
    void StopLookAt();
    // Whether the creature's facing and the player's agree for a stealth kill, and where it stands.
    bool StealthKillLineUp(Creature* target) const;
    // Sends a fade of one key to the player, the weapon and every accessory.
    void FadeTo(float duration, const vyk::Vec4& colour);
    // The marker's fade moves by dt over the time, at once for a time of 0 or less.
    static float FadeStep(float dt, float time);

    MalrekTuning* m_tune;
    MalrekClassData m_classData;
    MalrekHealth* m_health = nullptr;
    MalrekLore* m_lore = nullptr;
    std::unique_ptr<CreatureSensor> m_sensor;
    vyk::Array<vyk::RefCountPtr<vyk::ParticleEffect>> m_aura;
    bool m_combatMode = false;
};

} // namespace malrek
