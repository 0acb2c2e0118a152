#pragma once

#include "game/player/behaviors/JumpController.h"
#include "game/player/behaviors/PlayerBehavior.h"
#include "game/player/classdata/MalrekTuneRecord.h"
#include "game/player/classdata/MalrekWeaponTune.h"
#include "game/player/state/EffectCreatureSlot.h"
#include "game/player/state/MalrekState.h"
#include "game/save/SavedGameManager.h"

#include "vykRender/effect/ParticleEffect.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>
#include <memory>

struct GameEffectState;
class MalrekHealth;
class MalrekLore;
struct MalrekTuning;

namespace malrek {

// The player creature's top-level behaviour: it owns the player state, the health and the lore, and fills
// the tuning record from the player class's class data.
class MalrekTopLevelBehavior : public PlayerBehavior {
public:
    static constexpr float kDegreesToRadians = 0.017453292f;
    // The creature's lighting while it is the player.
    static constexpr int32_t kLightingMode = 3;
    // The six sounds of the class data, in the state's order.
    static constexpr int32_t kSoundCount = MalrekClassRecord::kSoundCount;

    // Takes the tuning record, which the state owns from then on.
    explicit MalrekTopLevelBehavior(MalrekTuning* tune);
    ~MalrekTopLevelBehavior() override;

    // The bones whose velocities relative to the body Integrate measures.
    static constexpr int32_t kTrackedBones[] = {6, 10, 4, 8, 3, 14, 31, 44, 30, 43};
    static constexpr int32_t kTrackedBoneCount = 10;
    // The ground snap at the start: a sphere of this radius swept from this far above the player.
    static constexpr float kSnapRadius = 20.0f;
    static constexpr float kSnapHeight = 32.0f;
    // The flags that keep the player's position out of Integrate's hands.
    static constexpr uint32_t kOwnMotion = MalrekState::HeightHeld | MalrekState::Swimming;
    // The creature's time-scale class while it is the player.
    static constexpr int32_t kTimeScaleClass = 2;
    // The pressure plates' script class and its events: pressed, and released.
    static constexpr const char* kPressurePlateClass = "pressureobjectscript";
    static constexpr int32_t kPlatePressedEvent = 22;
    static constexpr int32_t kPlateReleasedEvent = 23;

    // Makes the health and the lore (replacing those made before).
    void Init(const void* initData) override;
    // Takes the creature as the player, applies the class data, spawns and points the game camera, makes
    // b_ready the first player behaviour, sets the player on the ground and starts the level.
    void Start(const void* initData, const void* classData) override;
    // The frame's pass over the player's own systems, then the frame's time sliced over the player
    // behaviours; cinematics switch the attackers against the player off and on.
    bool HandleMsg(vyk::Msg& msg) override;
    // DispatchSliced over a copy of the frame, each slice integrated and every pending replacement
    // installed after it; a "draw_msg" installs none.
    bool DispatchMsg(vyk::Msg& msg) override;
    // The per-frame pass; leaves the message's time step at 0.
    void HandleProcess(vyk::ProcessMsg& msg) override;
    // Moves the player by the state's velocity and acceleration over the consumed time, and measures the
    // velocities of the body and the tracked bones.
    void Integrate(float slice);

