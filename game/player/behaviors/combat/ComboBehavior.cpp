/*
 * Runs a chain of melee blows, with a ground attack and a stealth kill as special openings. Init
 * gathers the hit list, picks the main target and decides the kind of attack, and StartOpening
 * plays its animation. After that the messages of the attack steer it: a combo test stores the
 * next blow, a contact message hits the creatures in reach, and HandleProcess starts the stored
 * blow or leaves for b_ready when the animation ends. The destructor tells the hit list that the
 * attack stopped, unless it was told already, and releases what a stealth kill locked.
 */
#include "game/player/behaviors/combat/ComboBehavior.h"

#include "game/player/behaviors/combat/RangedCombatBehaviors.h"
#include "game/ai/sense/CreatureSensor.h"
#include "game/messages/RumbleManager.h"
#include "game/particles/GameEffectState.h"
#include "game/particles/GameParticleEffect.h"
#include "game/particles/ParticleAttrIndex.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/PAttr.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/effect/ParticleType.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"

#include <cctype>
#include <cstring>

namespace malrek {

namespace {

// These keys are looked up on the weapon in hand. The two ending in _GM are played on the layer
// machine beside the kill itself, and only when targetFlag is set.
constexpr const char* kFirstBlowKey = "ATTACK1::MALREK";
constexpr const char* kGroundKey = "GROUNDATTACK::MALREK";
constexpr const char* kStillKillKey = "STEALTHKILL_FROMSTILL::MALREK";
constexpr const char* kStillKillLayerKey = "STEALTHKILL_FROMSTILL_GM::MALREK";
constexpr const char* kMoveKillKey = "STEALTHKILL_FROMMOVE::MALREK";
constexpr const char* kMoveKillLayerKey = "STEALTHKILL_FROMMOVE_GM::MALREK";
constexpr const char* kBlockedKey = "ATTACK_BLOCKED::MALREK";
// A weapon key's suffix; bare-handed, the part before it names the player's own state.
constexpr const char* kWeaponKeySuffix = "::malrek";
// The answers of a hit: blocked, and the three hits.
constexpr int32_t kBlocked = 1;
// The two ends of one range: an answer from 2 to 4 counts as struck, 1 is a block, and anything
// else gives no rumble.
constexpr int32_t kFirstHit = 2;
constexpr int32_t kLastHit = 4;
// The strengths of the three knock-downs.
constexpr int32_t kSmallKnockdown = 3;
constexpr int32_t kHugeKnockdown = 5;
// The blood effect takes these bones of the trail creature when its attribute names none.
constexpr int32_t kFirstBloodBone = 1;
constexpr int32_t kLastBloodBone = 15;

// Either of the two bits is enough to end the blow.
bool IsSequenceEnded(int32_t result)
{
    return (result & (ComboBehavior::kSequenceEnded | MalrekBehavior::kAnimStateFinished)) != 0;
}

// Whether the text starts with the suffix, letters compared without regard to case.
bool StartsWithNoCase(const char* text, const char* suffix)
{
    // A text shorter than the suffix fails at its terminator, so nothing past its end is read. The
    // casts are needed because tolower is undefined for negative char values.
    for (; *suffix; ++text, ++suffix)
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*suffix)))
            return false;
    return true;
}

// Does nothing when the player's animation is not a machine instance.
void PlaySequence(Creature* player, const vyk::AnimSeqHandle& sequence, int32_t machine)
{
    if (auto* machines = dynamic_cast<vyk::AnimMachineInstance*>(player->GetAnimationInst()))
        machines->PlayMachineSequence(machine, sequence.sequence, nullptr, static_cast<vyk::AnimOwner*>(player));
}

// The type itself when it is a particle type with TrackCreature enabled, else null; a null type
// gives null too.
vyk::ParticleType* TrackingType(vyk::EffectType* type)
{
    auto* particleType = dynamic_cast<vyk::ParticleType*>(type);
    return particleType && particleType->effectAttrs && particleType->effectAttrs->IsEnabled(EffectAttr::TrackCreature)
               ? particleType
               : nullptr;
}

} // namespace

ComboBehavior::ComboBehavior()
{
    m_stealthAlign.Reset();
}

