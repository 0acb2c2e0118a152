/*
 * Feeds the player on a victim and then plays a finish. The feeding goes from reaching to biting
 * to drinking; while drinking, each step asks the victim by message what it yields and passes that
 * on as health and lore. Leaving for the finish, by itself or through a reaction, hands over a
 * record with the victim and the finish animation chosen at that moment. Both behaviours suspend
 * combat checks and HUD input in Init and restore them in their destructors. The finish effect is
 * a single one shared by the whole program.
 */
#include "game/player/behaviors/feed/BloodSuckBehaviors.h"

#include "game/messages/ZR2Msg.h"
#include "game/particles/GameEffectState.h"
#include "game/particles/GameParticleEffect.h"
#include "game/particles/ParticleAttrIndex.h"
#include "game/player/behaviors/harm/DeathBehaviors.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/lore/MalrekLore.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "game/script/natives/EffectType.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/PAttr.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/effect/ParticleType.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/math/Random.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"
#include "game/world/effects/BloodGushBehavior.h"

#include <algorithm>
#include <cmath>

namespace malrek {

// The pointer comes back empty for an empty name, for a missing manager and for a name the manager
// has no effect for, so callers test it before use.
vyk::RefCountPtr<vyk::ParticleEffect> MakeEffect(const vyk::String& name)
{
    vyk::EffectManager* effects = vyk::EffectManager::Instance();
    if (name.IsEmpty() || !effects)
        return {};
    vyk::EffectType* type = effects->GetEffect(vyk::Symbol::FromString(name));
    return vyk::RefCountPtr<vyk::ParticleEffect>(type ? type->CreateEffect() : nullptr);
}

namespace {

// The one finish effect of the program.
vyk::RefCountPtr<vyk::ParticleEffect>& FinishEffect()
{
    static vyk::RefCountPtr<vyk::ParticleEffect> effect;
    return effect;
}

bool TracksCreatures(vyk::ParticleEffect* effect)
{
    vyk::ParticleType* type = effect->GetType();
    return type && type->effectAttrs && type->effectAttrs->IsEnabled(EffectAttr::TrackCreature);
}

void ScheduleDeletion(Creature* creature)
{
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance(); creature && tick)
        tick->ScheduleCreatureForDeletion(creature);
}

} // namespace

// Runs on every way out of feeding, and from whichever stage was reached, as handles still empty
// are passed over. The victim was told of the feeding by BloodSuckInitMsg, and the finish message
// here is its counterpart, sent only while the victim still exists.
BloodSuckBehavior::~BloodSuckBehavior()
{
    if (!m_state)
        return;
    ScheduleDeletion(m_bloodStream.Get());
    // Only the emission is stopped here; StartMouthEffect has already asked for the effect to be
    // deleted when it stops.
    if (m_mouthEffect && m_mouthEffect->IsPlaying())
        m_mouthEffect->SetEmitting(false);
    ScheduleDeletion(m_emitter.Get());
    if (Creature* victim = m_victim.Get()) {
        BloodSuckFinishMsg finish;
        finish.sucker = GetPlayer();
        victim->HandleMsg(finish);
    }
    SetCombatChecksSuspended(m_state, false);
    SetHudInput(true);
    m_mouthEffect = nullptr;
}

void BloodSuckBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    Creature* player = GetPlayer();
    Creature* victim = m_state ? m_state->bloodSuckTarget.Get() : nullptr;
    if (!player || !victim) {
        // The change of behaviour is left to HandleProcess, which sees this flag and goes to
        // b_ready.
        m_noVictim = true;
        return;
    }
    m_victim.Set(victim);
    BloodSuckInitMsg init;
    init.sucker = player;
    // The victim answers in the same message. Its kind decides the alignment below, the effects
    // shown and the way lore is paid; its bone is where the blood is drawn from.
    victim->HandleMsg(init);
    victimKind = init.kind;
    victimBone = init.bone;

    MalrekTuning& tune = *m_state->Tune();
    if (victimKind == 0) {
        m_alignTest = &tune.feedingTargetTest;
    } else {
        // The test is copied before its bone is changed, so that the tuning stays as it was. The
        // copy lives in m_state because m_alignTest goes on pointing at it after Init returns.
        m_state->targetTest = tune.feedingTargetTest;
        m_state->targetTest.bone = 0;
        m_alignTest = &m_state->targetTest;
    }
    m_alignTarget = victim;

    m_emitter.Set(nullptr);
    m_mouthEffect = nullptr;
    m_bloodStream.Set(nullptr);
    if (victimKind == kCombatKind && m_state->topLevel)
        m_state->topLevel->EnterCombat();
    SetCombatChecksSuspended(m_state, true);
    const MalrekLore* lore = m_state->GetLore();
    // ChooseFinishAnim compares this with the level at the end; a difference brings the level
    // finish.
    loreLevelAtStart = lore ? lore->Level() : 0;
    reactionHoldOff = kReactionHoldOff;
    abortRequested = false;
    victimDone = false;
    awaitingReach = true;
    SetAnimState(kReachAnim);
    SetHudInput(false);
}

vyk::BehaviorCreator BloodSuckBehavior::Kind()
{
    return CreateBloodSuckBehavior;
}

void BloodSuckBehavior::EndWithoutVictim()
{
    ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
}

// Makes at most one change of stage in a call: a stage that ends sets the next animation and
// returns, so that one is first stepped by a later call. The reach ends when m_alignTargetValid is
// set, the bite when its animation finishes, and the drink through UpdateFeeding.
void BloodSuckBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    if (m_noVictim || !m_victim.Get()) {
        EndWithoutVictim();
        return;
    }
    if (m_state->movementState == MalrekTopLevelBehavior::kInAir) {
        PlayerCameraLink::Get()->Refollow();
        ChangeBehaviorNow(GetBehaviorCreator("b_fall"), nullptr);
        return;
    }
    // Reactions wait until the hold-off has run down. The test comes before the subtraction, so
    // the step that brings it to zero still runs none.
    if (reactionHoldOff <= 0.0f && RunReaction(kReaction))
        return;
    reactionHoldOff -= msg.dt;

    float consumed = 0.0f;
    if (awaitingReach) {
        Animate(msg, &consumed, true);
        msg.dt -= consumed;
        if (!m_alignTargetValid)
            return;
        awaitingReach = false;
        SetAnimState(kBiteAnim);
        if (victimKind == 0) {
            SpawnBloodStream();
            BirthEmitter();
        }
        return;
    }
    if (m_state->animState == kBiteAnim) {
        const int32_t flags = Animate(msg, &consumed, true);
        msg.dt -= consumed;
        if (!(flags & kAnimStateFinished))
            return;
        SetAnimState(kDrinkAnim);
        BloodSuckStartMsg start;
        start.sucker = GetPlayer();
        m_victim.Get()->HandleMsg(start);
        if (victimKind == 0)
            StartMouthEffect();
        return;
    }
    Animate(msg, &consumed, true);
    msg.dt -= consumed;
    UpdateFeeding(consumed);
}

void BloodSuckBehavior::UpdateFeeding(float dt)
{
    MalrekLore* lore = m_state->GetLore();
    // The end takes more than one call: one notes victimDone and hands out that step's gains, and
    // a later one leaves, once no lore orbs are queued. Until then the animation goes on, but the
    // victim is sent no further updates, so nothing more is drawn from it.
    if (victimDone || abortRequested) {
        if (lore && lore->QueuedOrbCount() != 0)
            return;
        ChangeBehaviorNow(GetBehaviorCreator("b_bloodsuckfinish"), NewFinishRecord());
        return;
    }
    Creature* victim = m_victim.Get();
    BloodSuckUpdateMsg update;
    update.dt = dt;
    victim->HandleMsg(update);
    victimDone = update.finished;
    if (update.finished && update.weaponGain != 0.0f) {
        m_state->flags |= MalrekState::WeaponEmpowered;
        if (Creature* weapon = m_state->weapon.Get()) {
            DamageWeaponMsg restore;
            restore.damage = -2;
            weapon->HandleMsg(restore);
        }
    }
    if (lore) {
        // A victim of kind 0 pays its lore directly, step by step. The other kinds pay in orbs,
        // queued from the ratio before and after this step, and it is these that can hold up the
        // end above.
        if (victimKind == 0) {
            if (update.loreGain > 0.0f)
                lore->AddLore(update.loreGain);
        } else {
            lore->QueueLoreOrbs(update.previousRatio, update.ratio, update.loreLump, victim);
        }
    }
    if (MalrekHealth* health = m_state->GetHealth())
        health->Heal(update.healthGain);
}

