/*
 * Answers joint and attribute queries for the machines that share a holder. Leaf managers evaluate
 * a clip, blend towards a clip's entry pose, or forward to a function state's map; with two or
 * more installed, a priority manager routes each joint through a table of winning slots. Install
 * and Remove return the new top, which the caller must store because the old one may have been
 * deleted or wrapped. PrepareForGets has to run before a frame's queries, since it positions the
 * reel cursor and sets the blend factor that the getters use.
 */
#include "vykAnim/runtime/AnimFilterMgr.h"

#include "vykAnim/reel/AnimChan.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/runtime/AnimFilterHolder.h"
#include "vykAnim/runtime/AnimFuncStateEntity.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"

namespace vyk {

namespace {

// A joint no manager claims still answers, below every claim.
constexpr int32_t kUnclaimed = -100;
// Below every priority a child can answer.
constexpr int32_t kNoPriority = -999;
// A blend factor this close outside [0, 1] is taken as the end it is near, without a message.
constexpr float kDeltaSnap = 0.001f;

Vec3* InverseScalesOf(AnimMachineInstance* instance)
{
    return instance ? instance->GetInverseScales() : nullptr;
}

// The root's bone matrix is identity whatever its channels hold; their values come out through
// GetBoneTransform instead. Scale entry 0 is set to one to match, so no value from an earlier
// frame stays behind.
void SetRootMatrix(Matrix* out, AnimMachineInstance* instance)
{
    out->SetIdentity();
    if (Vec3* scales = InverseScalesOf(instance))
        scales[0].Set(1.0f, 1.0f, 1.0f);
}

PoseTransform PoseOf(const BoneTransform& transform)
{
    return {transform.rotation, transform.translation, transform.scale};
}

} // namespace

AnimFilterMgr::AnimFilterMgr(AnimStateMachine* machine) : m_machine(machine), m_jointCount(machine->holder->JointCount())
{
}

// With nothing installed, this manager becomes the top. An existing priority manager adopts it and
// stays on top. A lone leaf is wrapped together with it in a new priority manager, the older one
// in slot 0, where it wins ties.
AnimFilterMgr* AnimFilterMgr::Install()
{
    AnimFilterMgr* top = Holder().GetTopManager();
    if (!top)
        return this;
    if (top->GetKind() == kPriority) {
        static_cast<PriorityFilterMgr*>(top)->Add(this);
        return top;
    }
    return new (AllocKind::AnimationInst) PriorityFilterMgr(top, this);
}

// A leaf deletes itself on a match or on null, so the caller must overwrite its pointer with the
// result and not touch the old one.
AnimFilterMgr* AnimFilterMgr::Remove(AnimStateMachine* machine)
{
    if (machine && machine != m_machine)
        return this;
    delete this;
    return nullptr;
}

AnimFilterMgr* AnimFilterMgr::FindByMachine(AnimStateMachine* machine)
{
    return machine == m_machine ? this : nullptr;
}

AnimFilterMgr* AnimFilterMgr::GetSourceForBone(const SkeletonJoint&, bool)
{
    return this;
}

int32_t AnimFilterMgr::GetBonePriority(BoneKey key) const
{
    return AnimPriority::Lookup(m_machine->priority, key);
}

// The four group calls are separate virtual entries to one query, so that a subclass can change
// the answer for a single group, as TransitionFilterMgr does for group 1.
bool AnimFilterMgr::GetGroup0Attributes(uint32_t id, float* out, AnimMachineInstance* instance)
{
    return GetAttributes(AttributeGroup::kGroup0, id, out, instance);
}

bool AnimFilterMgr::GetGroup3Attributes(uint32_t id, float* out, AnimMachineInstance* instance)
{
    return GetAttributes(AttributeGroup::kGroup3, id, out, instance);
}

bool AnimFilterMgr::GetGroup2Attributes(uint32_t id, float* out, AnimMachineInstance* instance)
{
    return GetAttributes(AttributeGroup::kGroup2, id, out, instance);
}

bool AnimFilterMgr::GetGroup1Attributes(uint32_t id, float* out, AnimMachineInstance* instance)
{
    return GetAttributes(AttributeGroup::kGroup1, id, out, instance);
}

PoseTransform* AnimFilterMgr::CapturePose()
{
    PoseTransform* pose = new (AllocKind::AnimationInst) PoseTransform[m_jointCount];
    AnimFilterHolder& holder = Holder();
    for (int32_t i = 0; i < m_jointCount; ++i) {
        BoneTransform transform;
        GetBoneTransform(holder.Joint(i), &transform, holder.GetInstance());
        pose[i] = PoseOf(transform);
    }
    return pose;
}

ChannelFilterMgr::ChannelFilterMgr(AnimStateMachine* machine) : AnimFilterMgr(machine)
{
    m_root.Build(machine->reel, Holder().Joint(0).Id(), machine->priority);
}

bool ChannelFilterMgr::GetAttributes(AttributeGroup group, uint32_t id, float* out, AnimMachineInstance*)
{
    return ReadAttributes(group, id, m_machine->reel, &m_machine->reelCursor, AttributeTime(), out);
}

void ChannelFilterMgr::RootTransform(const SkeletonJoint& joint, BoneTransform* out) const
{
    m_root.Evaluate(m_machine->reel, &m_machine->reelCursor, joint.pivot, m_machine->time, *out);
}

// Joint 0 lives in m_root, so joint i is kept at m_sets[i - 1]: three joints need two sets, and a
// single joint leaves the array empty.
NormalFilterMgr::NormalFilterMgr(AnimStateMachine* machine)
    : ChannelFilterMgr(machine), m_sets(new (AllocKind::AnimationInst) BoneChannelSet[m_jointCount - 1])
{
    const AnimFilterHolder& holder = Holder();
    for (int32_t i = 1; i < m_jointCount; ++i)
        m_sets[i - 1].Build(machine->reel, holder.Joint(i).Id(), machine->priority);
}

void NormalFilterMgr::PrepareForGets()
{
    if (m_machine->reel)
        m_machine->reelCursor.Sample(m_machine->time, *m_machine->reel);
}

bool NormalFilterMgr::Claims(uint32_t index) const
{
    return index < uint32_t(m_jointCount) && SetOf(index).claimed;
}

// An unclaimed joint answers -100 instead of the machine's priority. That loses to a claim with a
// higher priority but still beats the -999 that Winner starts from, so a joint nobody claims gets
// a source all the same. An index outside the skeleton goes to the machine's table.
int32_t NormalFilterMgr::GetBonePriority(BoneKey key) const
{
    const uint32_t index = BoneKeyIndex(key);
    if (index < uint32_t(m_jointCount) && !SetOf(index).claimed)
        return kUnclaimed;
    return AnimFilterMgr::GetBonePriority(key);
}

bool NormalFilterMgr::GetBoneMatrix(const SkeletonJoint& joint, Matrix* out, AnimMachineInstance* instance)
{
    if (joint.index == 0) {
        SetRootMatrix(out, instance);
        return true;
    }
    BoneTransform transform;
    SetOf(uint32_t(joint.index)).Evaluate(m_machine->reel, &m_machine->reelCursor, joint.pivot, m_machine->time, transform);
    TransformToBoneMatrix(joint, transform, InverseScalesOf(instance), out);
    return true;
}

void NormalFilterMgr::GetBoneTransform(const SkeletonJoint& joint, BoneTransform* out, AnimMachineInstance*)
{
    if (joint.index == 0)
        RootTransform(joint, out);
    else
        SetOf(uint32_t(joint.index)).Evaluate(m_machine->reel, &m_machine->reelCursor, joint.pivot, m_machine->time, *out);
}

// Both ends of the blend are fixed here, which leaves a frame with nothing but the interpolation.
// The start pose is taken out of the holder, and the target comes from a temporary normal manager
// that is never installed.
TransitionFilterMgr::TransitionFilterMgr(AnimStateMachine* machine, float duration)
    : ChannelFilterMgr(machine), m_duration(duration),
      m_blends(new (AllocKind::AnimationInst) TransitionBoneBlend[m_jointCount - 1])
{
    AnimFilterHolder& holder = Holder();
    std::unique_ptr<PoseTransform[]> from(holder.TakeCapturedPose());
    // The target is the new clip at the machine's time, which lies before the entry point: the reel's
    // window holds it at the entry pose.
    NormalFilterMgr* entryPose = new (AllocKind::AnimationInst) NormalFilterMgr(machine);
    // The getters read through the reel cursor, so it is sampled before the pose is captured.
    entryPose->PrepareForGets();
    std::unique_ptr<PoseTransform[]> to(entryPose->CapturePose());
    for (int32_t i = 1; i < m_jointCount; ++i) {
        TransitionBoneBlend& blend = m_blends[i - 1];
        // Without a captured pose the joint starts from a default PoseTransform.
        const PoseTransform start = from ? from[i] : PoseTransform{};
        blend.fromRotation.SetEuler(start.rotation);
        blend.fromTranslation = start.translation;
        blend.fromScale = start.scale;
        blend.toRotation.SetEuler(to[i].rotation);
        blend.toTranslation = to[i].translation;
        blend.toScale = to[i].scale;
        // The end rotations do not change during the blend, so the slerp terms are worked out once
        // and reused by Blend.
        Quat::PrepareSlerp(blend.fromRotation, &blend.toRotation, &blend.slerpCache);
        blend.claimed = uint8_t(entryPose->Claims(uint32_t(i)));
    }
    // The manager matches its own machine, so this call deletes it; its pose and claims have been
    // copied out by now.
    entryPose->Remove(machine);
    // In keep mode the start pose goes back to the holder for the next transition. Otherwise it is
    // freed when from leaves scope.
    if (holder.GetCaptureMode() == AnimFilterHolder::kCaptureAndKeep)
        holder.SetCapturedPose(from.release());
}

// Index 0 is answered from m_root because m_blends begins at joint 1. The range test comes before
// the array access, and an index beyond the skeleton counts as claimed, so it falls through to the
// machine's table.
int32_t TransitionFilterMgr::GetBonePriority(BoneKey key) const
{
    const uint32_t index = BoneKeyIndex(key);
    const bool claimed = index == 0 ? m_root.claimed != 0 : index >= uint32_t(m_jointCount) || m_blends[index - 1].claimed;
    return claimed ? AnimFilterMgr::GetBonePriority(key) : kUnclaimed;
}

void TransitionFilterMgr::PrepareForGets()
{
    // The time still left before the entry point. The entry is where the window leads, which a start
    // override may have moved away from the clip's in (out backwards).
    const float t = m_machine->time;
    // The lead is positive before the entry in either direction. Forwards with entry 10, time 8
    // and duration 4 it is 2, which makes m_delta 0.5; backwards with entry 10 and time 12 the
    // result is the same. At the entry itself the lead is 0 and m_delta is 1.
    const float lead = m_machine->speed >= 0.0f ? m_machine->entry - t : t - m_machine->entry;
    m_delta = 1.0f - lead / m_duration;
    const AnimTransition* transition = m_machine->window.transition;
    // The curve is given the factor before any clamping. The limits below apply to what it
    // returns, so a curve that overshoots is cut to the range.
    if (transition && transition->blendCurve)
        m_delta = transition->blendCurve->Evaluate(m_delta, 0, nullptr);
    // Small rounding errors are absorbed quietly: 1.0005 becomes 1 here. A value of 1.2 also ends
    // as 1, but through the branch below, which prints a message.
    if (m_delta > -kDeltaSnap && m_delta < 0.0f)
        m_delta = 0.0f;
    else if (m_delta > 1.0f && m_delta < 1.0f + kDeltaSnap)
        m_delta = 1.0f;
    if (m_delta > 1.0f || m_delta < 0.0f) {
        DebugPrint("TransitionFilterMgr::PrepareForGets m_delta = %f\n", double(m_delta));
        m_delta = m_delta > 1.0f ? 1.0f : 0.0f;
    }
}

void TransitionFilterMgr::Blend(const TransitionBoneBlend& blend, Quat* rotation, Vec3* translation, Vec3* scale) const
{
    // A factor of 0 gives the captured pose and 1 the entry pose; a translation going from 2 to 6
    // stands at 3 when the factor is 0.25.
    const float d = m_delta;
    rotation->SlerpCached(blend.fromRotation, blend.toRotation, d, blend.slerpCache);
    *translation = blend.fromTranslation + (blend.toTranslation - blend.fromTranslation) * d;
    *scale = blend.fromScale + (blend.toScale - blend.fromScale) * d;
}

bool TransitionFilterMgr::GetBoneMatrix(const SkeletonJoint& joint, Matrix* out, AnimMachineInstance* instance)
{
    if (joint.index == 0) {
        SetRootMatrix(out, instance);
        return true;
    }
    Quat rotation;
    Vec3 translation, scale;
    Blend(m_blends[joint.index - 1], &rotation, &translation, &scale);
    TransformToBoneMatrix(joint, translation, rotation, scale, InverseScalesOf(instance), out);
    return true;
}

bool TransitionFilterMgr::GetGroup1Attributes(uint32_t id, float* out, AnimMachineInstance* instance)
{
    // A camera record during a blend always counts as present.
    GetAttributes(AttributeGroup::kGroup1, id, out, instance);
    return true;
}

void TransitionFilterMgr::GetBoneTransform(const SkeletonJoint& joint, BoneTransform* out, AnimMachineInstance*)
{
    if (joint.index == 0) {
        RootTransform(joint, out);
        return;
    }
    // The blend works on quaternions while BoneTransform holds Euler angles, so the rotation is
    // converted back on the way out.
    Quat rotation;
    Blend(m_blends[joint.index - 1], &rotation, &out->translation, &out->scale);
    out->rotation.SetEulerFromQuat(rotation);
}

// The base is given the second manager's machine because m_record is not constructed yet at that
// point, and the joint count is read through the machine's holder.
PriorityFilterMgr::PriorityFilterMgr(AnimFilterMgr* first, AnimFilterMgr* second)
    : AnimFilterMgr(second->GetMachine()), m_winners(new (AllocKind::AnimationInst) uint8_t[m_jointCount])
{
    const AnimStateMachine* creator = second->GetMachine();
    m_record.instance = creator->instance;
    m_record.ownerInstance = creator->ownerInstance;
    m_record.holder = creator->holder;
    m_record.priority = creator->priority;
    // The switch to the private record comes after its holder is filled in, since ComputeWinners
    // reaches the holder through m_machine.
    m_machine = &m_record;
    m_children[0] = first;
    m_children[1] = second;
    ComputeWinners();
}

void PriorityFilterMgr::Add(AnimFilterMgr* child)
{
    // A slot emptied by Remove is filled again first, so a newer manager can sit below an older
    // one and win ties against it.
    for (AnimFilterMgr*& slot : m_children) {
        if (!slot) {
            slot = child;
            break;
        }
    }
    ComputeWinners();
}

uint8_t PriorityFilterMgr::Winner(BoneKey key) const
{
    int32_t best = kNoPriority;
    uint8_t winner = kNoWinner;
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        if (!m_children[slot])
            continue;
        const int32_t priority = m_children[slot]->GetBonePriority(key);
        // The strict comparison keeps the lower slot on a tie: priorities 5, 7 and 7 in slots 0 to
        // 2 give slot 1.
        if (priority > best) {
            best = priority;
            winner = uint8_t(slot);
        }
    }
    return winner;
}

