/*
 * Implements the animation states that code drives in place of a sequence: a factory reads the
 * state's arguments and creates an entity, whose Update then performs the machine's steps. One
 * family supplies joint matrices: Install passes the entity's matrix map to a filter manager in
 * the machine's holder, and the blending variants note in Rebind which other managers they draw
 * from. The other family sets clip times, either on a machine chosen by number or, for lip sync,
 * on its own. The functions at the end let game code change the map of a running state, or leave a
 * speaker for the next lip-sync state to pick up.
 */
#include "vykAnim/runtime/FunctionStates.h"

#include "vykAnim/lookup/AnimFuncStateFactory.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/runtime/AnimFilterHolder.h"
#include "vykAnim/runtime/AnimFilterMgr.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykAnim/runtime/MatrixMaps.h"
#include "vykAnim/runtime/Noise.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykSys/log/DebugLog.h"

#include <bit>

namespace vyk {

namespace {

constexpr int32_t kMachineCount = AnimMachineInstance::kMachineCount;
// The driving channel of driveClipTime: field 4, axis 0 of the channel id given.
constexpr uint8_t kDriveField = 4;
constexpr uint8_t kDriveAxis = 0;
// A noise description: kind, then amplitude, minimum, maximum and centre, three floats each.
constexpr int32_t kNoiseWords = 13;
enum NoiseKind : int32_t { kWhiteNoise = 0, kGradientNoise = 1 };

// A float argument is cut toward zero, so 2.9 reads as 2. A missing argument reads as 0, which as
// a target means machine 0, not none.
int32_t IntegerArg(const ArgData* args, int32_t n)
{
    const ArgData* arg = ArgData::At(args, n);
    if (!arg)
        return 0;
    return arg->type == ArgData::kFloat ? int32_t(arg->value.real) : arg->value.integer;
}

float FloatArg(const ArgData* args, int32_t n)
{
    const ArgData* arg = ArgData::At(args, n);
    if (!arg)
        return 0.0f;
    // An integer in the data is converted by value, so 2 reads as 2.0; other types are taken as
    // holding a float.
    return arg->type == ArgData::kInteger ? float(arg->value.integer) : arg->value.real;
}

// The machine numbers a clip-time state drives come from the animation's data.
int32_t TargetMachine(int32_t number, const char* who)
{
    // An unusable number becomes -1, which SetClipFraction ignores: the state still runs but
    // drives nothing.
    if (number >= 0 && number < kMachineCount)
        return number;
    DebugPrint("%s: target machine %d is not one of 0 to 15\n", who, number);
    return -1;
}

// Sets the target machine's time to the fraction v of its clip.
void SetClipFraction(AnimStateMachine* machine, int32_t target, float v)
{
    AnimMachineInstance* instance = machine ? machine->ownerInstance : nullptr;
    AnimStateMachine* driven = instance && target >= 0 ? instance->GetStateMachine(target) : nullptr;
    // Needs a clip of positive length; a machine that has never had one holds -1 for both in and
    // out and is skipped. With in 2 and out 6, a fraction of 0.25 sets the time to 3. Only the
    // time is written, so no clip events are fired from here.
    if (driven && driven->out - driven->in > 0.0f)
        driven->time = driven->in + v * (driven->out - driven->in);
}

// The thirteen words an integer-table argument points at, or null when the argument is no such table or
// the table does not hold them all.
const int32_t* NoiseDescription(const ArgData* arg, const AnimTables* tables)
{
    if (!arg || arg->type < ArgData::kStructure || !tables)
        return nullptr;
    const int32_t* words = static_cast<const int32_t*>(arg->value.pointer);
    const int32_t* first = tables->intValues.begin();
    const int32_t* last = tables->intValues.end();
    // The whole description has to lie inside the table: in one of 20 words, offset 7 leaves
    // exactly 13 and is accepted, while offset 8 leaves 12 and is refused. Checking this first
    // lets MakeNoise read all its words without further tests.
    if (!words || words < first || words > last || last - words < kNoiseWords)
        return nullptr;
    return words;
}

Vec3 FloatsAt(const int32_t* words)
{
    // The integer table stores these floats as bit patterns, so they are reinterpreted, not
    // converted: the word 0x3F800000 becomes 1.0, where a conversion would give about a billion.
    return {std::bit_cast<float>(words[0]), std::bit_cast<float>(words[1]), std::bit_cast<float>(words[2])};
}

// The words have to come from NoiseDescription, which guarantees their number. A kind other than
// the two known ones gives an empty pointer.
std::unique_ptr<Noise> MakeNoise(const int32_t* words)
{
    std::unique_ptr<Noise> noise;
    if (words[0] == kWhiteNoise)
        noise.reset(new (AllocKind::AnimationInst) Noise);
    else if (words[0] == kGradientNoise)
        noise.reset(new (AllocKind::AnimationInst) GNoise);
    else
        return noise;
    noise->amplitude = FloatsAt(words + 1);
    noise->minimum = FloatsAt(words + 4);
    noise->maximum = FloatsAt(words + 7);
    noise->centre = FloatsAt(words + 10);
    return noise;
}

// The entity takes ownership of the map and keeps it until Install passes it on.
template <typename Entity, typename MapType>
Entity* MakeBoneEntity(const AnimFuncState* state, AnimStateMachine* machine, MapType* map)
{
    return new (AllocKind::AnimationInst) Entity(state, machine, map);
}

// The entity's map as the kind asked for, null when the machine's function state is not of that kind.
template <typename MapType>
MapType* MachineMap(AnimationInst* instance, int32_t number)
{
    // Each link may be absent: the instance may be of another kind, the machine may be playing a
    // sequence, or its function state may use another map. The casts turn all of these into null,
    // which the callers report as false.
    auto* machines = dynamic_cast<AnimMachineInstance*>(instance);
    if (!machines || number < 0 || number >= kMachineCount)
        return nullptr;
    AnimStateMachine* machine = machines->GetStateMachine(number);
    auto* entity = machine ? dynamic_cast<BoneFuncStateEntity*>(machine->funcState) : nullptr;
    return entity ? dynamic_cast<MapType*>(entity->GetMap()) : nullptr;
}

} // namespace

BoneFuncStateEntity::BoneFuncStateEntity(const AnimFuncState* state, AnimStateMachine* machine,
                                         FunctionMatrixMap* map)
    : AnimFuncStateEntity(state), m_machine(machine), m_ownMap(map)
{
}

BoneFuncStateEntity::~BoneFuncStateEntity()
{
    // Without a manager nothing was installed, and the map still belongs to the entity, which
    // frees it.
    if (!m_manager)
        return;
    // The link back is cut before the removal, so that the manager holds no pointer to an entity
    // that is already being destroyed.
    m_manager->SetEntity(nullptr);
    // The manager is still the machine's: nothing has replaced it since it was installed.
    m_machine->holder->RemoveMachine(m_machine);
}

// The factories call this after construction instead of the constructor doing it, so that virtual
// calls made while installing reach the finished derived entity. Without a holder the entity stays
// uninstalled and keeps its map.
void BoneFuncStateEntity::Install()
{
    AnimFilterHolder* holder = m_machine ? m_machine->holder : nullptr;
    if (!holder)
        return;
    // Ownership of the map moves to the manager here; from now on GetMap has to go through
    // m_manager, because m_ownMap is empty.
    m_manager = new (AllocKind::AnimationInst) FunctionFilterMgr(m_machine, this, m_ownMap.release());
    holder->InstallFunctionFilter(m_machine, m_manager);
}

FunctionMatrixMap* BoneFuncStateEntity::GetMap() const
{
    if (m_manager)
        return m_manager->GetMap();
    return m_ownMap.get();
}

int32_t BoneFuncStateEntity::Update(AnimStateMachine*, float& dt, AnimMotion* motionOut, void*)
{
    if (motionOut)
        *motionOut = AnimMotion{};
    // The whole step is consumed and 0 is returned, the value of kClipRunning: this state has no
    // end of its own and lasts until something else ends it.
    dt = 0.0f;
    return 0;
}

int32_t BoneFuncStateEntity::GetBonePriority(BoneKey key) const
{
    // The lowered priority applies only while ForEachWonJoint asks for the manager beneath.
    return m_rebinding ? kRebindingPriority : AnimFuncStateEntity::GetBonePriority(key);
}

// Calls bind for each joint whose matrix this machine currently supplies, with the manager that
// would supply it if this state gave way, or null when there is none. Joints won by another
// machine are passed over.
template <typename Bind>
void BoneFuncStateEntity::ForEachWonJoint(Bind&& bind)
{
    AnimFilterHolder* holder = m_machine->holder;
    for (int32_t i = 0; holder && i < holder->JointCount(); ++i) {
        const SkeletonJoint& joint = holder->Joint(i);
        AnimFilterMgr* supplier = holder->GetSourceForBone(joint, true);
        if (!supplier || supplier->GetMachine() != m_machine)
            continue;
        // Asked again with this state's priority lowered, the holder names the manager beneath it.
        m_rebinding = true;
        AnimFilterMgr* beneath = holder->GetSourceForBone(joint, false);
        // Restored before bind runs, so that the lowered priority is seen by that one query alone.
        m_rebinding = false;
        // Alone, this state's own manager would be its own source.
        if (beneath && beneath->GetMachine() == m_machine)
            beneath = nullptr;
        bind(joint, beneath);
    }
}

void worldOrientBlendAFSEntity::Rebind()
{
    auto* map = static_cast<WorldOrientBlendMatrixMap*>(GetMap());
    // Joints won at the last binding may have been lost since; clearing first keeps them from
    // holding on to an old source. The cast relies on the factory pairing this entity with this
    // kind of map.
    map->ClearSources();
    ForEachWonJoint([map](const SkeletonJoint& joint, AnimFilterMgr* beneath) { map->SetSource(joint.Id(), beneath); });
}

void NoiseBlendAFSEntity::Rebind()
{
    auto* map = static_cast<NoiseBlendMatrixMap*>(GetMap());
    map->ClearSources();
    ForEachWonJoint([map](const SkeletonJoint& joint, AnimFilterMgr* beneath) { map->SetSource(joint.Id(), beneath); });
}

void CrossBlendAFSEntity::Rebind()
{
    auto* map = static_cast<CrossBlendMatrixMap*>(GetMap());
    AnimMachineInstance* instance = m_machine->ownerInstance;
    AnimFilterMgr* top = m_machine->holder ? m_machine->holder->GetTopManager() : nullptr;
    for (int32_t i = 0; i < kMachineCount; ++i) {
        AnimStateMachine* machine = instance ? instance->GetStateMachine(i) : nullptr;
        // All slots are rewritten, so no old manager remains from an earlier binding. The state's
        // own machine gets null, since blending it in would feed the result back into itself.
        map->sources[i] = top && machine && machine != m_machine ? top->FindByMachine(machine) : nullptr;
    }
}

int32_t CrossBlendAFSEntity::Update(AnimStateMachine* machine, float& dt, AnimMotion* motionOut, void*)
{
    // The step is consumed even when the caller wants no motion.
    dt = 0.0f;
    if (!motionOut)
        return 0;
    const auto* map = static_cast<const CrossBlendMatrixMap*>(GetMap());
    AnimMachineInstance* instance = machine ? machine->ownerInstance : nullptr;
    const AnimMotion* motions = instance ? instance->GetMachineMotions() : nullptr;
    AnimMotion sum;
    // A fresh motion has scale 1, which would be added on top of the weighted scales, so the sum
    // has to start at 0.
    sum.scale.Zero();
    for (int32_t i = 0; motions && i < kMachineCount; ++i) {
        const float w = map->weights[i];
        AnimStateMachine* other = instance->GetStateMachine(i);
        if (w < WorldOrientBlendMatrixMap::kWeightEpsilon || !other || other == machine)
            continue;
        // Weights are used as they stand, without being normalised: x translations of 4 and 8 with
        // weights 0.25 and 0.75 give 1 + 6 = 7. Rotations are summed as Euler angles, axis by
        // axis.
        sum.translation += motions[i].translation * w;
        sum.rotation += motions[i].rotation * w;
        sum.scale += motions[i].scale * w;
    }
    *motionOut = sum;
    return 0;
}

// An input is a machine number in the same instance. The state's own machine is refused, as it is
// no input of the blend.
AnimStateMachine* CrossBlendAFSEntity::SourceMachine(int32_t input) const
{
    AnimMachineInstance* instance = m_machine ? m_machine->ownerInstance : nullptr;
    if (!instance || input < 0 || input >= kMachineCount)
        return nullptr;
    AnimStateMachine* source = instance->GetStateMachine(input);
    return source == m_machine ? nullptr : source;
}

// The value of an input is the playing speed of its machine; out is left untouched when the result
// is false.
bool CrossBlendAFSEntity::GetInputValue(int32_t input, float* out) const
{
    const AnimStateMachine* source = SourceMachine(input);
    if (!source || !out)
        return false;
    *out = source->speed;
    return true;
}

bool CrossBlendAFSEntity::SetInputValue(int32_t input, float value)
{
    AnimStateMachine* source = SourceMachine(input);
    if (!source)
        return false;
    // Written straight into the other machine, so it also affects that machine's play outside this
    // blend; a negative value makes it play backwards.
    source->speed = value;
    return true;
}

int32_t driveClipTimeAFSEntity::Update(AnimStateMachine* machine, float& dt, AnimMotion* motionOut, void* owner)
{
    // The state's own clip advances first, so the driving value is read at the time just reached.
    // The result and the unconsumed part of dt come from that clip, which therefore decides when
    // the state is finished.
    const int32_t result = machine->AdvanceClip(dt, motionOut, owner);
    if (channel < 0 || !machine->reel)
        return result;
    const float v = machine->reel->EvaluateAt(channel, machine->time, &machine->reelCursor);
    // The channel value is limited to 0 to 1 before use, so that the driven time stays within its
    // clip: 1.4 puts it at out.
    SetClipFraction(machine, target, v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v);
    return result;
}

int32_t randomClipTimeAFSEntity::Update(AnimStateMachine* machine, float& dt, AnimMotion*, void*)
{
    time += dt;
    dt = 0.0f;
    // The fraction follows from the accumulated time alone. With a noise value of 0.5, amplitude
    // 0.4 and centre 0.5 it is 0.7, which in a clip from 2 to 6 means time 4.8.
    float v = noise1(time * frequency) * amplitude + centre;
    if (v > maximum)
        v = maximum;
    if (v < minimum)
        v = minimum;
    SetClipFraction(machine, target, v);
    return 0;
}

int32_t LipSyncAFSEntity::Update(AnimStateMachine* machine, float& dt, AnimMotion*, void*)
{
    time += dt;
    dt = 0.0f;
    // A negative value means that the speech is over, and a missing source counts as the same. The
    // mouth then goes to fraction 0, the clip's in, before the state ends.
    float v = source ? source->MouthValue(channel) : -1.0f;
    const bool finished = v < 0.0f;
    v = finished ? 0.0f : v > 1.0f ? 1.0f : v;
    if (machine->out - machine->in > 0.0f)
        machine->time = machine->in + v * (machine->out - machine->in);
    // Ending the state destroys this entity: the machine does it once this step has returned.
    if (finished)
        machine->machineFlags |= AnimStateMachine::kEndStateAfterStep;
    return 0;
}

AnimFuncStateEntity* worldOrientAFSFactory::Create(const AnimFuncState* state, AnimStateMachine* machine,
                                                   const AnimTransition*, const ArgData*)
{
    auto* entity = MakeBoneEntity<BoneFuncStateEntity>(state, machine, new (AllocKind::AnimationInst) WorldOrientMatrixMap);
    entity->Install();
    return entity;
}

AnimFuncStateEntity* worldOrientBlendAFSFactory::Create(const AnimFuncState* state, AnimStateMachine* machine,
                                                        const AnimTransition*, const ArgData*)
{
    auto* entity = MakeBoneEntity<worldOrientBlendAFSEntity>(
        state, machine, new (AllocKind::AnimationInst) WorldOrientBlendMatrixMap);
    entity->Install();
    return entity;
}

AnimFuncStateEntity* worldAFSFactory::Create(const AnimFuncState* state, AnimStateMachine* machine,
                                             const AnimTransition*, const ArgData*)
{
    auto* entity = MakeBoneEntity<BoneFuncStateEntity>(state, machine, new (AllocKind::AnimationInst) WorldMatrixMap);
    entity->Install();
    return entity;
}

AnimFuncStateEntity* localAFSFactory::Create(const AnimFuncState* state, AnimStateMachine* machine,
                                             const AnimTransition*, const ArgData* args)
{
    auto* map = new (AllocKind::AnimationInst) LocalMatrixMap;
    AnimFilterHolder* holder = machine ? machine->holder : nullptr;
    const Skeleton* skeleton = holder ? holder->GetSkeleton() : nullptr;
    // The arguments are a list of joint ids, ending at the first that is missing or not an
    // integer. Each joint found starts at its bind translation; ids the skeleton lacks are passed
    // over. SetLocalBone can change the entries later.
    for (int32_t n = 0; const ArgData* arg = ArgData::At(args, n); ++n) {
        if (arg->type != ArgData::kInteger)
            break;
        const SkeletonJoint* joint = skeleton ? skeleton->FindJoint(arg->value.integer) : nullptr;
        if (joint)
            map->At(joint->index).translation = joint->pivot;
    }
    auto* entity = MakeBoneEntity<BoneFuncStateEntity>(state, machine, map);
    entity->Install();
    return entity;
}

AnimFuncStateEntity* NoiseBlendAFSFactory::Create(const AnimFuncState* state, AnimStateMachine* machine,
                                                  const AnimTransition*, const ArgData* args)
{
    auto* map = new (AllocKind::AnimationInst) NoiseBlendMatrixMap;
    // The arguments are the blend weight, a joint id and that joint's noise table; without an
    // integer id no noise is set.
    map->weight = FloatArg(args, 0);
    const ArgData* joint = ArgData::At(args, 1);
    if (joint && joint->type == ArgData::kInteger) {
        // The table argument points into the compiled data, so it can only be checked against the
        // tables of the machine itself.
        const int32_t* words = NoiseDescription(ArgData::At(args, 2), machine ? machine->tables : nullptr);
        if (!words)
            DebugPrint("NoiseBlendAFSFactory::Create: the noise of joint %d is not a table of %d words\n",
                       joint->value.integer, kNoiseWords);
        map->SetNoise(uint16_t(joint->value.integer), words ? MakeNoise(words) : nullptr);
    }
    auto* entity = MakeBoneEntity<NoiseBlendAFSEntity>(state, machine, map);
    entity->Install();
    return entity;
}

AnimFuncStateEntity* CrossBlendAFSFactory::Create(const AnimFuncState* state, AnimStateMachine* machine,
                                                  const AnimTransition*, const ArgData* args)
{
    auto* map = new (AllocKind::AnimationInst) CrossBlendMatrixMap;
    for (int32_t n = 0; n < CrossBlendMatrixMap::kMachines; ++n) {
        const ArgData* arg = ArgData::At(args, n);
        // The list stops at the first argument that is not a float, an integer included: after
        // 0.5, 0.25 and an integer 1, only weights 0 and 1 are set and the others keep the map's
        // initial values.
        if (!arg || arg->type != ArgData::kFloat)
            break;
        map->weights[n] = arg->value.real;
    }
    auto* entity = MakeBoneEntity<CrossBlendAFSEntity>(state, machine, map);
    entity->Install();
    return entity;
}

AnimFuncStateEntity* driveClipTimeAFSFactory::Create(const AnimFuncState* state, AnimStateMachine* machine,
                                                     const AnimTransition*, const ArgData* args)
{
    const int32_t target = TargetMachine(IntegerArg(args, 0), "driveClipTimeAFSFactory::Create");
    const int32_t id = IntegerArg(args, 1);
    int32_t channel = -1;
    if (machine && machine->reel) {
        // The position is looked up once, in the reel the machine has now, and is valid for that
        // reel only. When it stays -1, Update just plays the state's own clip and leaves the
        // target alone.
        channel = machine->reel->FindChannel(uint16_t(id), kDriveField, kDriveAxis);
        if (channel < 0)
            DebugPrint("Unable to find source data channel %d for DriveClip", id);
    }
    return new (AllocKind::AnimationInst) driveClipTimeAFSEntity(state, target, channel);
}

AnimFuncStateEntity* randomClipTimeAFSFactory::Create(const AnimFuncState* state, AnimStateMachine*,
                                                      const AnimTransition*, const ArgData* args)
{
    auto* entity = new (AllocKind::AnimationInst) randomClipTimeAFSEntity(state);
    // The arguments are the target, frequency, amplitude and centre. The limits are not among them
    // and keep the entity's own initial values.
    entity->target = TargetMachine(IntegerArg(args, 0), "randomClipTimeAFSFactory::Create");
    entity->frequency = FloatArg(args, 1);
    entity->amplitude = FloatArg(args, 2);
    entity->centre = FloatArg(args, 3);
    return entity;
}

AnimFuncStateEntity* LipSyncAFSFactory::Create(const AnimFuncState* state, AnimStateMachine*,
                                               const AnimTransition*, const ArgData*)
{
    auto* entity = new (AllocKind::AnimationInst) LipSyncAFSEntity(state, m_pendingSpeaker.Get(), m_pendingChannel);
    // A pending speaker serves one state only. A later lip-sync state created without a new one
    // gets no source and asks to end in its first step.
    m_pendingSpeaker = nullptr;
    return entity;
}

bool SetLocalBone(AnimationInst* instance, int32_t machine, int32_t jointId, const Vec3* rotation,
                  const Vec3* translation, const Vec3* scale)
{
    auto* map = MachineMap<LocalMatrixMap>(instance, machine);
    if (!map)
        return false;
    // The map exists only if the instance does, so it can be used here without a test.
    const BoneKey key = instance->FindBone(jointId);
    if (BoneKeyIndex(key) == 0xFFFF)
        return false;
    LocalMatrixMap::Entry& entry = map->At(int32_t(BoneKeyIndex(key)));
    // A null part keeps its present value, so a caller can turn a joint without moving or scaling
    // it.
    if (rotation)
        entry.rotation.SetEuler(*rotation);
    if (translation)
        entry.translation = *translation;
    if (scale)
        entry.scale = *scale;
    return true;
}

bool SetCrossBlendWeight(AnimationInst* instance, int32_t machine, int32_t index, float weight)
{
    auto* map = MachineMap<CrossBlendMatrixMap>(instance, machine);
    if (!map || index < 0 || index >= CrossBlendMatrixMap::kMachines)
        return false;
    // Update reads the weight from the map at each step, so the change needs no new binding; a
    // weight below the epsilon leaves that machine out of the blended motion.
    map->weights[index] = weight;
    return true;
}

// Has to be called before the lip-sync state is entered, because the factory takes the speaker
// when it creates the entity. Without an animation system the request is dropped.
void SetPendingLipSyncSource(LipSyncSource* speaker, int32_t mouthChannel)
{
    if (AnimationSystem* system = AnimationSystem::Instance())
        system->GetLookup().GetLipSyncFactory().SetPending(speaker, mouthChannel);
}

} // namespace vyk
