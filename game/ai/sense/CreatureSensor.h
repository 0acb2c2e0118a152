#pragma once

#include "vykScene/creature/WeakCreature.h"
#include "vykScene/query/ViewVolume.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>

class Creature;

namespace vyk {
class RenderDevice;
}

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

// What one creature senses of the sensable creatures: every 'period' seconds, those of the kinds in its
// type mask within its range, each with the state it answers, its distance and, with the sight mode,
// whether the owner sees it. Each pass also sorts what changed into three sets: the creatures that came
// into sight, those that left it, and those whose range band (the count of distance marks at or below
// their distance, with the band mode) or state changed, or that are newly tracked. The owner reads the
// sets and empties them; a pass starts them afresh.
class CreatureSensor {
public:
    // The mode bits.
    static constexpr int32_t kBands = 1;
    static constexpr int32_t kSight = 2;

    struct Sensed {
        WeakCreature creature;
        // The kind the creature was registered with.
        int32_t kind = 0;
        int32_t state = 0;
        // The creature the sensed one reports besides itself; none answers one, so it stays empty.
        WeakCreature other;
        float distance = 0.0f;
        bool inSight = false;
        int32_t band = 0;
    };

    CreatureSensor(Creature* owner, const vyk::SenseSettings& settings, float range, uint32_t typeMask, int32_t modes,
                   float period);

    // Counts the period down; when it has passed, the tracked list and the sets are made again.
    void Update(float dt);
    float Range() const { return m_range; }
    void SetRange(float range) { m_range = range; }
    float Period() const { return m_period; }
    int32_t Modes() const { return m_modes; }
    uint32_t TypeMask() const { return m_typeMask; }
    const vyk::SenseSettings& Settings() const { return m_settings; }
    // Every creature the last pass tracked; inSight is whether it was seen then.
    const vyk::Array<Sensed>& InRange() const { return m_inRange; }
    // The tracked creature of the name or the address, null when none.
    const Sensed* Find(const vyk::String& name) const;
    const Sensed* Find(const Creature* creature) const;
    // The sets of the last pass; the owner empties them once it has read them.
    vyk::Array<Sensed>& IntoSight() { return m_intoSight; }
    vyk::Array<Sensed>& OutOfSight() { return m_outOfSight; }
    vyk::Array<Sensed>& Changed() { return m_changed; }
    // The next update makes a pass at once and reports every tracked creature anew, as if just found.
    void ResetEvents();
    // The distance marks of the range bands, kept unique and ascending.
    void ClearMarks() { m_marks.Clear(); }
    void AddMark(float distance);
    const vyk::Array<float>& Marks() const { return m_marks; }
    // Appends the tracked creatures within the radius of the centre whose kind is in the mask (bit 1 <<
    // kind), or is includeKind.
    void CollectInRadius(vyk::Array<Creature*>& list, uint32_t kindMask, const vyk::Vec3& centre, float radius,
                         int32_t includeKind) const;

private:
    void Sense();
    int32_t BandOf(float distance) const;

    WeakCreature m_owner;
    vyk::SenseSettings m_settings;
    float m_range;
    uint32_t m_typeMask;
    int32_t m_modes;
    float m_period;
    float m_countdown = 0.0f;
    bool m_reportAnew = false;
    vyk::Array<float> m_marks{vyk::AllocKind::Game};
    vyk::Array<Sensed> m_inRange{vyk::AllocKind::Game};
    vyk::Array<Sensed> m_intoSight{vyk::AllocKind::Game};
    vyk::Array<Sensed> m_outOfSight{vyk::AllocKind::Game};
    vyk::Array<Sensed> m_changed{vyk::AllocKind::Game};
};

// Draws the outline of what the creature senses at its position and heading: the near radius (the low-level
// sight range) within plus or minus its yaw, extended to the far radius (the normal sight range) within
// plus or minus the normal yaw; angles in degrees.
void DrawSenseView(vyk::RenderDevice& device, const Creature& creature, const vyk::SenseSettings& settings);
