#pragma once

#include "game/player/behaviors/JumpController.h"
#include "game/player/behaviors/PlayerBehavior.h"
#include "game/player/classdata/MalrekTuneRecord.h"
#include "game/player/state/MalrekState.h"

#include <cstdint>
#include <memory>

class MalrekHealth;
class MalrekLore;
struct MalrekTuning;

namespace malrek {

// The player creature's top-level behaviour: it owns the player state, the health and the lore, and fills
// the tuning record from the player class's class data.
class MalrekTopLevelBehavior : public PlayerBehavior {
public:
    // The jumps of the tuning record, in the class data's order.
    enum Jump : int32_t {
        kCombatUVJump,
        kCombatFVJump,
        kCombatFVVariant,
        kCombatBVJump,
        kCombatBVVariant,
        kCombatSVJump,
        kCombatSVVariant,
        kCombatFDVJump,
        kCombatFDVVariant,
        kCombatBDVJump,
        kCombatBDVVariant,
        kNormalJump,
        kSideVertJump,
        kNormalVariant1,
        kNormalVariant2,
        kNormalVariant3,
        kJumpCount,
    };
    static constexpr float kDegreesToRadians = 0.017453292f;
    // The creature's lighting while it is the player.
    static constexpr int32_t kLightingMode = 3;
    // The six sounds of the class data, in the state's order.
    static constexpr int32_t kSoundCount = MalrekClassRecord::kSoundCount;

    // Takes the tuning record, which the state owns from then on.
    explicit MalrekTopLevelBehavior(MalrekTuning* tune);
    ~MalrekTopLevelBehavior() override;

    // Makes the health and the lore (replacing those made before).
    void Init(const void* initData) override;
    // Fills the tuning record and the state from the class data image of the size, and writes 1 into the
    // image's first word, marking the class data applied.
    void ApplyClassData(void* image, int32_t size);
    // The gifts' powerups, values and colours from the class data; then stealth is selected when no usable
    // gift is, and no gift when stealth is not usable either.
    void ConfigureDarkGifts(const MalrekTuneRecord& record, const vyk::StructImageView& image);
    // An instance of the named sound into out; nothing for an empty name or one the sound manager lacks.
    static void LookupSound(const char* name, std::unique_ptr<vyk::SoundInst, MalrekState::SoundDestroyer>& out);
    // The normal jump and its three variants back from the tuning record.
    void RestoreJumps();
    void SetCombatTestSuspended(bool suspended) { m_combatTestSuspended = suspended; }
    bool CombatTestSuspended() const { return m_combatTestSuspended; }

    // The class data applied again.
    bool HandleNewInitData(vyk::NewInitDataMsg& msg) override;

    MalrekState& State() { return m_state; }
    MalrekHealth* Health() const { return m_health.get(); }
    MalrekLore* Lore() const { return m_lore.get(); }

    // The normal jump and its three variants; player behaviours may change them.
    JumpController jumps[4];

private:
    Creature* Player() const;
    // The class data image of the player creature's class, with its size; null without one.
    const void* ClassImage(int32_t* size) const;

    bool m_combatTestSuspended = false;
    // Before the health and the lore, which refer to it, so that it goes after them.
    MalrekState m_state;
    std::unique_ptr<MalrekHealth> m_health;
    std::unique_ptr<MalrekLore> m_lore;
};

} // namespace malrek
