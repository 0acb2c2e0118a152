/*
 * Turns script calls on a gamecamera object into calls on the GameCamera behind it. Script
 * arguments are first unwrapped to engine objects by the helpers at the top, then the camera is
 * called, and engine results go back as their script objects through ScriptOf. Where a Null
 * argument is reported, it is checked before the camera, so the message appears even when the
 * camera is gone. Setups that are made here without being added to the camera are kept alive by
 * m_madeSetups.
 */
#include "game/camera/Sgamecamera.h"

#include "game/script/classes/Sbasecreaturescript.h"

#include "game/camera/GameCamera.h"
#include "game/camera/Scamerashake.h"
#include "game/camera/bone/BoneCameraSet.h"
#include "game/camera/exported/ExportedCamera.h"
#include "game/camera/exported/PlayingExportedCamera.h"
#include "game/camera/exported/Sexportedcamera.h"
#include "game/camera/exported/Splayingexportedcamera.h"
#include "game/camera/setup/CameraSetup.h"
#include "game/camera/setup/Scamerasetup.h"
#include "vykAnim/runtime/ExternalAnim.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureScript.h"
#include "vykSys/log/DebugLog.h"

namespace {

using Follow = FollowingCreatureCameraImpl;

// Null passes straight through, so a lookup that finds nothing reaches the script as Null without
// a check at the call.
Scamerasetup* ScriptOf(CameraSetup* setup)
{
    return setup ? setup->GetScript() : nullptr;
}

// Gives null both for a Null argument and for a script object that has no setup behind it, so
// callers report the two alike.
CameraSetup* SetupOf(Scamerasetup* script)
{
    return script ? script->GetOwner() : nullptr;
}

// Goes through CreatureScript because that is where the pointer to the creature is reached; the
// result is null when there is no such script or it has no creature.
Creature* CreatureOf(vyk::ScriptObject* object)
{
    CreatureScript* script = CreatureScript::Of(object);
    return script ? script->GetOwnerCreature() : nullptr;
}

Splayingexportedcamera* ScriptOf(PlayingExportedCamera* playing)
{
    return playing ? playing->GetScript() : nullptr;
}

// The external animation of the exported camera's creature's name on the source creature's animation.
vyk::RefCountPtr<vyk::ExtAnim> AttachExternal(Creature* source, const vyk::String& name)
{
    // A creature without an animation instance is treated like one that lacks the name: the result
    // is an empty pointer, which the caller reports.
    vyk::AnimationInst* animation = source->GetAnimationInst();
    vyk::ExternalAnim* handle = animation ? animation->GetStateHandle(name.CText()) : nullptr;
    if (!handle)
        return {};
    // The handle comes with the caller's reference, which the counted pointer takes over.
    vyk::RefCountPtr<vyk::ExternalAnim> held(handle);
    // Building held added a reference, so this gives back the one the handle came with. Released
    // before held existed, the handle could be destroyed while still in use.
    handle->ReleaseRef();
    // Only a full-state handle may be cast to ExtAnim below; another kind is let go by held on
    // return and counts as not found.
    if (handle->GetKind() != vyk::ExternalAnim::kFullState)
        return {};
    return vyk::RefCountPtr<vyk::ExtAnim>(static_cast<vyk::ExtAnim*>(handle));
}

} // namespace

Sgamecamera::Sgamecamera(vyk::ScriptType* type) : _Sgamecamera(type), m_madeSetups(vyk::AllocKind::Camera) {}

// Nothing takes a setup out of the array again, so repeated calls to CreateCameraSetup add up
// until the object is destroyed.
void Sgamecamera::KeepSetup(CameraSetup* setup)
{
    m_madeSetups.Add(vyk::RefCountPtr<CameraSetup>(setup));
}

// An argument that yields no creature is passed on as null without a message, unlike in the play
// and setup calls.
void Sgamecamera::AttachFollowCamera(Sbasecreaturescript* creature)
{
    if (GameCamera* camera = GetOwner())
        camera->AttachFollowCamera(CreatureOf(creature));
}

