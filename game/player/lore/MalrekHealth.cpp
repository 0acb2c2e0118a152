/*
 * Holds the true health and maximum beside the values shown for them; events change the true ones,
 * and Update slides the shown ones after them. Damage and death go by the shown health, so a drain
 * only kills once the display has caught up. Listeners are told after the values have changed and
 * can read the new state.
 */
#include "game/player/lore/MalrekHealth.h"

#include "game/player/lore/MalrekLore.h"
#include "game/player/state/MalrekState.h"

#include <algorithm>

namespace {

// Health is never below 0, whatever the class data's rows and floor say.
float NotBelowZero(float health)
{
    return std::max(health, 0.0f);
}

} // namespace

MalrekHealth::MalrekHealth(malrek::MalrekState* state) : m_state(state) {}

void MalrekHealth::RemoveListener(MalrekHealthListener* listener)
{
    // Removes the first match only, so a listener added twice needs two calls. An unknown listener
    // is ignored.
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if (*it == listener) {
            m_listeners.Erase(it);
            return;
        }
    }
}

void MalrekHealth::SetLevel(int32_t level)
{
    m_max = m_shownMax = GetMaxHealthForLevel(level);
    m_health = m_shownHealth = NotBelowZero(m_max);
    Tell([level](MalrekHealthListener& l) { l.OnLevelSet(level); });
}

void MalrekHealth::SetLevelRestoring(int32_t level)
{
    const float full = GetMaxHealthForLevel(level);
    m_max = m_shownMax = full;
    m_health = NotBelowZero(full);
    m_shownHealth = 0.0f;
    Tell([full](MalrekHealthListener& l) { l.OnHeal(full); });
    Tell([level](MalrekHealthListener& l) { l.OnLevelRestored(level); });
}

void MalrekHealth::TakeDamage(float amount)
{
    // With 40 true and 60 shown after a drain, a damage of 50 leaves 0 true and 10 shown, which
    // Update then runs down. With 80 true and 30 shown after a heal, a damage of 30 empties both.
    if (m_shownHealth > amount) {
        // The shown health may lie above the true one (after a drain): the true one stops at 0.
        m_health = NotBelowZero(m_health - amount);
        m_shownHealth -= amount;
    } else {
        m_health = m_shownHealth = 0.0f;
    }
    Tell([amount](MalrekHealthListener& l) { l.OnDamage(amount); });
}

void MalrekHealth::Drain(float amount)
{
    // A drain floor of 25 with a shown maximum of 200 stops the drain at 50 health. Listeners get
    // the amount asked for, even when the floor cut it.
    const float floor = NotBelowZero(m_state->ClassData().DrainFloor() * 0.01f * m_shownMax);
    if (!(m_health > floor))
        return;
    m_health = std::max(m_health - amount, floor);
    Tell([amount](MalrekHealthListener& l) { l.OnDrain(amount); });
}

void MalrekHealth::Heal(float amount)
{
    m_health = NotBelowZero(std::min(m_health + amount, m_max));
    Tell([amount](MalrekHealthListener& l) { l.OnHeal(amount); });
}

void MalrekHealth::LevelUp()
{
    const int32_t level = LoreLevel();
    // Going from a row of 100 to one of 120 turns 50 health into 70. Level 0 has no row before it,
    // so its rise is 0.
    const float rise = GetMaxHealthForLevel(level) - GetMaxHealthForLevel(std::max(level, 1) - 1);
    m_health = NotBelowZero(m_health + rise);
    m_max += rise;
    Tell([](MalrekHealthListener& l) { l.OnLevelUp(); });
}

void MalrekHealth::Reset()
{
    m_health = m_shownHealth = 0.0f;
    Tell([](MalrekHealthListener& l) { l.OnReset(); });
}

float MalrekHealth::GetFinalMaxHealth() const
{
    const MalrekClassData& data = m_state->ClassData();
    return data.LevelRow(data.LevelCount() - 1).maxHealth;
}

float MalrekHealth::GetMaxHealthForLevel(int32_t level) const
{
    const MalrekClassData& data = m_state->ClassData();
    return data.LevelRow(MalrekLore::ClampLevel(data, level)).maxHealth;
}

void MalrekHealth::Update(float dt)
{
    const MalrekClassData& data = m_state->ClassData();
    if (m_shownMax < m_max)
        m_shownMax = std::min(m_shownMax + dt * data.HealthRiseRate(), m_max);
    // Each step is cut at the true health, so a falling value lands on exactly 0, which IsEmpty
    // compares against.
    if (m_shownHealth < m_health)
        m_shownHealth = std::min(m_shownHealth + dt * data.HealthRiseRate(), m_health);
    else if (m_shownHealth > m_health)
        m_shownHealth = std::max(m_shownHealth - dt * data.HealthFallRate(), m_health);
}

int32_t MalrekHealth::LoreLevel() const
{
    const MalrekLore* lore = m_state->GetLore();
    return lore ? lore->Level() : 0;
}
