#pragma once

#include "game/world/missiles/MissileLauncher.h"
#include "vykScene/collision/TargetTest.h"
#include "vykScene/template/StructImage.h"

#include <cstddef>
#include <cstdint>

// Where a creature must stand to start an attack, or its target for the blow to land, measured from the
// creature: the range it tries to attack from, the horizontal distance and height-difference bands, and
// the angles off its heading to the left (positive) and right, in degrees.
struct AttackRegion {
    float optimalRange;
    float minRange;
    float maxRange;
    float minHeight;
    float maxHeight;
    float leftAngle;
    float rightAngle;
};
static_assert(sizeof(AttackRegion) == 28);

// Three chances in percent, for the three choices of a roll.
struct ChanceTriple {
    float chances[3];
};
static_assert(sizeof(ChanceTriple) == 12);

// A special attack of the tune data.
struct SpecialAttackEntry {
    int32_t spare;
    float chance;
    AttackRegion triggerPos;
    AttackRegion hitPos;
};
static_assert(sizeof(SpecialAttackEntry) == 64);

// An unstoppable attack of the tune data: its regions, the block its alignment test is made from and
// whether it is a grab.
struct UnstoppableAttackEntry {
    int32_t spare;
    float chance;
    AttackRegion triggerPos;
    AttackRegion hitPos;
    vyk::TargetTestTuneBlock alignment;
    int32_t reserved[51];
    int32_t grab;
};
static_assert(sizeof(UnstoppableAttackEntry) == 372);
static_assert(offsetof(UnstoppableAttackEntry, alignment) == 64 && offsetof(UnstoppableAttackEntry, grab) == 368);

// A creature's melee combat tune block, read in place from its class's tune image at a block offset. Every
// field is read within the image, so a short or damaged image reads its missing fields as 0 and its tables
// as empty; the pointer slots hold offsets within the whole image. The view does not own the image. A block
// of a ranged fighter goes on past the melee part with the ranged part (kRangedSize bytes in all).
class MeleeCombatTune {
public:
    // The block's size and the byte offsets the melee family reads.
    static constexpr int32_t kSize = 484;
    static constexpr int32_t kRangedSize = 556;
    enum Offset : int32_t {
        kCombatRadius = 4,
        kSampleWindow = 8,
        kTurnStep = 12,
        kBareHandClass = 16,
        kMayRun = 52,
        kAttackChance = 56,
        kBusyTargetAttackChance = 60,
        kApproachTime = 64,
        kPostHitTime = 68,
        kBlockyThreshold = 72,
        kHitSource = 76,
        kComboCommitment = 80,
        kSpecialCommitment = 84,
        kUnstoppableCommitment = 88,
        kComboLength = 92,
        kTriggerPos = 96,
        kComboHitPos = 124,
        kComboHitPosCount = 128,
        kInitialBranch = 132,
        kBlockyBranch = 144,
        kAttackingBranch = 156,
        kAfterBlockStartBranch = 168,
        kAfterHitStartBranch = 180,
        kAfterBlockLinkerBranch = 192,
        kAfterHitLinkerBranch = 204,
        kAfterBlockEndBranch = 216,
        kAfterBlockSpecialBranch = 228,
        kSpecials = 240,
        kSpecialCount = 244,
        kUnstoppables = 248,
        kUnstoppableCount = 252,
        kCounterAfterBlock = 256,
        kCounterAfterDuck = 268,
        kCounterAfterDodge = 280,
        kDefendTime = 292,
        kLaughChance = 296,
        kMaxBlocks = 300,
        kDefaultDefence = 308,
        kRepeatDefence = 320,
        kAfterBlockDefence = 332,
        kAfterDuckDefence = 344,
        kAfterDodgeDefence = 356,
        kPostHitDefence = 368,
        kLightAttackDefence = 380,
        kHeavyAttackDefence = 388,
        kDodgeBranch = 400,
        kOptimalRange = 412,
        kRangeTolerance = 416,
        kNeverRetreat = 420,
        kManeuverTime = 424,
        kHopChance = 428,
        kHopCooldown = 432,
        kTiredComboCount = 436,
        kTiredAfterComboChance = 440,
        kTiredAfterUnstoppableChance = 444,
        kTiredManeuverTime = 448,
        kStandGroundChance = 452,
        kApproachAttackChance = 456,
        kCircleChance = 460,
        kMinCircleTime = 464,
        kMaxCircleTime = 468,
        kCrawlTime = 472,
        kCrawlHealthPercent = 476,
        kCrawlHealth = 480,
        // The ranged part: nonzero when the creature may fight at range; nonzero to warn when it fights
        // at range without a ranged weapon drawn; the band it shoots from; seconds between shots; shots
        // (a byte) before a reload; the launch description of its missiles.
        kRangedAttack = 484,
        kRangeWeaponRequired = 492,
        kMinRange = 496,
        kMaxRange = 504,
        kShotInterval = 508,
        kShotsPerLoad = 512,
        kLaunch = 516,
    };

