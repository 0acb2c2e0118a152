#include "vykRender/fx/CreatureSimLod.h"

#include "vykApp/frame/GameBase.h"
#include "vykInput/common/CommonDebugFlags.h"
#include "vykRender/fx/CamViewManager.h"
#include "vykRender/fx/Creature.h"
#include "vykRender/fx/CreatureLevel.h"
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

void Simulate(Creature& creature, float dt)
{
    creature.Flags() &= ~CreatureFlag::SkipFrame;
    creature.EntityFlags() &= ~EntityFlag::SkipFrame;
    creature.SimState().simStepDt = dt;
    creature.SimState().simAccum = 0.0f;
}

void Skip(Creature& creature)
{
    creature.Flags() |= CreatureFlag::SkipFrame;
    creature.EntityFlags() |= EntityFlag::SkipFrame;
}

void ClearSkip(Creature& creature)
{
    creature.Flags() &= ~CreatureFlag::SkipFrame;
    creature.EntityFlags() &= ~EntityFlag::SkipFrame;
}

const SimLodSettings* SizedSettings(const CreatureLevel* level)
{
    const SimLodSettings* settings = level ? level->GetSimLodSettings() : nullptr;
    return settings && settings->mode == 1 ? settings : nullptr;
}

// The reduced step. A level keeper whose rate is not above 0 asks for no reduction (a step of 0) rather
// than an infinite interval.
float ReducedInterval(const CreatureLevel* level)
{
    const LevelKeeperTune* tune = level ? level->GetLevelKeeperTune() : nullptr;
    if (!tune)
        return CreatureSimLod::kDefaultInterval;
    return tune->updateRateHz > 0.0f ? 1.0f / tune->updateRateHz : 0.0f;
}

// 20 / scale x size x 40, at least floor; a scale of 0 means no reduction, that is no limit.
float ScaledDistanceSq(float scale, float size, float floor)
{
    if (scale == 0.0f)
        return CreatureSimLod::kNoViewDistanceSq;
    return Squared(std::max(20.0f / scale * size * 40.0f, floor));
}

} // namespace

CreatureSimLod::CreatureSimLod(Random& random) : m_random(random) {}

float CreatureSimLod::NearestViewDistanceSq(const Vec3& point)
{
    float nearest = kNoViewDistanceSq;
    const CamViewManager* views = CamViewManager::Instance();
    int32_t count = views ? views->ActiveViewCount() : 0;
    for (int32_t i = 0; i < count; ++i)
        nearest = std::min(nearest, (views->ViewPosition(i) - point).LengthSquared());
    return nearest;
}

float CreatureSimLod::NearestViewDistance(const Vec3& point)
{
    return std::sqrt(NearestViewDistanceSq(point));
}

void CreatureSimLod::Update(float dt)
{
    const CreatureLevel* level = CreatureLevel::Instance();
    if (!level)
        return;
    float distance = level->GetSimulationDistance();
    m_simulationDistanceSq = distance < 0.0f ? 0.0f : Squared(distance);

    if (DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::DisableSimulationCull)) {
        for (Creature* creature : level->LiveCreatureList())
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

void CreatureSimLod::ApplyReducedStep(Creature& creature, float viewDistanceSq, float dt, float interval,
                                      bool jitter)
{
    CreatureSimState& state = creature.SimState();
    float step = 0.0f;
    // Unsigned on purpose: a creature never drawn has stamp 0 and counts as unseen.
    if (creature.LastDrawnFrame() < FrameNumber - 1 || viewDistanceSq > state.simNearSq)
        step = interval;
    if (jitter)
        step *= 1.0f + static_cast<float>(m_random.Next() % 10) * 0.01f;

    state.simAccum += dt;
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
    const CreatureLevel* level = CreatureLevel::Instance();
    bool jitter = DrawJitter();
    float interval = ReducedInterval(level);
    float distance = level->GetSimulationDistance();
    float cullSq = distance > 0.0f ? Squared(distance) : kNoViewDistanceSq;

    for (Creature* creature : level->LiveCreatureList()) {
        if (creature->Flags() & CreatureFlag::AlwaysSimulate) {
            Simulate(*creature, dt);
            continue;
        }
        float d = NearestViewDistanceSq(creature->GetPosition());
        if (d > cullSq) {
            Skip(*creature);
            creature->SimState().simAccum = 0.0f;
            creature->SimState().simStepDt = 0.0f;
            continue;
        }
        ClearSkip(*creature);
        ApplyReducedStep(*creature, d, dt, interval, jitter);
    }
}

void CreatureSimLod::UpdateSizedMode(float dt)
{
    const CreatureLevel* level = CreatureLevel::Instance();
    bool refresh = ++m_refreshCounter > kRefreshPeriod;
    if (refresh)
        m_refreshCounter = 0;
    bool jitter = DrawJitter();
    float interval = ReducedInterval(level);

    for (Creature* creature : level->LiveCreatureList()) {
        if (creature->Flags() & CreatureFlag::AlwaysSimulate) {
            Simulate(*creature, dt);
            continue;
        }
        CreatureSimState& state = creature->SimState();
        if (refresh)
            state.simViewDistSq = NearestViewDistanceSq(creature->GetPosition());
        float d = state.simViewDistSq;
        if (!(d > state.simFarSq)) {
            ClearSkip(*creature);
            ApplyReducedStep(*creature, d, dt, interval, jitter);
            continue;
        }

        bool keepTime = (creature->Flags() & CreatureFlag::KeepTimeWhileFar) != 0;
        state.simFarTimer -= dt;
        if (!(state.simFarTimer < 0.0f)) {
            Skip(*creature);
            state.simStepDt = 0.0f;
            state.simAccum = keepTime ? state.simAccum + dt : 0.0f;
            continue;
        }
        int32_t spread = static_cast<int32_t>(m_random.Next() % 40) - 20;
        state.simFarTimer = kFarStepPeriod * (1.0f + static_cast<float>(spread) * 0.01f);
        // Stepped, but not re-placed in the world's cells.
        creature->Flags() &= ~CreatureFlag::SkipFrame;
        creature->EntityFlags() |= EntityFlag::SkipFrame;
        state.simStepDt = keepTime ? state.simAccum : kFarStepDt;
        state.simAccum = 0.0f;
    }
}

void CreatureSimLod::InitCreature(Creature& creature, float size)
{
    const CreatureLevel* level = CreatureLevel::Instance();
    const SimLodSettings* sized = SizedSettings(level);
    CreatureSimState& state = creature.SimState();
    Vec3 centre;
    float radius = 0.0f;
    bool hasSphere = creature.GetBoundingSphere(&centre, &radius);

    if (!sized) {
        float distance = kDefaultNearDistance;
        if (creature.InCommonSpace()) {
            if (hasSphere)
                distance = radius * 40.0f;
            const LevelKeeperTune* tune = level ? level->GetLevelKeeperTune() : nullptr;
            distance = std::max(distance, tune ? tune->minNearDistance : kNoViewDistanceSq);
        }
        state.simNearSq = Squared(distance);
        return;
    }

    float modelSize = hasSphere ? radius : kMinSize;
    state.simSize = std::max({modelSize, size, kMinSize, state.simSize});
    if (!creature.InCommonSpace()) {
        state.simNearSq = kNoViewDistanceSq;
        state.simFarSq = kNoViewDistanceSq;
        return;
    }
    state.simNearSq = ScaledDistanceSq(sized->nearScale, state.simSize, 100.0f);
    state.simFarSq = ScaledDistanceSq(sized->farScale, state.simSize, 200.0f);
}

} // namespace vyk
