#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

class Random;
struct CreatureLevel;
struct CreatureRenderState;

// Decides once per frame, for every live creature, whether it is simulated and with how much time: near
// and seen creatures every frame, unseen or farther ones at the level keeper's reduced rate with a little
// jitter, and beyond the cut-off rarely or never. The decision is the creature's skip bits and step time
// in its render record, which the creature tick obeys. Distances to the nearest camera view are offered to
// anyone who asks. What it reads of the world is registered with it: the running level by the scene, the
// positions of the active camera views by the views whenever they move.
class CreatureSimLod {
public:
    // The squared distance when no view is active.
    static constexpr float kNoViewDistanceSq = 3.4028235e38f;
    // The reduced step without a level keeper: 60 Hz.
    static constexpr float kDefaultInterval = 0.016666668f;

    // The game's scheduler, drawing on the engine's random generator.
    static CreatureSimLod& Instance();

    // Draws its jitter and far timers from random, which outlives it.
    explicit CreatureSimLod(Random& random);

    // The running level, not owned; null: no level.
    void SetLevel(const CreatureLevel* level) { m_level = level; }
    const CreatureLevel* Level() const { return m_level; }
    // The camera positions of the active camera views, copied.
    void SetViewPositions(const Array<Vec3>& positions);

    // The per-frame entry, called before the scripts and the creature tick.
    void Update(float dt);
    // Works out the creature's near and far distances; size counts in sized mode only.
    void InitCreature(CreatureRenderState& creature, float size) const;

    float NearestViewDistanceSq(const Vec3& point) const;
    float NearestViewDistance(const Vec3& point) const;

    // The square of the level's simulation distance as the last Update published it; 0 for a negative
    // distance. Particle effects read it.
    float SimulationDistanceSq() const { return m_simulationDistanceSq; }

private:
    void UpdateDefaultMode(float dt);
    void UpdateSizedMode(float dt);
    // Sets the step time from the accumulated time: a creature that is near and was seen takes all of it,
    // any other one steps by the interval.
    void ApplyReducedStep(CreatureRenderState& creature, float viewDistanceSq, float dt, float interval, bool jitter);
    // Whether this frame jitters the reduced steps: one frame in a hundred.
    bool DrawJitter();

    Random& m_random;
    const CreatureLevel* m_level = nullptr;
    Array<Vec3> m_viewPositions{AllocKind::VykRender};
    // Counts sized-mode calls; view distances are measured every sixth.
    uint8_t m_refreshCounter = 0;
    float m_simulationDistanceSq = 0.0f;
};

} // namespace vyk
