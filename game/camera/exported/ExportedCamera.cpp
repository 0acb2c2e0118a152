/*
 * Runs a camera creature's shot as a behaviour: it loads the script object, keeps the creature
 * placed by its animation and links the shot to those who show and watch it. Instances register
 * themselves on construction and are held as plain pointers, so they must leave the list before
 * they die. Both sorts of listeners are reached through TellAll. On destruction the instances are
 * let go first, while the listeners are still there to hear of it.
 */
#include "game/camera/exported/ExportedCamera.h"

#include "game/camera/exported/ExportedCameraInstance.h"
#include "vykAnim/runtime/ExternalAnim.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/Symbol.h"

namespace {

vyk::ScriptObject* ScriptOfCamera(ExportedCamera* camera)
{
    return camera->GetScript();
}

} // namespace

ExportedCamera::ExportedCamera()
{
    // Creature scripts that listen raise their camera events with the camera's script object.
    ExportedCameraListener::SetScriptLookup(&ScriptOfCamera);
}

ExportedCamera::~ExportedCamera()
{
    // The instances outlive the camera in whoever holds them.
    while (!m_instances.IsEmpty()) {
        // CameraGone does not call RemoveInstance, so taking the instance off the list here is
        // what ends the loop. The listeners are removed only afterwards because CameraGone may
        // still tell them Ended.
        ExportedCameraInstance* instance = m_instances.Front();
        m_instances.PopFront();
        instance->CameraGone();
    }
    RemoveAllListeners();
    Unload();
}

bool ExportedCamera::HasScriptListener(const ListenerHandle& handle) const
{
    // Compares the handle objects, not the listeners behind them, so two handles to one listener
    // count as different entries.
    for (const ListenerHandle& held : m_scriptListeners)
        if (handle && held.Get() == handle.Get())
            return true;
    return false;
}

bool ExportedCamera::AddScriptListener(const ListenerHandle& handle)
{
    // Refusing duplicates keeps one entry per handle, which is why RemoveScriptListener may stop
    // at its first match.
    if (!handle || HasScriptListener(handle))
        return false;
    m_scriptListeners.Add(handle);
    return true;
}

bool ExportedCamera::RemoveScriptListener(const ListenerHandle& handle)
{
    for (int32_t i = 0; handle && i < m_scriptListeners.Count(); ++i) {
        if (m_scriptListeners[i].Get() == handle.Get()) {
            m_scriptListeners.RemoveAt(i);
            return true;
        }
    }
    return false;
}

vyk::Behavior* CreateExportedCamera()
{
    return new (vyk::AllocKind::Behaviors) ExportedCamera;
}

Creature* ExportedCamera::GetCameraCreature() const
{
    return static_cast<Creature*>(GetCreature());
}

vyk::String ExportedCamera::GetCameraName() const
{
    Creature* creature = GetCameraCreature();
    return creature ? creature->Name() : vyk::String();
}

ExportedCameraInstance* ExportedCamera::ExistingInstance() const
{
    if (m_instances.IsEmpty())
        return nullptr;
    DebugPrint("ExportedCamera: multiple instances are not supported yet; camera '%s'", GetCameraName().CText());
    return m_instances.Front();
}

ExportedCameraInstance* ExportedCamera::CreateInstance(const vyk::String& stateName)
{
    // An existing instance comes back as it is: stateName is not applied to it, so the shot it
    // shows goes on undisturbed.
    if (ExportedCameraInstance* existing = ExistingInstance())
        return existing;
    // The constructor already puts the instance on m_instances, so AddInstance must not be called
    // again here.
    auto* instance = new (vyk::AllocKind::Camera) ExportedCameraInstance(this);
    instance->ChangeAnimState(stateName, false);
    return instance;
}

ExportedCameraInstance* ExportedCamera::CreateExternalInstance(vyk::ExtAnim* externalAnimation)
{
    if (ExportedCameraInstance* existing = ExistingInstance())
        return existing;
    auto* instance = new (vyk::AllocKind::Camera) ExportedCameraInstance(this);
    instance->ChangeToExternalAnim(externalAnimation, false);
    return instance;
}

void ExportedCamera::AddInstance(ExportedCameraInstance* instance)
{
    m_instances.PushBack(instance);
}

void ExportedCamera::RemoveInstance(ExportedCameraInstance* instance)
{
    // Erase gives the next position, so the loop steps forward only when nothing was erased; an
    // unknown instance changes nothing.
    for (auto it = m_instances.begin(); it != m_instances.end();)
        it = *it == instance ? m_instances.Erase(it) : ++it;
}

bool ExportedCamera::HasInstance(const ExportedCameraInstance* instance) const
{
    for (const ExportedCameraInstance* held : m_instances)
        if (held == instance)
            return true;
    return false;
}

void ExportedCamera::Init(const void*)
{
    Creature* creature = GetCameraCreature();
    if (!creature)
        return;
    if (vyk::AnimationInst* animation = creature->GetAnimationInst())
        animation->RequestStateByNameQuiet(vyk::Symbol::FromText("default"), creature, 0);
    // The script object is assigned only after Load has succeeded; otherwise the creature's script
    // is left as it was.
    if (Load(kScriptPath, this))
        creature->AssignScript(GetScript());
}

void ExportedCamera::HandleProcess(vyk::ProcessMsg&)
{
    if (Creature* creature = GetCameraCreature()) {
        creature->ResetToStart();
        creature->RebuildTransform();
    }
}

bool ExportedCamera::HandleDraw(vyk::DrawMsg&)
{
    const bool helpers = DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::DrawHelperCreatures);
    const bool hidden = DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::DontDrawCameras);
    return !helpers || hidden;
}

bool ExportedCamera::HandleAnimCheckpoint(vyk::AnimCheckpointMsg& msg)
{
    TellAll(&ExportedCameraListener::Checkpoint, this, msg.checkpoint);
    return true;
}
