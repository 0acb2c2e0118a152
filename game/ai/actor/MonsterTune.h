#pragma once

#include "game/ai/combat/MeleeCombatTune.h"
#include "game/ai/weapons/WeaponDescription.h"
#include "vykRender/fx/CreatureShadow.h"
#include "vykScene/query/ViewVolume.h"
#include "vykScene/template/StructImage.h"

#include <cstddef>
#include <cstdint>

class Creature;

// The shadow an AI creature's class asks for: its kind (2 shadow volume, 3 model shadow) and its reach.
struct MonsterShadowRecord {
    int32_t kind;
    float maxDistance;
    float fadeStart;
    float maxSlope;
};
static_assert(sizeof(MonsterShadowRecord) == 16);

// The head of an AI creature class's tune record (its header toplevelaiTune.h), little-endian and packed.
struct MonsterTuneRecord {
    float health;
    WeaponDescriptionRecord weapons;
    MonsterShadowRecord shadow;
    int32_t noCharm; // nonzero: the creature may not be charmed
};
static_assert(sizeof(MonsterTuneRecord) == 56);
static_assert(offsetof(MonsterTuneRecord, weapons) == 4 && offsetof(MonsterTuneRecord, shadow) == 36 &&
              offsetof(MonsterTuneRecord, noCharm) == 52);

// The blocks that follow the combat block, in this order: perception (the creature's sense settings: the
// sight entries, then the hearing range and factor at 48 and 52), reactions, the dark-gift highlight, the
// head-look bones and the mind the monster's script reads. Their offsets are from the start of the record.
namespace MonsterTuneLayout {
inline constexpr int64_t kPerception = sizeof(MonsterTuneRecord) + MeleeCombatTune::kSize;
inline constexpr int64_t kReaction = kPerception + int64_t(sizeof(vyk::SenseSettings));
inline constexpr int64_t kHighlight = kReaction + 208;
inline constexpr int64_t kHeadLook = kHighlight + 24;
inline constexpr int64_t kMind = kHeadLook + 16;
inline constexpr int64_t kEnd = kMind + 140;
} // namespace MonsterTuneLayout

// Byte offsets in the mind block: the monster kind (0 to 7, the sensed type it is registered with follows
// from it), the seconds without alarm after which it forgets, the range of its sensing and highlight (0:
// none), the radius it protects, whether it ignores everything, whether it lights up as the player nears,
// for each of the 12 stealth kills the killer's offsets along and across the line between the two, and its
// voice: the two indexes of its voice code's letters, the code's text in their place when there is one,
// whether the voice number stays out of its sounds' names, and whether it has no voice at all (1).
namespace MindBlock {
inline constexpr int32_t kKind = 0;
inline constexpr int32_t kCalmDown = 4;
inline constexpr int32_t kSensingRange = 8;
inline constexpr int32_t kProtectRadius = 12;
inline constexpr int32_t kIgnoreEverything = 16;
inline constexpr int32_t kHighlight = 20;
inline constexpr int32_t kStealthAlign = 24;
inline constexpr int32_t kStealthKills = 12;
inline constexpr int32_t kVoiceFirst = 120;
inline constexpr int32_t kVoiceSecond = 124;
inline constexpr int32_t kVoiceCode = 128;
inline constexpr int32_t kVoiceNoNumber = 132;
inline constexpr int32_t kVoiceOff = 136;
} // namespace MindBlock

// Byte offsets in the reaction block: word 0 zero makes the creature vulnerable; from word 1 the hit
// sounds, five hit levels for each of eight weapon classes (names); then the switches and names the held,
// thrown and landing creature reads.
namespace ReactionBlock {
inline constexpr int32_t kInvulnerable = 0;
inline constexpr int32_t kHitSounds = 4;
inline constexpr int32_t kSpecialBlockable = 176; // zero: a class-3 attack can be neither evaded nor blocked
inline constexpr int32_t kDecapitation = 180;
inline constexpr int32_t kSplashSound = 184;
inline constexpr int32_t kSplashEffect = 188;
inline constexpr int32_t kSplashSlowdown = 192;
inline constexpr int32_t kLayTime = 196;
inline constexpr int32_t kGetUpAtOnce = 200;
inline constexpr int32_t kDiesOnBack = 204;
} // namespace ReactionBlock

// One highlight entry of the dark-gift highlight block: the ramp's key time, the colour and the strength.
struct HighlightEntry {
    float key;
    float red;
    float green;
    float blue;
    float value;
};
static_assert(sizeof(HighlightEntry) == 20);