// The table is a snapshot taken when the set of children changes. A priority that changes in
// between shows up at the next Add or Remove, or in a lookup that bypasses the table.
void PriorityFilterMgr::ComputeWinners()
{
    const AnimFilterHolder& holder = Holder();
    for (int32_t i = 0; i < m_jointCount; ++i)
        m_winners[i] = Winner(holder.Joint(i).key);
}

AnimFilterMgr* PriorityFilterMgr::WinnerOf(uint32_t index) const
{
    if (index >= uint32_t(m_jointCount) || m_winners[index] == kNoWinner)
        return nullptr;
    return m_children[m_winners[index]];
}

// Matching children delete themselves and leave their slot null, so the others keep their slot
// numbers. With two or more left the table is rebuilt, because it may still name an emptied slot.
// With fewer, this manager deletes itself and returns the last child, or null; the destructor
// leaves children alone, so the survivor lives on.
AnimFilterMgr* PriorityFilterMgr::Remove(AnimStateMachine* machine)
{
    int32_t remaining = 0;
    AnimFilterMgr* survivor = nullptr;
    for (AnimFilterMgr*& child : m_children) {
        if (child && (!machine || machine == child->GetMachine()))
            child = child->Remove(machine);
        if (child) {
            ++remaining;
            survivor = child;
        }
    }
    if (remaining >= 2) {
        ComputeWinners();
        return this;
    }
    delete this;
    return survivor;
}

