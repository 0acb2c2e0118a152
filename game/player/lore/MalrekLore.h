#pragma once

#include "vykScene/creature/WeakCreature.h"
#include "vykSys/containers/List.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

class Creature;
class MalrekClassData;

namespace vyk {
class ParticleEffect;
}

namespace malrek {
class MalrekState;
}

// The player's lore: what feeding gathers toward the next lore level, the level, and the lore orbs that fly
// from a victim to the player and add their lore when they have finished playing. The shown values follow
// the true ones at the class data's rate; the level rises in Update once the shown lore reaches the shown
// threshold. A level equal to the level count is the last one reached, and lore stays pinned there.
class MalrekLore {
public:
    // The most orbs one call of QueueLoreOrbs queues.
    static constexpr int32_t kMaxOrbsQueued = 1024;

    // The creature is the player's, the orbs' destination.
    MalrekLore(Creature* creature, malrek::MalrekState* state);
    // Lets go of the orbs still in flight.
    ~MalrekLore();
    MalrekLore(const MalrekLore&) = delete;
    MalrekLore& operator=(const MalrekLore&) = delete;

    // At level start, from scripts and saved games: the level (held within 0 and the level count), the lore
    // (cut to its threshold) and the health of the level.
    void SetLevel(int32_t level, float lore);
    // After a resurrection: the lore starts over from 0 (the threshold when it is negative) plus the lore
    // given, and the health climbs back.
    void SetLevelRestoring(int32_t level, float lore);
    void AddLore(float amount) { m_lore += amount; }
    // As a victim's drained fraction grows from `from` to `to`: the orbs that part of its total lore is
    // worth, trunc(total / lore per orb x to) - trunc(total / lore per orb x from). None when the lore per
    // orb is 0 or less.
    void QueueLoreOrbs(float from, float to, float total, Creature* victim);
    // One orb at the victim, following the player, played and queued.
    void SpawnLoreOrb();
    int32_t LevelAfterQueuedLore() const;
    int32_t GetLevelCount() const;
    // The last row's threshold: the HUD lore bar's scale.
    float GetFinalThreshold() const;
    int32_t QueuedOrbCount() const { return m_orbs.Count(); }
    // The oldest orb in flight, or null.
    vyk::ParticleEffect* OldestOrb() const;
    // The row of a level: the level count reads the last row; 0 without rows.
    static int32_t ClampLevel(const MalrekClassData& data, int32_t level);
    int32_t ClampLevel(int32_t level) const;
    void Update(float dt);

    int32_t Level() const { return m_level; }
    float ShownLore() const { return m_shownLore; }
    float Lore() const { return m_lore; }
    float ShownThreshold() const { return m_shownThreshold; }
    float Threshold() const { return m_threshold; }

private:
    const MalrekClassData& ClassData() const;
    // The level held within 0 and the level count: levels come from class data, scripts and saved games.
    int32_t ValidLevel(int32_t level) const;
    float ThresholdOf(int32_t level) const;
    // Steps 3 and 4 of Update: the level-up and the absorption of one finished orb.
    void RaiseLevel();
    void AbsorbFinishedOrb();

    int32_t m_level = 0;
    float m_shownLore = 0.0f;
    float m_lore = 0.0f;
    float m_shownThreshold = 0.0f;
    float m_threshold = 0.0f;
    WeakCreature m_victim;
    WeakCreature m_creature;
    malrek::MalrekState* m_state;
    // Oldest first.
    vyk::List<vyk::RefCountPtr<vyk::ParticleEffect>> m_orbs;
};
