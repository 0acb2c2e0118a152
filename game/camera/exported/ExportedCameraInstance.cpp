/*
 * Plays one exported camera's shot: it drives the camera creature's animation, aims the creature
 * at a target if one is set, and records where it stood. Time comes in through Run, which hands it
 * to Step; Step advances, aims, stores the transform, moves the mark and passes back the time left
 * after the end. The shot is either a named state or an external animation, and choosing one drops
 * the other. Once m_camera is null, no step is taken and no listener is told.
 */
#include "game/camera/exported/ExportedCameraInstance.h"

#include "game/camera/flythrough/FlythroughCameraBehavior.h"
#include "vykAnim/runtime/ExternalAnim.h"
#include "vykRender/model/Model.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Geometry.h"
#include "vykSys/text/Symbol.h"

namespace {

// Machine 0's step result has this bit when the machine reached its end.
constexpr uint32_t kMachineEnded = 4;

vyk::RefCountPtr<vyk::Model> InstanceModel()
{
    vyk::ModelManager* models = vyk::ModelManager::Instance();
    return models ? models->GetModel(vyk::Symbol::FromText(ExportedCamera::kInstanceModel))
                  : vyk::RefCountPtr<vyk::Model>();
}

} // namespace

ExportedCameraInstance::ExportedCameraInstance(ExportedCamera* camera)
    : m_camera(camera), m_cameraCreature(camera->GetCameraCreature())
{
    if (m_cameraCreature)
        m_lastTransform = *m_cameraCreature->GetTransform();
    const vyk::String markName = camera->GetCameraName() + kMarkSuffix;
    vyk::RefCountPtr<vyk::Model> model = InstanceModel();
    m_mark.Set(::new (vyk::AllocKind::Creature) CameraMark(GetTransform(), model.Get(), markName));
    camera->AddInstance(this);
    ChangeAnimState(vyk::String(), false);
    Load(kScriptPath, this);
}

ExportedCameraInstance::~ExportedCameraInstance()
{
    if (Creature* mark = m_mark.Get()) {
        if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
            tick->ScheduleCreatureForDeletion(mark);
        else
            delete mark;
    }
    // Null after Detach or CameraGone, when the instance is already off the camera's list.
    // Otherwise it must leave now, or the list would keep a dangling pointer.
    if (m_camera)
        m_camera->RemoveInstance(this);
    m_externalAnimation.Release();
}

CameraMark* ExportedCameraInstance::GetMark() const
{
    return static_cast<CameraMark*>(m_mark.Get());
}

const vyk::Matrix& ExportedCameraInstance::GetTransform() const
{
    return m_cameraCreature ? *m_cameraCreature->GetTransform() : m_lastTransform;
}

void ExportedCameraInstance::ChangeAnimState(const vyk::String& name, bool blend)
{
    if (!m_camera)
        return;
    vyk::AnimationInst* animation = m_cameraCreature ? m_cameraCreature->GetAnimationInst() : nullptr;
    // Two requests succeed without asking the animation: an empty name, meaning nothing to play,
    // and "default" on a creature that has no animation.
    if (name.IsEmpty() || (!animation && name == "default")) {
        m_stateName = name;
    } else {
        bool accepted = false;
        if (animation) {
            const vyk::Symbol state = vyk::Symbol::FromString(name);
            // FindState comes first so that an unknown name is never requested; the request itself
            // counts as accepted only above 0.
            accepted = animation->FindState(state) >= 0 &&
                       (blend ? animation->RequestStateByName(state, m_cameraCreature, 0)
                              : animation->RequestStateByNameQuiet(state, m_cameraCreature, 0)) > 0;
        }
        if (accepted) {
            m_stateName = name;
        } else {
            // Printed before m_stateName is cleared because name may be that very string: Stop
            // passes m_stateName by reference, and clearing it first would empty the message.
            DebugPrint("ExportedCameraInstance.ChangeAnimState: cannot change to animation state '%s' for exported "
                       "camera '%s'\n",
                       name.CText(), m_camera->GetCameraName().CText());
            m_stateName = vyk::String();
        }
    }
    m_externalAnimation.Release();
    // A step of zero time poses the creature at once, even while nothing is playing; a shot that
    // has ended is left as it is.
    Run(0.0f);
}

void ExportedCameraInstance::ChangeToExternalAnim(vyk::ExtAnim* externalAnimation, bool blend)
{
    if (!m_camera)
        return;
    vyk::RefCountPtr<vyk::ExtAnim> held(externalAnimation);
    vyk::AnimationInst* animation = m_cameraCreature ? m_cameraCreature->GetAnimationInst() : nullptr;
    bool started = false;
    if (animation && externalAnimation) {
        // The request takes a reference of its own to let go of.
        externalAnimation->AddRef();
        started = (blend ? animation->RequestHandle(externalAnimation, m_cameraCreature, 0)
                         : animation->RequestHandleQuiet(externalAnimation, m_cameraCreature, 0)) > 0;
    }
    if (started) {
        m_externalAnimation = held;
    } else {
        DebugPrint("ExportedCameraInstance.ChangeAnimState: cannot change to external animation state for "
                   "exported camera '%s'\n",
                   m_camera->GetCameraName().CText());
        m_externalAnimation.Release();
    }
    // A state name and an external animation exclude each other, just as ChangeAnimState releases
    // the external one.
    m_stateName = vyk::String();
    Run(0.0f);
}