    // Records the change in the state's history as well.
    void ChangeSubBehavior(vyk::BehaviorCreator creator, const void* initData) override;
    // Fills the tuning record and the state from the class data image of the size, and writes 1 into the
    // image's first word, marking the class data applied.
    void ApplyClassData(void* image, int32_t size);
    // The gifts' powerups, values and colours from the class data; then stealth is selected when no usable
    // gift is, and no gift when stealth is not usable either.
    void ConfigureDarkGifts(const MalrekTuneRecord& record, const vyk::StructImageView& image);
    // The locomotion values of the class data image into the tuning record.
    void ApplyMoveTune(const void* image, int32_t size);
    // The melee-attack values of the class data's attack record.
    void ApplyAttackTune(const void* image, int32_t size);
    // The dark gifts' values, and the super jump's and telekinesis' after them.
    void ApplyDarkGiftTune(const void* image, int32_t size);
    // The crossbow's values and the weapons' damage table, which the state's attacks look their damage up in.
    void ApplyRangedTune(const void* image, int32_t size);
    // The tuning's feeding values from the class data's feed record.
    void ApplyFeedTune(const void* image, int32_t size);
    // The ladder, ledge and wall-hug values of the class data's climb record.
    void ApplyClimbTune(const void* image, int32_t size);
    // An instance of the named sound into out; nothing for an empty name or one the sound manager lacks.
    static void LookupSound(const char* name, std::unique_ptr<vyk::SoundInst, MalrekState::SoundDestroyer>& out);
    // The active jump back to the tuning record's normal jump and its profiles.
    void RestoreJumps();
    void SetCombatTestSuspended(bool suspended) { m_combatTestSuspended = suspended; }
    bool CombatTestSuspended() const { return m_combatTestSuspended; }

    // Combat mode, engaging, contacts, awareness, interaction and the debug overlay.
    // The react actions these read, by their number in the a_ table.
    enum Action : int32_t {
        kActionCombatHold = 1,
        kActionFaceSnarl = 2,
    };
    // The weapon's draw sequences when combat mode begins, in stealth and out of it.
    static constexpr const char* kWeaponOutSilent = "WEAPON_OUT_SILENT_RUNNING::MALREK";
    static constexpr const char* kWeaponOutRunning = "WEAPON_OUT_RUNNING::MALREK";
    // The interesting event of entering combat unarmed and out of stealth.
    static constexpr int32_t kCombatEvent = 3;
    // Whether the react action holds now.
    bool ActionHoldsNow(int32_t action);
    // The tuning's engage, combat, contact and awareness values from the class data's engage record.
    void ApplyEngageTune();
    // Tells the creatures, picks a target, sets the combat camera and draws the weapon.
    void EnterCombat();
    // Drops the target, back to the normal camera, the weapon put away.
    void LeaveCombat();
    // The frame's test: the hold action keeps combat mode; released, it ends one timeout later. The
    // contacts follow.
    void UpdateCombatMode(float dt);
    // The creatures the player touches in front and behind.
    void UpdateContacts();
    // The awareness period's passes and the look-at target.
    void UpdateAwarenessPeriod();
    // The sensor's creatures sorted into the direction sectors, each nearest first.
    void UpdateSectors();
    void SortIntoSectors(const vyk::Array<CreatureSensor::Sensed>& sensed);
    // How aware the creatures around are of the player; the music registers follow.
    void UpdateAwareness();
    void UpdateAwarenessAmong(const vyk::Array<CreatureSensor::Sensed>& sensed);
    // The best objects to pick up, use, push and feed on, and the interaction target among them.
    void FindInteraction();
    // Tells the interaction target and the feeding candidate that the player engages them.
    void SendEngage();
    // Whether the selected dark gift can be used now (react flag 47); a failed try is told to the gift.
    bool CanUseDarkGift();
    // The overlay of debug flag group 8; never handles the message.
    bool DrawDebugOverlay(vyk::DrawMsg& msg);
    bool HandleDraw(vyk::DrawMsg& msg) override { return DrawDebugOverlay(msg); }
    float CombatTimer() const { return m_combatTimer; }
    bool CombatTimerRunning() const { return m_combatTimerRunning; }
    // While false the awareness pass offers no feeding candidate and the state lets nobody be fed on.
    bool feedingAllowed = true;
    // What the react rules read of the root and the player behaviours set: the ladder-exit timer (counted
    // down with the frame's timers; no ladder is grabbed before it runs out) with the value it started
    // from, and two switches.
    float ladderExitTimer[2] = {};
    bool blocked = false;
    bool noInAirAcceleration = false;
    // The interaction flags of creature types 0 to 14: a pickup, a thing to use, a thing to push, always
    // food, and food once out of the fight.
    enum Interaction : uint32_t {
        kInteractDyingFood = 0x1,
        kInteractPickup = 0x2,
        kInteractUse = 0x4,
        kInteractPush = 0x8,
        kInteractFood = 0x10,
    };
    static uint32_t InteractionFlags(int32_t type);
    // The dark-gift button.
    static constexpr int32_t kGiftButton = 99;

