#pragma once

#include "vykScene/creature/WeakCreature.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

class Creature;

// The creatures that may be sensed, each with its kind. A creature deleted meanwhile drops out.
class SensedCreatures {
public:
    struct Entry {
        WeakCreature creature;
        int32_t kind = 0;
    };

    // A creature registered again keeps one entry, with the new kind.
    static void Register(Creature* creature, int32_t kind);
    static void Unregister(Creature* creature);
    // The creature's kind, 16 when it is not registered.
    static int32_t KindOf(const Creature* creature);
    static const vyk::Array<Entry>& Entries();
};

// What one creature senses of the sensable creatures: every 'period' seconds, those within its range, each
// with whether it is in sight, the state it answers and its kind.
class CreatureSensor {
public:
    struct Sensed {
        WeakCreature creature;
        bool inSight = false;
        int32_t state = 0;
        int32_t kind = 0;
    };

    // The sense block is the class data's; its values are copied. checks and period are the sensor's last
    // two settings: the sight checks of one update and the seconds between updates.
    CreatureSensor(Creature* owner, const float senseBlock[4], float range, int32_t checks, float period);

    // Counts the period down; when it has passed, the in-range list is made again.
    void Update(float dt);
    float Range() const { return m_range; }
    float Period() const { return m_period; }
    int32_t Checks() const { return m_checks; }
    float SenseValue(int32_t i) const { return i >= 0 && i < 4 ? m_senseBlock[i] : 0.0f; }
    // What the last update found; inSight is whether the creature is currently seen.
    const vyk::Array<Sensed>& InRange() const { return m_inRange; }
    // Appends the tracked creatures within the radius of the centre whose kind is in the mask (bit 1 <<
    // kind), or is includeKind.
    void CollectInRadius(vyk::Array<Creature*>& list, uint32_t kindMask, const vyk::Vec3& centre, float radius,
                         int32_t includeKind) const;

private:
    void Sense();

    WeakCreature m_owner;
    float m_senseBlock[4];
    float m_range;
    int32_t m_checks;
    float m_period;
    float m_countdown = 0.0f;
    vyk::Array<Sensed> m_inRange;
};
