#pragma once

#include "game/player/behaviors/PlayerBehavior.h"
#include "game/player/behaviors/harm/Dusters.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec4.h"

#include <cstdint>
#include <memory>

class SavedGameData;

namespace malrek {

// The player's death: the death animation of the kind, the health draining to nothing, the body turned to
// dust and faded out, the screen cut to black, then limbo. Hits and reactions pass the dying player by.
class DeathBehavior : public MalrekBehavior {
public:
    // Kinds from 0 to this are death animation states; the others play none.
    static constexpr int32_t kLastDeathAnim = 181;
    // The weapon layer's machine is held in this state while the player dies.
    static constexpr int32_t kWeaponLayerDeathState = 182;
    // The creature state and type answers before and after the dust, and the event creatures hear.
    static constexpr int32_t kDyingState = 24;
    static constexpr int32_t kDeadState = 25;
    static constexpr int32_t kDeadType = 10;
    static constexpr int32_t kDeathEvent = 24;
    // The limbo timer outlasts the screen cut by this much.
    static constexpr float kLimboMargin = 0.1f;
    // The model fade never takes less.
    static constexpr float kMinFadeTime = 0.5f;
    // A drain over no time at all takes this long instead.
    static constexpr float kMinDrainTime = 0.01f;
    // The accessory the dead body drops.
    static constexpr int32_t kDroppedAccessory = 1;

    // Full visibility back, the duster gone, combat checks again.
    ~DeathBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleGetHit(GetHitMsg& msg) override;
    bool HandleCreatureState(CreatureStateMsg& msg) override;
    bool HandleCreatureType(CreatureTypeMsg& msg) override;
    bool HandleReaction(ReactionMsg& msg) override;
    bool HandleCinematicStarting(CinematicStartingMsg& msg) override;
    // Once: the cut to black over the tuned time, and the HUD word cleared.
    void CutToBlack();

    uint8_t animating = 0;
    uint8_t dustStarted = 0;
    // Seconds since the death animation ended.
    float deathTime = 0.0f;
    uint8_t timing = 0;
    int32_t stateAnswer = kDyingState;
    int32_t typeAnswer = 0;
    std::unique_ptr<DeathDuster> duster;
    uint8_t soundPlayed = 0;
    uint8_t fadeStarted = 0;
    uint8_t turnToDust = 0;
    // The weapon let go at the dust time; deleted when the player leaves for limbo.
    WeakCreature droppedWeapon;
    uint8_t screenCutStarted = 0;
    float limboTimer = 0.0f;
    // Health per second.
    float drainRate = 0.0f;
    // The faded body has let its accessory go.
    uint8_t bodyGone = 0;
};

// Rebirth after a restore: the screen black and clearing, the player, its weapon and accessories shown
// again but transparent, a dust gathering into the body, then the player visible with a tint that fades.
class ResurrectBehavior : public MalrekBehavior {
public:
    static constexpr int32_t kRebornType = 10;
    // The rebirth's dust is let go once the rebirth has run this share of its duration.
    static constexpr float kDusterEnd = 1.01f;

    // Whatever the rebirth has not yet done is done: the tint cleared, the player visible, the sounds on.
    ~ResurrectBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleDetectorResults(vyk::DetectorResultsMsg& msg) override;
    bool HandleGetHit(GetHitMsg& msg) override;
    bool HandleCreatureType(CreatureTypeMsg& msg) override;
    bool HandleReaction(ReactionMsg& msg) override;
    bool HandleCinematicStarting(CinematicStartingMsg& msg) override;
    // The saved game's player values are taken; the restored player, weapon and accessories are shown,
    // transparent; the screen black, clearing.
    bool HandleRestoreGame(RestoreGameMsg& msg) override;

    uint8_t rebirthDone = 0;
    uint8_t soundPlayed = 0;
    uint8_t visibleRestored = 0;
    // Change to b_ready when the rebirth is done; a cinematic clears it.
    uint8_t readyAfter = 1;
    float rebirthTime = 0.0f;
    int32_t typeAnswer = kRebornType;
    vyk::Vec4 tint;
    std::unique_ptr<RebirthDuster> duster;
    // The accessories, the weapon in hand and the player, as the restore left them.
    vyk::Array<WeakCreature> faded;
    // The rebirth's dust was made (whether or not it could start).
    uint8_t dusterMade = 0;

private:
    // Where the game resumes (the player placed there, at rest), lore, dark gift, play time, and the weapon
    // and accessory reborn.
    void TakeSavedGame(const SavedGameData& game);
    // Every faded creature at the tint's amount.
    void TintFaded(float amount);
    // The tint cleared and the action lock released.
    void EndTint();
};

// Drowning: the drowning animation while the health drains toward 1, the screen cut, then the health at
// 0 and the saved game restored.
class WaterDeathBehavior : public MalrekBehavior {
public:
    static constexpr int32_t kDrownAnim = 170;
    static constexpr int32_t kDrownedAnim = 122;
    static constexpr int32_t kDrowningState = 24;
    static constexpr const char* kRumble = "GN_death_water";
    // The drain leaves at least this much health; the end takes the rest.
    static constexpr float kDrainFloor = 1.0f;

    ~WaterDeathBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleCreatureState(CreatureStateMsg& msg) override;

    float drownTime = 0.0f;
    uint8_t screenCutStarted = 0;
    float drainRate = 0.0f;
    uint8_t restored = 0;
};

vyk::Behavior* CreateDeathBehavior();
vyk::Behavior* CreateResurrectBehavior();
vyk::Behavior* CreateWaterDeathBehavior();

// The screen cut every death ends its picture with: to the colour over the time, or through the keys.
void SendScreenCut(const float* durations, const vyk::Vec4* colours, int32_t keys);
// One fade key to the creature: over the time to the colour.
void SendFade(Creature* creature, float duration, const vyk::Vec4& colour);
// The root's combat checks off while the player dies, lies or staggers, and on again after; nothing
// without a root.
void SetCombatChecksSuspended(MalrekState* state, bool suspended);
// The HUD's dark-gift selector takes input again, or not; nothing without a HUD.
void SetHudInput(bool enabled);

} // namespace malrek

// Between death and rebirth: the saved game is restored and the player waits, spending its frames, until
// the restore starts the rebirth. It has no b_ name: only a death leads to it.
class LimboBehavior : public malrek::MalrekBehavior {
public:
    ~LimboBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
};

vyk::Behavior* CreateLimboBehavior();
