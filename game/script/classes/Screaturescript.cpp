/*
 * Implements what a creature's script can ask of the engine: finding, spawning and removing
 * creatures, playing animations, animating textures, and starting screen cuts and fades. The
 * natives work on the owner creature or on one passed in a slot, and return null, false or zero,
 * or do nothing, when it is missing. Those that take time start a behaviour and return it as the
 * sequence the script can wait on. The texture natives share one lazily made animation set, which
 * the per-frame message moves forward in HandleMsg. Camera notifications are turned into script
 * events after the camera is mapped to its script object.
 */
#include "game/script/classes/Screaturescript.h"

#include "game/script/binding/ScriptInvoker.h"
#include "vykAnim/runtime/AnimLiteInst.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykApp/frame/GameBase.h"
#include "vykRender/fx/CreatureSimLod.h"
#include "vykRender/fx/TextureAnimSet.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScene/utility/PlayAnimBehavior.h"
#include "vykScene/utility/TrackCreatureBehavior.h"
#include "vykScene/utility/UtilityBehaviors.h"
#include "vykScene/world/Terrain.h"
#include "vykScript/core/ScriptManager.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/Symbol.h"

#include <cstring>

void ExportedCameraListener::Started(ExportedCamera*) {}
void ExportedCameraListener::Ended(ExportedCamera*) {}
void ExportedCameraListener::Stopped(ExportedCamera*) {}
void ExportedCameraListener::Checkpoint(ExportedCamera*, const vyk::String&) {}

vyk::ScriptObject* ExportedCameraListener::ScriptOf(ExportedCamera* camera)
{
    // The installed lookup is never called with a null camera, so it need not test for one.
    return camera && s_lookup ? s_lookup(camera) : nullptr;
}

namespace {

// The events' declaration indices in "creaturescript".
enum Declaration : int32_t {
    kOnCameraStarted = 20,
    kOnCameraFinished = 21,
    kOnCameraStopped = 22,
    kOnCameraCheckpoint = 23,
};

vyk::Vec3 ValueOr(scriptwords::NativeSlot<vyk::Vec3> slot, const vyk::Vec3& otherwise)
{
    const vyk::Vec3* value = slot.Value();
    return value ? *value : otherwise;
}

// Whether a spawn can use the place and turn the script gives: a missing one stands for the origin, one
// that is not finite refuses the spawn.
bool PlacementAccepted(const Screaturescript& script, const char* native, scriptwords::NativeSlot<vyk::Vec3> p,
                       scriptwords::NativeSlot<vyk::Vec3> r)
{
    // FinitePoint returns null for an empty slot as well as for a bad point, so the slot is tested
    // first to let a missing value pass. A refused place ends the test, and the turn is then not
    // checked or reported.
    return (!p.Value() || script.FinitePoint(native, p)) && (!r.Value() || script.FinitePoint(native, r));
}

} // namespace

Screaturescript::Screaturescript(vyk::ScriptType* type) : _Screaturescript(type) {}

Screaturescript::~Screaturescript() = default;

bool Screaturescript::HandleMsg(vyk::Msg& msg)
{
    // The name decides the cast below: only a message called "process_msg" is read as a
    // ProcessMsg. TextureSet is used rather than UseTextureSet so that a frame passing never
    // creates a set and thereby fixes its model. The message then goes on to the behaviours as
    // usual.
    if (msg.Name() == "process_msg") {
        if (vyk::TextureAnimSet* set = TextureSet())
            set->Update(static_cast<vyk::ProcessMsg&>(msg).dt);
    }
    return _Screaturescript::HandleMsg(msg);
}

void Screaturescript::OnCameraStarted(ExportedCamera* camera)
{
    // The script object may be null, for instance before a lookup is installed; the event is
    // raised all the same, with null for the camera. The three handlers below do likewise.
    InvokeOnCameraStarted(ExportedCameraListener::ScriptOf(camera));
}

void Screaturescript::OnCameraFinished(ExportedCamera* camera)
{
    InvokeOnCameraFinished(ExportedCameraListener::ScriptOf(camera));
}

void Screaturescript::OnCameraStopped(ExportedCamera* camera)
{
    InvokeOnCameraStopped(ExportedCameraListener::ScriptOf(camera));
}

void Screaturescript::OnCameraCheckpoint(ExportedCamera* camera, const vyk::String& checkpoint)
{
    InvokeOnCameraCheckpoint(ExportedCameraListener::ScriptOf(camera), checkpoint);
}

