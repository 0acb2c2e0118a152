/*
 * Gives scripts two sound types. A sound variable holds a counted SoundObject that owns one
 * instance of a sound; a group variable points straight at a group of the sound manager. The sound
 * natives go through Playable, so an empty variable or a missing instance does nothing or yields a
 * default. Play hands a SoundSequence to the script manager and PlayAndWait returns one to the
 * script; while it is updated, the sound follows its creature. Ramps on a sound are listed in its
 * SoundObject, which ends them before destroying the instance.
 */
#include "game/script/natives/SoundTypes.h"

#include "game/script/binding/NativeAdapter.h"
#include "game/script/classes/Sbasecreaturescript.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScript/core/ScriptManager.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/core/SoundSource.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

#include <bit>

using scriptbind::Native;
using vyk::ScriptWord;

// Constants

template <vyk::AllocKind Kind>
bool NamedConstantType<Kind>::ParseInitializer(const uint8_t* bytes, uint32_t size, ScriptWord& value)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    // Missing bytes, zero size and empty text all become a null value. The size is not used as a
    // length, so the text must be terminated.
    value = !bytes || size == 0 || !text[0] ? 0 : NewName(vyk::Symbol::FromText(text));
    return true;
}

// The copy has its own holder, so the two values can be freed independently.
template <vyk::AllocKind Kind>
bool NamedConstantType<Kind>::CopyValue(ScriptWord* destination, ScriptWord source)
{
    *destination = source ? NewName(reinterpret_cast<const Name*>(source)->name) : 0;
    return true;
}

// Makes a holder even when the name read is empty, so a loaded value is not null.
template <vyk::AllocKind Kind>
ScriptWord NamedConstantType<Kind>::LoadValue(vyk::ResourceInput& input)
{
    return NewName(input.ReadSymbolRef());
}

template <vyk::AllocKind Kind>
void NamedConstantType<Kind>::SaveValue(vyk::ChunkOutput& output, ScriptWord value)
{
    output.WriteSymbol(ValueName(value));
}

// The member bodies are in this source file, so other files can link only against the kinds
// instantiated here; a further allocation kind needs its own line.
template class NamedConstantType<vyk::AllocKind::Game>;
template class NamedConstantType<vyk::AllocKind::Symbol>;

// SoundObject

SoundObject::SoundObject(vyk::Sound* sound) : m_handle(this)
{
    // Without a sound the object exists but has no instance, a state that Playable filters out for
    // the natives.
    m_instance = sound ? sound->CreateInstance() : nullptr;
}

SoundObject::~SoundObject()
{
    // The ramps drive the instance, so they end first; a free-running one leaves the manager's set.
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    // The loop ends only because a stopped ramp leaves m_ramps; a ramp that stayed listed would
    // keep it running forever.
    while (m_ramps.Count() > 0) {
        SoundRampSequence* ramp = m_ramps.Ramps().Last();
        // This has to precede Stop, since a sequence may delete itself there and the pointer would
        // then be dead.
        if (scripts)
            scripts->RemoveSequence(ramp);
        ramp->Stop();
    }
    if (m_instance)
        m_instance->Destroy();
}

// Moves the sound at once, so it does not start at its old place before the first update. A null
// creature ends the following and leaves the sound where it was.
void SoundObject::Follow(Creature* creature)
{
    m_followed = creature ? creature->GetHandle() : nullptr;
    if (creature && m_instance)
        m_instance->SetPosition(FollowedPosition(creature));
}

Creature* SoundObject::Followed() const
{
    // The cast holds because Follow is given a Creature and takes the handle from it.
    return m_followed ? static_cast<Creature*>(m_followed->Get()) : nullptr;
}

// Runs on each update of a SoundSequence. With no creature to follow, the instance keeps its last
// position.
void SoundObject::FollowCreature()
{
    const Creature* creature = Followed();
    if (!creature || !m_instance)
        return;
    const vyk::Vec3 at = FollowedPosition(creature);
    const vyk::Vec3& now = m_instance->Position();
    // The comparison is exact: the slightest movement is passed on, while a creature standing
    // still costs no call.
    if (at.x != now.x || at.y != now.y || at.z != now.z)
        m_instance->SetPosition(at);
}