    bool HandleCinematicStarting(CinematicStartingMsg& msg) override;
    bool HandleCinematicFinishing(CinematicFinishingMsg& msg) override;
    // The class data applied again.
    bool HandleNewInitData(vyk::NewInitDataMsg& msg) override;


    // The player's surroundings: effects, water, burning, stealth ground, the ground under the player,
    // platforms, the forward probe, the head and the free-fly switch.
    // Ground states.
    enum Ground : int32_t { kOnGround = 0, kSliding = 1, kInAir = 2 };
    // The ground probe: a sphere of this radius from this far above the player to this far below (0 in the
    // air and on ladders); the vertical correction on the ground follows at most this speed; a slide
    // looks this far ahead.
    static constexpr float kGroundProbeRadius = 1.0f;
    static constexpr float kGroundProbeAbove = 16.0f;
    static constexpr float kGroundProbeBelow = 8.0f;
    static constexpr float kGroundSnapSpeed = 120.0f;
    static constexpr float kSlideLookAhead = 12.0f;
    // The stealth-shadow probe, from this far above the player to this far below.
    static constexpr float kStealthProbeAbove = 12.0f;
    static constexpr float kStealthProbeBelow = 36.0f;
    // Wall contacts while falling: steeper than this vertical part of the normal (about ten degrees).
    static constexpr float kWallContactLimit = 0.173f;
    // Every this many ticks the player subscribes to "process_msg" afresh.
    static constexpr int32_t kResubscribeTicks = 60;
    // The fury and weapon effects stand on this bone.
    static constexpr int32_t kFuryBone = 201;
    // The engage marker stands this far above the marked bone.
    static constexpr float kMarkerHeight = 2.0f;
    // The effect-creature slots.
    enum EffectSlot : int32_t { kFurySlot, kGlowSlot, kWadingSlot, kEffectSlotCount };

    // The surroundings' record of the class data image, with the forward probe's test and cosine.
    void ApplyEnvironment(const void* image, int32_t size, const char* className);
    // The creature's shadow as the class data describes it.
    void CreateShadow();
    // The fire list, the four water-surface effects and the water list from the class data; names,
    // types and effects that are missing are skipped.
    void CreateLoopingEffects();
    // The class data's marker effect, stopped before and emitting nothing, marking no one.
    void CreateEngageMarker();
    void StartBurning();
    void StopBurning();
    void UpdateFireTransforms();
    void StopWaterEffects();
    // The frame's water: the surface effects, deep water's hold and the water death.
    void UpdateWater();
    void ApplyDamageOverTime(float dt);
    void UpdateStealthGround();
    // The fury, weapon-glow and wading effects, the engage marker and the spawned creature's end.
    void UpdateEffectCreatures(float dt);
    // The ground probe at the end of each tick: ground state, slide, platform, burning ground.
    void UpdateGround(float dt);
    // Tells the plates' scripts when the pressure plate under the player changes (null: none).
    void StandOnPlate(Creature* plate);
    // Moves the player with its platform's motion of the frame.
    void RidePlatform(float dt);
    // A ladder or a wall ahead.
    void ProbeAhead();
    void UpdateHeadOrientation();
    // The free-fly cheat mode on and off.
    void UpdateCheatMode();
    void HandleEndOfTickProcess(vyk::EndOfTickProcessMsg& msg) override;
    // Marks the player wedged when the walls met while falling leave no way out; never handled.
    bool HandleCollisionPostmortem(vyk::CollisionPostmortemMsg& msg) override;
    // A "FallToDeath" detector met starts the fall to death.
    bool HandleDetectorResults(vyk::DetectorResultsMsg& msg) override;
    // The record b_falltodeath is entered with: the default words, then the detector's contact.
    struct FallToDeathRecord {
        MalrekState* state;
        int32_t word;
        vyk::ContactReport contact;
    };
    // The death of damage over time and of drowning in deep water.
    static constexpr int32_t kDeathAnimState = 122;
    // The surface name the ground's attribute gives; empty without one.
    static vyk::String GroundSurfaceName(const vyk::ProbeResult& hit);
    // Changes the player behaviour to the named one with a default record.
    void ChangeToPlayerBehavior(const char* name);
    // Whether the player's behaviour is of the kind the react tables name.
    bool IsBehavior(const char* name);
    // The player's effects are frozen by the debug switch and by the level's switch.
    static bool EffectsFrozen();
    // The first water-surface effect of the pair and the second placed and rated by the player's speed and
    // the bones' movement under the surface; whether either splashes.
    bool UpdateSurfaceEffects(int32_t first, const vyk::Matrix& at, float surfaceZ);
    // The marker goes on the engage target in combat and off when combat, the target or its bone change.
    void UpdateEngageMarker(bool combat);
    // The game's record of a playing effect; null for none.
    static GameEffectState* EffectStateOf(vyk::ParticleEffect* effect);
    // Whether the weapon in hand is a polearm.
    bool HoldsPolearm() const;
    EffectCreatureSlot* GetEffectSlot(int32_t slot) const { return m_effectSlots[slot].get(); }
    vyk::ParticleEffect* EngageMarker() const { return m_engageMarker.Get(); }
    Creature* MarkedCreature() const { return m_markedCreature.Get(); }
    const vyk::Array<vyk::RefCountPtr<vyk::ParticleEffect>>& FireEffects() const { return m_fireEffects; }
    const vyk::Array<vyk::RefCountPtr<vyk::ParticleEffect>>& WaterEffects() const { return m_waterEffects; }
    vyk::ParticleEffect* WaterSurfaceEffect(int32_t i) const { return m_waterSurface[i].Get(); }