AnimFilterMgr* PriorityFilterMgr::FindByMachine(AnimStateMachine* machine)
{
    for (AnimFilterMgr* child : m_children) {
        if (!child)
            continue;
        if (AnimFilterMgr* found = child->FindByMachine(machine))
            return found;
    }
    return nullptr;
}

void PriorityFilterMgr::Rebind()
{
    for (AnimFilterMgr* child : m_children) {
        if (child)
            child->Rebind();
    }
}

AnimFilterMgr* PriorityFilterMgr::GetSourceForBone(const SkeletonJoint& joint, bool useCache)
{
    // The uncached path asks the children afresh and leaves the table as it is, so later pose
    // queries still follow the stored winners.
    const uint8_t slot = useCache ? (uint32_t(joint.index) < uint32_t(m_jointCount) ? m_winners[joint.index] : kNoWinner)
                                  : Winner(joint.key);
    if (slot == kNoWinner)
        return nullptr;
    return m_children[slot]->GetSourceForBone(joint, true);
}

int32_t PriorityFilterMgr::GetBonePriority(BoneKey key) const
{
    const AnimFilterMgr* winner = WinnerOf(BoneKeyIndex(key));
    return winner ? winner->GetBonePriority(key) : kUnclaimed;
}

// Children that win no joint are prepared too, because a lookup with useCache clear can still
// return one of them.
void PriorityFilterMgr::PrepareForGets()
{
    for (AnimFilterMgr* child : m_children) {
        if (child)
            child->PrepareForGets();
    }
}