// Gives the origin for a null creature, for one without a transform and for a transform of another
// kind than the two tested.
vyk::Vec3 FollowedPosition(const Creature* creature)
{
    vyk::Vec3 at{0.0f, 0.0f, 0.0f};
    const vyk::Matrix* transform = creature ? creature->GetTransform() : nullptr;
    if (transform && (transform->kind == vyk::Matrix::kAffine || transform->kind == vyk::Matrix::kFull))
        transform->GetTranslation(&at);
    return at;
}

// Index and value must both lie in 0 to 255, otherwise the call is ignored. Without the check a
// value of 256 would be cut to 0 by the cast and silently written.
void SetScriptMusicRegister(int32_t index, int32_t value)
{
    constexpr int32_t kLastByte = 255;
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    if (sounds && index >= 0 && index <= kLastByte && value >= 0 && value <= kLastByte)
        sounds->SetMusicRegister(index, uint8_t(value));
}

// SoundSequence

bool SoundSequence::IsRunning()
{
    // A missing instance counts as finished, so a wait on it ends.
    vyk::SoundInst* instance = m_sound->PlayingInstance();
    return instance && instance->IsPlaying();
}

// This is what keeps a playing sound on its creature; without a running sequence the position is
// set only by Follow.
void SoundSequence::Update(uintptr_t /*argument*/)
{
    m_sound->FollowCreature();
}

// Sound

void NTsound::CreateValue(ScriptWord* slot, ScriptWord source)
{
    const vyk::Symbol name = ValueName(source);
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    // The lookup needs both a constant and a sound manager; lacking either, or when the sound is
    // not found, the slot becomes null.
    vyk::Sound* sound = source && sounds ? sounds->FindSound(name) : nullptr;
    SoundObject* made = nullptr;
    if (sound) {
        made = new SoundObject(sound);
        // The slot's reference, given back by DestroyValue.
        made->AddRef();
    }
    vyk::StoreScriptWord(slot, ScriptWord(made));
}

void NTsound::DestroyValue(ScriptWord* slot)
{
    if (SoundObject* held = vyk::LoadScriptPointer<SoundObject>(slot))
        held->ReleaseRef();
    vyk::StoreScriptWord(slot, 0);
}

void NTsound::AssignValue(ScriptWord* slot, ScriptWord source)
{
    SoundObject* from = reinterpret_cast<SoundObject*>(source);
    // Counting first makes assigning a variable to itself work. If the slot has the only
    // reference, the count goes from 1 to 2, DestroyValue takes it back to 1, and the same pointer
    // is stored again. In the other order the object would be gone.
    if (from)
        from->AddRef();
    DestroyValue(slot);
    vyk::StoreScriptWord(slot, source);
}

namespace {

// The common gate of the sound natives: whatever it returns has an instance, so callers use
// PlayingInstance without a check.
SoundObject* Playable(NTsound::Slot self)
{
    SoundObject* sound = self.Value();
    return sound && sound->PlayingInstance() ? sound : nullptr;
}

vyk::SoundGroup* GroupOf(NTsoundgroup::Slot self)
{
    return self.Value();
}

} // namespace

// The sound must have passed Playable. One that already plays is neither restarted nor given
// another sequence, so repeated Play calls do not pile sequences up.
void NTsound::StartUnlessPlaying(SoundObject* sound, bool withSequence)
{
    vyk::SoundInst* instance = sound->PlayingInstance();
    if (instance->IsPlaying())
        return;
    instance->Start();
    if (withSequence)
        Free(new SoundSequence(sound));
}

// Only sounds with a lip stream are announced, and only to a creature that exists. The message is
// sent even when the sound was playing already, since StartUnlessPlaying does not report what it
// did.
void NTsound::AnnounceVoiceOver(SoundObject* sound, Creature* creature)
{
    vyk::SoundInst* instance = sound->PlayingInstance();
    if (!creature || !instance->GetLipStream())
        return;
    vyk::VoiceOverBeginsMsg begins(instance, 0);
    creature->HandleMsg(begins);
}

// A null script changes nothing, whereas a script without a creature ends the following.
void NTsound::AttachTo(Slot self, Sbasecreaturescript* script)
{
    if (SoundObject* sound = Playable(self); sound && script)
        sound->Follow(script->GetCreatureOf());
}

void NTsound::Play(Slot self)
{
    SoundObject* sound = Playable(self);
    if (!sound)
        return;
    StartUnlessPlaying(sound, true);
    AnnounceVoiceOver(sound, sound->Followed());
}