// The creatures are told here only if there is a target and the "end" combo test has not told them
// before. For a stealth kill the action lock and the mob setting are released even when Init
// returned before taking them, and the colour is faded only while stealth is still on.
ComboBehavior::~ComboBehavior()
{
    if (Target() && !stopSent)
        SendStopping();
    if (m_state) {
        if (m_state->stealthKill) {
            if (m_state->stealthState != 0)
                m_state->FadeToStealthColour();
            m_state->flags &= ~uint32_t(MalrekState::ActionLock);
            m_state->SetMobEnabled(1);
        }
        m_state->stealthKill = false;
        if (MalrekTopLevelBehavior* root = m_state->TopLevelBehavior())
            root->SetCombatTestSuspended(false);
    }
    struckList.Clear();
}

vyk::BehaviorCreator ComboBehavior::Kind()
{
    return &CreateComboBehavior;
}

vyk::BehaviorCreator ComboBehavior::ClassKind()
{
    return &CreateComboBehavior;
}

void ComboBehavior::Init(const void* initData)
{
    BaseAttackBehavior::Init(initData);
    // HandleAttackComboTest links only when the count is above 0. Starting at -1, the first
    // counted press merely brings it to 0 and a second is needed. After a link the count restarts
    // at 0, so one press is then enough.
    attackPresses = -1;
    linkPending = -1;
    lastAnnouncement.attackId = -1;
    onGround = 0;
    stopSent = 0;
    targetFlag = 0;
    target.Set(nullptr);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;

    // The candidates around the player are the hit list; the lock target, else the first visible one, is
    // the target.
    vyk::CreatureListOut candidates;
    CollectCandidates(player, candidates);
    for (Creature* candidate : candidates)
        hitList.Add(WeakCreature(candidate));
    // The lock target wins over the visibility test and is added to the hit list, because the
    // candidate search may not have found it.
    if (Creature* locked = m_state->engageTarget.Get()) {
        target.Set(locked);
        AddTarget(locked, hitList);
    } else {
        target.Set(PickVisibleTarget(player, candidates));
    }
    // Creatures the player's sensor tracks nearby, the dying ones too, may still be the target; they are
    // not struck besides.
    if (!Target())
        if (const CreatureSensor* sensor = m_state->Sensor()) {
            vyk::Array<Creature*> tracked{vyk::AllocKind::Player};
            sensor->CollectInRadius(tracked, kSensorKindMask, player->Position(), kSensorRadius, kSensorExtraKind);
            vyk::CreatureListOut near;
            for (Creature* creature : tracked)
                near.PushBack(creature);
            target.Set(PickVisibleTarget(player, near));
        }
    Creature* main = Target();
    if (main) {
        // The flag of this answer decides whether a stealth kill also plays its layer animation.
        CreatureTypeMsg type;
        main->HandleMsg(type);
        targetFlag = type.flag;
    }

    m_state->stealthKill = m_state->CanStealthKill(main);
    if (m_state->stealthKill) {
        m_state->FadeToStealthColour();
        if (MalrekTopLevelBehavior* root = m_state->TopLevelBehavior())
            root->SetCombatTestSuspended(true);
    }
    // An attack on a lying target may touch that creature alone. In the other case lying creatures
    // leave the list, so a standing blow does not hit them.
    onGround = IsGroundTarget(main) ? 1 : 0;
    if (onGround) {
        hitList.Clear();
        hitList.Add(WeakCreature(main));
    } else {
        RemoveGroundTargets(hitList);
    }
    // Set again when the chain ends, so the timer then runs from the last blow.
    m_state->timers[MalrekState::kReAttackTimer] = m_state->Tune()->attackTimerReset;

    // On false the behavior has already been changed, so the lock below must not be taken.
    if (!StartOpening())
        return;
    if (m_state->stealthKill) {
        m_state->SetMobEnabled(0);
        m_state->flags |= MalrekState::ActionLock;
    }
}

