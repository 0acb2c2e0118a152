#pragma once

#include "vykAnim/runtime/AnimFilterHolder.h"
#include "vykAnim/runtime/AnimLink.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"

#include <cstdint>
#include <memory>

namespace vyk {

class AnimStream;
struct AnimTables;

// The instance of a state-machine animation: up to 16 state machines, made as they are first requested,
// whose clips the filter holder's managers combine bone by bone into one pose. Bone matrices are computed
// lazily, parents first, at most once per game time; distant instances animate fewer joints through
// eight level-of-detail bands. The animation's data is read through the animation each time, so that a
// rebuilt animation reaches every instance of it.
class AnimInst : public AnimMachineInstance {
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
    int32_t RequestHandleQuiet(ExternalAnim* handle, AnimOwner* owner, int32_t machine) override;
    int32_t RequestStateQuiet(int32_t index, AnimOwner* owner, int32_t machine) override;
    uint32_t Advance(float& dt, AnimMotion* motionOut, AnimOwner* owner) override;
    void SetWorldMatrix(const Matrix* world) override;
    int32_t SetWorldMatrixAndReset(const Matrix& world) override;
    Matrix* GetBoneMatrices() override { return jointMatrices.get(); }
    void GetBoneMatrix(BoneKey key, Matrix* out) override;
    bool GetGroup0Attributes(uint32_t id, float* out) override;
    bool GetGroup3Attributes(uint32_t id, float* out) override;
    bool GetGroup2Attributes(uint32_t id, float* out) override;
    bool GetGroup1Attributes(uint32_t id, float* out) override;
    void GetBoneTransform(BoneKey key, Vec3* translation, Vec3* rotation, Vec3* scale) override;
    void GetBonePivot(BoneKey key, Vec3* out) override;
    float GetChannelValue(uint32_t) override { return 0.0f; }
    // Destroys every machine, compiles the animation's script again and enters the start state.
    void Rebuild(const char* scriptName) override;
    BoneKey FindBone(int32_t id) override;
    bool IsLinked() override { return link.IsLinked(); }
    // 1 when linked; 0 without a skeleton or when the parent lacks the joint.
    int32_t Link(AnimationInst* parent, int32_t parentId, int32_t ownId, const Vec3* offsetPosition,
                 const Vec3* offsetRotation) override;
    AnimationInst* Unlink() override { return link.Unlink(); }
    AnimationInst* GetLinkParent() override { return link.GetParent(); }
    int32_t TransformBones(const Matrix& m) override;
    void GetLinkBones(int32_t* parentId, int32_t* ownId) override { link.GetBones(parentId, ownId); }
    // The name is looked up in lower case.
    ExternalAnim* GetStateHandle(const char* name) override;
    const AnimData* GetStateUserData(int32_t machine) override;
    void UpdateLod(const RenderDevice* device) override;
    void SetCheapLink(bool cheap) override { link.SetLocked(cheap, this); }
    // Lines are empty for what machine 0 lacks.
    void DescribeState(String* out) override;
    int32_t GetMachineOfBone(BoneKey key) override;
    BoneKey FindNearestBone(const Vec3& a, Vec3* b) override;
    Animation* GetAnimation() override { return animation; }
    void SetDirty(bool dirty) override;

    AnimFilterHolder* GetFilterHolder() override { return &holder; }
    void MarkAttributeMaskStale() override { instFlags |= kAttributeMaskStale; }
    void SetCapturing(bool capturing) override;
    bool IsCapturing() const override { return (instFlags & kCapturing) != 0; }
    AnimStateMachine* GetStateMachine(int32_t index) override;
    Vec3* GetInverseScales() override { return jointScales.get(); }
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
    const Matrix& GetWorldMatrix() const { return worldMatrix; }

private:
    // Refuses machine numbers outside 0 to 15, naming the caller.
    static bool MachineInRange(int32_t machine, const char* caller);
    int32_t JointCount() const { return holder.JointCount(); }
    void RecomputeAttributeMask();
    // The state record path of requests: machine 0 is not ended.
    int32_t RequestRecord(const AnimStateDef* state, void* owner, int32_t machine);
    int32_t RequestHandleWith(ExternalAnim* handle, AnimOwner* owner, int32_t machine);
    void DestroyMachines();
    void ClearBoneCache();

    AnimStateMachine* machines[kMachineCount] = {};
    const Skeleton* skeleton;
    AnimFilterHolder holder;
    Matrix worldMatrix;
    AnimLink link;
    const AnimMotion* machineMotions = nullptr;
    int32_t rootMotionMachine = 0;
    std::unique_ptr<Vec3[]> jointScales;
    // Copied into the state handles the instance gives out.
    AnimStream* handleStream = nullptr;
    float boneStamp = -1.0f;
    std::unique_ptr<uint8_t[]> jointEvaluated;
    std::unique_ptr<Matrix[]> jointMatrices;
    uint32_t instFlags = 0;
    // The reference the base's animation pointer stands for.
    RefCountPtr<Animation> animationRef;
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