vyk::String Screaturescript::GetName()
{
    Creature* creature = GetOwnerCreature();
    return creature ? creature->Name() : vyk::String();
}

scriptwords::Owned<vyk::Vec3> Screaturescript::GetPosition()
{
    Creature* creature = GetOwnerCreature();
    // The flag beside the value tells a creature standing at the origin from no creature at all;
    // GetRotation does the same.
    return {creature ? creature->Position() : vyk::Vec3{}, creature != nullptr};
}

scriptwords::Owned<vyk::Vec3> Screaturescript::GetRotation()
{
    Creature* creature = GetOwnerCreature();
    return {creature ? creature->Rotation() : vyk::Vec3{}, creature != nullptr};
}

scriptwords::Owned<vyk::Vec3> Screaturescript::GetBonePosition(scriptwords::NativeSlot<Creature> c, int32_t bone)
{
    Creature* creature = c.Value();
    if (!creature)
        return {{}, false};
    return {creature->GetBonePosition(int16_t(bone), false)};
}

scriptwords::Reference<vyk::Terrain> Screaturescript::GetTerrainWithName(const vyk::String& name)
{
    if (name.IsEmpty())
        return {nullptr};
    Creature* creature = GetOwnerCreature();
    RegionDBase* region = creature ? creature->HomeRegion() : nullptr;
    // With a home region the search stays inside that region; the search by name alone is used
    // only when there is no creature or it has no region.
    return {region ? FindTerrainInRegion(name, region) : FindTerrainByName(name)};
}

scriptwords::Reference<Creature> Screaturescript::GetCreatureWithName(const vyk::String& name)
{
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (name.IsEmpty() || !tick)
        return {nullptr};
    Creature* creature = GetOwnerCreature();
    Creature* found = tick->FindCreatureByName(name, creature ? creature->HomeRegion() : nullptr);
    // A failed search is reported here, so a script that merely wants to know whether a creature
    // is there should call CreatureExists, which searches the same way in silence.
    if (!found)
        DebugPrint("%s : GetCreatureWithName('%s') failed\n", GetName().CText(), name.CText());
    return {found};
}

bool Screaturescript::IsSameCreature(scriptwords::NativeSlot<Creature> a, scriptwords::NativeSlot<Creature> b)
{
    // Two empty slots are not the same creature: the first test makes the answer false for null
    // against null.
    return a.Value() && a.Value() == b.Value();
}

bool Screaturescript::CreatureExists(const vyk::String& name)
{
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (name.IsEmpty() || !tick)
        return false;
    Creature* creature = GetOwnerCreature();
    return tick->FindCreatureByName(name, creature ? creature->HomeRegion() : nullptr) != nullptr;
}

void Screaturescript::RemoveCreature(scriptwords::NativeSlot<Creature> c)
{
    Creature* creature = c.Value();
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (!creature || !tick)
        return;
    // A creature that belongs to a region is only sent into hibernation, from which
    // ScheduleUnhibernation can call it back; one without a region is scheduled for deletion.
    if (creature->HomeRegion())
        tick->ScheduleCreatureHibernation(creature);
    else
        tick->ScheduleCreatureForDeletion(creature);
}

void Screaturescript::ScheduleHibernation(scriptwords::NativeSlot<Creature> c)
{
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (c.Value() && tick)
        tick->ScheduleCreatureHibernation(c.Value());
}

void Screaturescript::ScheduleUnhibernation(scriptwords::NativeSlot<Creature> c)
{
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (c.Value() && tick)
        tick->ScheduleCreatureUnhibernation(c.Value());
}

scriptwords::Reference<Creature> Screaturescript::SpawnFromClass(const vyk::String& className,
                                                                 scriptwords::NativeSlot<vyk::Vec3> p,
                                                                 scriptwords::NativeSlot<vyk::Vec3> r)
{
    // "package/class": exactly one '/' with something on both sides.
    const char* text = className.CText();
    const char* slash = text ? std::strchr(text, '/') : nullptr;
    // "props/crate" passes and yields the class "crate"; "crate", "/crate", "props/" and
    // "a/props/crate" are all refused. The package part is only required to be there, as the
    // factory is looked up by the class alone.
    if (!slash || slash == text || !slash[1] || std::strchr(slash + 1, '/'))
        return {nullptr};
    // Checked before the factory is asked, so a refused point never leaves a half-placed creature
    // behind.
    if (!PlacementAccepted(*this, "SpawnFromClass", p, r))
        return {nullptr};
    CreatureFactory* factory = FindCreatureFactory(vyk::String::FromText(slash + 1));
    if (!factory)
        return {nullptr};
    Creature* made = factory->CreateCreature(ValueOr(p, {}), ValueOr(r, {}), {1.0f, 1.0f, 1.0f}, vyk::String(),
                                             nullptr, vyk::String(), nullptr, nullptr, nullptr);
    // A creature without a script stays in the world, but a script only ever gets scripted ones.
    return {made && made->Script() ? made : nullptr};
}