// The table is indexed directly here, so the joint must lie within the joint count and have a
// winning slot. WinnerOf checks both and returns null.
bool PriorityFilterMgr::GetBoneMatrix(const SkeletonJoint& joint, Matrix* out, AnimMachineInstance* instance)
{
    return m_children[m_winners[joint.index]]->GetBoneMatrix(joint, out, instance);
}

void PriorityFilterMgr::GetBoneTransform(const SkeletonJoint& joint, BoneTransform* out, AnimMachineInstance* instance)
{
    m_children[m_winners[joint.index]]->GetBoneTransform(joint, out, instance);
}

bool PriorityFilterMgr::GetAttributes(AttributeGroup group, uint32_t id, float* out, AnimMachineInstance* instance)
{
    // Attribute records are not chosen per joint: they come from the child that wins joint 0.
    // Going through its group calls lets that child's overrides apply, such as the transition's
    // answer for group 1.
    AnimFilterMgr* root = WinnerOf(0);
    switch (group) {
    case AttributeGroup::kGroup0:
        return root->GetGroup0Attributes(id, out, instance);
    case AttributeGroup::kGroup1:
        return root->GetGroup1Attributes(id, out, instance);
    case AttributeGroup::kGroup2:
        return root->GetGroup2Attributes(id, out, instance);
    case AttributeGroup::kGroup3:
        return root->GetGroup3Attributes(id, out, instance);
    }
    return false;
}

