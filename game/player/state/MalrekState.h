#pragma once

#include "game/player/classdata/MalrekClassData.h"

class MalrekHealth;
class MalrekLore;

namespace malrek {

// The player's state: everything that survives the constant replacement of player behaviours. The root
// behaviour hands it the class data of the player's class and the health and lore objects it owns; the
// state keeps them without owning them.
class MalrekState {
public:
    MalrekState() = default;
    MalrekState(const MalrekState&) = delete;
    MalrekState& operator=(const MalrekState&) = delete;

    void SetClassData(const MalrekClassData& classData) { m_classData = classData; }
    const MalrekClassData& ClassData() const { return m_classData; }

    void SetHealthAndLore(MalrekHealth* health, MalrekLore* lore)
    {
        m_health = health;
        m_lore = lore;
    }
    MalrekHealth* GetHealth() const { return m_health; }
    MalrekLore* GetLore() const { return m_lore; }

private:
    MalrekClassData m_classData;
    MalrekHealth* m_health = nullptr;
    MalrekLore* m_lore = nullptr;
};

} // namespace malrek