// Plays the opening animation. It returns false only after asking for another behavior, and the
// caller must then stop at once.
bool ComboBehavior::StartOpening()
{
    const bool stealth = m_state->stealthKill;
    if (!m_state->IsInCombatMode()) {
        // Out of combat a stealth kill's animation comes from the react rules' stealth-kill behaviour.
        if (!stealth)
            RequestAnimState(onGround ? kGroundState : kBlowState);
        return true;
    }
    // Only a forward stick counts as moving; sideways and backward use the kill from standing.
    const bool moving = m_state->stickDirection == MalrekState::kStickForward;
    Creature* weapon = (m_state->flags & MalrekState::WeaponHeld) ? m_state->weapon.Get() : nullptr;
    if (!weapon)
        return StartBareHanded(moving);

    const char* key = kFirstBlowKey;
    const char* layerKey = nullptr;
    if (stealth) {
        key = moving ? kMoveKillKey : kStillKillKey;
        if (targetFlag)
            layerKey = moving ? kMoveKillLayerKey : kStillKillLayerKey;
    } else if (onGround && InReach()) {
        // A lying target out of reach does not get here; it takes the branch below and the
        // ordinary first blow.
        key = kGroundKey;
    } else {
        CreatureTypeMsg type;
        weapon->HandleMsg(type);
        // Tested after the stealth and ground cases, so with a ranged weapon those two still use
        // its melee keys.
        if (type.type == kRangedWeaponType) {
            ChangeBehaviorNow(GetBehaviorCreator("b_rangedcombatshoot"),
                              NewPlayerRecord<RangedCombatInitData>(m_state, 0, 0.0f));
            return false;
        }
    }
    // Looked up before the victim is asked. If the weapon lacks the animation, the bare-handed
    // path takes over and asks the victim itself, so it is asked only once.
    const vyk::RefCountPtr<vyk::AnimSeqHandle> sequence = WeaponSequence(weapon, key);
    if (!sequence) {
        DebugPrint("Malrek's Current weapon doesn't have attack animation '%s'\n", key);
        return StartBareHanded(moving);
    }
    if (stealth && !StartStealthKill(Target(), "b_ready"))
        return false;
    PlaySequence(GetPlayer(), *sequence, 0);
    // A missing layer animation is only logged; the kill goes on without it.
    if (layerKey)
        PlayWeaponKey(layerKey, kLayerMachine);
    return true;
}

// The same choice made with the player's own states. A refused stealth kill leads to b_combatmove
// here, but to b_ready with a weapon.
bool ComboBehavior::StartBareHanded(bool moving)
{
    if (!m_state->stealthKill) {
        RequestAnimState(onGround && InReach() ? kGroundState : kBlowState);
        return true;
    }
    if (!StartStealthKill(Target(), "b_combatmove"))
        return false;
    RequestAnimState(moving ? kMoveKillState : kStillKillState);
    if (targetFlag)
        if (vyk::AnimationInst* animation = GetPlayer()->GetAnimationInst())
            animation->RequestState(moving ? kMoveKillLayerState : kStillKillLayerState, nullptr, kLayerMachine);
    return true;
}

// The victim must both handle the message and set accepted. A missing victim counts as a refusal,
// and any refusal changes the behavior to the given one.
bool ComboBehavior::StartStealthKill(Creature* victim, const char* next)
{
    StealthKillStartMsg start;
    start.killer = GetPlayer();
    if (victim && victim->HandleMsg(start) && start.accepted)
        return true;
    ChangeBehaviorNow(GetBehaviorCreator(next), nullptr);
    return false;
}

bool ComboBehavior::PlayWeaponKey(const char* key, int32_t machine)
{
    const vyk::RefCountPtr<vyk::AnimSeqHandle> sequence = WeaponSequence(m_state->weapon.Get(), key);
    if (!sequence) {
        DebugPrint("Malrek's Current weapon doesn't have attack animation '%s'\n", key);
        return false;
    }
    PlaySequence(GetPlayer(), *sequence, machine);
    return true;
}

void ComboBehavior::RequestNamedState(const char* name)
{
    vyk::AnimationInst* animation = GetPlayer()->GetAnimationInst();
    if (!animation)
        return;
    const vyk::Symbol symbol = vyk::Symbol::FromText(name);
    const int32_t index = animation->FindState(symbol);
    // An unknown name leaves the recorded state as it was, though the request by name is still
    // made.
    if (index >= 0)
        m_state->animState = index;
    animation->RequestStateByName(symbol, static_cast<vyk::AnimOwner*>(GetPlayer()), 0);
}