    MalrekState& State() { return m_state; }

    // The player's motion between frames: the behaviours set the velocity, the vertical gravity (the
    // tuning's magnitude, negated, until a jump or a fall sets another) and an acceleration that lasts one
    // slice; Integrate adds the constant acceleration and the gravity to it.
    struct Motion {
        vyk::Vec3 velocity;
        vyk::Vec3 constantAcceleration;
        vyk::Vec3 acceleration;
        float gravity = -784.0f;
        // The largest float until the first slice is integrated.
        vyk::Vec3 previousPosition{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
        vyk::Vec3 measuredVelocity;
        vyk::Array<vyk::Vec3> bonePositions;
        vyk::Array<vyk::Vec3> boneVelocities;
    } motion;
    // A creature whose script plays an effect of the player; it goes once its script has run to its end.
    Creature* spawnedCreature = nullptr;
    // Ends the spawned creature's script, so that the creature goes at the next frame; nothing without one.
    void FinishScriptedEffect();
    // The rupture's emitter: one at a time, held until its creature goes.
    WeakCreature ruptureEmitter;
    bool healthDrain = true;
    float frameCountdown = 0.0f;
    MalrekHealth* Health() const { return m_health.get(); }
    MalrekLore* Lore() const { return m_lore.get(); }

    // The jump the player behaviours steer by: a copy of a tuned controller and of the normal jump's
    // profiles (by JumpDirection), which the behaviours may change until RestoreJumps; the air-speed limits
    // of the jump kind applied, air control switched off, and a fall that ends lying on the ground.
    JumpController activeJump;
    JumpProfile activeProfiles[kJumpDirectionCount];
    float airLimitForward = 0.0f;
    float airLimitSide = 0.0f;
    float airLimitBack = 0.0f;
    uint8_t noAirControl = 0;
    uint8_t landLying = 0;