// A SoundSequence for this sound needs no separate stop: its IsRunning turns false with the
// instance.
void NTsound::Stop(Slot self)
{
    if (SoundObject* sound = Playable(self))
        sound->PlayingInstance()->Stop();
}

bool NTsound::IsPlaying(Slot self)
{
    SoundObject* sound = Playable(self);
    return sound && sound->PlayingInstance()->IsPlaying();
}

// Plays through the sound's definition instead of the variable's instance, so Stop and IsPlaying
// on the variable do not concern the copy. The creature's position is taken once and not followed.
void NTsound::PlayCopy(Slot self)
{
    SoundObject* sound = Playable(self);
    vyk::Sound* definition = sound ? sound->PlayingInstance()->GetSound() : nullptr;
    if (!definition)
        return;
    if (const Creature* creature = sound->Followed())
        definition->PlayAt(FollowedPosition(creature), 1.0f);
    else
        definition->PlayWithVolume(1.0f);
}

// The given creature only receives the voice-over message; the sound goes on following whichever
// creature it was attached to.
void NTsound::PlayVoiceOn(Slot self, CreatureSlot creature)
{
    SoundObject* sound = Playable(self);
    if (!sound)
        return;
    StartUnlessPlaying(sound, true);
    AnnounceVoiceOver(sound, creature.Value());
}

vyk::Sequence* NTsound::PlayAndWait(Slot self)
{
    SoundObject* sound = Playable(self);
    if (!sound)
        return nullptr;
    // No sequence goes to the manager here, because the one returned below does the following
    // itself. If the sound is already playing, the script waits for the rest of it.
    StartUnlessPlaying(sound, false);
    return new SoundSequence(sound);
}

vyk::Sequence* NTsound::Ramp(Slot self, SoundRampValue value, float target, float seconds)
{
    SoundObject* sound = Playable(self);
    // Passing the object's own ramp list lets its destructor find the ramp. Note the order:
    // StartSoundRamp takes seconds before target.
    return sound ? StartSoundRamp(value, sound->PlayingInstance(), seconds, target, &sound->Ramps()) : nullptr;
}

// Hands a sequence over to the script manager to run with no script waiting on it; without a
// manager it is stopped right away. The caller must not use it afterwards. Null is accepted, as
// Ramp returns it for an empty variable.
void NTsound::Free(vyk::Sequence* ramp)
{
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    if (!ramp)
        return;
    if (scripts)
        scripts->AddSequence(ramp);
    else
        ramp->Stop();
}

// Without a playable sound the volume reads as 1, while pan, pitch and maximum distance read as 0.
float NTsound::GetVolume(Slot self)
{
    SoundObject* sound = Playable(self);
    return sound ? sound->PlayingInstance()->Volume() : 1.0f;
}

float NTsound::GetPan(Slot self)
{
    SoundObject* sound = Playable(self);
    return sound ? sound->PlayingInstance()->Pan() : 0.0f;
}

float NTsound::GetPitch(Slot self)
{
    SoundObject* sound = Playable(self);
    return sound ? sound->PlayingInstance()->Pitch() : 0.0f;
}

float NTsound::GetMaxDistance(Slot self)
{
    SoundObject* sound = Playable(self);
    return sound ? sound->PlayingInstance()->MaxDistance() : 0.0f;
}

namespace {

float FloatAt(int32_t count, const ScriptWord* arguments, int32_t index)
{
    return index < count && arguments ? std::bit_cast<float>(uint32_t(arguments[index])) : 0.0f;
}

// The latent ramps of both types: value and seconds as the script passes them.
template <typename Type, SoundRampValue Value>
vyk::Sequence* LatentRamp(void* receiver, vyk::ScriptObject*, int32_t count, const ScriptWord* arguments)
{
    // Script argument 0 is the target and argument 1 the seconds; a missing one becomes 0.
    return Type::Ramp({static_cast<ScriptWord*>(receiver)}, Value, FloatAt(count, arguments, 0),
                      FloatAt(count, arguments, 1));
}

vyk::Sequence* LatentPlayAndWait(void* receiver, vyk::ScriptObject*, int32_t, const ScriptWord*)
{
    return NTsound::PlayAndWait({static_cast<ScriptWord*>(receiver)});
}

template <typename Type>
bool BindRamps(vyk::ScriptType* type, int32_t first)
{
    // Takes four consecutive indices in this fixed order, so first = 11 puts volume at 11, pan at
    // 12, pitch at 13 and maximum distance at 14. The first failure skips the rest.
    return vyk::BindNativeTypeMethod(type, first, &LatentRamp<Type, SoundRampValue::Volume>) &&
           vyk::BindNativeTypeMethod(type, first + 1, &LatentRamp<Type, SoundRampValue::Pan>) &&
           vyk::BindNativeTypeMethod(type, first + 2, &LatentRamp<Type, SoundRampValue::Pitch>) &&
           vyk::BindNativeTypeMethod(type, first + 3, &LatentRamp<Type, SoundRampValue::MaxDistance>);
}

} // namespace