scriptwords::Reference<Creature> Screaturescript::SpawnScriptedCreature(const vyk::String& className,
                                                                        scriptwords::NativeSlot<vyk::Vec3> p,
                                                                        scriptwords::NativeSlot<vyk::Vec3> r,
                                                                        const vyk::String& scriptName)
{
    // Here the class name is used whole, without the "package/" that SpawnFromClass demands.
    if (className.IsEmpty() || scriptName.IsEmpty() || !PlacementAccepted(*this, "SpawnScriptedCreature", p, r))
        return {nullptr};
    CreatureFactory* factory = FindCreatureFactory(className);
    if (!factory)
        return {nullptr};
    char name[256];
    // "Spawned " takes 8 of the 255 usable characters, so a class name is cut after 247.
    std::snprintf(name, sizeof name, "Spawned %s", className.CText());
    Creature* made = factory->CreateCreature(ValueOr(p, {}), ValueOr(r, {}), {1.0f, 1.0f, 1.0f},
                                             vyk::String::FromText(name), nullptr, scriptName, nullptr, nullptr, nullptr);
    // In contrast to SpawnFromClass, a creature that came out without its script is scheduled for
    // deletion, since the script gets null and would have no hold on it.
    if (made && !made->Script()) {
        if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
            tick->ScheduleCreatureForDeletion(made);
        return {nullptr};
    }
    return {made};
}

Sbasescript* Screaturescript::GetCreatureScript(scriptwords::NativeSlot<Creature> c)
{
    Creature* creature = c.Value();
    // The cast also gives null for a creature whose script is not an Sbasescript, so null does not
    // prove that the creature has no script.
    return creature ? dynamic_cast<Sbasescript*>(creature->Script()) : nullptr;
}

Sbasescript* Screaturescript::MakeScoped(const char* path, bool start)
{
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    // This local reference covers the time until the scope takes its own. If the object turns out
    // to be of another class, it is given up on return.
    vyk::RefCountPtr<vyk::ScriptObject> made(scripts ? scripts->CreateObject(vyk::String::FromText(path)) : nullptr);
    Sbasescript* object = dynamic_cast<Sbasescript*>(made.Get());
    if (!object)
        return nullptr;
    // The scope's reference keeps the returned plain pointer valid after the local one goes, until
    // the script deletes the object from its scope or this object ends. It is taken before
    // StartObject, so the object is already owned when its code runs.
    AddToScope(object);
    if (start)
        object->StartObject();
    return object;
}

// A new transition object holds no transition: it stands for a cut.
Sbasescript* Screaturescript::NewInstantCameraTransition()
{
    return MakeScoped("native/instantcameratransition", true);
}

// The runway object makes its runway transition with its defaults when it is made.
Sbasescript* Screaturescript::NewRunwayCameraTransition()
{
    return MakeScoped("native/runwaycameratransition", true);
}

Sbasescript* Screaturescript::NewSimpleCameraShake()
{
    // Unlike the two transitions, the shake is handed over without StartObject having been called
    // on it.
    return MakeScoped("native/simplecamerashake", false);
}

float Screaturescript::GetLiteAnimLength()
{
    Creature* creature = GetOwnerCreature();
    // A dynamic_cast of null is null, so this one test covers a creature without an animation
    // instance as well as one whose instance is of another kind.
    auto* lite = creature ? dynamic_cast<vyk::AnimLiteInst*>(creature->GetAnimationInst()) : nullptr;
    const vyk::AnimReel* reel = lite ? lite->GetReel() : nullptr;
    return reel ? reel->GetDuration() : 0.0f;
}

void Screaturescript::SetLiteAnimTime(float time)
{
    Creature* creature = GetOwnerCreature();
    auto* lite = creature ? dynamic_cast<vyk::AnimLiteInst*>(creature->GetAnimationInst()) : nullptr;
    if (!lite)
        return;
    lite->SetReelTime(time);
    // Has to follow the change of time, so that the bone positions are taken from the new pose and
    // not from the old one.
    creature->RefreshBonePositions();
}

