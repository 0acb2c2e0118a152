#pragma once

#include "vykAnim/runtime/BonePose.h"
#include "vykRender/renderdata/AnimationInst.h"

#include <cstdint>
#include <memory>

namespace vyk {

class AnimFilterMgr;
class AnimMachineInstance;
class FunctionFilterMgr;
struct AnimStateMachine;

// The filter managers of one animation instance: the top manager answers every pose query of the
// instance, and owns the managers below it. A machine starting a clip replaces its managers (remove, then
// install); as soon as two managers are installed a priority manager combines them bone by bone. The
// holder also keeps the pose captured for the next blended start. The clip operations are virtual so that
// a test can stand in for the holder.
class AnimFilterHolder {
public:
    // What a capture does with the pose: a transition consumes it, or keeps it for later transitions, or
    // nothing is ever captured.
    enum CaptureMode : int32_t {
        kCaptureAndConsume = 0,
        kCaptureAndKeep = 1,
        kNeverCapture = 2,
    };

    // skeleton may be null: the instance then has one joint.
    AnimFilterHolder(const Skeleton* skeleton, AnimMachineInstance* instance);
    // Removes every manager and frees the captured pose.
    virtual ~AnimFilterHolder();
    AnimFilterHolder(const AnimFilterHolder&) = delete;
    AnimFilterHolder& operator=(const AnimFilterHolder&) = delete;

    // Replaces the machine's managers by one that plays its clip: blending in over duration seconds
    // when duration is above 0, else as it is.
    virtual void StartMachineClip(AnimStateMachine* machine, float duration);
    // Replaces the machine's managers by a function state's ready-made manager, which the holder takes.
    virtual void InstallFunctionFilter(AnimStateMachine* machine, FunctionFilterMgr* manager);
    // Removes the machine's managers, so that the other machines take over its bones.
    virtual void RemoveMachine(AnimStateMachine* machine);
    // Removes every manager and frees the captured pose, as a new holder has none.
    void RemoveAll();
    // Captures the pose every joint shows now, for the machine's blended start; nothing in mode
    // kNeverCapture.
    virtual void CaptureCurrentPose(AnimStateMachine* machine);
    // The single manager that supplies the joint, null when nothing is installed. With useCache clear a
    // priority manager asks its children again rather than reading its table.
    AnimFilterMgr* GetSourceForBone(const SkeletonJoint& joint, bool useCache) const;

    // Mode kCaptureAndConsume also frees the pose held.
    void SetCaptureMode(int32_t mode);
    int32_t GetCaptureMode() const { return m_captureMode; }
    AnimFilterMgr* GetTopManager() const { return m_top; }
    // The captured pose, one entry per joint, or null; the caller takes it.
    PoseTransform* TakeCapturedPose() { return m_capturedPose.release(); }
    // Replaces (and frees) the pose held; null frees it.
    void SetCapturedPose(PoseTransform* pose) { m_capturedPose.reset(pose); }
    const PoseTransform* GetCapturedPose() const { return m_capturedPose.get(); }

    const Skeleton* GetSkeleton() const { return m_skeleton; }
    AnimMachineInstance* GetInstance() const { return m_instance; }
    // 1 without a skeleton.
    int32_t JointCount() const { return m_skeleton ? m_skeleton->JointCount() : 1; }
    // Without a skeleton the one joint is a root with key 0 at the origin.
    const SkeletonJoint& Joint(int32_t i) const { return m_skeleton ? m_skeleton->Joint(i) : kLoneJoint; }

private:
    static const SkeletonJoint kLoneJoint;

    // Replaces the machine's managers by the manager.
    void Install(AnimStateMachine* machine, AnimFilterMgr* manager);

    const Skeleton* m_skeleton;
    AnimMachineInstance* m_instance;
    AnimFilterMgr* m_top = nullptr;
    std::unique_ptr<PoseTransform[]> m_capturedPose;
    int32_t m_captureMode = kCaptureAndConsume;
};

} // namespace vyk