// Plays the blow stored by HandleAttackComboTest, if any, and returns whether it did. The align
// test and the struck list belong to the previous blow, so both are dropped.
bool ComboBehavior::StartQueuedBlow()
{
    if (linkPending < 0)
        return false;
    m_alignTest = nullptr;
    if ((m_state->flags & MalrekState::WeaponHeld) && m_state->weapon.Get()) {
        PlayWeaponKey(nextAnim, 0);
    } else {
        char stateName[kNextAnimSize];
        // The suffix is cut from a copy, leaving nextAnim whole. A key "PUNCH2::MALREK" matches
        // the suffix at index 6, ignoring case, and leaves "PUNCH2". HandleAttackComboTest has
        // made sure the terminator lies within the buffer.
        std::memcpy(stateName, nextAnim, sizeof stateName);
        for (char* at = stateName; *at; ++at)
            if (StartsWithNoCase(at, kWeaponKeySuffix)) {
                *at = '\0';
                break;
            }
        RequestNamedState(stateName);
    }
    linkPending = -1;
    struckList.Clear();
    return true;
}

void ComboBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    if (RunReaction(m_state->stealthKill ? kStealthKillReaction : kComboReaction))
        return;
    // Takes up a blow stored since the last frame, before the animation advances.
    bool started = StartQueuedBlow();
    // Counted before Animate, so a combo test raised during this frame's animation already sees
    // the press.
    if (m_state->input && (m_state->input->Digital(kAttackControl) & kPressBit))
        ++attackPresses;
    // Kept because msg.dt is reduced below, while the alignment covers the whole frame.
    const float dt = msg.dt;
    float consumed = 0.0f;
    const int32_t result = Animate(msg, &consumed, false);
    msg.dt -= consumed;
    AlignToTarget(dt);
    // Catches a blow stored while animating. The call stands first, since with started on the left
    // a true value would skip it.
    started = StartQueuedBlow() || started;
    // If a new blow began, the end bits in result describe the old one and must not close the
    // chain.
    if (started || !IsSequenceEnded(result))
        return;
    m_state->timers[MalrekState::kReAttackTimer] = m_state->Tune()->attackTimerReset;
    ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
}

// The camera shakes only when the main target is in reach. The checkpoint is answered true in
// every case.
bool ComboBehavior::HandleAnimCheckpoint(vyk::AnimCheckpointMsg& msg)
{
    if (m_state && msg.checkpoint == "shake camera" && InReach()) {
        const MalrekTuning& tune = *m_state->Tune();
        ShakeCamera(tune.attackShakeA, tune.attackShakeB, tune.attackShakeC);
    }
    return true;
}

// Null for a result outside 1 to 4. Each row holds a hit and a blocked key: strength 4 gives row 4
// - 3 + 1 = 2, so blocked takes index 2 * 2 + 1 = 5, the large blocked knock-down. Strengths
// outside 3 to 5 use row 0. The keys are static, so the returned pointer stays valid.
const vyk::String* ComboBehavior::RumbleKey(int32_t result, int32_t strength)
{
    if (result != kBlocked && (result < kFirstHit || result > kLastHit))
        return nullptr;
    // Hit and blocked for any other strength, then for the small, large and huge knock-downs.
    static const vyk::String keys[8] = {
        vyk::String::FromText("CM_attack_combo"),
        vyk::String::FromText("CM_attack_combo_blocked"),
        vyk::String::FromText("CM_attack_knockdown_small"),
        vyk::String::FromText("CM_attack_knockdown_small_blocked"),
        vyk::String::FromText("CM_attack_knockdown_large"),
        vyk::String::FromText("CM_attack_knockdown_large_blocked"),
        vyk::String::FromText("CM_attack_knockdown_huge"),
        vyk::String::FromText("CM_attack_knockdown_huge_blocked"),
    };
    const int32_t row = strength >= kSmallKnockdown && strength <= kHugeKnockdown ? strength - kSmallKnockdown + 1 : 0;
    return &keys[row * 2 + (result == kBlocked ? 1 : 0)];
}

