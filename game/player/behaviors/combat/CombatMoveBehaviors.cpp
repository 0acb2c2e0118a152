/*
 * Moves the player through the combat stance and the sideways jump made from it. While stepping,
 * each frame plays the animation, turns the player toward the lock target, corrects a stealthy
 * step against the world, tells one creature about the finished move and only then picks the next
 * stance state. The jump cancels the top level's velocity and gravity on entry, and its destructor
 * puts gravity back. Both read the stick direction and lock target from the shared player state,
 * and both refresh the lock at the end of the tick.
 */
#include "game/player/behaviors/combat/CombatMoveBehaviors.h"

#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScene/query/ViewVolume.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/memory/Allocator.h"

#include <algorithm>
#include <cmath>

namespace malrek {

namespace {

// The length of the three stance tables. SelectStanceAnim bounds its index with it, so the tables
// and this value must change together.
constexpr int32_t kStanceCount = 5;
// How far below a stealthy step the ground is sought, and what counts as ground.
constexpr float kStealthGroundProbe = 12.0f;
constexpr uint32_t kStealthGroundProbeMask = 32;
constexpr float kQuarterCircle = vyk::kPi / 2.0f;

bool IsSideways(int32_t direction)
{
    return direction == MalrekState::kStickLeft || direction == MalrekState::kStickRight;
}

// Height is left out: (0, 0, 0) and (3, 4, 50) are 5 apart.
float HorizontalDistance(const vyk::Vec3& a, const vyk::Vec3& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool IsOutOfFight(int32_t state)
{
    return std::find(std::begin(MalrekState::kOutOfFightStates), std::end(MalrekState::kOutOfFightStates), state) !=
           std::end(MalrekState::kOutOfFightStates);
}

} // namespace

vyk::Behavior* CreateCombatMoveBehavior()
{
    return new (vyk::AllocKind::Behaviors) CombatMoveBehavior;
}

vyk::Behavior* CreateCombatJumpBehavior()
{
    return new (vyk::AllocKind::Behaviors) CombatJumpBehavior;
}

vyk::BehaviorCreator CombatMoveBehavior::Kind()
{
    return &CreateCombatMoveBehavior;
}

vyk::BehaviorCreator CombatJumpBehavior::Kind()
{
    return &CreateCombatJumpBehavior;
}

// Standing still and stepping forward both give 0, as does an unknown direction.
int32_t CombatMoveBehavior::MoveKind(int32_t direction)
{
    switch (direction) {
    case MalrekState::kStickBackward:
        return 1;
    case MalrekState::kStickLeft:
        return 3;
    case MalrekState::kStickRight:
        return 2;
    default:
        return 0;
    }
}

void CombatMoveBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    // The walker is started only when the stance is entered in stealth; HandleProcess therefore
    // asks IsWalking before using it.
    if (m_state->stealthState == 1)
        m_state->walkers[1].StartWithFlags(player, player->Position(), kStealthClearanceMask, kStealthGroundMask);
    usingFacingSet = 0;
    Creature* target = m_state->engageTarget.Get();
    targetHandle.Set(target);
    keepSet = target != nullptr;
    SelectStanceAnim(true);
}

// Headings more than a quarter circle apart count as facing without asking the target; otherwise
// its state answer decides. The wrap matters near the half circle: 170 and -170 degrees differ by
// 340, which wraps to -20, so the target must be asked.
bool CombatMoveBehavior::TargetFacesPlayer(Creature* target) const
{
    float difference = target->Rotation().z - GetPlayer()->Rotation().z;
    vyk::WrapAnglePi(&difference);
    if (std::fabs(difference) > kQuarterCircle)
        return true;
    CreatureStateMsg query;
    target->HandleMsg(query);
    return query.state == kFacingAnswer;
}

void CombatMoveBehavior::SelectStanceAnim(bool force)
{
    if (!force && !m_state->stickDirectionChanged)
        return;
    const int32_t* table = kPlainStates;
    if (m_state->stealthState == 1) {
        table = kStealthStates;
    } else {
        // With a lock target the facing set is chosen afresh, and a target beyond facingRange is
        // not even queried. Without one, keepSet holds the last choice; otherwise the plain set
        // returns.
        Creature* target = m_state->engageTarget.Get();
        if (target) {
            usingFacingSet = HorizontalDistance(target->Position(), GetPlayer()->Position()) <
                                 m_state->Tune()->facingRange &&
                             TargetFacesPlayer(target);
        } else if (!keepSet) {
            usingFacingSet = 0;
        }
        table = usingFacingSet ? kFacingStates : kPlainStates;
    }
    // A direction outside the table falls back to entry 0, the standing state.
    const int32_t direction = m_state->stickDirection;
    RequestAnimState(table[direction >= 0 && direction < kStanceCount ? direction : 0]);
}

Creature* CombatMoveBehavior::MoveReceiver() const
{
    if (Creature* target = m_state->engageTarget.Get())
        return target;
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (!tick)
        return nullptr;
    Creature* player = GetPlayer();
    // The smaller range wins: a nudgeRange of 100 is cut to 72, one of 40 stays 40.
    const vyk::ViewVolume around(0.0f, std::min(kNudgeViewRange, m_state->Tune()->nudgeRange), vyk::kPi, vyk::kPi,
                                 kQuarterCircle, kQuarterCircle);
    vyk::CreatureListOut visible;
    vyk::CollectVisibleCreatures(&visible, player, &around, tick->LiveCreatures().Entries());
    Creature* farthest = nullptr;
    // Starting below zero lets a creature at distance 0 be chosen too. Of two equally far, the
    // first one found stays.
    float farthestDistance = -1.0f;
    for (Creature* creature : visible) {
        if (creature == player)
            continue;
        const float distance = (creature->Position() - player->Position()).Length();
        if (distance > farthestDistance) {
            farthest = creature;
            farthestDistance = distance;
        }
    }
    return farthest;
}

void CombatMoveBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    Creature* player = GetPlayer();
    if (!m_state || !player) {
        msg.dt = 0.0f;
        return;
    }
    if (RunReaction(kReaction))
        return;
    // A live lock target clears keepSet and is remembered. Once the lock is gone, the remembered
    // creature is asked for its state, and an answer from the out-of-fight list freezes the
    // current stance set until a new lock appears.
    if (Creature* target = m_state->engageTarget.Get()) {
        keepSet = 0;
        targetHandle.Set(target);
    } else if (Creature* remembered = targetHandle.Get()) {
        CreatureStateMsg query;
        remembered->HandleMsg(query);
        if (IsOutOfFight(query.state))
            keepSet = 1;
    }
    // Taken before Animate, so that the stealth walk and the told distance both measure the whole
    // step.
    const vyk::Vec3 before = player->Position();
    float used = 0.0f;
    const int32_t events = Animate(msg, &used, true);
    msg.dt -= used;
    // Sideways, the player keeps the distance its step reached, so that strafing circles the lock target.
    Creature* lock = m_state->engageTarget.Get();
    FaceLockTarget(used, lock && IsSideways(m_state->stickDirection)
                             ? HorizontalDistance(player->Position(), lock->Position())
                             : -1.0f);
    if (m_state->stealthState == 1) {
        if (m_state->walkers[1].IsWalking()) {
            // The walker gets a unit direction and a length, and its result replaces the animated
            // position. A move of (3, 4, 0) becomes (0.6, 0.8, 0) and 5. A zero move is skipped,
            // as it has no direction to divide out.
            const vyk::Vec3 move = player->Position() - before;
            const float length = move.Length();
            if (length > 0.0f)
                player->SetPosition(m_state->walkers[1].Walk(move * (1.0f / length), length));
        }
        // A stealthy step settles on the ground it finds close below it.
        const vyk::Vec3 from = player->Position();
        // The probe ends 12 units below the feet. Without a hit the player stays at its height.
        vyk::Vec3 ground{from.x, from.y, from.z - kStealthGroundProbe};
        vyk::ProbeResult hit;
        if (vyk::ProbeLine(from, &ground, player, &hit, kStealthGroundProbeMask, vyk::kProbeSolid))
            player->SetPosition(ground);
    }
    // Sent after the stealth corrections, so the distance is what the player really covered, not
    // what the animation asked for.
    if (Creature* receiver = MoveReceiver()) {
        CombatMoveMsg told;
        told.direction = MoveKind(m_state->stickDirection);
        told.distance = (player->Position() - before).Length();
        told.heading = player->Rotation().z;
        receiver->HandleMsg(told);
    }
    // A finished state forces a new request even when the stick has not moved; otherwise a held
    // direction would not be requested again.
    SelectStanceAnim((events & kAnimStateFinished) != 0);
}

