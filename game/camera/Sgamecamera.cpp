#include "game/camera/Sgamecamera.h"

#include "game/camera/GameCamera.h"
#include "game/camera/Scamerashake.h"
#include "game/camera/bone/BoneCameraSet.h"
#include "game/camera/exported/ExportedCamera.h"
#include "game/camera/exported/PlayingExportedCamera.h"
#include "game/camera/setup/CameraSetup.h"
#include "game/script/NativeArguments.h"
#include "game/script/NativeTable.h"
#include "vykAnim/runtime/ExternalAnim.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScript/runtime/ScriptMethod.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykSys/log/DebugLog.h"

namespace {

using vyk::ScriptWord;
using nativeargs::AnswerBool;
using nativeargs::AnswerFloat;
using nativeargs::AnswerObject;

using Follow = FollowingCreatureCameraImpl;

Sgamecamera* ScriptOf(void* receiver)
{
    return dynamic_cast<Sgamecamera*>(static_cast<vyk::ScriptObject*>(receiver));
}

GameCamera* CameraOf(void* receiver)
{
    Sgamecamera* script = ScriptOf(receiver);
    return script ? script->GetOwner() : nullptr;
}

CameraSetup* SetupArgument(int32_t count, const ScriptWord* arguments, int32_t index)
{
    return nativeargs::Owner<Scamerasetup>(nativeargs::Object(count, arguments, index));
}

void AnswerSetup(void* result, CameraSetup* setup)
{
    AnswerObject(result, setup ? setup->GetScript() : nullptr);
}

void AnswerCreature(void* result, Creature* creature)
{
    AnswerObject(result, creature ? creature->Script() : nullptr);
}

void AnswerPlaying(void* result, PlayingExportedCamera* playing)
{
    AnswerObject(result, playing ? playing->GetScript() : nullptr);
}

ScriptWord AttachFollowCamera(void* receiver, int32_t count, const ScriptWord* arguments, void*)
{
    if (GameCamera* camera = CameraOf(receiver))
        camera->AttachFollowCamera(nativeargs::CreatureOf(nativeargs::Object(count, arguments, 0)));
    return 0;
}

ScriptWord GetFocusCreature(void* receiver, int32_t, const ScriptWord*, void* result)
{
    GameCamera* camera = CameraOf(receiver);
    AnswerCreature(result, camera ? camera->GetFocusCreature() : nullptr);
    return 0;
}

ScriptWord Refollow(void* receiver, int32_t count, const ScriptWord* arguments, void*)
{
    if (GameCamera* camera = CameraOf(receiver))
        camera->Refollow(nativeargs::Bool(count, arguments, 0));
    return 0;
}

ScriptWord LookAtFocusBone(void* receiver, int32_t, const ScriptWord*, void*)
{
    if (GameCamera* camera = CameraOf(receiver))
        camera->LookAtFocusBone(camera->GetFocusCreature());
    return 0;
}

ScriptWord PlayExportedCamera(void* receiver, int32_t count, const ScriptWord* arguments, void* result)
{
    GameCamera* camera = CameraOf(receiver);
    ExportedCamera* exported = nativeargs::Owner<Sexportedcamera>(nativeargs::Object(count, arguments, 0));
    if (!exported) {
        DebugPrint("GameCamera.PlayExportedCamera(ExportedCamera exportedCamera): exportedCamera == Null\n");
        AnswerPlaying(result, nullptr);
        return 0;
    }
    AnswerPlaying(result, camera ? camera->PlayExportedCamera(exported).Get() : nullptr);
    return 0;
}

// The external animation of the exported camera's creature's name on the source creature's animation.
vyk::RefCountPtr<vyk::ExtAnim> AttachExternal(Creature* source, const vyk::String& name)
{
    vyk::AnimationInst* animation = source->GetAnimationInst();
    vyk::ExternalAnim* handle = animation ? animation->GetStateHandle(name.CText()) : nullptr;
    if (!handle)
        return {};
    // The handle comes with the caller's reference, which the counted pointer takes over.
    vyk::RefCountPtr<vyk::ExternalAnim> held(handle);
    handle->ReleaseRef();
    if (handle->GetKind() != vyk::ExternalAnim::kFullState)
        return {};
    return vyk::RefCountPtr<vyk::ExtAnim>(static_cast<vyk::ExtAnim*>(handle));
}

ScriptWord PlayExternalExportedCamera(void* receiver, int32_t count, const ScriptWord* arguments, void* result)
{
    AnswerPlaying(result, nullptr);
    GameCamera* camera = CameraOf(receiver);
    ExportedCamera* exported = nativeargs::Owner<Sexportedcamera>(nativeargs::Object(count, arguments, 0));
    if (!exported) {
        DebugPrint("GameCamera.PlayExportedCamera(ExportedCamera exportedCamera): exportedCamera == Null\n");
        return 0;
    }
    Creature* source = nativeargs::CreatureOf(nativeargs::Object(count, arguments, 1));
    if (!source) {
        DebugPrint("GameCamera.PlayExternalExportedCamera(ExportedCamera exportedCamera, Creature srcCreature): "
                   "srcCreature == Null\n");
        return 0;
    }
    const vyk::String name = exported->GetCameraName();
    vyk::RefCountPtr<vyk::ExtAnim> external = AttachExternal(source, name);
    if (!external) {
        DebugPrint("GameCamera.PlayExternalExportedCamera(ExportedCamera %s, Creature %s): unable to get extAnim %s\n",
                   name.CText(), source->Name().CText(), name.CText());
        return 0;
    }
    if (camera)
        AnswerPlaying(result, camera->PlayExternalExportedCamera(exported, external.Get()).Get());
    return 0;
}

ScriptWord SetShake(void* receiver, int32_t count, const ScriptWord* arguments, void*)
{
    const Scamerashake* shake = dynamic_cast<const Scamerashake*>(nativeargs::Object(count, arguments, 0));
    if (!shake) {
        DebugPrint("GameCamera.SetShake(CameraShake value): value == Null\n");
        return 0;
    }
    if (GameCamera* camera = CameraOf(receiver))
        camera->SetShake(*shake);
    return 0;
}

template <void (Follow::*Setter)(float)>
ScriptWord FollowSetter(void* receiver, int32_t count, const ScriptWord* arguments, void*)
{
    if (GameCamera* camera = CameraOf(receiver))
        (camera->GetFollowCamera().*Setter)(nativeargs::Float(count, arguments, 0));
    return 0;
}

template <float (Follow::*Getter)() const>
ScriptWord FollowGetter(void* receiver, int32_t, const ScriptWord*, void* result)
{
    GameCamera* camera = CameraOf(receiver);
    AnswerFloat(result, camera ? (camera->GetFollowCamera().*Getter)() : 0.0f);
    return 0;
}

ScriptWord CreateCameraSetup(void* receiver, int32_t count, const ScriptWord* arguments, void* result)
{
    Sgamecamera* script = ScriptOf(receiver);
    CameraSetup* setup = nullptr;
    if (script && script->GetOwner()) {
        setup = ::new (vyk::AllocKind::Camera) CameraSetup(nativeargs::Text(count, arguments, 0));
        script->KeepSetup(setup);
    }
    AnswerSetup(result, setup);
    return 0;
}

ScriptWord CameraSetupCopy(void* receiver, int32_t count, const ScriptWord* arguments, void* result)
{
    Sgamecamera* script = ScriptOf(receiver);
    const CameraSetup* source = SetupArgument(count, arguments, 1);
    CameraSetup* setup = nullptr;
    if (!source)
        DebugPrint("GameCamera.CameraSetupCopy(string name, CameraSetup sourceSetup): sourceSetup == Null\n");
    else if (script && script->GetOwner()) {
        setup = ::new (vyk::AllocKind::Camera) CameraSetup(nativeargs::Text(count, arguments, 0), *source);
        script->KeepSetup(setup);
    }
    AnswerSetup(result, setup);
    return 0;
}

ScriptWord AddSetup(void* receiver, int32_t count, const ScriptWord* arguments, void*)
{
    CameraSetup* setup = SetupArgument(count, arguments, 0);
    if (!setup) {
        DebugPrint("GameCamera.AddSetup(CameraSetup newSetup): newSetup == Null\n");
        return 0;
    }
    if (GameCamera* camera = CameraOf(receiver))
        camera->AddSetup(setup);
    return 0;
}

ScriptWord CreateSetup(void* receiver, int32_t count, const ScriptWord* arguments, void* result)
{
    GameCamera* camera = CameraOf(receiver);
    AnswerSetup(result, camera ? camera->CreateSetup(nativeargs::Text(count, arguments, 0)) : nullptr);
    return 0;
}

ScriptWord AddSetupCopy(void* receiver, int32_t count, const ScriptWord* arguments, void* result)
{
    const CameraSetup* source = SetupArgument(count, arguments, 1);
    GameCamera* camera = CameraOf(receiver);
    CameraSetup* setup = nullptr;
    if (!source)
        DebugPrint("GameCamera.AddSetupCopy(string name, CameraSetup sourceSetup): sourceSetup == Null\n");
    else if (camera)
        setup = camera->AddSetupCopy(nativeargs::Text(count, arguments, 0), *source);
    AnswerSetup(result, setup);
    return 0;
}

ScriptWord GetSetup(void* receiver, int32_t count, const ScriptWord* arguments, void* result)
{
    GameCamera* camera = CameraOf(receiver);
    AnswerSetup(result, camera ? camera->GetSetup(nativeargs::Text(count, arguments, 0)) : nullptr);
    return 0;
}

ScriptWord HasSetup(void* receiver, int32_t count, const ScriptWord* arguments, void* result)
{
    GameCamera* camera = CameraOf(receiver);
    AnswerBool(result, camera && camera->HasSetup(nativeargs::Text(count, arguments, 0)));
    return 0;
}

ScriptWord RemoveSetup(void* receiver, int32_t count, const ScriptWord* arguments, void*)
{
    if (GameCamera* camera = CameraOf(receiver))
        camera->RemoveSetup(nativeargs::Text(count, arguments, 0));
    return 0;
}

ScriptWord SetCurrentSetup(void* receiver, int32_t count, const ScriptWord* arguments, void*)
{
    CameraSetup* setup = SetupArgument(count, arguments, 0);
    if (!setup) {
        DebugPrint("GameCamera.SetCurrentSetup(CameraSetup setup): setup == Null\n");
        return 0;
    }
    if (GameCamera* camera = CameraOf(receiver))
        camera->SetCurrentSetup(setup);
    return 0;
}

ScriptWord SetCurrentSetupByName(void* receiver, int32_t count, const ScriptWord* arguments, void*)
{
    if (GameCamera* camera = CameraOf(receiver))
        camera->SetCurrentSetupByName(nativeargs::Text(count, arguments, 0));
    return 0;
}

ScriptWord GetCurrentSetup(void* receiver, int32_t, const ScriptWord*, void* result)
{
    GameCamera* camera = CameraOf(receiver);
    AnswerSetup(result, camera ? camera->GetCurrentSetup() : nullptr);
    return 0;
}

ScriptWord GetDefaultSetup(void* receiver, int32_t, const ScriptWord*, void* result)
{
    GameCamera* camera = CameraOf(receiver);
    AnswerSetup(result, camera ? camera->GetDefaultSetup() : nullptr);
    return 0;
}

ScriptWord AddBoneCameraSet(void* receiver, int32_t count, const ScriptWord* arguments, void*)
{
    if (GameCamera* camera = CameraOf(receiver))
        camera->AddBoneCameraSet(
            new BoneCameraSet(nativeargs::Text(count, arguments, 0), nativeargs::Text(count, arguments, 1)));
    return 0;
}

ScriptWord RemoveAll(void* receiver, int32_t, const ScriptWord*, void*)
{
    if (GameCamera* camera = CameraOf(receiver))
        camera->RemoveAll();
    return 0;
}

constexpr NativeTableEntry kScriptWritten{};

const NativeTableEntry kGameCameraNatives[SgamecameraFactory::kDeclarationCount] = {
    {&AttachFollowCamera},
    {&GetFocusCreature},
    {&Refollow},
    {&LookAtFocusBone},
    {&PlayExportedCamera},
    {&PlayExternalExportedCamera},
    {&SetShake},
    kScriptWritten,
    kScriptWritten,
    {&FollowSetter<&Follow::SetLookPitchDeadZone>},
    {&FollowSetter<&Follow::SetLookPitchMin>},
    {&FollowSetter<&Follow::SetLookPitchMax>},
    {&FollowSetter<&Follow::SetLookPitchVAbsMax>},
    {&FollowSetter<&Follow::SetLookHeadingDeadZone>},
    {&FollowSetter<&Follow::SetLookHeadingAbsMax>},
    {&FollowSetter<&Follow::SetLookHeadingVAbsMax>},
    {&FollowSetter<&Follow::SetCollidedRangeNormalAAbsHint>},
    {&FollowSetter<&Follow::SetCollidedRangeEmergencyAAbsHint>},
    {&FollowSetter<&Follow::SetCollisionZoomOutDelay>},
    {&FollowSetter<&Follow::SetFitCursorRatioFromFocusMax>},
    {&FollowSetter<&Follow::SetFitCursorPitchAAbsHint>},
    {&FollowGetter<&Follow::GetLookPitchDeadZone>},
    {&FollowGetter<&Follow::GetLookPitchMin>},
    {&FollowGetter<&Follow::GetLookPitchMax>},
    {&FollowGetter<&Follow::GetLookPitchVAbsMax>},
    {&FollowGetter<&Follow::GetLookHeadingDeadZone>},
    {&FollowGetter<&Follow::GetLookHeadingAbsMax>},
    {&FollowGetter<&Follow::GetLookHeadingVAbsMax>},
    {&FollowGetter<&Follow::GetCollidedRangeNormalAAbsHint>},
    {&FollowGetter<&Follow::GetCollidedRangeEmergencyAAbsHint>},
    {&FollowGetter<&Follow::GetCollisionZoomOutDelay>},
    {&FollowGetter<&Follow::GetFitCursorRatioFromFocusMax>},
    {&FollowGetter<&Follow::GetFitCursorPitchAAbsHint>},
    {&CreateCameraSetup},
    {&CameraSetupCopy},
    {&AddSetup},
    {&CreateSetup},
    {&AddSetupCopy},
    {&GetSetup},
    {&HasSetup},
    {&RemoveSetup},
    {&SetCurrentSetup},
    {&SetCurrentSetupByName},
    {&GetCurrentSetup},
    {&GetDefaultSetup},
    kScriptWritten,
    {&AddBoneCameraSet},
    {&RemoveAll},
};

} // namespace

Sgamecamera::Sgamecamera(vyk::ScriptType* type) : Sbasescript(type), m_madeSetups(vyk::AllocKind::Camera) {}

void Sgamecamera::CallStateEvent2()
{
    if (vyk::ScriptMethod* method = GetMethod(CurrentState(), 2))
        CallMethod(method, 0, nullptr, nullptr);
}

void Sgamecamera::KeepSetup(CameraSetup* setup)
{
    m_madeSetups.Add(vyk::RefCountPtr<CameraSetup>(setup));
}

SgamecameraFactory::SgamecameraFactory()
    : NativeTableFactory(kClassName, kGameCameraNatives, kDeclarationCount)
{
}
