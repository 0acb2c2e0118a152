/*
 * Chooses each live creature's step time and skip bits for the frame. Update publishes the squared
 * simulation distance, then picks one of two modes: the default one measures distances afresh
 * against the level's cut-off, the sized one compares distances refreshed on some frames only with
 * limits that InitCreature derived from the creature's size. Both send creatures inside the limit
 * through ApplyReducedStep, which banks frame time in simAccum and pays it out as simStepDt.
 * Without a level Update does nothing, and InitCreature must run before a creature's near and far
 * limits mean anything.
 */
#include "vykRender/fx/CreatureSimLod.h"

#include "vykApp/frame/GameBase.h"
#include "vykRender/fx/CreatureLevel.h"
#include "vykRender/fx/CreatureRenderState.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/math/Random.h"

#include <algorithm>
#include <cmath>

namespace vyk {

namespace {

constexpr uint8_t kRefreshPeriod = 5;
constexpr float kMinSize = 24.0f;
constexpr float kDefaultNearDistance = 1000000.0f;
// Seconds between the steps of a far creature, before its random spread of -20% to +19%.
constexpr float kFarStepPeriod = 3.0f;
constexpr float kFarStepDt = 0.01f;

// A distance squared, kept finite so that comparisons with "no view" stay meaningful.
float Squared(float distance)
{
    return std::min(distance * distance, CreatureSimLod::kNoViewDistanceSq);
}

// Hands over the whole frame time and empties the bank, so time saved up while the creature was
// reduced is not paid out later on top.
void Simulate(CreatureRenderState& creature, float dt)
{
    creature.flags &= ~CreatureFlag::SkipFrame;
    creature.entityFlags &= ~EntityFlag::SkipFrame;
    creature.sim.simStepDt = dt;
    creature.sim.simAccum = 0.0f;
}

void Skip(CreatureRenderState& creature)
{
    creature.flags |= CreatureFlag::SkipFrame;
    creature.entityFlags |= EntityFlag::SkipFrame;
}

void ClearSkip(CreatureRenderState& creature)
{
    creature.flags &= ~CreatureFlag::SkipFrame;
    creature.entityFlags &= ~EntityFlag::SkipFrame;
}

const SimLodSettings* SizedSettings(const CreatureLevel* level)
{
    if (!level || !level->hasSimLodSettings)
        return nullptr;
    return level->simLodSettings.mode == 1 ? &level->simLodSettings : nullptr;
}

// The reduced step. A level keeper whose rate is not above 0 asks for no reduction (a step of 0) rather
// than an infinite interval.
float ReducedInterval(const CreatureLevel* level)
{
    if (!level || !level->hasLevelKeeperTune)
        return CreatureSimLod::kDefaultInterval;
    const float rate = level->levelKeeperTune.updateRateHz;
    return rate > 0.0f ? 1.0f / rate : 0.0f;
}

// 20 / scale x size x 40, at least floor; a scale of 0 means no reduction, that is no limit.
float ScaledDistanceSq(float scale, float size, float floor)
{
    if (scale == 0.0f)
        return CreatureSimLod::kNoViewDistanceSq;
    // Scale 40 and size 50 give 0.5 x 50 x 40 = 1000, squared 1,000,000; scale 400 and size 24
    // give 48, which a floor of 100 raises to 100, squared 10,000.
    return Squared(std::max(20.0f / scale * size * 40.0f, floor));
}

} // namespace

CreatureSimLod& CreatureSimLod::Instance()
{
    static CreatureSimLod simLod(GlobalRandom);
    return simLod;
}

CreatureSimLod::CreatureSimLod(Random& random) : m_random(random) {}

void CreatureSimLod::SetViewPositions(const Array<Vec3>& positions)
{
    m_viewPositions.Clear();
    for (const Vec3& position : positions)
        m_viewPositions.Add(position);
}

float CreatureSimLod::NearestViewDistanceSq(const Vec3& point) const
{
    float nearest = kNoViewDistanceSq;
    for (const Vec3& view : m_viewPositions)
        nearest = std::min(nearest, (view - point).LengthSquared());
    return nearest;
}

float CreatureSimLod::NearestViewDistance(const Vec3& point) const
{
    return std::sqrt(NearestViewDistanceSq(point));
}

void CreatureSimLod::Update(float dt)
{
    const CreatureLevel* level = m_level;
    if (!level)
        return;
    float distance = level->simulationDistance;
    // Set ahead of the debug branch, so it is published with culling off too. A negative distance
    // gives 0 here, while UpdateDefaultMode reads 0 or less as no cut-off.
    m_simulationDistanceSq = distance < 0.0f ? 0.0f : Squared(distance);

    if (DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::DisableSimulationCull)) {
        for (CreatureRenderState* creature : level->liveCreatures)
            Simulate(*creature, dt);
        return;
    }
    if (SizedSettings(level))
        UpdateSizedMode(dt);
    else
        UpdateDefaultMode(dt);
}

bool CreatureSimLod::DrawJitter()
{
    return m_random.Next() % 100 == 0;
}