    // Weapons in hand, checkpoints and the messages the root answers for the player as a whole.
    // The weapon message's words: its action (0 pick up, 1 draw, 2 sheathe), the player's bone the weapon
    // goes to, how many hands hold it (2: both) and the weapon creature.
    // The state's weapon goes to the message's bone of the player, linked to the player.
    virtual void DrawWeapon(WeaponLinkMsg& msg);
    // Answers whether the player is in combat mode.
    virtual bool GetCombatMode(vyk::IsInCombatModeMsg& msg);
    virtual void LinkWeapon(WeaponLinkMsg& msg);
    // The message's weapon becomes the candidate; a candidate is taken in hand, the held weapon dropped first.
    virtual void PickUpWeapon(WeaponLinkMsg& msg);
    virtual void SheatheWeapon(WeaponLinkMsg& msg);
    // Lets the held weapon go; the weapon's answer to being dropped, false without one.
    virtual bool DropWeapon(WeaponLinkMsg& msg);
    // Keeps where the game resumes and has the saved-game manager capture the game.
    void Checkpoint(CheckpointMsg& msg);
    // The player's values as a saved game keeps them.
    SavedPlayerRecord SavedGameRecord() const;
    // The class data's creature class is kept loaded, and its blur creature spawned under its name.
    void StartClassCreatures();
    // The class data's hit sound of the level for the last hit's attack kind; empty when it names none.
    const char* HitReactSound(int32_t level) const;
    // The animation states the player's weapon layers play on.
    static constexpr int32_t kWeaponInHandLayer = MalrekState::kWeaponInHandLayer;
    static constexpr const char* kWeaponInHandSequence = "WEAPON_IN_HAND::MALREK";
    // The interesting event of a weapon drawn.
    static constexpr int32_t kWeaponDrawnEvent = 3;
    // The weapon states the root tells the weapon: sheathed, drawn, picked up.
    static constexpr int32_t kWeaponSheathed = 0;
    static constexpr int32_t kWeaponDrawn = 1;
    static constexpr int32_t kWeaponPickedUp = 3;
    // The attack kind of a hit sound for a last hit without an attack id.
    static constexpr int32_t kUnknownAttackKind = 8;
    bool HandleWeaponLink(WeaponLinkMsg& msg) override;
    bool HandleDropWeapon(DropWeaponMsg& msg) override;
    bool HandleGetWeapons(GetWeaponsMsg& msg) override;
    bool HandleBlurControl(BlurControlMsg& msg) override;
    bool HandleCheckpoint(CheckpointMsg& msg) override;
    bool HandleAniEventWhatToLink(vyk::AniEventWhatToLinkMsg& msg) override;
    bool HandleIsPlayer(vyk::IsPlayerMsg& msg) override;
    bool HandlePostResetAllCreatures(vyk::PostResetAllCreaturesMsg& msg) override;
    bool HandleHide(vyk::HideMsg& msg) override;
    bool HandleRegionDumpLoad(vyk::RegionDumpLoadMsg& msg) override;
    bool HandleCreatureState(CreatureStateMsg& msg) override;
    bool HandleCreatureType(CreatureTypeMsg& msg) override;
    bool HandlePlayDeathAnim(PlayDeathAnimMsg& msg) override;
    bool HandleAniEventCamera_SetCurrentSetupByName(AniEventCamera_SetCurrentSetupByNameMsg& msg) override;
    bool HandleAniEventCamera_PlayBoneCamera(AniEventCamera_PlayBoneCameraMsg& msg) override;
    bool HandleAniEventCamera_PlayBoneCameraSetByName(AniEventCamera_PlayBoneCameraSetByNameMsg& msg) override;
    bool HandleAniEventCamera_FollowMasterCreature(AniEventCamera_FollowMasterCreatureMsg& msg) override;
    bool HandleAniEventCamera_SetShake_Simple(AniEventCamera_SetShake_SimpleMsg& msg) override;
    bool HandleControlBoneOrient(ControlBoneOrientMsg& msg) override;
    bool HandleFall(FallMsg& msg) override;
    bool HandleGetCaptionedName(GetCaptionedNameMsg& msg) override;
    bool HandleSetDamageRate(SetDamageRateMsg& msg) override;
    bool HandleGetGameSurfaceName(GetGameSurfaceNameMsg& msg) override;
    bool HandleStartHitReactSound(StartHitReactSoundMsg& msg) override;
    bool HandleRestoreGame(RestoreGameMsg& msg) override;
    bool HandleAddRemoveAccessory(AddRemoveAccessoryMsg& msg) override;
    bool HandleGetAccessories(GetAccessoriesMsg& msg) override;
    bool HandleGetMotion(GetMotionMsg& msg) override;

