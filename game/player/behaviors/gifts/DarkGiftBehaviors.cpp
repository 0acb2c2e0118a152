/*
 * Turns a selected dark gift into the behaviour that carries it out, and runs the rupture gift
 * itself. The hand-over looks the gift's kind up in a table and passes an aiming record where the
 * gift needs one. Rupture takes the engaged target and locks the player as it starts, waits for a
 * signal from its cast animation, applies the effect, and leaves once the animation has finished.
 * Flags carry the signal to the per-frame step, and the destructor releases the locks.
 */
#include "game/player/behaviors/gifts/DarkGiftBehaviors.h"

#include "game/messages/RumbleManager.h"
#include "game/player/behaviors/scripted/CinematicBehaviors.h"
#include "game/player/behaviors/select/SelectCreatureBehavior.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSys/memory/Allocator.h"

namespace malrek {

namespace {

// The behaviour each gift's use begins with, by the gift's kind; the selecting gifts start aiming with
// their own selection.
struct GiftUse {
    const char* behavior;
    SelectCreatureInitData* (*selection)(MalrekState* state);
};
// Rows are indexed by gift kind, so their order has to follow the kind constants. A missing last
// row would still compile, zero-filled, and hand a null behaviour name to GetBehaviorCreator.
constexpr GiftUse kGiftUses[kDarkGiftCount] = {
    {"b_stealth", nullptr},
    {"b_rupture", nullptr},
    {"b_superjump", nullptr},
    {"b_speedattack", nullptr},
    {"b_selectcreature", &BuildCharmSelection},
    {"b_chargemove", nullptr},
    {"b_selectcreature", &BuildTelekinesisSelection},
};

} // namespace

vyk::BehaviorCreator DarkGiftBehavior::Kind()
{
    return &CreateDarkGiftBehavior;
}

void DarkGiftBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    DarkGift* gift = m_state->GetSelectedGift();
    float consumed = 0.0f;
    Animate(msg, &consumed, true);
    msg.dt -= consumed;
    // No gift becomes -1, so one range test covers both a missing gift and a kind outside the
    // table.
    const int32_t kind = gift ? gift->GetKind() : -1;
    if (kind < 0 || kind >= kDarkGiftCount) {
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
        return;
    }
    const GiftUse& use = kGiftUses[kind];
    ChangeBehaviorNow(GetBehaviorCreator(use.behavior), use.selection ? use.selection(m_state) : nullptr);
}

RuptureBehavior::~RuptureBehavior()
{
    if (!m_state)
        return;
    m_state->flags &= ~uint32_t(MalrekState::ActionLock);
    m_state->SetMobEnabled(1);
    SuspendCombatTest(m_state, false);
    m_state->GetGift(kDarkGiftRupture)->Finish();
}

void RuptureBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (!m_state || !GetPlayer())
        return;
    // Used before the cast plays, so a cast that is cut short has still used the gift.
    if (DarkGift* gift = m_state->GetSelectedGift())
        gift->Use();
    target.Set(m_state->engageTarget.Get());
    RequestAnimState(kCastAnim);
    m_state->SetMobEnabled(0);
    m_state->flags |= MalrekState::ActionLock;
    if (Creature* locked = target.Get()) {
        // Stays true even when the target is cleared below, which lets ApplyRupture tell a target
        // that took over the gift from no target at all.
        hadTarget = true;
        DarkGiftTriggerMsg trigger;
        trigger.player = GetPlayer();
        trigger.gift = kDarkGiftRupture;
        if (locked->HandleMsg(trigger) && trigger.answer)
            target.Set(nullptr);
    }
    SuspendCombatTest(m_state, true);
}

vyk::BehaviorCreator RuptureBehavior::Kind()
{
    return &CreateRuptureBehavior;
}

bool RuptureBehavior::HandleAniEventSignal(vyk::AniEventSignalMsg&)
{
    signalled = triggered = true;
    return true;
}

// An animation end counts only after a signal. When both fall in the same frame, the effect still
// comes first because it is applied before the change to b_ready.
void RuptureBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    if (RunReaction(kRuptureReaction))
        return;
    const int32_t result = AnimateStep(msg);
    if (signalled && (result & kAnimStateFinished))
        animDone = true;
    if (triggered && !effectDone)
        ApplyRupture();
    if (animDone && triggered)
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
}

// Does its work once when a target was engaged at the start. With none, effectDone stays false and
// repeated calls return at the victim test without doing anything.
void RuptureBehavior::ApplyRupture()
{
    const MalrekTuning& tune = *m_state->Tune();
    Creature* victim = target.Get();
    if (hadTarget) {
        MalrekTopLevelBehavior* root = m_state->TopLevelBehavior();
        if (!tune.ruptureEmitterClass.IsEmpty() && victim && root && !root->ruptureEmitter.Get())
            root->ruptureEmitter.Set(SpawnCreatureScaled(tune.ruptureEmitterClass, victim->Position(),
                                                         victim->Rotation(), {1.0f, 1.0f, 1.0f}, nullptr,
                                                         vyk::String::FromText(kEmitterName)));
        effectDone = true;
    }
    if (!victim)
        return;
    vyk::StartScreenCutMsg flash;
    const vyk::Vec4 clear{0.0f, 0.0f, 0.0f, 0.0f};
    // Each colour pairs with the time of the same index: the screen goes from clear to the flash
    // colour, stays there, and returns to clear.
    const vyk::Vec4 colours[4] = {clear, tune.ruptureFlashColour, tune.ruptureFlashColour, clear};
    for (int32_t i = 0; i < 4; ++i) {
        flash.durations.Add(tune.ruptureFlashTimes[i]);
        flash.colours.Add(colours[i]);
    }
    vyk::BroadcastMsgToCreatures(flash, nullptr);

    DarkGiftActionMsg action;
    action.player = GetPlayer();
    action.gift = kDarkGiftRupture;
    // A target that answers here takes the gift itself, so it gets neither reaction nor damage,
    // though the flash has already been sent.
    if (victim->HandleMsg(action) && action.answer)
        return;
    ReactionMsg reaction;
    reaction.kind = kRupturedReaction;
    reaction.source = GetPlayer();
    victim->HandleMsg(reaction);
    MissileImpactMsg impact;
    impact.source = GetPlayer();
    impact.damage = tune.ruptureDamage;
    impact.target = victim;
    if (victim->HandleMsg(impact) && impact.result != 0)
        RumbleManager::PlayEffect(vyk::String::FromText("CM_attack_immolate"));
}

vyk::Behavior* CreateDarkGiftBehavior()
{
    return new (vyk::AllocKind::Behaviors) DarkGiftBehavior;
}

vyk::Behavior* CreateRuptureBehavior()
{
    return new (vyk::AllocKind::Behaviors) RuptureBehavior;
}

} // namespace malrek
