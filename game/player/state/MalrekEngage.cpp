/*
 * Chooses the creature the player engages from those the sensor has in range. Each one that can be
 * attacked, is still in the fight and stands at a fitting height gets a rank from its distance
 * band in front, to the side or behind, where a lower rank is better. The candidates are kept
 * sorted as they are inserted, and the first with a clear line of sight wins. A direction of 0
 * means automatic choice by rank; other values switch away from the current target by angle.
 */
#include "game/messages/GameDebugFlags.h"
#include "game/messages/ZR2Msg.h"
#include "game/player/classdata/MalrekEngageRecord.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/math/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace malrek {

namespace {

// A negative angle counts counterclockwise from the heading with this added.
constexpr float kFullTurn = 6.28f;
// The sight probe meets what this mask names, with these probe flags.
constexpr uint32_t kSightProbeMask = 16;
constexpr uint32_t kSightProbeFlags = 2;

// The angle is relative to the player's heading and lies within half a turn either way. The
// pointer is plain, so a candidate is good only for the one selection.
struct Candidate {
    Creature* creature;
    int32_t rank;
    float distance;
    float angle;
    bool inSight;
};

// The answer comes back in the message itself, so a creature that doesn't handle it leaves the
// default state.
int32_t AskState(Creature* creature)
{
    CreatureStateMsg query;
    creature->HandleMsg(query);
    return query.state;
}

bool OutOfFight(int32_t state)
{
    return std::find(std::begin(MalrekState::kOutOfFightStates), std::end(MalrekState::kOutOfFightStates), state) !=
           std::end(MalrekState::kOutOfFightStates);
}

// The band's rank for the first of its thresholds the distance is below; -1 beyond all four.
int32_t BandRank(const float* distances, const int32_t* ranks, float distance)
{
    // The thresholds have to ascend. With 2, 4, 6 and 8, a distance of 4 is not below 4 and so
    // gets the third rank.
    for (int32_t i = 0; i < 4; ++i)
        if (distance < distances[i])
            return ranks[i];
    return -1;
}

// The key the candidates of a direction are ordered by, smallest first.
float OrderKey(const Candidate& candidate, float direction)
{
    // Going round, an angle of -0.5 becomes 5.78 and sorts after one of 3; for the other
    // directions the nearest to the heading comes first, on whichever side.
    if (direction == MalrekState::kSwitchAround)
        return candidate.angle < 0.0f ? candidate.angle + kFullTurn : candidate.angle;
    return std::fabs(candidate.angle);
}

} // namespace

float MalrekState::WrapRelativeAngle(float angle)
{
    // An angle of 4 becomes 4 - 6.283 = -2.283, a turn the shorter way round. Exactly half a turn
    // is left as it is.
    while (angle > vyk::kPi)
        angle -= vyk::kTwoPi;
    while (angle < -vyk::kPi)
        angle += vyk::kTwoPi;
    return angle;
}

bool MalrekState::SelectEngageTarget(float direction)
{
    // Without a sensor the choice runs on an empty list.
    static const vyk::Array<CreatureSensor::Sensed> kNone;
    return SelectEngageTargetAmong(direction, m_sensor ? m_sensor->InRange() : kNone);
}

bool MalrekState::SelectEngageTargetAmong(float direction, const vyk::Array<CreatureSensor::Sensed>& sensed)
{
    Creature* current = engageTarget.Get();
    // Automatic choice leaves the target alone until the countdown has run out, so that it doesn't
    // undo a switch or flicker between creatures.
    if (direction == 0.0f && current && switchCountdown > 0.0f)
        return true;
    if (!creature || !m_tune)
        return engageTarget.Get() != nullptr;

    const MalrekTuning& tune = *m_tune;
    const MalrekEngageData adjust(m_classData);
    const vyk::Vec3 at = creature->Position();
    const float heading = creature->Rotation().z;
    vyk::Array<Candidate> candidates;
    for (const CreatureSensor::Sensed& entry : sensed) {
        Creature* other = entry.creature.Get();
        if (!other || other == creature || !vyk::IsAttackableCreature(other) || OutOfFight(AskState(other)))
            continue;
        const vyk::Vec3 d = other->Position() - at;
        if (d.z < tune.engageHeightLow || d.z > tune.engageHeightHigh)
            continue;
        const float angle = WrapRelativeAngle(std::atan2(d.y, d.x) - heading);
        const float distance = std::sqrt(d.x * d.x + d.y * d.y);
        int32_t rank;
        if (angle >= -tune.frontHalfAngle && angle <= tune.frontHalfAngle)
            rank = BandRank(tune.frontDistances, tune.frontRanks, distance);
        else if ((angle > tune.frontHalfAngle && angle <= tune.sideLimit) ||
                 (angle >= -tune.sideLimit && angle < -tune.frontHalfAngle))
            rank = BandRank(tune.sideDistances, tune.sideRanks, distance);
        else
            rank = BandRank(tune.rearDistances, tune.rearRanks, distance);
        // Creatures beyond the last band are dropped before the adjustments below, which could
        // otherwise lift a -1 into a valid rank.
        if (rank < 0)
            continue;
        if (AskState(other) != kFightingState)
            rank += adjust.RankAdjustUnready();
        if (other == current)
            rank += adjust.RankAdjustCurrent();
        const Candidate candidate{other, rank, distance, angle, entry.inSight};
        if (direction == 0.0f) {
            // Lower rank goes first, then the shorter distance. On a full tie the one sensed
            // earlier stays ahead.
            int32_t at = 0;
            while (at < candidates.Count() &&
                   (candidates[at].rank < rank || (candidates[at].rank == rank && candidates[at].distance <= distance)))
                ++at;
            candidates.Insert(at, candidate);
            continue;
        }
        // The sign of the direction picks the side: with -1, a creature at angle 0.5 gives -0.5
        // and is skipped. One straight ahead gives 0 and stays.
        if (other == current || (direction != kSwitchAround && angle * direction < 0.0f))
            continue;
        Candidate switched = candidate;
        switched.rank += adjust.RankAdjustSwitch();
        const float key = OrderKey(switched, direction);
        int32_t at = 0;
        while (at < candidates.Count() && OrderKey(candidates[at], direction) <= key)
            ++at;
        candidates.Insert(at, switched);
    }

    // Cleared first, so that the old target doesn't survive when no candidate qualifies.
    engageTarget.Set(nullptr);
    // This debug flag takes the best candidate without the sight test or the probe.
    if (DebugFlags::IsSet(kDebugFeature, FeatureDebugFlag::AllowAttackThruWalls)) {
        if (candidates.Count() > 0) {
            if (IsInCombatMode())
                engageTarget.Set(candidates[0].creature);
            engageTargetBone = -1;
        }
        return candidates.Count() > 0;
    }
    for (const Candidate& candidate : candidates) {
        if (!candidate.inSight)
            continue;
        const vyk::Vec3 from{at.x, at.y, at.z + kSightLift};
        const vyk::Vec3 target = candidate.creature->Position();
        vyk::Vec3 to{target.x, target.y, target.z + kSightLift};
        // A hit means something stands between the two, so the next candidate gets its turn.
        if (vyk::ProbeLine(from, &to, creature, nullptr, kSightProbeMask, kSightProbeFlags))
            continue;
        // Outside combat mode the search still stops at the first visible candidate, but no target
        // is stored, so the method returns false.
        if (IsInCombatMode())
            engageTarget.Set(candidate.creature);
        engageTargetBone = -1;
        break;
    }
    return engageTarget.Get() != nullptr;
}

} // namespace malrek
