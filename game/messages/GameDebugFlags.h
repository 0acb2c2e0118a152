#pragma once

#include "vykSys/debug/DebugFlags.h"

#include <cstdint>

// The game's own debug-flag groups: switches of the game's features, of the player and of the enemies.
// Every game module may test them (DebugFlags::IsSet with the group and flag numbers below); the game's
// hook registers them once the engine's groups exist.
constexpr uint32_t kDebugGame = 7;
constexpr uint32_t kDebugPlayer = 8;
constexpr uint32_t kDebugEnemy = 9;
constexpr uint32_t kDebugFeature = 10;
// The level-load menu: one entry per level of the gamekeeper's table, made by the game's hook.
constexpr uint32_t kDebugLevelLoad = 11;
// The most used flags of the other groups, each mirroring its flag.
constexpr uint32_t kDebugMostUsed = 12;

namespace GameDebugFlag {
enum : uint32_t {
    DisplayRenderedFontTest, ShowCameraZLag, ShowCaptions, DontShowMonsterPrints, ShowSuperjumpDebugStuff,
    AllowAbortFromCinematics, WeaponsAreNotBreakable, ShowWeaponHitpoints, ShowAnalogController,
    DisableMalreksHeadtracking, ShowLadderPivotPoints, DrawPushableGrids, DebugTrajectories,
    DrawPathFromMalrekToCharmVictim, DebugRumbleEffects, DrawWardgateDetectionFields, ShowDetectorDebugStuff,
    VessasSecretFlag, PrintWeaponStates, ShowWeaponAnimations,
    Count
};
}

namespace PlayerDebugFlag {
enum : uint32_t {
    DrawMalreksEnemySenseStuff, ShowMalreksBehaviors, ShowMalreksPosition, DebugMalreksGrabAttacks,
    ShowMalreksVelocity, ShowMalreksPlatformInfo, ShowMalreksAnimations, ShowMalreksFacing,
    ShowMalreksSelectAiming, ShowMalreksLore, ShowMalreksHitPoints, DontUseDebugHealth, MalreksInvulnerable,
    HideMalrekDuringDarkGiftTargeting, ShowMalreksChargeMovePoints, ShowElapsedPlayerTime,
    DisplayLadderAndEdgeGrabProbes, ShowMalrekClipChanges, DarkGiftsAlwaysAvailable, IgnoreWaterForMalrek,
    ShowCheckpointInfo, ShowMalreksBlockingPreference,
    Count
};
}

namespace EnemyDebugFlag {
enum : uint32_t {
    Timings, CombatMessages, CombatStuff, SightViewVolume, HearingRange, ChaseStuff, FleeStuff, RangeCombatStuff,
    Names, Behaviors, Animations, Polywalk, GotoposLowlevel, Position, ShowEnemyClipChanges, DisableEnemies,
    EnemiesAlwaysBlock, SoundPaths,
    Count
};
}

namespace FeatureDebugFlag {
enum : uint32_t {
    InvertSelectUpDown, DontUseDeathDustEffect, EnableSaveRestoreGameUI, ShowSuperJumpAreas,
    TrackRangedCombatTarget, UseRightStickInMenu, AllowAttackThruWalls, ShowDarkGiftNameInMenu,
    UseOriginalMalrek,
    Count
};
}

// The descriptors of the game's groups whose flags are fixed: "Ashgrave Specific Flags" (kDebugGame), "ZR2
// Malrek Debug Flags" (kDebugPlayer), "ZR2 Enemy Debug Flags" (kDebugEnemy), "ZR2 New Feature Enable Flags"
// (kDebugFeature) and "ZR2 Most Used Flags" (kDebugMostUsed); null for any other number. The game's hook
// registers them (DebugFlags::Register), each flag then starting from its option.
const DebugFlagGroup* GameFlagGroup(uint32_t group);