Sbasecreaturescript* Sgamecamera::GetFocusCreature()
{
    GameCamera* camera = GetOwner();
    Creature* creature = camera ? camera->GetFocusCreature() : nullptr;
    // The cast gives Null when the creature's script is of another class, so a script can get Null
    // although the camera has a focus creature.
    return creature ? dynamic_cast<Sbasecreaturescript*>(creature->Script()) : nullptr;
}

void Sgamecamera::Refollow(bool fromZero)
{
    if (GameCamera* camera = GetOwner())
        camera->Refollow(fromZero);
}

void Sgamecamera::LookAtFocusBone()
{
    if (GameCamera* camera = GetOwner())
        camera->LookAtFocusBone(camera->GetFocusCreature());
}

Splayingexportedcamera* Sgamecamera::PlayExportedCamera(Sexportedcamera* exportedCamera)
{
    GameCamera* camera = GetOwner();
    ExportedCamera* exported = exportedCamera ? exportedCamera->GetOwner() : nullptr;
    if (!exported) {
        DebugPrint("GameCamera.PlayExportedCamera(ExportedCamera exportedCamera): exportedCamera == Null\n");
        return nullptr;
    }
    // The temporary pointer that the play call returns lasts until the end of the full expression,
    // so ScriptOf reads the script object while that pointer still exists.
    return camera ? ScriptOf(camera->PlayExportedCamera(exported).Get()) : nullptr;
}

// Plays the shot with an animation taken from another creature, using the name of the exported
// camera's own creature as the key. If that creature is named "cam_bite", the animation of
// srcCreature must offer a full-state handle "cam_bite"; otherwise a message is printed and the
// result is Null.
Splayingexportedcamera* Sgamecamera::PlayExternalExportedCamera(Sexportedcamera* exportedCamera,
                                                                Sbasecreaturescript* srcCreature)
{
    GameCamera* camera = GetOwner();
    ExportedCamera* exported = exportedCamera ? exportedCamera->GetOwner() : nullptr;
    if (!exported) {
        DebugPrint("GameCamera.PlayExportedCamera(ExportedCamera exportedCamera): exportedCamera == Null\n");
        return nullptr;
    }
    Creature* source = CreatureOf(srcCreature);
    if (!source) {
        DebugPrint("GameCamera.PlayExternalExportedCamera(ExportedCamera exportedCamera, Creature srcCreature): "
                   "srcCreature == Null\n");
        return nullptr;
    }
    const vyk::String name = exported->GetCameraName();
    vyk::RefCountPtr<vyk::ExtAnim> external = AttachExternal(source, name);
    if (!external) {
        DebugPrint("GameCamera.PlayExternalExportedCamera(ExportedCamera %s, Creature %s): unable to get extAnim %s\n",
                   name.CText(), source->Name().CText(), name.CText());
        return nullptr;
    }
    return camera ? ScriptOf(camera->PlayExternalExportedCamera(exported, external.Get()).Get()) : nullptr;
}

void Sgamecamera::SetShake(Scamerashake* value)
{
    if (!value) {
        DebugPrint("GameCamera.SetShake(CameraShake value): value == Null\n");
        return;
    }
    // A Scamerashake is itself a CameraShakeInfo, so the script object needs no unpacking. A Null
    // value never gets here and leaves the camera's shake untouched.
    if (GameCamera* camera = GetOwner())
        camera->SetShake(*value);
}

// Shared by the follow setters below: the member pointer selects which setter runs on the follow
// camera. Values are passed on with no range check here, and without a camera the value is
// dropped, not stored for later.
void Sgamecamera::FollowSet(void (Follow::*setter)(float), float value)
{
    if (GameCamera* camera = GetOwner())
        (camera->GetFollowCamera().*setter)(value);
}

// The 0 given without a camera cannot be told from a real setting of 0, so it is no proof that the
// camera is gone.
float Sgamecamera::FollowGet(float (Follow::*getter)() const)
{
    GameCamera* camera = GetOwner();
    return camera ? (camera->GetFollowCamera().*getter)() : 0.0f;
}