// The common end of the three play natives, which differ only in the fields they fill: a source
// creature for an extern animation, a link creature and its two arguments for a linked one.
vyk::Behavior* Screaturescript::PlayAnim(const vyk::String& name, int32_t loops, Creature* source, Creature* link,
                                         int32_t a, int32_t b)
{
    vyk::PlayAnimInitData record;
    record.animationName = name;
    record.repeatCount = loops;
    record.animationSource = source;
    record.linkTarget = link;
    record.linkArgument1 = a;
    record.linkArgument2 = b;
    // The record is a local and is gone once this returns, so its address is good only during the
    // call.
    return StartBehavior(vyk::CreatePlayAnimBehavior, &record);
}

vyk::Sequence* Screaturescript::PlayAnimation(vyk::ScriptObject* /*owner*/, const vyk::String& name, int32_t loops)
{
    Creature* creature = GetOwnerCreature();
    vyk::AnimationInst* animation = creature ? creature->GetAnimationInst() : nullptr;
    if (name.IsEmpty() || !animation)
        return nullptr;
    // Any negative result counts as missing here, while HasAnimState takes only -2 for missing, so
    // the two can disagree on -1.
    if (animation->FindState(vyk::Symbol::FromString(name)) < 0) {
        DebugPrint("%s: Animation %s requested but could not be found\n", creature->Name().CText(), name.CText());
        // The script gets a short wait in place of the animation, so a script waiting on the
        // result still pauses and a loop around this call does not spin without delay.
        const float wait = kMissingAnimationWait;
        return StartBehavior(vyk::CreateWaitBehavior, &wait);
    }
    return PlayAnim(name, loops, nullptr, nullptr, 0, 0);
}

vyk::Sequence* Screaturescript::PlayExternAnimation(vyk::ScriptObject* /*owner*/, const vyk::String& name,
                                                    scriptwords::NativeSlot<Creature> source, int32_t loops)
{
    // The name is not looked up on the own creature as PlayAnimation does, because the animation
    // is to come from the source.
    return PlayAnim(name, loops, source.Value(), nullptr, 0, 0);
}

vyk::Sequence* Screaturescript::PlayLinkedAnimation(vyk::ScriptObject* /*owner*/, const vyk::String& name,
                                                    int32_t loops, scriptwords::NativeSlot<Creature> link, int32_t a,
                                                    int32_t b)
{
    return PlayAnim(name, loops, nullptr, link.Value(), a, b);
}

vyk::Sequence* Screaturescript::TrackCreature(vyk::ScriptObject* /*owner*/, scriptwords::NativeSlot<Creature> target,
                                              scriptwords::NativeSlot<vyk::Vec3> offset,
                                              scriptwords::NativeSlot<vyk::Vec3> angles, int32_t bone)
{
    Creature* tracked = target.Value();
    Creature* creature = GetOwnerCreature();
    if (!tracked || !creature)
        return nullptr;
    // The tracked creature's render state is set up with this creature's simSize before the
    // behaviour starts; without a CreatureSimLod instance the step is skipped and tracking goes
    // ahead.
    if (const vyk::CreatureSimLod* lod = vyk::CreatureSimLod::Instance())
        lod->InitCreature(tracked->RenderState(), creature->RenderState().sim.simSize);
    vyk::TrackCreatureInitData record;
    record.target = tracked;
    // A missing offset or angle means zero, so the script may leave out either.
    record.offset = ValueOr(offset, {});
    record.angles = ValueOr(angles, {});
    record.boneId = bone;
    return StartBehavior(vyk::CreateTrackCreatureBehavior, &record);
}

void Screaturescript::StartAnimation(const vyk::String& state)
{
    Creature* creature = GetOwnerCreature();
    // Only a request: no behaviour is started, so the script has nothing to wait on, and an
    // unknown state is not reported here.
    if (vyk::AnimationInst* animation = creature ? creature->GetAnimationInst() : nullptr)
        animation->RequestStateByName(vyk::Symbol::FromString(state), creature, 0);
}