    MeleeCombatTune() = default;
    MeleeCombatTune(const vyk::StructImageView& image, int64_t offset) : m_image(image), m_offset(offset) {}

    float Float(int32_t offset) const { return m_image.Float(m_offset + offset); }
    int32_t Word(int32_t offset) const { return m_image.Word(m_offset + offset); }
    ChanceTriple Triple(int32_t offset) const
    {
        ChanceTriple triple{};
        m_image.Read(m_offset + offset, triple);
        return triple;
    }
    AttackRegion Region(int32_t offset) const
    {
        AttackRegion region{};
        m_image.Read(m_offset + offset, region);
        return region;
    }

    float CombatRadius() const { return Float(kCombatRadius); }
    float SampleWindow() const { return Float(kSampleWindow); }
    float TurnStep() const { return Float(kTurnStep); }
    bool MayRun() const { return Word(kMayRun) != 0; }
    float AttackChance() const { return Float(kAttackChance); }
    float BusyTargetAttackChance() const { return Float(kBusyTargetAttackChance); }
    float ApproachTime() const { return Float(kApproachTime); }
    float PostHitTime() const { return Float(kPostHitTime); }
    int32_t ComboLength() const { return Word(kComboLength); }
    AttackRegion TriggerPos() const { return Region(kTriggerPos); }
    bool RangedAttack() const { return Word(kRangedAttack) != 0; }
    bool RangeWeaponRequired() const { return Word(kRangeWeaponRequired) != 0; }
    float MinRange() const { return Float(kMinRange); }
    float MaxRange() const { return Float(kMaxRange); }
    float ShotInterval() const { return Float(kShotInterval); }
    uint8_t ShotsPerLoad() const
    {
        uint8_t shots = 0;
        m_image.Read(m_offset + kShotsPerLoad, shots);
        return shots;
    }
    LaunchDescription Launch() const { return LaunchDescription(m_image, m_offset + kLaunch); }

    // The tables: their rows that lie inside the image, and row i copied (false when it does not).
    int32_t ComboHitPosCount() const { return Count<AttackRegion>(kComboHitPos, kComboHitPosCount); }
    bool ComboHitPos(int32_t i, AttackRegion& out) const { return RowAt(kComboHitPos, kComboHitPosCount, i, out); }
    int32_t SpecialCount() const { return Count<SpecialAttackEntry>(kSpecials, kSpecialCount); }
    bool Special(int32_t i, SpecialAttackEntry& out) const { return RowAt(kSpecials, kSpecialCount, i, out); }
    int32_t UnstoppableCount() const { return Count<UnstoppableAttackEntry>(kUnstoppables, kUnstoppableCount); }
    bool Unstoppable(int32_t i, UnstoppableAttackEntry& out) const
    {
        return RowAt(kUnstoppables, kUnstoppableCount, i, out);
    }

    const vyk::StructImageView& Image() const { return m_image; }
    int64_t BlockOffset() const { return m_offset; }

private:
    template <class T>
    int32_t Count(int32_t slot, int32_t count) const
    {
        return m_image.RowCount<T>(m_offset + slot, Word(count));
    }
    template <class T>
    bool RowAt(int32_t slot, int32_t count, int32_t i, T& out) const
    {
        return i >= 0 && i < Count<T>(slot, count) && m_image.Row(m_offset + slot, i, out);
    }

    vyk::StructImageView m_image;
    int64_t m_offset = 0;
};
