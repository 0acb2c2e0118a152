/*
 * Keeps the player's engage target current and measures creatures against the player.
 * UpdateLockTarget is the guarded way into SwitchEngageTarget, which turns the react rules'
 * answers into a direction and leaves the choice to the state's SelectEngageTarget.
 * TargetDistanceScale reads the engageTarget held in that state, while FindTargetInCone neither
 * reads nor changes it and searches just the list it is given.
 */
#include "game/messages/ZR2Msg.h"
#include "game/player/behaviors/PlayerBehavior.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/query/CreatureQueries.h"

#include <algorithm>
#include <cmath>

namespace malrek {

namespace {

constexpr float kQuarterTurn = 90.0f * 0.017453292f;

} // namespace

bool MalrekBehavior::SwitchEngageTarget()
{
    const ReactRuleSet* rules = ReactRuleSet::Instance();
    auto holds = [&](int32_t action) {
        return rules && ReactTest::EvaluateNow(rules->Action(action), *m_state, this);
    };
    // The rules are tested in turn and a later one overwrites an earlier one, so right wins over
    // left and left over around. Zero stands for no switch requested.
    float direction = 0.0f;
    if (holds(kActionSwitchAround))
        direction = MalrekState::kSwitchAround;
    if (holds(kActionSwitchLeft))
        direction = kQuarterTurn;
    if (holds(kActionSwitchRight))
        direction = -kQuarterTurn;

    // A target that reports an out-of-fight state is dropped before the selection, so that the
    // selection starts without it.
    if (Creature* target = m_state->engageTarget.Get()) {
        CreatureStateMsg query;
        target->HandleMsg(query);
        if (std::find(std::begin(MalrekState::kOutOfFightStates), std::end(MalrekState::kOutOfFightStates),
                      query.state) != std::end(MalrekState::kOutOfFightStates))
            m_state->engageTarget.Set(nullptr);
    }
    if (m_state->engageTarget.Get() && direction == 0.0f)
        return m_state->SelectEngageTarget(0.0f);
    const bool selected = m_state->SelectEngageTarget(direction);
    // The hold starts on a requested switch even if no target was selected, and both counters get
    // the same value.
    if (direction != 0.0f)
        m_state->switchCountdown = m_state->switchCountdownCopy = MalrekState::kSwitchHold;
    return selected;
}

void MalrekBehavior::UpdateLockTarget()
{
    // SwitchEngageTarget uses m_state without a check, so it must not be reached without one.
    if (m_state && GetPlayer())
        SwitchEngageTarget();
}

float MalrekBehavior::TargetDistanceScale(vyk::Vec3* scale) const
{
    *scale = {1.0f, 1.0f, 1.0f};
    Creature* target = m_state->engageTarget.Get();
    Creature* player = GetPlayer();
    if (!target || !player)
        return -1.0f;
    const float distance = (target->Position() - player->Position()).Length();
    const MalrekTuning& tune = *m_state->Tune();
    // Only y shrinks. With an approachDistance of 4 and a minimum of 0.6, a distance of 3 gives
    // 0.75 and a distance of 2 gives 0.6 instead of 0.5.
    if (distance < tune.approachDistance)
        scale->y = std::max(distance / tune.approachDistance, tune.approachMinScale);
    return distance;
}

Creature* MalrekBehavior::FindTargetInCone(const vyk::Vec3& direction, float range, float heightRange,
                                           const vyk::List<Creature*>& creatures) const
{
    Creature* player = GetPlayer();
    if (!player)
        return nullptr;
    const vyk::Vec3 at = player->Position();
    Creature* best = nullptr;
    float bestDot = 0.0f;
    for (Creature* other : creatures) {
        if (!other || other == player || !vyk::IsAttackableCreature(other))
            continue;
        const vyk::Vec3 d = other->Position() - at;
        const float horizontal = std::sqrt(d.x * d.x + d.y * d.y);
        if (std::fabs(d.z) > heightRange || horizontal > range)
            continue;
        // A creature straight above or below has no horizontal direction and counts as exactly
        // sideways, which also avoids a division by zero.
        const float dot = horizontal > 0.0f ? (d.x * direction.x + d.y * direction.y) / horizontal : 0.0f;
        // Since bestDot starts at 0, creatures behind the direction are refused. The test on best
        // lets a first one at exactly 0 in, and among equals the earlier in the list stays.
        if (dot >= bestDot && (!best || dot > bestDot)) {
            best = other;
            bestDot = dot;
        }
    }
    return best;
}

} // namespace malrek