FunctionFilterMgr::FunctionFilterMgr(AnimStateMachine* machine, AnimFuncStateEntity* entity, FunctionMatrixMap* map)
    : AnimFilterMgr(machine), m_entity(entity), m_map(map)
{
}

// An entity destroyed earlier has been cleared through SetEntity, which leaves nobody to tell.
FunctionFilterMgr::~FunctionFilterMgr()
{
    if (m_entity)
        m_entity->ManagerDestroyed();
}

void FunctionFilterMgr::Rebind()
{
    if (m_entity)
        m_entity->Rebind();
}

// Priorities come from the entity and not from the machine. With the entity gone the manager stays
// installed but answers -100, so it yields joints that another child claims with a higher
// priority.
int32_t FunctionFilterMgr::GetBonePriority(BoneKey key) const
{
    return m_entity ? m_entity->GetBonePriority(key) : kUnclaimed;
}

bool FunctionFilterMgr::GetBoneMatrix(const SkeletonJoint& joint, Matrix* out, AnimMachineInstance*)
{
    return m_map->GetBoneMatrix(joint, out, m_machine);
}

void FunctionFilterMgr::GetBoneTransform(const SkeletonJoint& joint, BoneTransform* out, AnimMachineInstance*)
{
    m_map->GetBoneTransform(joint, out, m_machine);
}