void Screaturescript::StartExternAnimation(const vyk::String& name, scriptwords::NativeSlot<Creature> source)
{
    Creature* from = source.Value();
    if (!from) {
        DebugPrint("_startexternanimation: source creature doesn't exist\n");
        return;
    }
    Creature* creature = GetOwnerCreature();
    vyk::AnimationInst* animation = creature ? creature->GetAnimationInst() : nullptr;
    if (!animation) {
        DebugPrint("_startexternanimation: creature %s not animated\n", GetName().CText());
        return;
    }
    // The source creature is asked by message and answers by filling in the request. Being handled
    // is not enough, so the sequence and the one inside it are tested separately below, with a
    // message of their own.
    vyk::RequestAnimSeqMsg request(name.CText());
    if (!from->HandleMsg(request)) {
        DebugPrint("_startexternanimation: Unable to handle extern anim msg %s from creature %s\n", name.CText(),
                   from->Name().CText());
        return;
    }
    if (!request.sequence || !request.sequence->sequence) {
        DebugPrint("_startexternanimation: Unable to get extern anim %s from creature %s\n", name.CText(),
                   from->Name().CText());
        return;
    }
    // Only a machine instance can play the borrowed sequence; with another kind of animation
    // instance the call ends here without a message. The source goes along as the sequence's
    // owner, not the creature that plays it.
    if (auto* machines = dynamic_cast<vyk::AnimMachineInstance*>(animation))
        machines->PlayMachineSequence(0, request.sequence->sequence, nullptr, static_cast<vyk::AnimOwner*>(from));
}

bool Screaturescript::HasAnimState(const vyk::String& state)
{
    Creature* creature = GetOwnerCreature();
    vyk::AnimationInst* animation = creature ? creature->GetAnimationInst() : nullptr;
    return animation && animation->FindState(vyk::Symbol::FromString(state)) != -2;
}

bool Screaturescript::CanProvideAnimSeq(const vyk::String& name, scriptwords::NativeSlot<Creature> c)
{
    Creature* creature = c.Value();
    if (!creature)
        return false;
    // The same question StartExternAnimation puts to its source, with the same three conditions on
    // the answer but nothing played, so a script can ask before it starts one.
    vyk::RequestAnimSeqMsg request(name.CText());
    return creature->HandleMsg(request) && request.sequence && request.sequence->sequence;
}

void Screaturescript::SetTextureAnimCreature(scriptwords::NativeSlot<Creature> c)
{
    // A handle is kept and not a reference, so the choice does not keep the creature alive. An
    // empty slot returns the choice to the own creature. The choice counts only until the first
    // texture native makes the set.
    m_textureCreature = c.Value() ? c.Value()->GetHandle() : CreatureHandle();
}

void Screaturescript::SetTextureAnimTerrain(scriptwords::NativeSlot<vyk::Terrain> t)
{
    // This is a real reference, so the terrain stays alive while chosen. It too has no effect once
    // the set has been made.
    m_textureTerrain = vyk::RefCountPtr<vyk::Terrain>(t.Value());
}

vyk::TextureAnimSet* Screaturescript::TextureSet()
{
    // The set was built on the creature's render state, so it must go as soon as the creature's
    // handle comes back empty. The state then becomes kNoModel, which keeps UseTextureSet from
    // making another. A set made for a terrain has no such handle and is never dropped here.
    if (m_textureSet && m_setCreature && !m_setCreature->Get()) {
        m_textureSet.reset();
        m_textureState = TextureSetState::kNoModel;
    }
    return m_textureSet.get();
}

vyk::TextureAnimSet* Screaturescript::UseTextureSet()
{
    // The model is chosen once, on the first texture native. If there is nothing to animate at
    // that moment the state becomes kNoModel, and later calls do nothing even when a model has
    // turned up since.
    if (m_textureState == TextureSetState::kNotMade) {
        vyk::PhysAnimEntity* chosen = m_textureCreature ? m_textureCreature->Get() : nullptr;
        // A chosen creature that has gone gives null here and does not fall back to the own
        // creature.
        Creature* creature = m_textureCreature ? static_cast<Creature*>(chosen) : GetOwnerCreature();
        // A terrain wins over a creature when both were chosen.
        if (m_textureTerrain) {
            m_textureSet.reset(new (vyk::AllocKind::ScriptInst)
                                   vyk::TextureAnimSet(static_cast<vyk::VMOTerrain*>(m_textureTerrain.Get())));
        } else if (creature) {
            m_textureSet.reset(new (vyk::AllocKind::ScriptInst) vyk::TextureAnimSet(&creature->RenderState()));
            m_setCreature = creature->GetHandle();
        }
        m_textureState = m_textureSet ? TextureSetState::kMade : TextureSetState::kNoModel;
    }
    // Returned through TextureSet, so that a set whose creature has gone since the last call is
    // dropped before anyone uses it.
    return TextureSet();
}

