#pragma once

#include "vykAnim/runtime/AnimFilterHolder.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykAnim/runtime/SkeletonAnimInst.h"

#include <cstdint>

namespace vyk {

class AnimStream;
struct AnimTables;

// The instance of a state-machine animation: up to 16 state machines, made as they are first requested,
// whose clips the filter holder's managers combine bone by bone into one pose. Distant instances animate
// fewer joints through eight level-of-detail bands. The animation's data is read through the animation
// each time, so that a rebuilt animation reaches every instance of it.
class AnimInst final : public SkeletonAnimInst<AnimMachineInstance> {
public:
    enum InstFlag : uint32_t {
        kAdvancing = 1,
        kCapturing = 2,
        kDirty = 4,
        // A clip started: the attribute mask is recomputed once the current call is over.
        kAttributeMaskStale = 16,
    };

    // Holds a reference to the animation. No machine exists until the first request.
    AnimInst(Animation* played, const Skeleton* skeletonPlayed);
    // Detaches every machine from its stream and destroys its function state, then the managers.
    ~AnimInst() override;

    int32_t FindState(const Symbol& name) override;
    const char* GetStateName(int32_t machine) override;
    int32_t RequestHandle(ExternalAnim* handle, AnimOwner* owner, int32_t machine) override;
    int32_t RequestState(int32_t index, AnimOwner* owner, int32_t machine) override;
    uint32_t Advance(float& dt, AnimMotion* motionOut, AnimOwner* owner) override;
    // Also has the link updated at the next query.
    int32_t SetWorldMatrixAndReset(const Matrix& world) override;
    // Destroys every machine, compiles the animation's script again and enters the start state.
    void Rebuild(const char* scriptName) override;
    // The name is looked up in lower case.
    ExternalAnim* GetStateHandle(const char* name) override;
    const AnimData* GetStateUserData(int32_t machine) override;
    void UpdateLod(const RenderDevice* device) override;
    void SetCheapLink(bool cheap) override { link.SetLocked(cheap, this); }
    // Lines are empty for what machine 0 lacks.
    void DescribeState(String* out) override;
    int32_t GetMachineOfBone(BoneKey key) override;
    BoneKey FindNearestBone(const Vec3& a, Vec3* b) override;
    void SetDirty(bool dirty) override;
    bool FlagChannelOn(int32_t machine) override;
    // The blend is the machine's cross blend, its sources the machines by number; the function inputs are
    // the same sources' playback rates; a controller is a joint, by id, of the machine's local state.
    bool SetBlendWeight(int32_t machine, int32_t index, float weight) override;
    bool GetFuncInputValue(int32_t machine, int32_t input, float* out) override;
    bool SetFuncInputValue(int32_t machine, int32_t input, float value) override;
    bool SetControllerRotation(int32_t machine, int32_t controller, const Vec3& rotation) override;

    AnimFilterHolder* GetFilterHolder() override { return &holder; }
    void MarkAttributeMaskStale() override { instFlags |= kAttributeMaskStale; }
    void SetCapturing(bool capturing) override;
    bool IsCapturing() const override { return (instFlags & kCapturing) != 0; }
    AnimStateMachine* GetStateMachine(int32_t index) override;
    Vec3* GetInverseScales() override { return jointScales.begin(); }
    const AnimMotion* GetMachineMotions() const override { return machineMotions; }
    int32_t EnterMachineState(int32_t machine, const AnimStateDef* state, void* owner) override;
    int32_t PlayMachineSequence(int32_t machine, const AnimSeq* sequence, const AnimTransition* transition,
                                void* owner) override;
    void SetRootMotionMachine(int32_t machine) override;

    // The machine, made when it does not exist yet; machine is 0 to 15.
    AnimStateMachine* GetMachine(int32_t machine);
    const AnimTables* GetTables() const;
    uint32_t GetInstFlags() const { return instFlags; }
    int32_t GetRootMotionMachine() const { return rootMotionMachine; }

private:
    void ComputeBoneMatrix(const SkeletonJoint& joint, Matrix* out) override;
    // The top manager's answer; without one, the pivot, no rotation and scale 1.
    void JointTransform(const SkeletonJoint& joint, BoneTransform* out) override;
    // The top manager's answer; without one, the group's defaults.
    bool ReadRecord(AttributeGroup group, uint32_t id, float* out) override;
    // Machine 0's reel cursor goes to its time, and the top manager prepares for the queries.
    void SyncPose() override;
    void OnBoneCacheCleared() override;

    // Refuses machine numbers outside 0 to 15, naming the caller.
    static bool MachineInRange(int32_t machine, const char* caller);
    void RecomputeAttributeMask();
    // The state record path of requests: machine 0 is not ended.
    int32_t RequestRecord(const AnimStateDef* state, void* owner, int32_t machine);
    int32_t RequestHandleWith(ExternalAnim* handle, AnimOwner* owner, int32_t machine);
    void DestroyMachines();

    AnimStateMachine* machines[kMachineCount] = {};
    AnimFilterHolder holder;
    const AnimMotion* machineMotions = nullptr;
    int32_t rootMotionMachine = 0;
    Array<Vec3> jointScales;
    // Copied into the state handles the instance gives out.
    AnimStream* handleStream = nullptr;
    uint32_t instFlags = 0;
};

// What game code reads and sets of a machine of an instance (0 to 15). A machine that does not exist
// reads as 0 and ignores the setting.
float GetMachineSpeed(AnimationInst* instance, int32_t machine);
void SetMachineSpeed(float speed, AnimationInst* instance, int32_t machine);
// The current time minus in.
float GetMachineElapsed(AnimationInst* instance, int32_t machine);
// Out minus in.
float GetMachineClipLength(AnimationInst* instance, int32_t machine);
// Over the current sequence's entries: each clip's out minus in, plus the entry's transition time.
float GetMachineSequenceLength(AnimationInst* instance, int32_t machine);

} // namespace vyk
