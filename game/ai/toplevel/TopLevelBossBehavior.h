#pragma once

#include "game/ai/toplevel/TopLevelBaseBehavior.h"
#include "vykScene/query/ViewVolume.h"
#include "vykScene/template/StructImage.h"

#include <cstdint>

// Byte offsets of a boss class's tune record (its header toplevelbossTune.h). The record holds the ten
// blocks of the state record: the senses, the reactions (a non-zero first word makes the boss
// invulnerable), the combat block with its ranged part (the lose range its second word, the weapon
// description inside it), a further block, the feeding block, the model shadow (its kind word 12 in), the two lighting
// scales, the dark-gift highlight and two more. Its second word names the class's voice prefix, its third
// asks for the light death; its head-tracking table follows the blocks.
namespace BossRecord {
inline constexpr int64_t kHealth = 0;
inline constexpr int64_t kVoicePrefix = 4;
inline constexpr int64_t kDeathLite = 8;
inline constexpr int64_t kBlocks[ActorStateData::kTuneBlockCount] = {12, 76, 284, 840, 844, 876, 960, 968, 992, 1004};
inline constexpr int64_t kSight = 12;
inline constexpr int64_t kReaction = 76;
inline constexpr int64_t kCombat = 284;
inline constexpr int64_t kLoseRange = 288;
inline constexpr int64_t kWeapons = 300;
// What a feeding player drains from the dead boss: health, lore, the seconds it takes and the bone drunk
// from.
inline constexpr int64_t kFeedHealth = 844;
inline constexpr int64_t kFeedLore = 848;
inline constexpr int64_t kFeedDrainTime = 852;
inline constexpr int64_t kFeedBone = 856;
inline constexpr int64_t kShadow = 876;
inline constexpr int64_t kShadowKind = 888;
inline constexpr int64_t kAmbientScale = 960;
inline constexpr int64_t kLightScale = 964;
inline constexpr int64_t kHeadTable = 1020;
inline constexpr int64_t kHeadTableRows = 4;
inline constexpr int64_t kSize = kHeadTable + 32 * kHeadTableRows;
} // namespace BossRecord

// A read-only view of a boss class's tune record. The image is outside data: every field is read within
// it, so a short or damaged one reads its missing fields as 0, its blocks as absent and its weapons as none.
class BossTune {
public:
    BossTune() = default;
    BossTune(const void* image, int32_t size) : m_image(image, size) {}

    float Health() const { return m_image.Float(BossRecord::kHealth); }
    // The start of the class's voice sounds' names; null when the class names none.
    const char* VoicePrefix() const { return m_image.Text(BossRecord::kVoicePrefix); }
    bool DeathLite() const { return m_image.Word(BossRecord::kDeathLite) != 0; }
    // The rows of the head-tracking table that lie inside the image.
    vyk::StructImageView HeadTable() const;
    bool Invulnerable() const { return m_image.Word(BossRecord::kReaction) != 0; }
    float LoseRange() const { return m_image.Float(BossRecord::kLoseRange); }
    vyk::SenseSettings Sight() const
    {
        vyk::SenseSettings settings{};
        m_image.Read(BossRecord::kSight, settings);
        return settings;
    }
    WeaponDescription Weapons() const { return WeaponDescription(m_image, BossRecord::kWeapons); }
    MeleeCombatTune Combat() const { return MeleeCombatTune(m_image, BossRecord::kCombat); }
    vyk::CreatureShadowDesc Shadow() const
    {
        return ReadShadowDescription(m_image, BossRecord::kShadow, BossRecord::kShadowKind);
    }
    float AmbientScale() const { return m_image.Float(BossRecord::kAmbientScale); }
    float LightScale() const { return m_image.Float(BossRecord::kLightScale); }
    // Block i of the state record, null when the image does not reach its start and the next block's.
    const void* Block(int32_t i) const;
    const vyk::StructImageView& View() const { return m_image; }

private:
    vyk::StructImageView m_image;
};

// The state record of a boss: the combat record, a word its script keeps (0 at start) and the class's tune
// record.
struct BossStateData : CombatActorStateData {
    int32_t bossWord = 0;
    BossTune bossTune;
};

// "toplevelboss", the root behaviour of a boss: fills its combat state from its class's tune record and
// leaves the rest to its script. It loses a target by range or sight alone, cannot be stealth-killed, asks
// its script whether telekinesis may act on it and, dead, lets the player feed on it.
class TopLevelBossBehavior : public TopLevelBaseBehavior {
public:
    static constexpr const char* kBehaviorName = "toplevelboss";
    // The boss script's class and its telekinesis query.
    static constexpr const char* kBossScriptClass = "bossscript";
    static constexpr const char* kTelekinesisQuery = "ontelekinesisquery";
    static constexpr int32_t kLightingMode = 3;

    TopLevelBossBehavior();
    ~TopLevelBossBehavior() override;
    vyk::String Name() override;
    void Start(const void* initData, const void* classData) override;
    void* GetStateData() override { return &m_state.maxHealth; }
    void* GetCombatStateData() override { return &m_state.maxHealth; }
    // Beyond the lose range horizontally, or out of sight; height plays no part.
    bool IsTargetLost(Creature* target) override;

    void HandleEndOfTickProcess(vyk::EndOfTickProcessMsg& msg) override;
    bool HandleStealthKillQuery(StealthKillQueryMsg& msg) override;
    bool HandleIsTelekinesisSelectable(IsTelekinesisSelectableMsg& msg) override;
    bool HandleIsTelekinesisActionable(IsTelekinesisActionableMsg& msg) override;
    // A dead boss takes up "getsucked" for the player who comes to feed on it.
    bool HandleBloodSuckQuery(BloodSuckQueryMsg& msg) override;

    BossStateData& BossState() { return m_state; }

private:
    // The boss script's answer whether telekinesis may act on it (any object but none); no without a boss
    // script.
    bool ScriptAllowsTelekinesis();

    BossStateData m_state;
};

// Registers "toplevelboss" with the behaviour manager, in place of anything registered under the name.
void RegisterTopLevelBossBehavior();