void CombatMoveBehavior::HandleEndOfTickProcess(vyk::EndOfTickProcessMsg&)
{
    UpdateLockTarget();
}

// The scale is constant outside the two bounds and linear between them. With bounds 50 and 150 and
// scales 0.5 and 1.5, a distance of 100 gives t = 0.5 and a scale of 1.0.
float CombatJumpBehavior::SideJumpScale(float d, const MalrekTuning& tune)
{
    if (d <= tune.sideJumpNear)
        return tune.sideJumpScaleNear;
    if (d >= tune.sideJumpFar || tune.sideJumpFar <= tune.sideJumpNear)
        return tune.sideJumpScaleFar;
    const float t = (d - tune.sideJumpNear) / (tune.sideJumpFar - tune.sideJumpNear);
    return tune.sideJumpScaleNear + t * (tune.sideJumpScaleFar - tune.sideJumpScaleNear);
}

// Ends the weightless state Init set up: velocity is cleared and gravity returns to the tuned
// strength, negated to pull down.
CombatJumpBehavior::~CombatJumpBehavior()
{
    if (!m_state || !m_state->topLevel)
        return;
    m_state->topLevel->motion.velocity = vyk::Vec3{};
    m_state->topLevel->motion.gravity = -m_state->Tune()->gravity;
}

