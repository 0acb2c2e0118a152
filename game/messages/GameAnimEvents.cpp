/*
 * Supplies the functions that animation scripts call by table place: events, a test, transitions
 * and user data makers and readers. Most events unpack their arguments through AnimEventArgs, fill
 * one message and pass it to the animation's owner through Send, leaving the effect to the
 * creature's behaviours. Others act directly on sounds, rumble, time scales or a creature found by
 * name. The tables at the end join the game's functions to the engine's, and the order of their
 * entries is what ties a script to a function.
 */
#include "game/messages/GameAnimEvents.h"

#include "game/messages/ClipAndBoneID.h"
#include "game/messages/RumbleManager.h"
#include "game/messages/ZR2Msg.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/level/AnimEventFunctions.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/message/CreatureMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/stream/StrStream.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/log/DebugLog.h"

#include <cstring>
#include <iterator>

using vyk::ArgData;
using vyk::String;

namespace GameAnimEvents {

namespace {

// The game's events take the animation's owner, which for creatures is the creature.
void Send(void* owner, vyk::Msg& msg)
{
    // An owner that yields no creature drops the message, so the events that only send need no
    // check of their own.
    if (Creature* creature = CreatureOfAnimOwner(owner))
        creature->HandleMsg(msg);
}

// The creature must not be null; the callers check it first. A missing name or tick service finds
// nobody.
Creature* FindInHomeRegion(const char* name, const Creature* creature)
{
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (!name || !tick)
        return nullptr;
    return tick->FindCreatureByName(String::FromText(name), creature->HomeRegion());
}

void PlayVoiceOver(const ArgData* args, void* owner)
{
    Creature* creature = CreatureOfAnimOwner(owner);
    const AnimEventArgs values(args);
    vyk::Sound* sound = values.Sound(0);
    // Range is tested before an instance is made, so a line too far away costs no instance and
    // sends no message.
    if (!sound || !creature || !EngineAnimEvents::ListenerInRange(creature->Position()))
        return;
    vyk::SoundInst* instance = sound->CreateInstance();
    if (!instance)
        return;
    instance->SetPosition(creature->Position());
    // Only a lip stream announces itself. The message goes out before Start, so the creature can
    // tie its lip sync to the instance before the line plays.
    if (dynamic_cast<vyk::LipStream*>(sound)) {
        vyk::VoiceOverBeginsMsg msg(instance, values.Int(1));
        creature->HandleMsg(msg);
    }
    instance->Start();
    // Handing over comes last, as the instance is not touched here afterwards.
    instance->HandOver();
}

// A fade of one key: the duration and the colour the four floats give.
void FillFade(vyk::StartFadeMsg& msg, float duration, const float* colour)
{
    // Both lists grow together, so each duration keeps the colour at its own index.
    msg.durations.Add(duration);
    msg.colours.Add(colour ? vyk::Vec4{colour[0], colour[1], colour[2], colour[3]} : vyk::Vec4{});
}

void StartFade(const ArgData* args, void* owner)
{
    const AnimEventArgs values(args);
    vyk::StartFadeMsg msg;
    FillFade(msg, values.Float(0), values.Floats(1));
    Send(owner, msg);
}

// The action comes from the table entry, not the script: values 3 and 12 through WeaponLink_2 send
// kind 3, joint 12 and action 2.
void WeaponLink(const ArgData* args, void* owner, int32_t action)
{
    const AnimEventArgs values(args);
    WeaponLinkMsg msg;
    msg.weaponKind = values.Int(0);
    msg.linkJoint = values.Int(1);
    msg.action = action;
    Send(owner, msg);
}
void WeaponLink_0(const ArgData* args, void* owner)
{
    WeaponLink(args, owner, 0);
}
void WeaponLink_1(const ArgData* args, void* owner)
{
    WeaponLink(args, owner, 1);
}
// Does the same as WeaponLink_1 but fills a table place of its own; WeaponLink_2B stands to
// WeaponLink_2 in the same way.
void WeaponLink_1B(const ArgData* args, void* owner)
{
    WeaponLink(args, owner, 1);
}
void WeaponLink_2(const ArgData* args, void* owner)
{
    WeaponLink(args, owner, 2);
}
void WeaponLink_2B(const ArgData* args, void* owner)
{
    WeaponLink(args, owner, 2);
}

// The attack every notification starts from: values 0 to 4 and the fixed rest.
AttackStartingMsg Attack(const AnimEventArgs& values)
{
    AttackStartingMsg attack;
    attack.attackClass = values.Int(0);
    attack.param = values.Int(1);
    attack.impact = values.Int(2);
    attack.strength = values.Int(3);
    attack.blockTrack = values.Float(4);
    // From here on the fields hold defaults, which the variants B to E overwrite after this
    // returns. A variant that leaves one alone sends it as set here, so changing a default changes
    // those events.
    attack.reach = 0.0f;
    attack.boneA = 2;
    attack.boneB = 3;
    attack.param4 = 1;
    attack.answer = -1.0f;
    return attack;
}
void NotifyOfAttack(const AttackStartingMsg& attack, void* owner)
{
    NotifyEnemyOfAttackMsg msg;
    // Copies only the shared field part of the attack into the nested message; anything the nested
    // message holds outside that base stays as it was built.
    static_cast<GameMsgFields<8>&>(msg.attack) = attack;
    Send(owner, msg);
}
void NotifyEnemyOfAttack_A(const ArgData* args, void* owner)
{
    NotifyOfAttack(Attack(AnimEventArgs(args)), owner);
}
// Value 5 is the answer here but the reach in variant C. With 1.5 there, B sends answer 1.5 and
// reach 0, while C sends reach 1.5 and answer -1.
void NotifyEnemyOfAttack_B(const ArgData* args, void* owner)
{
    const AnimEventArgs values(args);
    AttackStartingMsg attack = Attack(values);
    attack.answer = values.Float(5);
    NotifyOfAttack(attack, owner);
}
void NotifyEnemyOfAttack_C(const ArgData* args, void* owner)
{
    const AnimEventArgs values(args);
    AttackStartingMsg attack = Attack(values);
    attack.reach = values.Float(5);
    NotifyOfAttack(attack, owner);
}
// Replaces the default bones 2 and 3 with values 5 and 6, and takes the reach from value 7; the
// answer stays at -1.
void NotifyEnemyOfAttack_D(const ArgData* args, void* owner)
{
    const AnimEventArgs values(args);
    AttackStartingMsg attack = Attack(values);
    attack.boneA = values.Int(5);
    attack.boneB = values.Int(6);
    attack.reach = values.Float(7);
    NotifyOfAttack(attack, owner);
}
// The longest form, with ten values. The reach moves to value 9, because param4 and the answer
// take places 7 and 8.
void NotifyEnemyOfAttack_E(const ArgData* args, void* owner)
{
    const AnimEventArgs values(args);
    AttackStartingMsg attack = Attack(values);
    attack.boneA = values.Int(5);
    attack.boneB = values.Int(6);
    attack.param4 = values.Int(7);
    attack.answer = values.Float(8);
    attack.reach = values.Float(9);
    NotifyOfAttack(attack, owner);
}

// The owner is both the receiver of the message and the attacker named in it. The script gives the
// damage alone; the weapon type is fixed.
void NotifyEnemyThatAttackHit(const ArgData* args, void* owner)
{
    NotifyEnemyThatAttackHitMsg msg;
    msg.hit.damage = AnimEventArgs(args).Float(0);
    msg.hit.attacker = CreatureOfAnimOwner(owner);
    msg.hit.weaponType = 8;
    Send(owner, msg);
}

void NotifyEnemyWhichAttackHit(const ArgData* args, void* owner)
{
    const AnimEventArgs values(args);
    NotifyEnemyWhichAttackHitMsg msg;
    msg.weaponName = values.Text(0);
    msg.attackName = values.Text(1);
    Send(owner, msg);
}

void NotifyEnemyOfUnstoppable(const ArgData* args, void* owner)
{
    NotifyEnemyOfUnstoppableMsg msg;
    msg.fromAnimation = 1;
    // Value 0 is read as an integer and again as text, so the script has one argument for both
    // fields.
    msg.value = AnimEventArgs(args).Int(0);
    msg.reaction = AnimEventArgs(args).Text(0);
    Send(owner, msg);
}

void AttackComboTest(const ArgData* args, void* owner)
{
    AttackComboTestMsg msg;
    msg.label = AnimEventArgs(args).Text(0);
    Send(owner, msg);
}
// Sends the same message as AttackComboTest with a fixed label, so a test that a script labels
// "end" carries the same text as this.
void AttackComboTestEnd(const ArgData*, void* owner)
{
    AttackComboTestMsg msg;
    msg.label = "end";
    Send(owner, msg);
}

void HandToHandInfo(const ArgData* args, void* owner)
{
    const AnimEventArgs values(args);
    HandToHandInfoMsg msg;
    msg.first = values.Int(0);
    msg.second = values.Int(1);
    Send(owner, msg);
}

// The shared sender of the three align events. The two that start an alignment pass on value 0,
// while the stop has no argument and sends -1.
void AlignMe(void* owner, int32_t type, int32_t value)
{
    AlignMeMsg msg;
    msg.alignType = type;
    msg.value = value;
    Send(owner, msg);
}
void AlignMeStop(const ArgData*, void* owner)
{
    AlignMe(owner, AlignMeMsg::ALIGN_STOP, -1);
}
void AlignForStealthKill(const ArgData* args, void* owner)
{
    AlignMe(owner, AlignMeMsg::ALIGN_FOR_STEALTH_KILL, AnimEventArgs(args).Int(0));
}
void AlignForSpeedAttack(const ArgData* args, void* owner)
{
    AlignMe(owner, AlignMeMsg::ALIGN_FOR_SPEED_ATTACK, AnimEventArgs(args).Int(0));
}

void NotifyEnemyOfStealthKillFinish(const ArgData* args, void* owner)
{
    NotifyEnemyOfStealthKillFinishMsg msg;
    msg.finish.value = AnimEventArgs(args).Int(0);
    Send(owner, msg);
}

bool ShowCameraInfo()
{
    return DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::ShowCameraInfo);
}

void Camera_SetCurrentSetupByName(const ArgData* args, void* owner)
{
    const char* name = AnimEventArgs(args).TextOrEmpty(0);
    Creature* creature = CreatureOfAnimOwner(owner);
    // The flag governs the trace alone; the message below is sent whether or not it is set.
    if (creature && ShowCameraInfo()) {
        vyk::AnimationInst* animation = creature->GetAnimationInst();
        DebugTrace("aniscr [reel=%s clip=%s seq=%s state=%s creature=%s] Camera_SetCurrentSetupByName(\"%s\")\n",
                   "", "", "", animation ? animation->GetStateName(0) : "", creature->Name().CText(), name);
    }
    AniEventCamera_SetCurrentSetupByNameMsg msg;
    msg.setupName = String::FromText(name);
    Send(owner, msg);
}
void Camera_PlayBoneCamera(const ArgData* args, void* owner)
{
    AniEventCamera_PlayBoneCameraMsg msg;
    msg.boneCamera = AnimEventArgs(args).Int(0);
    Send(owner, msg);
}
void Camera_PlayBoneCameraSetByName(const ArgData* args, void* owner)
{
    AniEventCamera_PlayBoneCameraSetByNameMsg msg;
    msg.setName = String::FromText(AnimEventArgs(args).TextOrEmpty(0));
    Send(owner, msg);
}
void Camera_FollowMasterCreature(const ArgData*, void* owner)
{
    AniEventCamera_FollowMasterCreatureMsg msg;
    Send(owner, msg);
}
// Sends three raw 32-bit words, not converted numbers: a float 0.5 travels as 1056964608, the
// integer with the same bits. An argument that is missing, or neither integer nor float, becomes
// 0.
void Camera_SetShake_Simple(const ArgData* args, void* owner)
{
    const ArgData* cells[3] = {ArgData::At(args, 0), ArgData::At(args, 1), ArgData::At(args, 2)};
    AniEventCamera_SetShake_SimpleMsg msg;
    // The three words go on to the camera's shake unchanged, whatever their types.
    for (int32_t i = 0; i < 3; ++i)
        msg.shake[i] = cells[i] && (cells[i]->type == ArgData::kInteger || cells[i]->type == ArgData::kFloat)
                           ? cells[i]->value.integer
                           : 0;
    Send(owner, msg);
}

void ActivateInteractable(const ArgData*, void* owner)
{
    ActivateInteractableMsg msg;
    Send(owner, msg);
}

void ControlBoneOrient(const ArgData* args, void* owner)
{
    const AnimEventArgs values(args);
    ControlBoneOrientMsg msg;
    // The arguments stand the other way round from the fields: value 0 is the action and value 1
    // the flag, where any number but 0 sets it.
    msg.flag = values.Int(1) != 0;
    msg.action = values.Int(0);
    Send(owner, msg);
}

void ThrowEnemy(const ArgData* args, void* owner)
{
    const AnimEventArgs values(args);
    ThrowEnemyMsg msg;
    // A missing animation name goes out as empty text rather than null.
    msg.dropAnim = String::FromText(values.TextOrEmpty(0));
    msg.landAnim = String::FromText(values.TextOrEmpty(1));
    msg.throwPitch = values.Float(2);
    msg.throwSpeed = values.Float(3);
    Send(owner, msg);
}

void SetHitLevel(const ArgData* args, void* owner)
{
    SetHitLevelMsg msg;
    msg.hitLevel = AnimEventArgs(args).Int(0);
    Send(owner, msg);
}
void PushPullObject(const ArgData* args, void* owner)
{
    PushPullObjectMsg msg;
    msg.value = AnimEventArgs(args).Int(0);
    Send(owner, msg);
}
void LoopInteractionTest(const ArgData*, void* owner)
{
    LoopInteractionTestMsg msg;
    Send(owner, msg);
}
void MissileLaunch(const ArgData*, void* owner)
{
    MissileLaunchMsg msg;
    Send(owner, msg);
}

// Every time class runs at the scale, the creature's own one kept when value 1 says so; class 4 always
// stays at 1.
void ScaleTime(const ArgData* args, void* owner)
{
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    Creature* creature = CreatureOfAnimOwner(owner);
    if (!tick || !creature)
        return;
    const AnimEventArgs values(args);
    const float scale = values.Float(0);
    if (values.Int(1) != 0) {
        // The creature's own scale must be read before all are set, or it would be lost. With a
        // scale of 0.25 and an own scale of 1.0, every class goes to 0.25, then the creature's
        // returns to 1.0. Other creatures of the same time class keep their speed too, as the
        // scale belongs to the class.
        const float own = tick->TimeScale(creature->timeScaleIndex);
        tick->SetAllTimeScales(scale);
        tick->SetTimeScale(creature->timeScaleIndex, own);
    } else {
        tick->SetAllTimeScales(scale);
    }
    // Has to come after both branches, since setting all scales changes class 4 as well. It also
    // wins when the creature itself is in class 4.
    tick->SetTimeScale(4, 1.0f);
}

void BlurControl(const ArgData* args, void* owner)
{
    const AnimEventArgs values(args);
    BlurControlMsg msg;
    msg.enable = values.Int(0) != 0;
    msg.colour = values.Int(1);
    Send(owner, msg);
}
// Values 0 and 1 mean the same as in BlurControl. The trail is value 4, after the two bones;
// BlurControl leaves these three as the message sets them up.
void BlurControlEx(const ArgData* args, void* owner)
{
    const AnimEventArgs values(args);
    BlurControlMsg msg;
    msg.enable = values.Int(0) != 0;
    msg.trail = values.Int(4);
    msg.colour = values.Int(1);
    msg.boneIndex = values.Int(2);
    msg.otherBone = values.Int(3);
    Send(owner, msg);
}

void GrabAttackReact(const ArgData* args, void* owner, int32_t kind)
{
    const AnimEventArgs values(args);
    GrabAttackReactMsg react;
    react.kind = kind;
    react.endType = values.Int(0);
    // Only kind 2 can ask for a fatal end; for kinds 0 and 1 value 1 is ignored, even when a
    // script gives it.
    react.fatalRequest = kind == 2 && values.Int(1) != 0;
    NotifyEnemyOfGrabAttackMsg msg;
    // Only the field part is copied into the nested message, as in NotifyOfAttack.
    static_cast<GameMsgFields<66>&>(msg.react) = react;
    Send(owner, msg);
}
void GrabAttackReact_0(const ArgData* args, void* owner)
{
    GrabAttackReact(args, owner, 0);
}
void GrabAttackReact_1(const ArgData* args, void* owner)
{
    GrabAttackReact(args, owner, 1);
}
void GrabAttackReact_2(const ArgData* args, void* owner)
{
    GrabAttackReact(args, owner, 2);
}

// This goes out as a broadcast to creatures instead of to the owner through Send, so the call is
// made even when the owner yields no creature.
void StealthShadows(void* owner, bool on)
{
    StealthShadowsTurnOnMsg msg;
    msg.on = on;
    vyk::BroadcastMsgToCreatures(msg, CreatureOfAnimOwner(owner));
}
void StealthShadowsOn(const ArgData*, void* owner)
{
    StealthShadows(owner, true);
}
void StealthShadowsOff(const ArgData*, void* owner)
{
    StealthShadows(owner, false);
}

void WeaponState(const ArgData* args, void* owner)
{
    WeaponStateMsg msg;
    msg.state = AnimEventArgs(args).Int(0);
    Send(owner, msg);
}

void AttackHitStartFX(const ArgData* args, void* owner)
{
    const AnimEventArgs values(args);
    AttackHitStartFXMsg msg;
    // Four values in order: the effect, where it attaches, then two vectors, the rotation before
    // the offset.
    msg.fx.effectType = values.Effect(0);
    msg.fx.attach = uint32_t(values.Int(1));
    msg.fx.rotation = values.Vector(2);
    msg.fx.offset = values.Vector(3);
    Send(owner, msg);
}

// A missing surface text matches no surface.
void PlaySoundOnGameSurface(const ArgData* args, void* owner)
{
    Creature* creature = CreatureOfAnimOwner(owner);
    const char* surface = AnimEventArgs(args).Text(1);
    if (!creature)
        return;
    GetGameSurfaceNameMsg msg;
    creature->HandleMsg(msg);
    // The creature fills in the surface name when it handles the message. The match is exact,
    // letter case included, and the sound is then played from the same arguments, so value 1 is
    // the surface and the rest belong to PlaySoundInRange.
    if (surface && std::strcmp(msg.surfaceName.CText(), surface) == 0)
        EngineAnimEvents::PlaySoundInRange(args, owner);
}

void StartHitReactSound(const ArgData* args, void* owner)
{
    StartHitReactSoundMsg msg;
    msg.hitReact = AnimEventArgs(args).Int(0);
    Send(owner, msg);
}

// The owner plays no part: the effect is started by name whichever creature the animation belongs
// to.
void PlayRumble(const ArgData* args, void*)
{
    RumbleManager::PlayEffect(String::FromText(AnimEventArgs(args).TextOrEmpty(0)));
}
void PlayRumbleIfCharmed(const ArgData* args, void* owner)
{
    Creature* creature = CreatureOfAnimOwner(owner);
    IsCharmedMsg msg;
    // That the message is handled at all is the answer; no field of it is read.
    if (creature && creature->HandleMsg(msg))
        PlayRumble(args, owner);
}
void StopRumble(const ArgData* args, void*)
{
    // Stops by name, so the script must give the same text that it gave to PlayRumble.
    RumbleManager::StopEffect(String::FromText(AnimEventArgs(args).TextOrEmpty(0)));
}

void SendStringToCreature(const ArgData* args, void* owner)
{
    Creature* creature = CreatureOfAnimOwner(owner);
    const AnimEventArgs values(args);
    Creature* target = creature ? FindInHomeRegion(values.Text(0), creature) : nullptr;
    // Nothing is sent when the owner has no creature or when no creature of that name is in its
    // home region. The receiver, unlike in most events, is the named creature, and the owner goes
    // along as the sender.
    if (!target)
        return;
    StringMsg msg;
    msg.text = String::FromText(values.TextOrEmpty(1));
    msg.sender = creature;
    target->HandleMsg(msg);
}

void ShowCreature(const ArgData* args, void* owner)
{
    Creature* creature = CreatureOfAnimOwner(owner);
    if (!creature)
        return;
    const AnimEventArgs values(args);
    const char* name = values.Text(1);
    // Without a name the owner itself is shown or hidden. A name that finds nobody does not fall
    // back to the owner: nothing changes.
    Creature* target = name ? FindInHomeRegion(name, creature) : creature;
    // Value 0 is a "show" switch, so 0 hides and any other number shows.
    if (target)
        target->SetHidden(values.Int(0) == 0);
}

void StartFadeOnCreature(const ArgData* args, void* owner)
{
    Creature* creature = CreatureOfAnimOwner(owner);
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    const AnimEventArgs values(args);
    const char* name = values.Text(0);
    if (!creature || !tick || !name)
        return;
    // The home region is searched first, so of two creatures with the same name the one there
    // wins. Only then does the search run without a region.
    Creature* target = FindInHomeRegion(name, creature);
    if (!target)
        target = tick->FindCreatureByName(String::FromText(name));
    if (!target)
        return;
    vyk::StartFadeMsg msg;
    // The name takes value 0, so the duration and colour sit one place later than in StartFade.
    FillFade(msg, values.Float(1), values.Floats(2));
    target->HandleMsg(msg);
}

} // namespace