// The id is ignored, and the result is false because the floats written are defaults and not
// channel values. Groups 1 to 3 go through the map; group 0 has no map call and is filled in
// directly.
bool FunctionFilterMgr::GetAttributes(AttributeGroup group, uint32_t, float* out, AnimMachineInstance*)
{
    switch (group) {
    case AttributeGroup::kGroup1:
        m_map->GetGroup1Defaults(out);
        break;
    case AttributeGroup::kGroup2:
        m_map->GetGroup2Defaults(out);
        break;
    case AttributeGroup::kGroup3:
        m_map->GetGroup3Defaults(out);
        break;
    case AttributeGroup::kGroup0:
        WriteAttributeDefaults(group, out);
        break;
    }
    return false;
}

// Without a state the lookup is still made, with a null table.
int32_t AnimFuncStateEntity::GetBonePriority(BoneKey key) const
{
    return AnimPriority::Lookup(m_state ? m_state->priority : nullptr, key);
}

bool FunctionMatrixMap::GetBoneMatrix(const SkeletonJoint& joint, Matrix* out, AnimStateMachine* machine)
{
    BoneTransform transform;
    GetBoneTransform(joint, &transform, machine);
    // The inverse scales are found through the machine's ownerInstance, since FunctionFilterMgr
    // passes on its machine and not the instance it was asked for. A null machine means null
    // scales.
    AnimMachineInstance* instance = machine ? machine->ownerInstance : nullptr;
    TransformToBoneMatrix(joint, transform, InverseScalesOf(instance), out);
    return true;
}

void FunctionMatrixMap::GetGroup3Defaults(float* out)
{
    WriteAttributeDefaults(AttributeGroup::kGroup3, out);
}

void FunctionMatrixMap::GetGroup2Defaults(float* out)
{
    WriteAttributeDefaults(AttributeGroup::kGroup2, out);
}

void FunctionMatrixMap::GetGroup1Defaults(float* out)
{
    WriteAttributeDefaults(AttributeGroup::kGroup1, out);
}

} // namespace vyk