// The compiler accepts any Follow setter of this signature, so the names on both sides have to be
// matched by hand: SetLookPitchMin wired to SetLookPitchMax would build and quietly change the
// wrong limit.
void Sgamecamera::SetLookPitchDeadZone(float value) { FollowSet(&Follow::SetLookPitchDeadZone, value); }
void Sgamecamera::SetLookPitchMin(float value) { FollowSet(&Follow::SetLookPitchMin, value); }
void Sgamecamera::SetLookPitchMax(float value) { FollowSet(&Follow::SetLookPitchMax, value); }
void Sgamecamera::SetLookPitchVAbsMax(float value) { FollowSet(&Follow::SetLookPitchVAbsMax, value); }
void Sgamecamera::SetLookHeadingDeadZone(float value) { FollowSet(&Follow::SetLookHeadingDeadZone, value); }
void Sgamecamera::SetLookHeadingAbsMax(float value) { FollowSet(&Follow::SetLookHeadingAbsMax, value); }
void Sgamecamera::SetLookHeadingVAbsMax(float value) { FollowSet(&Follow::SetLookHeadingVAbsMax, value); }
void Sgamecamera::SetCollidedRangeNormalAAbsHint(float value) { FollowSet(&Follow::SetCollidedRangeNormalAAbsHint, value); }
void Sgamecamera::SetCollidedRangeEmergencyAAbsHint(float value) { FollowSet(&Follow::SetCollidedRangeEmergencyAAbsHint, value); }
void Sgamecamera::SetCollisionZoomOutDelay(float value) { FollowSet(&Follow::SetCollisionZoomOutDelay, value); }
void Sgamecamera::SetFitCursorRatioFromFocusMax(float value) { FollowSet(&Follow::SetFitCursorRatioFromFocusMax, value); }
void Sgamecamera::SetFitCursorPitchAAbsHint(float value) { FollowSet(&Follow::SetFitCursorPitchAAbsHint, value); }
float Sgamecamera::GetLookPitchDeadZone() { return FollowGet(&Follow::GetLookPitchDeadZone); }
float Sgamecamera::GetLookPitchMin() { return FollowGet(&Follow::GetLookPitchMin); }
float Sgamecamera::GetLookPitchMax() { return FollowGet(&Follow::GetLookPitchMax); }
float Sgamecamera::GetLookPitchVAbsMax() { return FollowGet(&Follow::GetLookPitchVAbsMax); }
float Sgamecamera::GetLookHeadingDeadZone() { return FollowGet(&Follow::GetLookHeadingDeadZone); }
float Sgamecamera::GetLookHeadingAbsMax() { return FollowGet(&Follow::GetLookHeadingAbsMax); }
float Sgamecamera::GetLookHeadingVAbsMax() { return FollowGet(&Follow::GetLookHeadingVAbsMax); }
float Sgamecamera::GetCollidedRangeNormalAAbsHint() { return FollowGet(&Follow::GetCollidedRangeNormalAAbsHint); }
float Sgamecamera::GetCollidedRangeEmergencyAAbsHint() { return FollowGet(&Follow::GetCollidedRangeEmergencyAAbsHint); }
float Sgamecamera::GetCollisionZoomOutDelay() { return FollowGet(&Follow::GetCollisionZoomOutDelay); }
float Sgamecamera::GetFitCursorRatioFromFocusMax() { return FollowGet(&Follow::GetFitCursorRatioFromFocusMax); }
float Sgamecamera::GetFitCursorPitchAAbsHint() { return FollowGet(&Follow::GetFitCursorPitchAAbsHint); }

// The camera is not told of the new setup; AddSetup has to hand it over. CreateSetup, in contrast,
// leaves the making to the camera.
Scamerasetup* Sgamecamera::CreateCameraSetup(const vyk::String& name)
{
    if (!GetOwner())
        return nullptr;
    CameraSetup* setup = ::new (vyk::AllocKind::Camera) CameraSetup(name);
    // Kept before its script object is given out, because the raw pointer alone holds no reference
    // to the new setup.
    KeepSetup(setup);
    return ScriptOf(setup);
}

