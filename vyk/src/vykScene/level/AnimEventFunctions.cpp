/*
 * Carries out the events that animations fire at creatures: sounds, effects, births, signals, and
 * links between animations. Each function receives an untyped argument list and an untyped owner;
 * AnimEventArgs reads the first by position and type, and CreatureOfAnimOwner turns the second
 * into a creature. Bad or missing arguments read as zero, null or empty, so each event decides for
 * itself whether it can go on. Where the creature's own logic must choose a partner, the event
 * sends it a message and reads the answer from the same message object.
 */
#include "vykScene/level/AnimEventFunctions.h"

#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykAnim/system/Animation.h"
#include "vykRender/effect/EffectType.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/level/LevelKeeper.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/message/CreatureMsgs.h"
#include "vykSound/core/Listener.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"

#include <cmath>

using vyk::ArgData;
using vyk::Vec3;

// The type must match exactly: a float cell read as an integer counts as missing, and Int then
// gives 0 instead of converting it.
const ArgData* AnimEventArgs::Cell(int32_t n, uint8_t type) const
{
    const ArgData* cell = ArgData::At(m_args, n);
    return cell && cell->type == type ? cell : nullptr;
}

int32_t AnimEventArgs::Int(int32_t n) const
{
    const ArgData* cell = Cell(n, ArgData::kInteger);
    return cell ? cell->value.integer : 0;
}

float AnimEventArgs::Float(int32_t n) const
{
    const ArgData* cell = Cell(n, ArgData::kFloat);
    return cell ? cell->value.real : 0.0f;
}

const char* AnimEventArgs::Text(int32_t n) const
{
    const ArgData* cell = Cell(n, ArgData::kString);
    return cell ? cell->value.text : nullptr;
}

// Lets callers look at the first character or build a string without a null test of their own.
const char* AnimEventArgs::TextOrEmpty(int32_t n) const
{
    const char* text = Text(n);
    return text ? text : "";
}

vyk::Sound* AnimEventArgs::Sound(int32_t n) const
{
    const ArgData* cell = Cell(n, ArgData::kSound);
    return cell ? static_cast<vyk::Sound*>(const_cast<void*>(cell->value.pointer)) : nullptr;
}

vyk::EffectType* AnimEventArgs::Effect(int32_t n) const
{
    const ArgData* cell = Cell(n, ArgData::kEffect);
    // The cell's pointer is taken as the address of the effect's RefCount part, so it goes through
    // that type first; a direct cast from void would skip any base offset.
    return cell ? static_cast<vyk::EffectType*>(static_cast<vyk::RefCount*>(const_cast<void*>(cell->value.pointer)))
                : nullptr;
}

const float* AnimEventArgs::Floats(int32_t n) const
{
    const ArgData* cell = ArgData::At(m_args, n);
    // Types from kStructure upwards are all accepted as blocks of floats. Neither the size nor the
    // layout is checked, so the reader must know how many floats the argument has.
    return cell && cell->type >= ArgData::kStructure ? static_cast<const float*>(cell->value.pointer) : nullptr;
}

// The block must hold at least three floats; a missing argument gives the default vector.
Vec3 AnimEventArgs::Vector(int32_t n) const
{
    const float* floats = Floats(n);
    return floats ? Vec3{floats[0], floats[1], floats[2]} : Vec3{};
}

// The owner must have been passed as an AnimOwner address. AnimOwner is not the first base of
// PhysAnimEntity, so casting the void pointer straight to Creature could give a wrong address. The
// second cast is unchecked and relies on the owner being a creature.
Creature* CreatureOfAnimOwner(void* owner)
{
    return owner ? static_cast<Creature*>(static_cast<vyk::AnimOwner*>(owner)) : nullptr;
}

