/*
 * Keeps the manager tree of one animation instance in step with its machines. A start or a removal
 * deletes the machine's old managers, installs the new one if there is one, and calls Rebind on
 * whatever top results. A blended start expects its pose in the holder before StartMachineClip
 * runs, because the transition manager's constructor takes it from there. Pose queries go to the
 * top manager.
 */
#include "vykAnim/runtime/AnimFilterHolder.h"

#include "vykAnim/runtime/AnimFilterMgr.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykAnim/runtime/AnimStateMachine.h"

namespace vyk {

const SkeletonJoint AnimFilterHolder::kLoneJoint{};

AnimFilterHolder::AnimFilterHolder(const Skeleton* skeleton, AnimMachineInstance* instance)
    : m_skeleton(skeleton), m_instance(instance)
{
}

AnimFilterHolder::~AnimFilterHolder()
{
    RemoveAll();
}

void AnimFilterHolder::RemoveAll()
{
    if (m_top)
        m_top = m_top->Remove(nullptr);
    m_capturedPose.reset();
}

void AnimFilterHolder::StartMachineClip(AnimStateMachine* machine, float duration)
{
    AnimFilterMgr* manager = nullptr;
    // A duration of zero or less takes the plain manager, so TransitionFilterMgr, which divides by
    // its duration, is not built here with zero.
    if (duration > 0.0f)
        manager = new (AllocKind::AnimationInst) TransitionFilterMgr(machine, duration);
    else
        manager = new (AllocKind::AnimationInst) NormalFilterMgr(machine);
    Install(machine, manager);
}

void AnimFilterHolder::InstallFunctionFilter(AnimStateMachine* machine, FunctionFilterMgr* manager)
{
    Install(machine, manager);
}

void AnimFilterHolder::Install(AnimStateMachine* machine, AnimFilterMgr* manager)
{
    // The old managers go first. Install reads the holder's top pointer, which must no longer lead
    // to a deleted manager, and one machine must not end up with two managers side by side.
    if (m_top)
        m_top = m_top->Remove(machine);
    m_top = manager->Install();
    if (m_top)
        m_top->Rebind();
}

void AnimFilterHolder::RemoveMachine(AnimStateMachine* machine)
{
    if (!m_top)
        return;
    m_top = m_top->Remove(machine);
    if (m_top)
        m_top->Rebind();
}

void AnimFilterHolder::CaptureCurrentPose(AnimStateMachine* machine)
{
    if (m_captureMode == kNeverCapture)
        return;
    const int32_t count = JointCount();
    PoseTransform* pose = new (AllocKind::AnimationInst) PoseTransform[count];
    for (int32_t i = 0; i < count; ++i) {
        const SkeletonJoint& joint = Joint(i);
        BoneTransform transform;
        if (m_top) {
            m_top->GetBoneTransform(joint, &transform, m_instance);
        } else {
            // Nothing installed yet: the machine's own channels, where it stands.
            BoneChannelSet channels;
            channels.Build(machine->reel, joint.Id(), nullptr);
            channels.Evaluate(machine->reel, &machine->reelCursor, joint.pivot, machine->time, transform);
        }
        pose[i] = {transform.rotation, transform.translation, transform.scale};
    }
    // The array is handed over once it is complete, which also frees a pose held before.
    m_capturedPose.reset(pose);
}

AnimFilterMgr* AnimFilterHolder::GetSourceForBone(const SkeletonJoint& joint, bool useCache) const
{
    return m_top ? m_top->GetSourceForBone(joint, useCache) : nullptr;
}

void AnimFilterHolder::SetCaptureMode(int32_t mode)
{
    m_captureMode = mode;
    if (mode == kCaptureAndConsume)
        m_capturedPose.reset();
}

} // namespace vyk