bool CombatJumpBehavior::StartJump()
{
    const int32_t direction = m_state->stickDirection;
    // The sideways test comes first, so no other direction is ever used as an index into the jump
    // states.
    if (!IsSideways(direction))
        return false;
    RequestAnimState(kJumpStates[direction]);
    jumping = 1;
    return true;
}

void CombatJumpBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (!m_state || !GetPlayer())
        return;
    waitTime = 0.0f;
    jumping = 0;
    // May fail when the stick is not sideways; HandleProcess then keeps trying. The JumpStarted
    // flag and the zero gravity below apply during that wait too.
    StartJump();
    m_state->flags |= MalrekState::JumpStarted;
    if (m_state->topLevel) {
        m_state->topLevel->motion.velocity = vyk::Vec3{};
        m_state->topLevel->motion.gravity = 0.0f;
    }
}

void CombatJumpBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    Creature* player = GetPlayer();
    if (!m_state || !player) {
        msg.dt = 0.0f;
        return;
    }
    if (!jumping) {
        // The limit is tested before the stick and before this frame's time is added. With frames
        // of 0.0625 s the waits add up to 0.25 after four frames, and the fifth goes to b_ready.
        if (waitTime > kMaxWait) {
            ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
            return;
        }
        if (StartJump())
            return;
        waitTime += msg.dt;
        AnimateWholeFrame(msg);
        return;
    }
    if (m_state->movementState == MalrekTopLevelBehavior::kInAir) {
        if (m_state->topLevel) {
            m_state->topLevel->motion.velocity = vyk::Vec3{0.0f, 0.0f, m_state->Tune()->fallSpeed};
            m_state->topLevel->motion.gravity = m_state->Tune()->fallGravity;
        }
        ChangeBehaviorNow(GetBehaviorCreator("b_fall"), nullptr);
        return;
    }
    float scale = 1.0f;
    if (Creature* target = m_state->engageTarget.Get())
        scale = SideJumpScale(HorizontalDistance(target->Position(), player->Position()), *m_state->Tune());
    // Only the horizontal part of the root motion is stretched; the height of the jump stays as
    // animated. Without a lock target the scale is 1.
    const vyk::Vec3 translationScale{scale, scale, 1.0f};
    float used = 0.0f;
    const int32_t events = Animate(msg, &used, false, &translationScale);
    msg.dt -= used;
    FaceLockTarget(vyk::kPi * 1000.0f);
    if (events & kAnimStateFinished)
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
}

void CombatJumpBehavior::HandleEndOfTickProcess(vyk::EndOfTickProcessMsg&)
{
    UpdateLockTarget();
}

} // namespace malrek