// Decides in order: a changed level wins over everything, then come the cases that rule out a
// special finish, then the draw. A draw of 1073741824 is 25 percent of the range, so it gives the
// special finish for a specialChance of 25 or more. The draw is an argument, so equal arguments
// give an equal result.
int32_t BloodSuckBehavior::ChooseFinishAnim(int32_t levelAfter, int32_t levelAtStart, int32_t animState,
                                            int32_t victimKind, int32_t style, uint32_t draw, float specialChance)
{
    if (levelAfter != levelAtStart)
        return kLevelFinishAnim;
    if (animState == kBiteAnim || victimKind != 0 || style == 3 || style == 4)
        return kFinishAnim;
    // The draw as a percentage of the whole 32-bit range.
    const double percent = double(draw) * 100.0 / 4294967296.0;
    return percent <= double(specialChance) ? kSpecialFinishAnim : kFinishAnim;
}

int32_t BloodSuckBehavior::ChooseFinishAnim() const
{
    const MalrekLore* lore = m_state->GetLore();
    const int32_t levelAfter = lore ? lore->LevelAfterQueuedLore() : loreLevelAtStart;
    const MalrekTuning& tune = *m_state->Tune();
    // Only a finish that could be special takes a draw.
    const bool special = levelAfter == loreLevelAtStart && m_state->animState != kBiteAnim && victimKind == 0 &&
                         tune.feedStyle != 3 && tune.feedStyle != 4;
    // The condition must stay in step with the tests in the static function. A draw of 0 counts as
    // 0 percent there and would pass as special if it reached the comparison.
    const uint32_t draw = special ? vyk::GlobalRandom.Next() : 0u;
    return ChooseFinishAnim(levelAfter, loreLevelAtStart, m_state->animState, victimKind, tune.feedStyle, draw,
                            tune.feedSpecialFinishChance);
}

BloodSuckFinishInitData* BloodSuckBehavior::NewFinishRecord() const
{
    return NewPlayerRecord<BloodSuckFinishInitData>(m_state, 0, victimKind, ChooseFinishAnim(), m_victim.Get(),
                                                    victimBone);
}

bool BloodSuckBehavior::ChangeWithFinishRecord(vyk::BehaviorCreator creator)
{
    // Tested before the record is made, because making one allocates it and may use up a random
    // draw, which a reaction that changes nothing must not do.
    if (!creator || creator == GetBehaviorCreator("b_nobehaviorchange"))
        return false;
    ChangeBehaviorNow(creator, NewFinishRecord());
    return true;
}

bool BloodSuckBehavior::RunReaction(int32_t index)
{
    const ReactRuleSet* rules = ReactRuleSet::Instance();
    if (!rules || !m_state)
        return false;
    // A reaction leaves with the finish record as well, so that a finish it leads to knows the
    // victim, the bone and the animation.
    return ChangeWithFinishRecord(rules->RunReaction(index, *m_state, this));
}

bool BloodSuckBehavior::RunReactionObject(const ReactEntry* entries)
{
    if (!m_state)
        return false;
    return ChangeWithFinishRecord(ReactRuleSet::RunReactionList(entries, *m_state, this));
}