bool IsInCombatMode(const vyk::AnimTables*, vyk::AnimStateMachine*, const ArgData*, void*, void* owner)
{
    Creature* creature = CreatureOfAnimOwner(owner);
    vyk::IsInCombatModeMsg msg;
    // Both parts are needed: a creature that does not handle the message is not in combat,
    // whatever the field holds.
    return creature && creature->HandleMsg(msg) && msg.inCombat;
}

using namespace EngineAnimEvents;

// Entries are told apart by place alone. Moving one, or putting a new one in the middle, would
// make scripts that use a later place run another function. This is why DoNothing and the doubled
// LinkWhatToLink keep places of their own.
const vyk::AnimEventFunc kEvents[kEventCount] = {
    PlaySoundInRange,
    PlaySound2D,
    PlayCreatureSoundInRange,
    GameAnimEvents::PlayVoiceOver,
    DoNothing,
    DoNothing,
    StartFx,
    BirthCreature,
    GameAnimEvents::StartFade,
    AnimCheckpoint,
    AnimSignal,
    LinkWhatToLink,
    LinkWhatToLink,
    UnlinkWhatToLink,
    UnlinkSelf,
    LinkToNamedCreature,
    LinkToNamedCreatureWithOffset,
    UnlinkNamedCreature,
    WeaponLink_0,
    WeaponLink_1,
    WeaponLink_1B,
    WeaponLink_2,
    WeaponLink_2B,
    NotifyEnemyOfAttack_A,
    NotifyEnemyOfAttack_B,
    NotifyEnemyOfAttack_C,
    NotifyEnemyOfAttack_D,
    NotifyEnemyOfAttack_E,
    NotifyEnemyThatAttackHit,
    NotifyEnemyWhichAttackHit,
    NotifyEnemyOfUnstoppable,
    AttackComboTest,
    AttackComboTestEnd,
    HandToHandInfo,
    AlignMeStop,
    AlignForStealthKill,
    NotifyEnemyOfStealthKillFinish,
    AlignForSpeedAttack,
    Camera_SetCurrentSetupByName,
    Camera_PlayBoneCamera,
    Camera_PlayBoneCameraSetByName,
    Camera_FollowMasterCreature,
    Camera_SetShake_Simple,
    ActivateInteractable,
    ControlBoneOrient,
    ThrowEnemy,
    SetHitLevel,
    PushPullObject,
    LoopInteractionTest,
    MissileLaunch,
    ScaleTime,
    BlurControl,
    BlurControlEx,
    GrabAttackReact_0,
    GrabAttackReact_1,
    GrabAttackReact_2,
    StealthShadowsOn,
    StealthShadowsOff,
    WeaponState,
    AttackHitStartFX,
    PlaySoundOnGameSurface,
    StartHitReactSound,
    PlayRumble,
    PlayRumbleIfCharmed,
    StopRumble,
    SetMusicRegisterEvent,
    SendStringToCreature,
    ShowCreature,
    StartFadeOnCreature,
};
static_assert(std::size(kEvents) == size_t(kEventCount));

const vyk::AnimTestFunc kExpressions[kExpressionCount] = {IsInCombatMode};
const vyk::AnimActionFunc kTransitions[kTransitionCount] = {NoTransition, PlayLinkedSequence};
// This table and the readers below must list the record types in the same order. It also follows
// their kinds, which count on from the engine's readers: ClipAndBoneID is the first after them at
// place 0, and ClipAndBoneID2, one higher, is at place 1.
const vyk::AnimUserDataFunc kUserDataFuncs[kUserDataCount] = {ClipAndBoneID::CreateFromScript,
                                                              ClipAndBoneID2::CreateFromScript};
const vyk::AnimUserDataReader kUserDataReaders[kUserDataCount] = {ClipAndBoneID::CreateFromChunk,
                                                                  ClipAndBoneID2::CreateFromChunk};

} // namespace GameAnimEvents