Scamerasetup* Sgamecamera::CameraSetupCopy(const vyk::String& name, Scamerasetup* sourceSetup)
{
    const CameraSetup* source = SetupOf(sourceSetup);
    if (!source) {
        DebugPrint("GameCamera.CameraSetupCopy(string name, CameraSetup sourceSetup): sourceSetup == Null\n");
        return nullptr;
    }
    // The copy itself does not use the camera, but this keeps the rule that natives answer Null
    // once the camera is gone.
    if (!GetOwner())
        return nullptr;
    CameraSetup* setup = ::new (vyk::AllocKind::Camera) CameraSetup(name, *source);
    KeepSetup(setup);
    return ScriptOf(setup);
}

void Sgamecamera::AddSetup(Scamerasetup* newSetup)
{
    CameraSetup* setup = SetupOf(newSetup);
    if (!setup) {
        DebugPrint("GameCamera.AddSetup(CameraSetup newSetup): newSetup == Null\n");
        return;
    }
    // A setup from CreateCameraSetup or CameraSetupCopy stays in m_madeSetups as well, so its life
    // does not depend on the camera keeping it.
    if (GameCamera* camera = GetOwner())
        camera->AddSetup(setup);
}

Scamerasetup* Sgamecamera::CreateSetup(const vyk::String& name)
{
    GameCamera* camera = GetOwner();
    return camera ? ScriptOf(camera->CreateSetup(name)) : nullptr;
}

// The camera makes this copy itself, so it is not put in m_madeSetups, unlike the one from
// CameraSetupCopy.
Scamerasetup* Sgamecamera::AddSetupCopy(const vyk::String& name, Scamerasetup* sourceSetup)
{
    const CameraSetup* source = SetupOf(sourceSetup);
    if (!source) {
        DebugPrint("GameCamera.AddSetupCopy(string name, CameraSetup sourceSetup): sourceSetup == Null\n");
        return nullptr;
    }
    GameCamera* camera = GetOwner();
    return camera ? ScriptOf(camera->AddSetupCopy(name, *source)) : nullptr;
}

Scamerasetup* Sgamecamera::GetSetup(const vyk::String& name)
{
    GameCamera* camera = GetOwner();
    return camera ? ScriptOf(camera->GetSetup(name)) : nullptr;
}

// False also stands for a missing camera, so it does not prove that the name is free.
bool Sgamecamera::HasSetup(const vyk::String& name)
{
    GameCamera* camera = GetOwner();
    return camera && camera->HasSetup(name);
}

void Sgamecamera::RemoveSetup(const vyk::String& name)
{
    if (GameCamera* camera = GetOwner())
        camera->RemoveSetup(name);
}

// A Null setup is refused with a message and leaves the current one in place, so this call cannot
// be used to clear it.
void Sgamecamera::SetCurrentSetup(Scamerasetup* setup)
{
    CameraSetup* chosen = SetupOf(setup);
    if (!chosen) {
        DebugPrint("GameCamera.SetCurrentSetup(CameraSetup setup): setup == Null\n");
        return;
    }
    if (GameCamera* camera = GetOwner())
        camera->SetCurrentSetup(chosen);
}

// Nothing is returned to tell whether the name was found; a script that needs to know can ask
// HasSetup first.
void Sgamecamera::SetCurrentSetupByName(const vyk::String& name)
{
    if (GameCamera* camera = GetOwner())
        camera->SetCurrentSetupByName(name);
}

Scamerasetup* Sgamecamera::GetCurrentSetup()
{
    GameCamera* camera = GetOwner();
    return camera ? ScriptOf(camera->GetCurrentSetup()) : nullptr;
}

Scamerasetup* Sgamecamera::GetDefaultSetup()
{
    GameCamera* camera = GetOwner();
    return camera ? ScriptOf(camera->GetDefaultSetup()) : nullptr;
}

// The set parses indices in its constructor, so the camera receives it already filled: "0,2,5"
// arrives as a set of 0, 2 and 5. No reference is kept here.
void Sgamecamera::AddBoneCameraSet(const vyk::String& name, const vyk::String& indices)
{
    if (GameCamera* camera = GetOwner())
        camera->AddBoneCameraSet(new BoneCameraSet(name, indices));
}

// Leaves m_madeSetups alone, so setups kept by this object outlive the call.
void Sgamecamera::RemoveAll()
{
    if (GameCamera* camera = GetOwner())
        camera->RemoveAll();
}