// Delivers the blow to each live creature of the hit list that is in reach now, not just when the
// attack was announced. Nothing is delivered if the announcement reached nobody.
bool ComboBehavior::HandleNotifyEnemyThatAttackHit(NotifyEnemyThatAttackHitMsg& msg)
{
    msg.hit.source = kComboSource;
    if (m_state && anyInReach) {
        bool blockShown = false;
        for (int32_t i = 0; i < hitList.Count(); ++i) {
            Creature* creature = hitList[i].Get();
            if (!creature || !InReach(creature, false))
                continue;
            // A fresh message per creature, filled from the common hit data, keeps one creature's
            // answer out of the next one's hit.
            GetHitMsg hit;
            static_cast<GameMsgFields<0>&>(hit) = msg.hit;
            creature->HandleMsg(hit);
            ReportHitToMusic(hit);
            // Several creatures may block the same blow, but the player recoils only once.
            if (hit.result == kBlocked && !blockShown) {
                blockShown = true;
                ShowBlocked();
            }
            if (const vyk::String* rumble = RumbleKey(hit.result, lastAnnouncement.strength))
                RumbleManager::PlayEffect(*rumble);
            // Blocked hits stay out of this list, so they start neither the blood nor the hit
            // effects.
            if (hit.result >= kFirstHit && hit.result <= kLastHit)
                struckList.Add(WeakCreature(creature));
        }
        if (struckList.Count() > 0)
            StartBloodEffect();
    }
    // Marks the announcement as spent, with the same value Init gives. It must follow the loop,
    // which reads the announced strength.
    lastAnnouncement.attackId = -1;
    return true;
}

// With a weapon the recoil replaces the blow on machine 0. If the weapon has no such sequence, it
// is logged and the player's own blocked state is not used instead.
void ComboBehavior::ShowBlocked()
{
    if ((m_state->flags & MalrekState::WeaponHeld) && m_state->weapon.Get()) {
        const vyk::RefCountPtr<vyk::AnimSeqHandle> sequence = WeaponSequence(m_state->weapon.Get(), kBlockedKey);
        if (!sequence) {
            DebugPrint("Malrek's Current weapon doesn't have attack_blocked animation '%s'\n", kBlockedKey);
            return;
        }
        PlaySequence(GetPlayer(), *sequence, 0);
        return;
    }
    RequestAnimState(kBlockedState);
}

// Finds the creature to follow, checks that the tuned effect can follow one, then sets it up and
// starts it. The weapon is asked for its trail creature; bare-handed, the spawned creature is
// used.
void ComboBehavior::StartBloodEffect()
{
    Creature* trail = nullptr;
    if ((m_state->flags & MalrekState::WeaponHeld) && m_state->weapon.Get()) {
        BlurControlMsg query;
        query.enable = 1;
        query.queryOnly = 1;
        query.trail = m_state->blurWord;
        query.colour = -1;
        m_state->weapon.Get()->HandleMsg(query);
        trail = query.answer;
    } else {
        trail = m_state->spawnedCreature.Get();
    }
    const vyk::String& name = m_state->Tune()->bloodEffect;
    vyk::EffectManager* effects = vyk::EffectManager::Instance();
    // No tuned effect is an ordinary case and ends quietly, before the missing trail creature
    // could be logged.
    if (name.IsEmpty() || !effects)
        return;
    if (!trail) {
        DebugPrint("BloodEffect must have creature to track.\n");
        return;
    }
    vyk::EffectType* type = effects->GetEffect(vyk::Symbol::FromString(name));
    if (!type)
        return;
    if (!TrackingType(type)) {
        DebugPrint("Particle emitter '%s' for bloodEffect must have attribute TrackCreature.\n", name.CText());
        return;
    }
    const vyk::RefCountPtr<vyk::ParticleEffect> effect(type->CreateEffect());
    if (!effect)
        return;
    if (auto* game = dynamic_cast<GameParticleEffect*>(effect.Get()); game && game->state) {
        // Bones already listed by the effect are kept; only an empty list is filled, with bones 1
        // to 15.
        if (game->state->bones.Count() == 0)
            for (int32_t bone = kFirstBloodBone; bone <= kLastBloodBone; ++bone)
                game->state->bones.Add(bone);
        game->state->trackHandle = trail->GetHandle();
        game->state->trackMatrix.SetIdentity();
        game->state->trackOffset = vyk::Vec3();
    }
    effect->SetDeleteOnStop(true);
    // Started last, so the effect already has its bones and the creature to follow.
    if (!effect->IsPlaying())
        effect->Start();
}

