/*
 * Hides the player and brings the player out of hiding again. The stealth mode lives in the shared
 * player state, so it outlasts the hiding behaviour, and a separate exit behaviour clears it.
 * Entering from mode 0 announces the player and starts the fade; each frame then advances the
 * animation, picks the next one from the stick and turns the player.
 */
#include "game/player/behaviors/gifts/StealthBehaviors.h"

#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSys/memory/Allocator.h"

namespace malrek {

void StealthBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (!m_state || !GetPlayer())
        return;
    // The gift may still be in use when the player comes back to this behaviour; it is then not
    // used a second time.
    if (DarkGift* gift = m_state->GetSelectedGift(); gift && !gift->IsInUse())
        gift->Use();
    if (m_state->stealthState != 0) {
        // Forced, because this behaviour has requested no animation yet and the stick may not have
        // changed.
        UpdateStealthAnim(true);
        return;
    }
    m_state->StartCue(MalrekState::stealthEnterCue);
    m_state->StartCue(MalrekState::stealthLoopCue);
    EnterStealth();
}

void StealthBehavior::EnterStealth()
{
    m_state->stealthState = 1;
    m_state->stealthSub = 0;
    InterestingEventMsg event;
    event.source = GetPlayer();
    event.kind = kEnteredStealthEvent;
    event.loudness = kStealthEventStrength;
    vyk::BroadcastMsgToCreatures(event, GetPlayer());
    m_state->FadeToStealthColour();
}

vyk::BehaviorCreator StealthBehavior::Kind()
{
    return &CreateStealthBehavior;
}

void StealthBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    if (RunReaction(kStealthReaction)) {
        msg.dt = 0.0f;
        return;
    }
    float consumed = 0.0f;
    const int32_t result = Animate(msg, &consumed, true);
    msg.dt -= consumed;
    UpdateStealthAnim((result & kAnimStateFinished) != 0);
    // Turns over the time the animation consumed, since msg.dt now holds only the remainder.
    TurnWithStick(m_state->Tune()->stealthTurnRate, consumed, false);
}

void StealthBehavior::UpdateStealthAnim(bool force)
{
    if (!force && !m_state->stickDirectionChanged)
        return;
    const int32_t direction = m_state->stickDirection;
    // Direction 2 requests 173, while a value outside 0 to 4, such as 7, falls back to entry 0 and
    // requests 171.
    RequestAnimState(kStealthAnims[direction >= 0 && direction < 5 ? direction : 0]);
}

bool StealthBehavior::HandleCreatureState(CreatureStateMsg& msg)
{
    if (!m_state)
        return false;
    msg.state = kHiddenState;
    msg.param = m_state->GetStealthFactor();
    return true;
}

void StealthExitBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (!m_state || !GetPlayer())
        return;
    // Another stealth mode belongs to whoever set it: only the gift's use ends here.
    if (m_state->stealthState == 1)
        m_state->LeaveStealth(nullptr, false);
    ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
    m_state->GetGift(kDarkGiftStealth)->Finish();
}

vyk::BehaviorCreator StealthExitBehavior::Kind()
{
    return &CreateStealthExitBehavior;
}

// Init has already changed to b_ready, so no work is left for a frame.
void StealthExitBehavior::HandleProcess(vyk::ProcessMsg&) {}

vyk::Behavior* CreateStealthBehavior()
{
    return new (vyk::AllocKind::Behaviors) StealthBehavior;
}

vyk::Behavior* CreateStealthExitBehavior()
{
    return new (vyk::AllocKind::Behaviors) StealthExitBehavior;
}

} // namespace malrek