void BloodSuckBehavior::SpawnBloodStream()
{
    const vyk::String& streamClass = m_state->Tune()->feedStreamClass;
    Creature* player = GetPlayer();
    Creature* victim = m_victim.Get();
    if (streamClass.IsEmpty() || !victim)
        return;
    vyk::Vec3 position = victim->Position();
    vyk::Vec3 rotation;
    vyk::Vec3 scale{1.0f, 1.0f, 1.0f};
    // One creature serves as the whole stream: it is placed, turned and stretched to span from the
    // victim's bone to the player's mouth.
    PlaceStretchedBetweenBones(&position, &rotation, &scale, victim, victimBone, player, kMouthBone,
                               kStreamLengthUnit);
    // The stream's creature owns its record.
    auto* record = new (vyk::AllocKind::Behaviors) BloodGushInitData{victim, victimBone, player, kMouthBone};
    m_bloodStream.Set(SpawnCreatureScaled(streamClass, position, rotation, scale, record, vyk::String()));
}

void BloodSuckBehavior::BirthEmitter()
{
    const vyk::String& emitterClass = m_state->Tune()->feedEmitterClass;
    Creature* victim = m_victim.Get();
    if (emitterClass.IsEmpty() || !victim)
        return;
    Creature* emitter =
        SpawnCreatureScaled(emitterClass, victim->GetBonePosition(int16_t(victimBone), false),
                            GetPlayer()->Rotation(), {1.0f, 1.0f, 1.0f}, nullptr, vyk::String::FromText(kEmitterName));
    m_emitter.Set(emitter);
    if (emitter)
        AttachScriptEffectsToCreature(emitter, victim, victimBone);
}

void BloodSuckBehavior::StartMouthEffect()
{
    vyk::RefCountPtr<vyk::ParticleEffect> effect = MakeEffect(m_state->Tune()->feedMouthEffect);
    m_mouthEffect = effect;
    if (!effect)
        return;
    Creature* player = GetPlayer();
    auto* game = dynamic_cast<GameParticleEffect*>(effect.Get());
    // An effect able to track is given the player's handle and mouth bone to follow. Another is
    // set once where the mouth is now and is not moved again.
    if (TracksCreatures(effect.Get()) && game && game->state) {
        game->state->trackHandle = player->GetHandle();
        game->state->trackBone = kMouthBone;
    } else {
        vyk::Matrix at;
        at.SetTranslation(player->GetBonePosition(int16_t(kMouthBone), false));
        effect->SetTransform(at);
    }
    effect->SetDeleteOnStop(true);
    effect->SetEmitting(true);
    if (!effect->IsPlaying())
        effect->Start();
}

bool BloodSuckBehavior::HandleAnimCheckpoint(vyk::AnimCheckpointMsg& msg)
{
    if (msg.checkpoint != kCameraCheckpoint || !m_state)
        return true;
    if (victimKind == kCombatKind && !m_state->weapon.Get())
        return true;
    IsChainedMsg chained;
    Creature* victim = m_victim.Get();
    // The answer is whether the victim handles the message at all, not something written into it.
    const bool isChained = victim && victim->HandleMsg(chained);
    PlayerCameraLink::Get()->PlayBoneCameraSet(vyk::String::FromText(isChained ? "blood_suck_chained" : "blood_suck"));
    return true;
}

bool BloodSuckBehavior::HandleCreatureState(CreatureStateMsg& msg)
{
    msg.state = kFeedingState;
    if (m_state)
        msg.param = m_state->GetStealthFactor();
    return true;
}

bool BloodSuckBehavior::HandleAbortBloodSuck(AbortBloodSuckMsg&)
{
    // Only noted here. UpdateFeeding acts on it, so an abort during the reach or the bite waits
    // until drinking has begun.
    abortRequested = true;
    return true;
}

BloodSuckFinishBehavior::~BloodSuckFinishBehavior()
{
    FinishEffect() = nullptr;
    if (!m_state)
        return;
    SetCombatChecksSuspended(m_state, false);
    SetHudInput(true);
}

void BloodSuckFinishBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (!m_state || !GetPlayer())
        return;
    // These values stand when the change brought a shorter record: a plain finish, with no victim
    // to stretch the effect to.
    BloodSuckFinishInitData record{m_state, 0, 0, BloodSuckBehavior::kFinishAnim, nullptr, 0};
    if (PlayerInitDataSize(initData) >= sizeof(BloodSuckFinishInitData))
        record = *static_cast<const BloodSuckFinishInitData*>(initData);
    // Set before StartFinishEffect, which reads it. The victim pointer is used within this call
    // and not kept.
    victimBone = record.victimBone;
    RequestAnimState(record.finishAnim);
    if (record.victimKind == 0)
        StartFinishEffect(record.victim);
    if (record.finishAnim == BloodSuckBehavior::kFinishAnim)
        PlayerCameraLink::Get()->Refollow();
    SetCombatChecksSuspended(m_state, true);
    SetHudInput(false);
}