void CreatureSimLod::ApplyReducedStep(CreatureRenderState& creature, float viewDistanceSq, float dt, float interval,
                                      bool jitter)
{
    CreatureSimState& state = creature.sim;
    // A creature drawn in this frame or the last and within its near limit keeps a step of 0. The
    // last branch below then pays out the whole bank and leaves 0.
    float step = 0.0f;
    // Unsigned on purpose: a creature never drawn has stamp 0 and counts as unseen.
    if (creature.lastDrawnFrame < FrameNumber - 1 || viewDistanceSq > state.simNearSq)
        step = interval;
    // The factor, 1.00 to 1.09, is drawn per creature, so creatures sharing an interval drift
    // apart; a step of 0 stays 0.
    if (jitter)
        step *= 1.0f + static_cast<float>(m_random.Next() % 10) * 0.01f;

    state.simAccum += dt;
    // With a step of 0.1 and frames of 0.04 the bank reads 0.04, 0.08, 0.12: two frames give 0,
    // the third gives 0.1 and keeps 0.02. A bank of 0.25 holds over two steps, so 0.15 goes out
    // and 0.1 stays, which keeps a backlog from building up.
    if (!(state.simAccum > step)) {
        state.simStepDt = 0.0f;
    } else if (state.simAccum < 2.0f * step) {
        state.simStepDt = step;
        state.simAccum -= step;
    } else {
        state.simStepDt = state.simAccum - step;
        state.simAccum = step;
    }
}

void CreatureSimLod::UpdateDefaultMode(float dt)
{
    const CreatureLevel* level = m_level;
    bool jitter = DrawJitter();
    float interval = ReducedInterval(level);
    float distance = level->simulationDistance;
    float cullSq = distance > 0.0f ? Squared(distance) : kNoViewDistanceSq;

    for (CreatureRenderState* creature : level->liveCreatures) {
        if (creature->flags & CreatureFlag::AlwaysSimulate) {
            Simulate(*creature, dt);
            continue;
        }
        float d = NearestViewDistanceSq(creature->position);
        // With no active view the distance is the largest float: a smaller cut-off skips the
        // creature, while a level without a cut-off still simulates it.
        if (d > cullSq) {
            Skip(*creature);
            // Dropping the banked time keeps a creature that comes back into range from catching
            // up on its absence.
            creature->sim.simAccum = 0.0f;
            creature->sim.simStepDt = 0.0f;
            continue;
        }
        ClearSkip(*creature);
        ApplyReducedStep(*creature, d, dt, interval, jitter);
    }
}

void CreatureSimLod::UpdateSizedMode(float dt)
{
    const CreatureLevel* level = m_level;
    // Calls 1 to 5 reuse the stored distances and call 6 measures, so a decision can rest on a
    // distance five calls old.
    bool refresh = ++m_refreshCounter > kRefreshPeriod;
    if (refresh)
        m_refreshCounter = 0;
    bool jitter = DrawJitter();
    float interval = ReducedInterval(level);

    for (CreatureRenderState* creature : level->liveCreatures) {
        if (creature->flags & CreatureFlag::AlwaysSimulate) {
            Simulate(*creature, dt);
            continue;
        }
        CreatureSimState& state = creature->sim;
        if (refresh)
            state.simViewDistSq = NearestViewDistanceSq(creature->position);
        float d = state.simViewDistSq;
        if (!(d > state.simFarSq)) {
            ClearSkip(*creature);
            ApplyReducedStep(*creature, d, dt, interval, jitter);
            continue;
        }

        bool keepTime = (creature->flags & CreatureFlag::KeepTimeWhileFar) != 0;
        // The timer runs down only on frames when the creature is beyond its far limit.
        state.simFarTimer -= dt;
        if (!(state.simFarTimer < 0.0f)) {
            Skip(*creature);
            state.simStepDt = 0.0f;
            state.simAccum = keepTime ? state.simAccum + dt : 0.0f;
            continue;
        }
        int32_t spread = static_cast<int32_t>(m_random.Next() % 40) - 20;
        // A spread of -20 to 19 gives 2.4 to 3.57 seconds, so far creatures do not all step in the
        // same frame.
        state.simFarTimer = kFarStepPeriod * (1.0f + static_cast<float>(spread) * 0.01f);
        // Stepped, but not re-placed in the world's cells.
        creature->flags &= ~CreatureFlag::SkipFrame;
        creature->entityFlags |= EntityFlag::SkipFrame;
        // With KeepTimeWhileFar the step covers the time banked over the skipped frames; otherwise
        // it is 0.01 seconds however long the wait was.
        state.simStepDt = keepTime ? state.simAccum : kFarStepDt;
        state.simAccum = 0.0f;
    }
}

void CreatureSimLod::InitCreature(CreatureRenderState& creature, float size) const
{
    const CreatureLevel* level = m_level;
    const SimLodSettings* sized = SizedSettings(level);
    CreatureSimState& state = creature.sim;
    const float radius = creature.boundsRadius;
    const bool hasSphere = radius >= 0.0f;

    if (!sized) {
        float distance = kDefaultNearDistance;
        if (creature.inCommonSpace) {
            if (hasSphere)
                distance = radius * 40.0f;
            const bool hasTune = level && level->hasLevelKeeperTune;
            // Without a tune the minimum is the largest float, which Squared caps, so no distance
            // exceeds the near limit.
            distance = std::max(distance, hasTune ? level->levelKeeperTune.minNearDistance : kNoViewDistanceSq);
        }
        state.simNearSq = Squared(distance);
        return;
    }

    float modelSize = hasSphere ? radius : kMinSize;
    // The earlier simSize takes part, so a repeated call can raise the size but not lower it.
    state.simSize = std::max({modelSize, size, kMinSize, state.simSize});
    if (!creature.inCommonSpace) {
        state.simNearSq = kNoViewDistanceSq;
        state.simFarSq = kNoViewDistanceSq;
        return;
    }
    state.simNearSq = ScaledDistanceSq(sized->nearScale, state.simSize, 100.0f);
    state.simFarSq = ScaledDistanceSq(sized->farScale, state.simSize, 200.0f);
}

} // namespace vyk
