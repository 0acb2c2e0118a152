#pragma once

#include "vykSys/containers/List.h"

#include <cstdint>

namespace malrek {
class MalrekState;
}

// Told of every change of the player's health (the HUD's health vial).
class MalrekHealthListener {
public:
    virtual ~MalrekHealthListener() = default;
    virtual void OnLevelSet(int32_t level) = 0;
    virtual void OnLevelRestored(int32_t level) = 0;
    virtual void OnReset() = 0;
    virtual void OnDamage(float amount) = 0;
    virtual void OnDrain(float amount) = 0;
    virtual void OnHeal(float amount) = 0;
    virtual void OnLevelUp() = 0;
};

// The player's health and its maximum, with the values the HUD shows, which follow them at the class
// data's rates. The player is dead when the shown health is 0. Health never drops below 0; the maximum of
// each lore level is the class data's level row. Listeners are told in registration order.
class MalrekHealth {
public:
    explicit MalrekHealth(malrek::MalrekState* state);
    MalrekHealth(const MalrekHealth&) = delete;
    MalrekHealth& operator=(const MalrekHealth&) = delete;

    // Listeners are not owned; one added twice is told twice.
    void AddListener(MalrekHealthListener* listener) { m_listeners.PushBack(listener); }
    void RemoveListener(MalrekHealthListener* listener);

    // Health, maximum and their shown values become the level's maximum health.
    void SetLevel(int32_t level);
    // After a resurrection: full health that the shown health climbs to from 0.
    void SetLevelRestoring(int32_t level);
    // Judged on the shown health: damage at or above it empties both.
    void TakeDamage(float amount);
    // Lowers the health toward the drain floor, a class-data percentage of the shown maximum; nothing at or
    // below the floor.
    void Drain(float amount);
    void Heal(float amount);
    // With the lore level already raised: health and maximum grow by the difference of the two rows.
    void LevelUp();
    void Reset();
    bool IsEmpty() const { return m_shownHealth == 0.0f; }
    // The health, shown and true, at 0 at once, as a damage of all that was left.
    void Kill() { TakeDamage(m_shownHealth > m_health ? m_shownHealth : m_health); }
    float GetFinalMaxHealth() const;
    // The maximum health of the level, the last row's for the level count.
    float GetMaxHealthForLevel(int32_t level) const;
    // The shown values move toward the true ones.
    void Update(float dt);

    float ShownHealth() const { return m_shownHealth; }
    float Health() const { return m_health; }
    float ShownMax() const { return m_shownMax; }
    float Max() const { return m_max; }

private:
    // The current lore level; 0 without a lore object.
    int32_t LoreLevel() const;
    template <class Call>
    void Tell(Call call)
    {
        for (MalrekHealthListener* listener : m_listeners)
            call(*listener);
    }

    vyk::List<MalrekHealthListener*> m_listeners;
    malrek::MalrekState* m_state;
    float m_shownHealth = 0.0f;
    float m_health = 0.0f;
    float m_shownMax = 0.0f;
    float m_max = 0.0f;
};