    // Start's bone-orient handles: the head's look-at, the torso's held level, and the third, the current
    // orient handle. Each is the eye joint, the machine it takes and the bones it turns with their weights.
    struct OrientSetup {
        int32_t eyeJoint;
        int32_t machine;
        int32_t boneCount;
        int32_t bones[4];
        float weights[4];
    };
    static constexpr OrientSetup kOrientSetups[MalrekState::kOrientCount] = {
        {16, 7, 4, {23, 24, 15, 16}, {0.3f, 0.5f, 0.75f, 1.0f}},
        {57, 5, 4, {52, 53, 56, 57}, {0.1f, 0.3f, 0.5f, 0.75f}},
        {201, 4, 3, {44, 45, 201}, {0.5f, 0.75f, 1.0f}},
    };
    // The current orient handle's own blend time and turn limit.
    static constexpr float kCurrentOrientBlend = 0.0333f;
    static constexpr float kCurrentOrientLimit = 1000.0f;
    // The collision words the player's collideable gets at the start: bits cleared and set in the
    // categories, and set in the mask.
    static constexpr uint32_t kClearedCategories = 0x8;
    static constexpr uint32_t kAddedCategories = 0x20800;
    static constexpr uint32_t kAddedMask = 0x10000;

protected:
    void SliceConsumed(float consumed) override;

private:
    // Start's steps of its own: the three bone-orient handles on the player's animation (none without
    // one); the state's attack words, cinematic and combat timer cleared; the collision words.
    void MakeBoneOrients(Creature* player);
    void ClearStartState();
    static void SetStartCollisionFlags(Creature* player);

    Creature* Player() const;
    // The class data image of the player creature's class, with its size; null without one.
    const void* ClassImage(int32_t* size) const;

    // Stealth when the selected gift is not usable and stealth is, else none.
    void SelectUsableGift();

    // Hands a write of the current game the player's values while the root lives.
    class SaveLink final : public SavedGamePlayerLink {
    public:
        explicit SaveLink(const MalrekTopLevelBehavior& root) : m_root(root) {}
        void FillRecord(SavedPlayerRecord& record) const override { record = m_root.SavedGameRecord(); }

    private:
        const MalrekTopLevelBehavior& m_root;
    };

    bool m_combatTestSuspended = false;
    bool m_combatTimerRunning = false;
    float m_combatTimer = 0.0f;
    float m_combatTimeout = 0.0f;
    // Before the health and the lore, which refer to it, so that it goes after them.
    MalrekState m_state;
    // The damage table the state points at; its names lie in the class data image.
    MalrekWeaponDamages m_weaponDamages;
    SaveLink m_saveLink{*this};
    std::unique_ptr<MalrekHealth> m_health;
    std::unique_ptr<MalrekLore> m_lore;

    // The surroundings' effects: the slots, the looping effects and the engage marker with what it marks.
    std::unique_ptr<EffectCreatureSlot> m_effectSlots[kEffectSlotCount];
    // Slot 0 holds the weapon's own fury effect.
    bool m_furyFromWeapon = false;
    vyk::Array<vyk::RefCountPtr<vyk::ParticleEffect>> m_fireEffects;
    // The bone of each fire effect.
    vyk::Array<int32_t> m_fireBones;
    vyk::Array<vyk::RefCountPtr<vyk::ParticleEffect>> m_waterEffects;
    vyk::RefCountPtr<vyk::ParticleEffect> m_waterSurface[MalrekEnvironmentTune::kWaterSurfaceCount];
    vyk::RefCountPtr<vyk::ParticleEffect> m_engageMarker;
    WeakCreature m_markedCreature;
    int32_t m_markedBone = -1;
};

// Whether the player slides on what the probe hit: a normal rising less than the slide cosine, a "Slide"
// surface, or a creature of a sliding kind.
bool IsSlideSurface(const vyk::ProbeResult& result, float slideCosine);

vyk::Behavior* CreateMalrekTopLevelBehavior();
// Registers "malrek" with the behaviour manager; a second call changes nothing.
void RegisterMalrekBehavior();

} // namespace malrek