vyk::BehaviorCreator BloodSuckFinishBehavior::Kind()
{
    return CreateBloodSuckFinishBehavior;
}

void BloodSuckFinishBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    PlayOutThen(msg, "b_ready");
}

// Puts the effect midway between the two points, turns its x axis along the line from b to a and
// scales it by their distance. Points 40 apart and an effect length of 20 give 0.5 / 20 * 40, a
// scale of 1; an effect length of 0 also gives 1, which avoids the division.
vyk::Matrix BloodSuckFinishBehavior::FinishTransform(const vyk::Vec3& a, const vyk::Vec3& b, float effectLength)
{
    const vyk::Vec3 d = a - b;
    const float length = d.Length();
    vyk::Matrix transform;
    if (length > 0.0f) {
        const vyk::Vec3 u = d * (1.0f / length);
        // The cross product of the x axis and u, so its x part is 0. For u = (0, 0, 1) it is (0,
        // -1, 0), and the angle is acos(0), a quarter turn. The min below keeps a u.x rounded to
        // just above 1 out of acos, which would return NaN.
        const vyk::Vec3 axis{0.0f, -u.z, u.y};
        const float angle = std::acos(std::min(1.0f, u.x));
        // Straight back along x the cross product vanishes: the half turn is made about z.
        const float axisLength = axis.Length();
        if (axisLength > 0.0f)
            transform.SetAxisAngle(axis * (1.0f / axisLength), angle);
        else if (angle > 0.0f)
            transform.SetAxisAngle({0.0f, 0.0f, 1.0f}, angle);
    }
    const float scale = effectLength != 0.0f ? 0.5f / effectLength * length : 1.0f;
    const vyk::Matrix turn = transform.Expanded();
    auto row = [&](int32_t i) { return vyk::Vec3{turn.m[i][0], turn.m[i][1], turn.m[i][2]} * scale; };
    const vyk::Vec3 middle = (a + b) * 0.5f;
    transform.SetRows(row(0), row(1), row(2), &middle);
    return transform;
}

vyk::ParticleEffect* BloodSuckFinishBehavior::SharedFinishEffect()
{
    return FinishEffect().Get();
}

void BloodSuckFinishBehavior::StartFinishEffect(Creature* victim)
{
    // Released before the new one is made, so a finish whose effect cannot be made does not keep
    // the previous one.
    FinishEffect() = nullptr;
    vyk::RefCountPtr<vyk::ParticleEffect> effect = MakeEffect(m_state->Tune()->feedFinishEffect);
    if (!effect)
        return;
    FinishEffect() = effect;
    effect->SetDeleteOnStop(true);
    effect->SetEmitting(true);
    Creature* player = GetPlayer();
    const vyk::Vec3 a = player->GetBonePosition(int16_t(BloodSuckBehavior::kMouthBone), false);
    const vyk::Vec3 b = victim ? victim->GetBonePosition(int16_t(victimBone), false) : a;
    // The effect's length is the span of its bounds; one without bounds yet is not scaled.
    auto* game = dynamic_cast<GameParticleEffect*>(effect.Get());
    const float effectLength = game && game->state ? game->state->boundRadius * 2.0f : 0.0f;
    effect->SetTransform(FinishTransform(a, b, effectLength));
    if (!effect->IsPlaying())
        effect->Start();
}

vyk::Behavior* CreateBloodSuckBehavior()
{
    return new (vyk::AllocKind::Behaviors) BloodSuckBehavior;
}

vyk::Behavior* CreateBloodSuckFinishBehavior()
{
    return new (vyk::AllocKind::Behaviors) BloodSuckFinishBehavior;
}

} // namespace malrek