bool NTsound::BindNatives(vyk::ScriptType* type)
{
    // Indices 6 and 11 to 14 are left out of the table because those methods return a sequence and
    // are bound separately below.
    static constexpr ClassNative kNatives[] = {
        Native<&AttachTo>(0),        Native<&Play>(1),       Native<&Stop>(2),          Native<&IsPlaying>(3),
        Native<&PlayCopy>(4),        Native<&PlayVoiceOn>(5), Native<&SetVolume>(7),    Native<&SetPan>(8),
        Native<&SetPitch>(9),        Native<&SetMaxDistance>(10), Native<&GetVolume>(15), Native<&GetPan>(16),
        Native<&GetPitch>(17),       Native<&GetMaxDistance>(18),
    };
    return BindTypeNatives(type, kNatives) && vyk::BindNativeTypeMethod(type, 6, &LatentPlayAndWait) &&
           BindRamps<NTsound>(type, 11);
}

// SoundGroup

void NTsoundgroup::CreateValue(ScriptWord* slot, ScriptWord source)
{
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    // The group stays the manager's: its pointer is stored without taking a reference, unlike a
    // SoundObject.
    vyk::SoundGroup* group = source && sounds ? sounds->GetGroup(ValueName(source)) : nullptr;
    vyk::StoreScriptWord(slot, ScriptWord(group));
}

void NTsoundgroup::SetMuted(Slot self, bool muted)
{
    if (vyk::SoundGroup* group = GroupOf(self))
        group->SetMuted(muted);
}

void NTsoundgroup::SetPaused(Slot self, bool paused)
{
    if (vyk::SoundGroup* group = GroupOf(self))
        group->SetPaused(paused);
}

vyk::Sequence* NTsoundgroup::Ramp(Slot self, SoundRampValue value, float target, float seconds)
{
    // A group has no ramp list, so null is passed for it and nothing here ends the ramp early. An
    // empty variable's null group is passed on as well.
    return StartSoundRamp(value, GroupOf(self), seconds, target, nullptr);
}

bool NTsoundgroup::IsMuted(Slot self)
{
    const vyk::SoundGroup* group = GroupOf(self);
    return group && group->IsMuted();
}

bool NTsoundgroup::IsPaused(Slot self)
{
    const vyk::SoundGroup* group = GroupOf(self);
    return group && group->IsPaused();
}

// An empty variable reads as volume 1 here too, matching the sound type.
float NTsoundgroup::GetVolume(Slot self)
{
    const vyk::SoundGroup* group = GroupOf(self);
    return group ? group->Volume() : 1.0f;
}

float NTsoundgroup::GetPan(Slot self)
{
    const vyk::SoundGroup* group = GroupOf(self);
    return group ? group->Pan() : 0.0f;
}

float NTsoundgroup::GetPitch(Slot self)
{
    const vyk::SoundGroup* group = GroupOf(self);
    return group ? group->Pitch() : 0.0f;
}

float NTsoundgroup::GetMaxDistance(Slot self)
{
    const vyk::SoundGroup* group = GroupOf(self);
    return group ? group->MaxDistance() : 0.0f;
}

bool NTsoundgroup::BindNatives(vyk::ScriptType* type)
{
    static constexpr ClassNative kNatives[] = {
        Native<&SetMuted>(0),  Native<&SetPaused>(1), Native<&SetVolume>(2),  Native<&SetPan>(3),
        Native<&SetPitch>(4),  Native<&SetMaxDistance>(5), Native<&IsMuted>(10), Native<&IsPaused>(11),
        Native<&GetVolume>(12), Native<&GetPan>(13),  Native<&GetPitch>(14),  Native<&GetMaxDistance>(15),
    };
    // The ramps fill indices 6 to 9, the gap the table leaves between the setters and the getters.
    return BindTypeNatives(type, kNatives) && BindRamps<NTsoundgroup>(type, 6);
}