// Byte offsets in the highlight block.
namespace HighlightBlock {
inline constexpr int32_t kCharmBone = 0;
inline constexpr int32_t kSelectionEntries = 4;
inline constexpr int32_t kSelectionCount = 8;
inline constexpr int32_t kTargetEntries = 12;
inline constexpr int32_t kTargetCount = 16;
inline constexpr int32_t kTelekinesisBone = 20;
} // namespace HighlightBlock

// A read-only view of an AI creature class's tune record. The image is outside data: every field, name
// and row is read within it, so a short or damaged image reads its missing fields as 0 and its weapons as
// none. The view does not own the image.
class MonsterTune {
public:
    MonsterTune() = default;
    MonsterTune(const void* image, int32_t size) : m_image(image, size) {}

    float Health() const { return m_image.Float(offsetof(MonsterTuneRecord, health)); }
    WeaponDescription Weapons() const { return WeaponDescription(m_image, offsetof(MonsterTuneRecord, weapons)); }
    int32_t ShadowKind() const { return m_image.Word(offsetof(MonsterTuneRecord, shadow)); }
    MonsterShadowRecord Shadow() const
    {
        MonsterShadowRecord shadow{};
        m_image.Read(offsetof(MonsterTuneRecord, shadow), shadow);
        return shadow;
    }
    bool NoCharm() const { return m_image.Word(offsetof(MonsterTuneRecord, noCharm)) != 0; }
    // The melee combat block, right after the head.
    MeleeCombatTune Combat() const { return MeleeCombatTune(m_image, kCombatOffset); }
    static constexpr int64_t kCombatOffset = sizeof(MonsterTuneRecord);
    // A word, float or name of a later block, 0 or null outside the image.
    int32_t Word(int64_t block, int32_t offset) const { return m_image.Word(block + offset); }
    float Float(int64_t block, int32_t offset) const { return m_image.Float(block + offset); }
    const char* Text(int64_t block, int32_t offset) const { return m_image.Text(block + offset); }
    // The address of the block, null when the image does not hold it whole.
    const void* Block(int64_t offset, int64_t size) const
    {
        return offset + size <= m_image.Size() ? m_image.Bytes() + offset : nullptr;
    }
    // A word or float of the mind block.
    int32_t MindWord(int32_t offset) const { return m_image.Word(MonsterTuneLayout::kMind + offset); }
    float MindFloat(int32_t offset) const { return m_image.Float(MonsterTuneLayout::kMind + offset); }
    vyk::SenseSettings Perception() const
    {
        vyk::SenseSettings settings{};
        m_image.Read(MonsterTuneLayout::kPerception, settings);
        return settings;
    }
    // The hit sound of the weapon class (0 to 7) and hit level (0 to 4); null for any other or none.
    const char* HitSound(int32_t weaponClass, int32_t hitLevel) const;
    // The highlight entry of the selection (target false) or target list; false past its end.
    int32_t HighlightCount(bool target) const;
    bool HighlightAt(bool target, int32_t index, HighlightEntry& entry) const;
    const vyk::StructImageView& View() const { return m_image; }

private:
    vyk::StructImageView m_image;
};

// The tune image of the creature's class, empty without a class.
vyk::StructImageView ClassTuneImage(const Creature* creature);

// One block of a class's tune record, found by its address (an entry of a state record's tuneBlocks) in the
// class image. Every word, float and name is read within the image, so a block that is not in it reads as
// zeros and nulls.
class TuneBlockView {
public:
    TuneBlockView() = default;
    TuneBlockView(const vyk::StructImageView& image, const void* block);

    int32_t Word(int32_t offset) const { return m_offset < 0 ? 0 : m_image.Word(m_offset + offset); }
    float Float(int32_t offset) const { return m_offset < 0 ? 0.0f : m_image.Float(m_offset + offset); }
    const char* Text(int32_t offset) const { return m_offset < 0 ? nullptr : m_image.Text(m_offset + offset); }

private:
    vyk::StructImageView m_image;
    int64_t m_offset = -1;
};

// The model shadow description of a class record at the offset, its kind word at kindOffset: the fields a
// class gives, the computed ones left for CreateCreatureShadow. Read within the image.
vyk::CreatureShadowDesc ReadShadowDescription(const vyk::StructImageView& image, int64_t offset, int64_t kindOffset);