namespace EngineAnimEvents {

namespace {

// The named creature of the creature's home region; null for a null name.
Creature* FindNamedCreature(const char* name, const Creature* creature)
{
    // Callers pass Text and not TextOrEmpty, so a missing name is null and ends the search here.
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (!name || !tick)
        return nullptr;
    return tick->FindCreatureByName(vyk::String::FromText(name), creature->HomeRegion());
}

// Keeps the creature's animation at the parent's, joint parentId to joint ownId.
void LinkAnimations(Creature* parent, Creature* child, int32_t parentId, int32_t ownId, const Vec3* position,
                    const Vec3* rotation)
{
    vyk::AnimationInst* parentAnim = parent->GetAnimationInst();
    vyk::AnimationInst* childAnim = child->GetAnimationInst();
    if (parentAnim && childAnim)
        childAnim->Link(parentAnim, parentId, ownId, position, rotation);
}

void UnlinkAnimation(Creature* creature)
{
    // Accepts a null creature, so the result of a failed search can be passed straight in.
    if (vyk::AnimationInst* animation = creature ? creature->GetAnimationInst() : nullptr)
        animation->Unlink();
}

} // namespace

// Measures from the point to the listener that the sound manager picks for it; without a manager
// or a listener nothing is in range.
bool ListenerInRange(const Vec3& point)
{
    const float range = vyk::GetSoundRange();
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    vyk::Listener* listener = sounds ? sounds->GetListener(point, nullptr) : nullptr;
    if (!listener)
        return false;
    const Vec3 d = point - listener->Position();
    const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
    const float distance = squared > 0.0f ? std::sqrt(squared) : 0.0f;
    // The limit itself is outside: with a range of 50, an offset of (30, 40, 0) has length 50 and
    // is refused.
    return range > distance;
}

void PlaySoundInRange(const ArgData* args, void* owner)
{
    Creature* creature = CreatureOfAnimOwner(owner);
    vyk::Sound* sound = AnimEventArgs(args).Sound(0);
    // The range is tested before playing, so a distant creature starts no sound at all.
    if (creature && sound && ListenerInRange(creature->Position()))
        sound->PlayAt(creature->Position(), 1.0f);
}

void PlaySound2D(const ArgData* args, void*)
{
    // Played without a position, so neither the owner nor the listener's distance matters.
    if (vyk::Sound* sound = AnimEventArgs(args).Sound(0))
        sound->PlayWithVolume(1.0f);
}

void PlayCreatureSoundInRange(const ArgData* args, void* owner)
{
    Creature* creature = CreatureOfAnimOwner(owner);
    const char* name = AnimEventArgs(args).TextOrEmpty(0);
    // Here the argument is a name that the creature resolves itself, not a sound object; an empty
    // name is dropped before the range test.
    if (creature && *name && ListenerInRange(creature->Position()))
        creature->PlaySound(vyk::String::FromText(name), true);
}

void DoNothing(const ArgData*, void*) {}

void StartFx(const ArgData* args, void* owner)
{
    Creature* creature = CreatureOfAnimOwner(owner);
    if (!creature)
        return;
    // Arguments in order: effect, attach value, rotation, offset. Missing ones go out as null, 0
    // or default vectors, and the creature's message handler deals with them.
    const AnimEventArgs values(args);
    vyk::StartFxMsg msg;
    msg.effectType = values.Effect(0);
    msg.attach = uint32_t(values.Int(1));
    msg.rotation = values.Vector(2);
    msg.offset = values.Vector(3);
    creature->HandleMsg(msg);
}

// Spawns a creature of the named class at a joint of this one. Argument 4 chooses the frame: 1
// applies offset and angles in the joint's space, other values apply them in world space.
void BirthCreature(const ArgData* args, void* owner)
{
    Creature* creature = CreatureOfAnimOwner(owner);
    const AnimEventArgs values(args);
    const char* className = values.TextOrEmpty(0);
    if (!creature || !*className)
        return;
    const auto bone = int16_t(values.Int(1));
    const Vec3 angles = values.Vector(2);
    const Vec3 offset = values.Vector(3);
    Vec3 position;
    Vec3 rotation = angles;
    if (values.Int(4) == 1) {
        vyk::Matrix m;
        creature->GetTransform(&m, bone);
        // The offset is added to the pivot before the matrix is applied, so it turns with the
        // joint. The position is fixed here, before the extra rotations change the matrix.
        m.Transform(&position, creature->GetBonePosition(bone, true) + offset);
        m.SetTranslation(position);
        m.PreRotateX(angles.x);
        m.PreRotateY(angles.y);
        m.PreRotateZ(angles.z);
        // The spawn call takes Euler angles, so the joint's orientation combined with the event's
        // angles is converted back from the matrix.
        rotation.SetEulerFromMatrix(m);
    } else {
        // The offset runs along the world axes: a joint at (10, 0, 0) with offset (0, 2, 0) spawns
        // at (10, 2, 0), however the joint is turned.
        position = creature->GetBonePosition(bone, false) + offset;
    }
    const vyk::String name = vyk::String::FromText(className);
    // The instance name records the parent, so a born creature can be traced back to the one that
    // made it.
    const vyk::String instanceName = name + vyk::String::FromText(" birthed by ") + creature->Name();
    if (!SpawnCreatureScaled(name, position, rotation, Vec3{1.0f, 1.0f, 1.0f}, nullptr, instanceName))
        DebugPrint("AniEvent BirthCreature: failed to birth a '%s' for creature '%s'", className,
                   creature->Name().CText());
}

void AnimCheckpoint(const ArgData* args, void* owner)
{
    if (Creature* creature = CreatureOfAnimOwner(owner)) {
        // A missing name still sends the message, with an empty string.
        vyk::AnimCheckpointMsg msg(vyk::String::FromText(AnimEventArgs(args).TextOrEmpty(0)));
        creature->HandleMsg(msg);
    }
}

void AnimSignal(const ArgData* args, void* owner)
{
    if (Creature* creature = CreatureOfAnimOwner(owner))
        creature->AnimSignal(AnimEventArgs(args).Int(0));
}

void LinkWhatToLink(const ArgData* args, void* owner)
{
    Creature* creature = CreatureOfAnimOwner(owner);
    if (!creature)
        return;
    const AnimEventArgs values(args);
    // True asks for a partner to link, false for one to release. The creature picks it from the
    // integer and returns it in linkTarget.
    vyk::AniEventWhatToLinkMsg msg(true, values.Int(0));
    // This creature is the parent and the partner the child, so the partner's animation follows
    // this one. Arguments 1 and 2 are the parent's joint and the child's joint.
    if (creature->HandleMsg(msg) && msg.linkTarget)
        LinkAnimations(creature, msg.linkTarget, values.Int(1), values.Int(2), nullptr, nullptr);
}

void UnlinkWhatToLink(const ArgData* args, void* owner)
{
    Creature* creature = CreatureOfAnimOwner(owner);
    if (!creature)
        return;
    vyk::AniEventWhatToLinkMsg msg(false, AnimEventArgs(args).Int(0));
    // The partner's link is dropped, not this creature's, because the link was made on the child.
    if (creature->HandleMsg(msg))
        UnlinkAnimation(msg.linkTarget);
}

void UnlinkSelf(const ArgData*, void* owner)
{
    UnlinkAnimation(CreatureOfAnimOwner(owner));
}

void LinkToNamedCreature(const ArgData* args, void* owner)
{
    Creature* creature = CreatureOfAnimOwner(owner);
    if (!creature)
        return;
    const AnimEventArgs values(args);
    // The named creature becomes the child and follows this one; the search covers this creature's
    // home region.
    if (Creature* named = FindNamedCreature(values.Text(0), creature))
        LinkAnimations(creature, named, values.Int(1), values.Int(2), nullptr, nullptr);
}

void LinkToNamedCreatureWithOffset(const ArgData* args, void* owner)
{
    Creature* creature = CreatureOfAnimOwner(owner);
    if (!creature)
        return;
    const AnimEventArgs values(args);
    // The rotation comes before the position in the argument list, as in StartFx and
    // BirthCreature.
    const Vec3 position = values.Vector(4);
    const Vec3 rotation = values.Vector(3);
    if (Creature* named = FindNamedCreature(values.Text(0), creature))
        LinkAnimations(creature, named, values.Int(1), values.Int(2), &position, &rotation);
}

void UnlinkNamedCreature(const ArgData* args, void* owner)
{
    // Unlinks the named creature from whatever it follows, without checking that this creature is
    // its parent.
    if (Creature* creature = CreatureOfAnimOwner(owner))
        UnlinkAnimation(FindNamedCreature(AnimEventArgs(args).Text(0), creature));
}

void SetMusicRegisterEvent(const ArgData* args, void*)
{
    const AnimEventArgs values(args);
    const int32_t index = values.Int(0);
    const int32_t value = values.Int(1);
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    // Both numbers must fit a byte. The check comes before the cast, so a value of 256 is ignored
    // and does not wrap to 0. A missing argument reads as 0 and passes.
    if (sounds && index >= 0 && index <= 255 && value >= 0 && value <= 255)
        sounds->SetMusicRegister(index, uint8_t(value));
}

void NoTransition(const ArgData*, vyk::AnimStateMachine*, void*) {}

// Picks a sequence for one of the instance's machines. The default is the entry of this creature's
// own animation tables given by argument 2; a linked partner may replace it with one that it names
// through argument 1.
void PlayLinkedSequence(const ArgData* args, vyk::AnimStateMachine* machine, void* owner)
{
    Creature* creature = CreatureOfAnimOwner(owner);
    vyk::AnimMachineInstance* instance = machine ? machine->instance : nullptr;
    if (!creature || !instance)
        return;
    const AnimEventArgs values(args);
    vyk::AniEventWhatToLinkMsg query(false, values.Int(0));
    // The result is not tested; linkTarget alone decides whether a partner is asked.
    creature->HandleMsg(query);
    const vyk::Animation* animation = instance->GetAnimation();
    const vyk::AnimTables* tables = animation ? animation->GetTables() : nullptr;
    const vyk::AnimSeq* sequence = tables ? tables->SequenceAt(values.Int(2)) : nullptr;
    if (query.linkTarget) {
        vyk::RequestAnimSeqMsg request(values.Text(1));
        query.linkTarget->HandleMsg(request);
        // The partner's answer counts only when its flags are 0; otherwise the sequence from the
        // tables stands.
        if (request.sequence && request.sequence->flags == 0)
            sequence = request.sequence->sequence;
    }
    const int32_t target = values.Int(3);
    // Machine 0 must keep a sequence, so the request is logged and dropped. Other machines may be
    // given a null one.
    if (!sequence && target == 0) {
        DebugPrint("Animation StateMachine 0 not allowed to end");
        return;
    }
    instance->PlayMachineSequence(target, sequence, nullptr, owner);
}

} // namespace EngineAnimEvents