void Screaturescript::SetTextureScroll(float period, float offsetX, float offsetY, int32_t mode, int32_t key)
{
    // Like the two natives below, this makes the set on first use, which settles the model for all
    // three.
    if (vyk::TextureAnimSet* set = UseTextureSet())
        set->SetScroll(period, offsetX, offsetY, mode, key);
}

void Screaturescript::SetTextureFrame(int32_t frame, int32_t key)
{
    if (vyk::TextureAnimSet* set = UseTextureSet())
        set->SetFrame(frame, key);
}

void Screaturescript::SetTextureFrameCycle(float speed, int32_t mode, int32_t key)
{
    if (vyk::TextureAnimSet* set = UseTextureSet())
        set->SetFrameCycle(speed, mode, key);
}

void Screaturescript::StartScreenCut(int32_t count, const vyk::ScriptWord* times, const vyk::ScriptWord* colours)
{
    if (count > kScreenCutKeys) {
        DebugPrint("CreatureScript.StartScreenCut(int count, array times, array colours): count %d is more than the "
                   "%d keys the arrays hold\n",
                   count, kScreenCutKeys);
        count = kScreenCutKeys;
    }
    vyk::StartScreenCutMsg msg;
    // A count of zero or less, or a missing array, adds no keys, but the message is still sent.
    for (int32_t i = 0; i < count && times && colours; ++i) {
        // A colour's word holds the address of a Vec4, whereas a time is stored in the word itself
        // and has to be decoded. A null colour becomes all zeros, so times and colours stay
        // paired.
        const vyk::Vec4* colour = reinterpret_cast<const vyk::Vec4*>(colours[i]);
        msg.durations.Add(scriptwords::Decode<float>(times[i]));
        msg.colours.Add(colour ? *colour : vyk::Vec4{});
    }
    msg.flag = 1;
    vyk::BroadcastMsgToCreatures(msg, nullptr);
}

void Screaturescript::StartSimpleScreenCut(float t0, float t1, float t2, scriptwords::NativeSlot<vyk::Vec4> c)
{
    const vyk::Vec4 colour = c.Value() ? *c.Value() : vyk::Vec4{};
    vyk::StartScreenCutMsg msg;
    msg.durations.Add(t0);
    msg.durations.Add(t1);
    msg.durations.Add(t2);
    msg.colours.Add(colour);
    msg.colours.Add(colour);
    // The last key keeps the colour but has an alpha of 0, so the cut ends by fading out. Red (1,
    // 0, 0, 1) with times 0.5, 2 and 1 gives red for 0.5, red for 2 and (1, 0, 0, 0) for 1.
    msg.colours.Add({colour.x, colour.y, colour.z, 0.0f});
    msg.flag = 1;
    vyk::BroadcastMsgToCreatures(msg, nullptr);
}

void Screaturescript::StartFade(float time, scriptwords::NativeSlot<vyk::Vec4> c)
{
    StartCreatureFade({nullptr}, time, c);
}

void Screaturescript::StartCreatureFade(scriptwords::NativeSlot<Creature> target, float time,
                                       scriptwords::NativeSlot<vyk::Vec4> c)
{
    // A null slot stands for this script's own creature (StartFade).
    Creature* creature = target.slot ? target.Value() : GetOwnerCreature();
    // A slot that was given but holds no creature ends here; it is not mistaken for the null slot
    // and does not fade the own creature instead.
    if (!creature)
        return;
    vyk::StartFadeMsg msg;
    msg.durations.Add(time);
    msg.colours.Add(c.Value() ? *c.Value() : vyk::Vec4{});
    msg.mode = 0;
    // Sent to this one creature only, where the screen cuts above are broadcast.
    creature->HandleMsg(msg);
}

bool Screaturescript::WasRecentlyDrawn()
{
    Creature* creature = GetOwnerCreature();
    // Allows for one frame of delay: a creature last drawn in frame 99 still counts in frame 100,
    // but no longer in frame 101.
    return creature && creature->LastDrawnFrame() + 1 >= FrameNumber;
}

void Screaturescript::SetLighting(bool on)
{
    // Replaces whatever SetupLighting chose when the object started.
    if (Creature* creature = GetOwnerCreature())
        creature->EnableLighting(on);
}