// Creatures that no longer exist are skipped. The mark set at the end keeps the destructor from
// sending the message again.
void ComboBehavior::SendStopping()
{
    for (int32_t i = 0; i < hitList.Count(); ++i)
        if (Creature* creature = hitList[i].Get()) {
            AttackStoppingMsg stopping;
            creature->HandleMsg(stopping);
        }
    stopSent = 1;
}

// The label is either "end", which announces the stop, or the name of the next blow. That blow is
// only stored here; StartQueuedBlow plays it.
bool ComboBehavior::HandleAttackComboTest(AttackComboTestMsg& msg)
{
    const char* name = msg.label ? msg.label : "";
    if (std::strcmp(name, "end") == 0) {
        SendStopping();
        return true;
    }
    // Without enough presses the test passes with no link, and the chain ends with the current
    // animation.
    if (attackPresses <= 0)
        return true;
    // The buffer also holds the terminator, so the longest name has kNextAnimSize - 1 characters.
    // A refused name leaves the presses counted for a later test.
    if (std::strlen(name) >= size_t(kNextAnimSize)) {
        DebugPrint("Malrek's combo test names a blow too long to play: '%s'\n", name);
        return true;
    }
    std::memcpy(nextAnim, name, std::strlen(name) + 1);
    linkPending = 1;
    attackPresses = 0;
    return true;
}

// Sets or clears the align test that AlignToTarget follows each frame. For a stealth kill the main
// target is asked for the offsets, and without a target the message's initial ones are used.
bool ComboBehavior::HandleAlignMe(AlignMeMsg& msg)
{
    switch (msg.alignType) {
    case AlignMeMsg::ALIGN_STOP:
        m_alignTest = nullptr;
        return true;
    case AlignMeMsg::ALIGN_FOR_STEALTH_KILL: {
        StealthKillAlignMsg align;
        align.value = msg.value;
        if (Creature* main = Target())
            main->HandleMsg(align);
        m_stealthAlign.Reset();
        if (m_state)
            m_stealthAlign.SetFromTune(m_state->Tune()->stealthKillAlign);
        // Written after the reset and the tuned values, so that neither can replace them. The
        // forward offset changes sign, the sideways one does not.
        m_stealthAlign.longitudinalOffset = -align.offset;
        m_stealthAlign.lateralOffset = align.sideOffset;
        // Points at a member, which outlives this call; a stop message or the next blow clears it.
        m_alignTest = &m_stealthAlign;
        return true;
    }
    default:
        DebugPrint("Malrek got invalid AlignMeMsg::AlignType in ComboBehavior.\n");
        return false;
    }
}

// The victim gets the finish message itself, and the event then goes to the other creatures.
bool ComboBehavior::HandleNotifyEnemyOfStealthKillFinish(NotifyEnemyOfStealthKillFinishMsg& msg)
{
    Creature* main = Target();
    if (main)
        main->HandleMsg(msg.finish);
    BroadcastAttackEvent(kStealthKillEvent, main);
    return true;
}

// Effects are passed on only when the current blow has struck someone, to the weapon in hand or
// else to the player. Otherwise the message is answered true and goes no further.
bool ComboBehavior::HandleAttackHitStartFX(AttackHitStartFXMsg& msg)
{
    if (struckList.Count() == 0 || !m_state)
        return true;
    Creature* weapon = m_state->weapon.Get();
    Creature* receiver = (m_state->flags & MalrekState::WeaponHeld) && weapon ? weapon : GetPlayer();
    return receiver ? receiver->HandleMsg(msg.fx) : true;
}

vyk::Behavior* CreateComboBehavior()
{
    return new (vyk::AllocKind::Behaviors) ComboBehavior;
}

} // namespace malrek