vyk::String ExportedCameraInstance::GetAnimStateName() const
{
    vyk::AnimationInst* animation = m_cameraCreature ? m_cameraCreature->GetAnimationInst() : nullptr;
    // While something is chosen, the answer is what the animation reports, which need not be the
    // name that was requested.
    if ((m_externalAnimation || !m_stateName.IsEmpty()) && animation)
        return vyk::String::FromText(animation->GetStateName(0));
    return m_stateName;
}

void ExportedCameraInstance::SetLookAtCreature(Creature* creature)
{
    m_lookAtCreature.Set(creature);
    Run(0.0f);
}

void ExportedCameraInstance::SetLookAtBone(int32_t bone)
{
    m_lookAtBone = bone;
    Run(0.0f);
}

void ExportedCameraInstance::Run(float dt)
{
    if (playState != kPlaying)
        dt = 0.0f;
    if (HasEnded()) {
        // A step's remainder after the end still counts as played, so that whoever shows the shot can
        // spend it elsewhere in the same frame.
        time += dt;
        return;
    }
    // Without the camera or its creature the shot holds where it last stood.
    if (!m_camera || !m_cameraCreature)
        return;
    const float remainder = Step(dt);
    // Say dt is 0.5 and the animation ends with 0.2 left. Step adds 0.3 to time, sets endTime to
    // that and returns 0.2; if that exceeds kLeastRemainder, the second Run finds the shot ended
    // and adds it, so time lies 0.2 past endTime. A step without an end returns 0 and stops the
    // recursion.
    if (remainder > kLeastRemainder)
        Run(remainder);
}

// Needs m_cameraCreature, which Run checks before calling.
float ExportedCameraInstance::Step(float dt)
{
    Creature* creature = m_cameraCreature;
    vyk::AnimationInst* animation = creature->GetAnimationInst();
    const bool playsSomething = m_externalAnimation || !m_stateName.IsEmpty();
    float remainder = 0.0f;
    bool ended = false;
    if (playsSomething && animation) {
        float left = dt;
        // At an end, left comes back holding the part of the step that was not used.
        const uint32_t result = animation->Advance(left, nullptr, creature);
        ended = (result & kMachineEnded) != 0;
        remainder = ended ? left : 0.0f;
        creature->ResetToStart();
        creature->RebuildTransform();
    } else {
        creature->RebuildTransform();
        // Nothing to play: the shot is over at its first played step, all of it left over.
        ended = true;
        remainder = dt;
    }
    // Has to follow RebuildTransform, which would otherwise overwrite the aim.
    LookAt();
    // Stored after aiming, so that GetTransform still gives the aimed view once the creature is
    // gone.
    m_lastTransform = *creature->GetTransform();
    if (Creature* mark = m_mark.Get())
        mark->SetTransform(m_lastTransform);
    // A stopped shot is only posed: no end is recorded or told, so rewinding or aiming it again
    // stays quiet.
    if (playState == kStopped) {
        time += playsSomething && animation ? remainder : dt;
        return 0.0f;
    }
    time += dt - remainder;
    if (ended) {
        // Set before the listeners are called, so that they find the end already recorded.
        endTime = time;
        Tell(&ExportedCameraListener::Ended);
    }
    return remainder;
}

void ExportedCameraInstance::LookAt()
{
    Creature* target = m_lookAtCreature.Get();
    if (!target)
        return;
    vyk::Vec3 eye;
    m_cameraCreature->GetTransform()->GetTranslation(&eye);
    const vyk::Vec3 bone = target->GetBonePosition(int16_t(m_lookAtBone), false);
    vyk::Matrix look;
    vyk::MakeLookAtMatrix(look, eye, bone);
    // Replaces the animated transform. The next step rebuilds that before aiming again, so aims do
    // not build up.
    m_cameraCreature->SetTransform(look);
}

void ExportedCameraInstance::Play()
{
    if (!m_camera)
        return;
    // A shot under way is stopped first, so its listeners hear Stopped or Ended before Started.
    if (playState != kStopped)
        Stop();
    playState = kPlaying;
    Tell(&ExportedCameraListener::Started);
}

void ExportedCameraInstance::Stop()
{
    if (playState == kStopped)
        return;
    // A shot that ran to its end reports Ended, one cut short Stopped.
    Tell(HasEnded() ? &ExportedCameraListener::Ended : &ExportedCameraListener::Stopped);
    // Stopped before the state restarts: the restart's step must not end the shot a second time.
    playState = kStopped;
    ChangeAnimState(m_stateName, false);
    Playable::Stop();
}

void ExportedCameraInstance::Detach()
{
    // Stopped while m_camera is still set, since both the notice and the rewind do nothing without
    // it.
    Stop();
    if (m_camera)
        m_camera->RemoveInstance(this);
    m_camera = nullptr;
}

void ExportedCameraInstance::CameraGone()
{
    // Ended even before it played: a shot still flying in must not wait for a camera that is gone.
    if (!HasEnded()) {
        endTime = time;
        Tell(&ExportedCameraListener::Ended);
    }
    // Copied before the pointer is cleared, because GetTransform answers with m_lastTransform from
    // then on.
    if (m_cameraCreature)
        m_lastTransform = *m_cameraCreature->GetTransform();
    m_camera = nullptr;
    m_cameraCreature = nullptr;
}

void ExportedCameraInstance::Tell(void (ExportedCameraListener::*notification)(ExportedCamera*))
{
    if (m_camera)
        m_camera->TellAll(notification, m_camera);
}
