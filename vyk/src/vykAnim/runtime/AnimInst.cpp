/*
 * Runs up to 16 state machines for one skeleton instance and answers bone and attribute queries
 * from what they play. A request checks the machine number, makes the machine on first use, has it
 * enter a state and refreshes the mask of attribute channels in use. Advance steps the existing
 * machines from the same dt and gives out the motion of one of them as the root motion. Queries
 * then go to the filter holder's top manager, with fixed defaults when there is none. Machines
 * point into the animation's compiled data, so Rebuild destroys them before that data is replaced.
 */
#include "vykAnim/runtime/AnimInst.h"

#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/runtime/AnimFilterMgr.h"
#include "vykAnim/runtime/AnimOwner.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykAnim/runtime/ExternalAnim.h"
#include "vykAnim/runtime/FunctionStates.h"
#include "vykAnim/stream/AnimStream.h"
#include "vykAnim/system/Animation.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykRender/device/RenderDevice.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Geometry.h"
#include "vykSys/text/String.h"

#include <cstring>

namespace vyk {

namespace {

// A linked instance hands its root to its owner once its step leaves less than this.
constexpr float kOwnerTransformLeft = 0.001f;
// The bits of an attribute id that name its group. Clearing them turns 0x2005 into 0x0005.
constexpr uint32_t kAttributeGroupBits = 0x7000;
constexpr uint32_t kStatusBitsPerMachine = 3;
constexpr uint32_t kStatusMask = 7;
// The state names of compiled data begin with "st_", which the instance's names leave out.
constexpr size_t kStatePrefix = 3;

// Without an animation system nothing counts as frozen, and joints are posed as usual.
bool JointsFrozen()
{
    const AnimationSystem* system = AnimationSystem::Instance();
    return system && system->AreJointsFrozen();
}

} // namespace

// The base class is built first, so JointCount() can size the scale array here. The inverse scales
// start at 1, one per joint, which leaves a joint unscaled until something writes its entry.
AnimInst::AnimInst(Animation* played, const Skeleton* skeletonPlayed)
    : SkeletonAnimInst(played, skeletonPlayed),
      holder(skeletonPlayed, this),
      jointScales(JointCount(), Vec3{1.0f, 1.0f, 1.0f}, AllocKind::AnimationInst)
{
}

// The machines have to go in the body, while the holder member still exists: a function state
// being destroyed takes its manager out of that holder. The holder itself is destroyed after the
// body has run.
AnimInst::~AnimInst()
{
    DestroyMachines();
}

const AnimTables* AnimInst::GetTables() const
{
    return animation ? animation->GetTables() : nullptr;
}

bool AnimInst::MachineInRange(int32_t machine, const char* caller)
{
    if (machine >= 0 && machine < kMachineCount)
        return true;
    DebugPrint("%s: machine %d is not one of the 16\n", caller, machine);
    return false;
}

// Indexes the array unchecked, so callers run MachineInRange first. Requests use this to make
// machines on demand; code that only reads uses GetStateMachine, which makes none.
AnimStateMachine* AnimInst::GetMachine(int32_t machine)
{
    if (!machines[machine]) {
        machines[machine] = new (AllocKind::AnimationInst) AnimStateMachine;
        machines[machine]->Bind(this);
        // The machine keeps this pointer, unlike the instance, which asks the animation each time.
        // Whatever replaces the tables has to destroy or rebind the machines first, as Rebuild
        // does.
        machines[machine]->tables = GetTables();
    }
    return machines[machine];
}

// Null stands both for a number outside 0 to 15 and for a machine not requested yet, so one null
// test covers both for the callers.
AnimStateMachine* AnimInst::GetStateMachine(int32_t index)
{
    return index >= 0 && index < kMachineCount ? machines[index] : nullptr;
}

void AnimInst::DestroyMachines()
{
    // Function states first, while every machine is there: a function state that goes takes its manager
    // out of the holder, which asks the other machines' managers for their priorities.
    for (AnimStateMachine* machine : machines) {
        if (machine)
            machine->DestroyFuncState();
    }
    for (AnimStateMachine*& machine : machines) {
        if (!machine)
            continue;
        // The stream lists this instance, not the machine, so the machine's entry has to be taken
        // out before the pointer to the stream is lost with the machine.
        if (AnimStream* stream = machine->reelCursor.stream)
            stream->RemoveInstance(this);
        // The slot is cleared because the instance can live on: after a Rebuild, GetMachine finds
        // it null and makes a fresh machine.
        delete machine;
        machine = nullptr;
    }
}

// Requests.

int32_t AnimInst::FindState(const Symbol& name)
{
    // An unknown name and missing tables both give -2 rather than -1, because RequestState takes
    // -1 as the request to end a machine.
    const AnimTables* data = GetTables();
    if (!data)
        return -2;
    return data->StateIDMap.FindValue(name, -2);
}

const char* AnimInst::GetStateName(int32_t machine)
{
    // The length test keeps the pointer returned below inside the string: "st_walk" gives "walk",
    // "st_" gives an empty name, and anything shorter than three characters is answered with "".
    const AnimStateMachine* record = GetStateMachine(machine);
    if (!record || !record->state || !record->state->name || std::strlen(record->state->name) < kStatePrefix)
        return "";
    // This points into the compiled data's own name, not a copy, so it must not be kept across a
    // Rebuild.
    return record->state->name + kStatePrefix;
}

int32_t AnimInst::RequestState(int32_t index, AnimOwner* owner, int32_t machine)
{
    if (!MachineInRange(machine, "AnimInst::RequestState"))
        return 0;
    // Index -1 ends a machine, which is allowed for machines 1 to 15 only. The test comes before
    // anything is changed, so a refused request leaves machine 0 playing.
    if (machine == 0 && index == -1) {
        DebugPrint("Animation StateMachine 0 not allowed to end");
        return 0;
    }
    ForgetDrawSheath(machine);
    AnimStateMachine* record = GetMachine(machine);
    const AnimTables* data = GetTables();
    const int32_t result = data ? data->EnterStateByIndex(record, index, this, owner) : 0;
    // A state requested by index follows no stream, so the machine leaves the one an earlier
    // handle gave it. The instance is taken off the stream's list before the pointer is dropped.
    if (AnimStream* stream = record->reelCursor.stream) {
        stream->RemoveInstance(this);
        record->reelCursor.stream = nullptr;
    }
    // The new state may use other attribute channels than the old one, so the mask is rebuilt from
    // the machines as they now stand.
    RecomputeAttributeMask();
    return result;
}

int32_t AnimInst::RequestRecord(const AnimStateDef* state, void* owner, int32_t machine)
{
    if (!MachineInRange(machine, "AnimInst::RequestState"))
        return 0;
    // A null state is the record form of index -1: it ends the machine, so it is refused for
    // machine 0. The 0 returned here cannot be told from a 0 that EnterState returns.
    if (machine == 0 && !state) {
        DebugPrint("Animation StateMachine 0 not allowed to end");
        return 0;
    }
    ForgetDrawSheath(machine);
    const int32_t result = GetMachine(machine)->EnterState(GetTables(), state, this, owner);
    RecomputeAttributeMask();
    return result;
}

int32_t AnimInst::EnterMachineState(int32_t machine, const AnimStateDef* state, void* owner)
{
    return RequestRecord(state, owner, machine);
}

int32_t AnimInst::PlayMachineSequence(int32_t machine, const AnimSeq* sequence, const AnimTransition* transition,
                                      void* owner)
{
    if (!MachineInRange(machine, "AnimInst::PlayMachineSequence"))
        return 0;
    // A sequence of another animation (a weapon's, played by its holder) plays that animation's clips.
    const AnimTables* data = GetTables();
    // The instance's own tables are tried first, and the search through the loaded animations runs
    // only when they do not hold the sequence. A null sequence skips the search. A sequence found
    // nowhere is refused before the machine is made or touched.
    if (sequence && !(data && data->HoldsSequence(sequence))) {
        const AnimationSystem* system = AnimationSystem::Instance();
        data = system ? system->FindSequenceTables(sequence) : nullptr;
        if (!data) {
            DebugPrint("AnimInst::PlayMachineSequence: sequence '%s' belongs to no loaded animation\n",
                       sequence->name ? sequence->name : "");
            return 0;
        }
    }
    ForgetDrawSheath(machine);
    AnimStateMachine* record = GetMachine(machine);
    // Entering the null state takes the machine out of its current state, so that the sequence
    // plays with no state behind it. The value returned to the caller is this call's result, since
    // PlaySequence's outcome is not reported.
    const int32_t result = record->EnterState(data, nullptr, this, nullptr);
    record->PlaySequence(sequence, transition, owner);
    record->machineFlags |= AnimStateMachine::kSequenceOutsideState;
    return result;
}

int32_t AnimInst::RequestHandleWith(ExternalAnim* handle, AnimOwner* owner, int32_t machine)
{
    // The kind has to be tested before the cast below, because only a full-state handle is an
    // ExtAnim with a state and a stream to read.
    if (handle->GetKind() != ExternalAnim::kFullState) {
        DebugPrint("AnimInst::RequestHandle: the handle names no state of a state-machine animation\n");
        return 0;
    }
    const ExtAnim* named = static_cast<const ExtAnim*>(handle);
    if (!MachineInRange(machine, "AnimInst::RequestHandle"))
        return 0;
    if (machine == 0 && !named->state) {
        DebugPrint("Animation StateMachine 0 not allowed to end");
        return 0;
    }
    ForgetDrawSheath(machine);
    AnimStateMachine* record = GetMachine(machine);
    const int32_t result = record->EnterState(GetTables(), named->state, this, owner);
    // The machine leaves the stream it followed, which would otherwise keep an instance that may go.
    if (AnimStream* previous = record->reelCursor.stream)
        previous->RemoveInstance(this);
    // The instance leaves the previous stream before it joins this one. The order matters when
    // both are the same stream: joining first and leaving second would take out the entry just
    // made.
    record->reelCursor.stream = named->stream;
    if (named->stream)
        named->stream->AddInstance(this);
    RecomputeAttributeMask();
    return result;
}

int32_t AnimInst::RequestHandle(ExternalAnim* handle, AnimOwner* owner, int32_t machine)
{
    if (!handle)
        return 0;
    // The caller's reference is used up whether or not the request is accepted, so a caller who
    // needs the handle afterwards must hold a reference of its own. GetStateHandle gives out a
    // handle with one reference for this purpose.
    const int32_t result = RequestHandleWith(handle, owner, machine);
    handle->ReleaseRef();
    return result;
}

void AnimInst::SetRootMotionMachine(int32_t machine)
{
    if (MachineInRange(machine, "AnimInst::SetRootMotionMachine"))
        rootMotionMachine = machine;
}

void AnimInst::RecomputeAttributeMask()
{
    // The mask is built from zero, because bits are only added below and those of a clip that has
    // ended would otherwise stay set.
    for (uint32_t& word : attributeMask)
        word = 0;
    for (int32_t m = 0; m < kMachineCount; ++m) {
        const AnimStateMachine* machine = machines[m];
        // Machines that are idle or driven by a function state add nothing to the mask.
        if (!machine || !machine->state || machine->funcState)
            continue;
        // Each machine fills its own masks first, so that the root motion bit can be cleared for
        // it alone before the words are merged.
        ChannelClassMasks masks;
        machine->GetAttributeMask(masks);
        // Only the root-motion machine's root motion channel counts.
        if (m != rootMotionMachine)
            masks.field20 &= ~1u;
        attributeMask[kAttributeGroup1] |= masks.class1000;
        attributeMask[kAttributeGroup3] |= masks.class3000;
        attributeMask[kAttributeGroup2] |= masks.class2000;
        attributeMask[kAttributeGroup0] |= masks.field20;
        attributeMask[kAttributeFlags] |= masks.type8;
    }
}

// The frame's step.

uint32_t AnimInst::Advance(float& dt, AnimMotion* motionOut, AnimOwner* owner)
{
    // One record per machine, living only as long as this call. The instance publishes them
    // through machineMotions while the machines step, and that pointer is reset to null before
    // returning so that it never outlives the array.
    AnimMotion motions[kMachineCount];
    if (motionOut)
        machineMotions = motions;
    instFlags |= kAdvancing | kDirty;
    instFlags &= ~uint32_t(kAttributeMaskStale);
    const float t0 = dt;
    float least = t0;
    uint32_t status = 0;
    const AnimTables* data = GetTables();
    for (int32_t m = 0; m < kMachineCount; ++m) {
        AnimStateMachine* machine = machines[m];
        if (!machine)
            continue;
        // Each machine gets its own copy of the full dt, so what one machine leaves over does not
        // shorten the step of the next.
        float step = t0;
        const int32_t result = machine->Advance(step, motionOut ? &motions[m] : nullptr, data, owner);
        status |= (uint32_t(result) & kStatusMask) << (kStatusBitsPerMachine * uint32_t(m));
        // The caller gets back the smallest remainder. With dt 0.03 and two machines leaving 0.01
        // and 0, dt becomes 0; with no machines it stays 0.03.
        least = step < least ? step : least;
    }
    // Clips that start during the loop only raise the flag, so the mask is rebuilt once here,
    // after the last machine has stepped, however many clips started.
    if (instFlags & kAttributeMaskStale) {
        instFlags &= ~uint32_t(kAttributeMaskStale);
        RecomputeAttributeMask();
    }
    dt = least;
    instFlags &= ~uint32_t(kAdvancing);
    machineMotions = nullptr;

    if (motionOut) {
        // When the chosen machine is missing or has no state, the choice falls back to machine 0
        // for good, and this same step already gives out machine 0's motion.
        const AnimStateMachine* root = machines[rootMotionMachine];
        if (rootMotionMachine != 0 && (!root || !root->state))
            rootMotionMachine = 0;
        // An idle machine wrote no motion: its record is still the identity.
        *motionOut = motions[rootMotionMachine];
    }
    if (dt < kOwnerTransformLeft)
        HandRootToLinkOwner(owner);
    return status;
}

// The pose.

void AnimInst::SyncPose()
{
    AnimStateMachine* first = machines[0];
    if (first && first->reel)
        first->reelCursor.Sample(first->time, *first->reel);
    if (AnimFilterMgr* top = holder.GetTopManager())
        top->PrepareForGets();
}

int32_t AnimInst::SetWorldMatrixAndReset(const Matrix& world)
{
    SkeletonAnimInst::SetWorldMatrixAndReset(world);
    link.Invalidate();
    return 0;
}

void AnimInst::OnBoneCacheCleared()
{
    // Advance and SetDirty raise this flag. It is dropped here because an emptied cache holds no
    // bones from before the change.
    instFlags &= ~uint32_t(kDirty);
}

void AnimInst::ComputeBoneMatrix(const SkeletonJoint& joint, Matrix* out)
{
    // Three things stop a joint from being posed by itself: a detail level above its own, the
    // instance's detail flag and the system-wide freeze. A joint with lod 2 is posed at levels 0
    // to 2 and rides on its parent from level 3.
    const bool followsParent = joint.lod < lodLevel || (detailFlags & 1) || JointsFrozen();
    if (followsParent) {
        if (joint.parent)
            GetBoneMatrix(joint.parent->key, out);
        else
            *out = worldMatrix;
    } else if (joint.parent) {
        // The parent is solved first, and through GetBoneMatrix the request climbs the skeleton
        // until it reaches the root.
        Matrix parent;
        GetBoneMatrix(joint.parent->key, &parent);
        // The manager's answer decides the last step: true means out is local to the parent and
        // still needs the parent's matrix, false means it already is a world matrix and
        // multiplying again would apply the parent twice.
        AnimFilterMgr* top = holder.GetTopManager();
        if (!top)
            *out = parent;
        else if (top->GetBoneMatrix(joint, out, this))
            out->Multiply(parent, *out);
    } else {
        // The root takes the instance's world matrix and no manager is asked. Its inverse scale is
        // set back to 1 so that the managers read no leftover scale for it.
        jointScales[0].Set(1.0f, 1.0f, 1.0f);
        *out = worldMatrix;
    }
}

bool AnimInst::ReadRecord(AttributeGroup group, uint32_t id, float* out)
{
    // False here tells the caller that out holds defaults and not a manager's answer.
    AnimFilterMgr* top = holder.GetTopManager();
    if (!top) {
        WriteAttributeDefaults(group, out);
        return false;
    }
    // A transition manager answers group 1 by a blend of its own.
    switch (group) {
    case AttributeGroup::kGroup0:
        // Group 0 is looked up by the bare id, so the group bits are removed here. The other
        // groups pass the id on whole.
        return top->GetGroup0Attributes(id & ~kAttributeGroupBits, out, this);
    case AttributeGroup::kGroup1:
        return top->GetGroup1Attributes(id, out, this);
    case AttributeGroup::kGroup2:
        return top->GetGroup2Attributes(id, out, this);
    case AttributeGroup::kGroup3:
        return top->GetGroup3Attributes(id, out, this);
    }
    return false;
}

void AnimInst::JointTransform(const SkeletonJoint& joint, BoneTransform* out)
{
    if (AnimFilterMgr* top = holder.GetTopManager()) {
        top->GetBoneTransform(joint, out, this);
        return;
    }
    out->translation = joint.pivot;
    out->rotation.Zero();
    out->scale.Set(1.0f, 1.0f, 1.0f);
}

void AnimInst::SetCapturing(bool capturing)
{
    if (capturing)
        instFlags |= kCapturing;
    else
        instFlags &= ~uint32_t(kCapturing);
}

void AnimInst::SetDirty(bool dirty)
{
    if (dirty)
        instFlags |= kDirty;
    else
        instFlags &= ~uint32_t(kDirty);
}

bool AnimInst::FlagChannelOn(int32_t machine)
{
    const AnimStateMachine* record = GetStateMachine(machine);
    return record && record->flagChannelOn != 0;
}

bool AnimInst::SetBlendWeight(int32_t machine, int32_t index, float weight)
{
    return SetCrossBlendWeight(this, machine, index, weight);
}

bool AnimInst::GetFuncInputValue(int32_t machine, int32_t input, float* out)
{
    const AnimStateMachine* record = GetStateMachine(machine);
    // False covers a missing machine, one without a function state and an input the function does
    // not have. In the first two cases out is not written, so callers must test the result before
    // reading it.
    return record && record->funcState && record->funcState->GetInputValue(input, out);
}

bool AnimInst::SetFuncInputValue(int32_t machine, int32_t input, float value)
{
    AnimStateMachine* record = GetStateMachine(machine);
    return record && record->funcState && record->funcState->SetInputValue(input, value);
}

bool AnimInst::SetControllerRotation(int32_t machine, int32_t controller, const Vec3& rotation)
{
    return SetLocalBone(this, machine, controller, &rotation, nullptr, nullptr);
}

// Levels of detail and joints.

void AnimInst::UpdateLod(const RenderDevice* device)
{
    const AnimTables* data = GetTables();
    if (!device || !data)
        return;
    Vec3 view;
    device->GetViewPosition(&view);
    Vec3 position;
    if (worldMatrix.kind == Matrix::kAffine || worldMatrix.kind == Matrix::kFull)
        worldMatrix.GetTranslation(&position);
    // Distances are compared squared, which saves the root, so the table's limits have to be
    // squared as well.
    const float d = (view - position).LengthSquared();
    uint16_t level = AnimTables::kLodCount;
    // The first limit above the distance wins, so the limits must rise along the table. With
    // limits 100 and 400 first, an instance 15 units away has d 225 and gets level 1. Past the
    // last limit the level stays kLodCount.
    for (int32_t i = 0; i < AnimTables::kLodCount; ++i) {
        if (d < data->LODTests[i]) {
            level = uint16_t(i);
            break;
        }
    }
    lodLevel = level;
    // This only asks for the cheap link. AnimLink::SetLocked refuses it when there is no parent or
    // the instance sits too far from the parent's root.
    SetCheapLink(d >= data->CheapLinkDistSqr);
}

ExternalAnim* AnimInst::GetStateHandle(const char* name)
{
    const AnimTables* data = GetTables();
    if (!name || !data)
        return nullptr;
    String lower = String::FromText(name);
    lower.ToLower();
    // The name is looked up as given apart from its case. No prefix is added, so the short form
    // that GetStateName returns is not completed here.
    const AnimStateDef* state = data->StateAt(data->StateIDMap.FindValue(Symbol::FromText(lower.CText()), -1));
    if (!state)
        return nullptr;
    ExtAnim* handle = new ExtAnim;
    handle->state = state;
    handle->stream = handleStream;
    // This reference belongs to the caller, and passing the handle to RequestHandle gives it back.
    handle->AddRef();
    return handle;
}

const AnimData* AnimInst::GetStateUserData(int32_t machine)
{
    const AnimStateMachine* record = GetStateMachine(machine);
    return record && record->state ? record->state->userData : nullptr;
}

int32_t AnimInst::GetMachineOfBone(BoneKey key)
{
    // The key's upper half is the joint index: 0x00050012 is joint 5 with id 0x12. The index is
    // checked before it is used to fetch the joint.
    const uint32_t index = BoneKeyIndex(key);
    if (!skeleton || index >= uint32_t(skeleton->JointCount()))
        return 0;
    const AnimFilterMgr* source = holder.GetSourceForBone(Joint(int32_t(index)), true);
    for (int32_t m = 0; source && m < kMachineCount; ++m) {
        if (machines[m] && machines[m] == source->GetMachine())
            return m;
    }
    // Machine 0 is also the answer when no source is found, so 0 does not prove that machine 0
    // moves the bone.
    return 0;
}

// The second argument works both ways: on entry it defines the line together with a, and on return
// it holds the world position of the nearest joint's pivot. Without a skeleton or joints it is
// left alone and the result is 0.
BoneKey AnimInst::FindNearestBone(const Vec3& a, Vec3* b)
{
    if (!skeleton)
        return 0;
    float best = 0.0f;
    int32_t nearest = -1;
    Vec3 nearestPoint;
    for (int32_t i = 0; i < skeleton->JointCount(); ++i) {
        const SkeletonJoint& joint = Joint(i);
        Matrix world;
        GetBoneMatrix(joint.key, &world);
        Vec3 q;
        world.Transform(&q, joint.pivot);
        const float distance = PointLineDistance(q, a, *b);
        // The first joint is taken whatever its distance, so best needs no large starting value.
        // On a tie the joint with the lower index stays.
        if (nearest < 0 || distance < best) {
            best = distance;
            nearest = i;
            nearestPoint = q;
        }
    }
    if (nearest < 0)
        return 0;
    *b = nearestPoint;
    return Joint(nearest).key & ~BoneKey(kAttributeGroupBits);
}

void AnimInst::DescribeState(String* out)
{
    const AnimStateMachine* first = machines[0];
    const AnimClip* clip = first ? first->clip : nullptr;
    const char* lines[] = {
        first && first->state && first->state->name ? first->state->name : "",
        first && first->sequence && first->sequence->name ? first->sequence->name : "",
        clip && clip->name ? clip->name : "",
        clip && clip->reel ? clip->reel->GetName().CText() : "",
    };
    // Four lines are written whatever is playing, each with its line break, so a reader can rely
    // on their positions: state, sequence, clip, reel. The state name keeps its "st_" here.
    String text;
    for (int32_t i = 0; i < 4; ++i) {
        // A clip with a motion of its own is marked with a plus sign.
        if (i == 2 && clip && clip->motion)
            text.AppendCText("+");
        text.AppendCText(lines[i]);
        text.AppendCText("\n");
    }
    *out = text;
}

void AnimInst::Rebuild(const char* scriptName)
{
    const AnimTables* data = GetTables();
    if (!animation || !data || !scriptName)
        return;
    // The managers refer to the machines, so they go first, and both have to be gone before
    // Recompile replaces the tables they read.
    holder.RemoveAll();
    DestroyMachines();
    // The reels stay referenced while the old data goes.
    const AnimationSystem::ReelList reels = data->reels;
    ResourceManager* resources = ResourceManager::Instance();
    const String name = String::FromText(scriptName);
    const String path = resources ? resources->ResolvePath(kResourceAnimationScript, name) : name;
    if (!animation->Recompile(path, reels, skeleton))
        DebugPrint("AnimInst::Rebuild: '%s' did not compile; the animation plays as before\n", scriptName);
    // The tables are fetched again because the pointer read at the top may belong to data that
    // Recompile has replaced. The start state is entered after a failed compile too, since the
    // machines were destroyed either way.
    if (const AnimTables* rebuilt = GetTables())
        RequestState(rebuilt->startState, nullptr, 0);
}

// Machine accessors.

namespace {

AnimStateMachine* MachineOf(AnimationInst* instance, int32_t machine)
{
    // The cast gives null for a null instance and for one that has no state machines, so the
    // accessors below treat both like a machine that does not exist.
    AnimMachineInstance* owner = dynamic_cast<AnimMachineInstance*>(instance);
    return owner ? owner->GetStateMachine(machine) : nullptr;
}

} // namespace

float GetMachineSpeed(AnimationInst* instance, int32_t machine)
{
    const AnimStateMachine* record = MachineOf(instance, machine);
    return record ? record->speed : 0.0f;
}

void SetMachineSpeed(float speed, AnimationInst* instance, int32_t machine)
{
    if (AnimStateMachine* record = MachineOf(instance, machine))
        record->speed = speed;
}

float GetMachineElapsed(AnimationInst* instance, int32_t machine)
{
    const AnimStateMachine* record = MachineOf(instance, machine);
    // Clip time, not seconds since the start: with in at 2.0 and the time at 2.5 the result is
    // 0.5, whatever the speed.
    return record ? record->time - record->in : 0.0f;
}

float GetMachineClipLength(AnimationInst* instance, int32_t machine)
{
    const AnimStateMachine* record = MachineOf(instance, machine);
    return record ? record->out - record->in : 0.0f;
}

float GetMachineSequenceLength(AnimationInst* instance, int32_t machine)
{
    const AnimStateMachine* record = MachineOf(instance, machine);
    if (!record || !record->sequence || !record->tables)
        return 0.0f;
    const AnimTables& data = *record->tables;
    float length = 0.0f;
    // The entries of all sequences share one array, so the walk ends at the first entry whose clip
    // index is out of range, or at the array's end. Clips of 1.0 and 0.5 with one blend of 0.2
    // give 1.7.
    for (const AnimSeqEntry* entry = record->sequence->first; entry && entry < data.seqEntries.end(); ++entry) {
        if (entry->clip < 0 || entry->clip >= data.clips.Count())
            break;
        const AnimClip& clip = data.clips[entry->clip];
        length += clip.out - clip.in;
        if (entry->transition)
            length += entry->transition->blendTime;
    }
    return length;
}

} // namespace vyk
