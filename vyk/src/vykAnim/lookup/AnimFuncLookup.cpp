#include "vykAnim/lookup/AnimFuncLookup.h"

#include "vykAnim/lookup/AnimFuncStateFactory.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykSys/math/Random.h"

#include <cstring>
#include <iterator>

namespace vyk {

namespace {

// Engine tests. Argument values that index the animation's records are checked against their arrays:
// an index out of range names no record.

const AnimStateDef* StateAt(const AnimTables* data, int32_t index)
{
    if (!data || index < 0 || index >= data->stateDefs.Count())
        return nullptr;
    return &data->stateDefs[index];
}

bool Always(const AnimTables*, AnimStateMachine*, const ArgData*, void*, void*)
{
    return true;
}

// Out of range, the test asks whether the machine has no current state.
bool InState(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, void*, void*)
{
    return machine && machine->currentState == StateAt(data, ArgData::IntegerAt(args, 0));
}

bool PlayingClip(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, void*, void*)
{
    const int32_t clip = ArgData::IntegerAt(args, 0);
    if (!machine || !data || clip < 0 || clip >= data->clips.Count())
        return false;
    return machine->currentClip == &data->clips[clip];
}

bool PlayingSequence(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, void*, void*)
{
    const int32_t sequence = ArgData::IntegerAt(args, 0);
    if (!machine || !data || sequence < 0 || sequence >= data->seqs.Count())
        return false;
    return machine->currentSequence == &data->seqs[sequence];
}

// The chance is a fraction of 1: a value of 0..32767 divided by 32767 is compared with it.
bool RandomChance(const AnimTables*, AnimStateMachine*, const ArgData* args, void*, void*)
{
    constexpr float kOneIn32767 = 0.00003051851f;
    const float draw = float(GlobalRandom.Next() >> 17) * kOneIn32767;
    return draw < ArgData::FloatAt(args, 0);
}

bool OtherMachineInState(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, void*, void*)
{
    if (!machine || !machine->instance)
        return false;
    const AnimStateMachine* other = machine->instance->GetStateMachine(ArgData::IntegerAt(args, 0));
    return other && other->currentState == StateAt(data, ArgData::IntegerAt(args, 1));
}

bool StateNamed(const AnimTables*, AnimStateMachine* machine, const ArgData* args, void*, void*)
{
    const ArgData* name = ArgData::At(args, 0);
    if (!machine || !machine->currentState || !machine->currentState->name || !name || name->type != ArgData::kString ||
        !name->value.text)
        return false;
    return std::strcmp(machine->currentState->name, name->value.text) == 0;
}

bool ClipAtEnd(const AnimTables*, AnimStateMachine* machine, const ArgData*, void*, void*)
{
    if (!machine)
        return false;
    return machine->currentTime == (machine->speed > 0.0f ? machine->clipOut : machine->clipIn);
}

bool SequenceEntryZero(const AnimTables*, AnimStateMachine* machine, const ArgData*, void*, void*)
{
    return machine && machine->currentEntry && machine->currentEntry->clip == 0;
}

// Engine actions.

void ContinueAtCurrentTime(const ArgData*, AnimStateMachine* machine)
{
    if (!machine)
        return;
    machine->pendingStartTime = machine->currentTime;
    machine->startOffset = 0.0f;
    machine->endOffset = 0.0f;
    machine->restartFlags = (machine->restartFlags | AnimStateMachine::kPendingStart) &
                            ~uint32_t(AnimStateMachine::kStartOffset | AnimStateMachine::kEndOffset);
}

void ContinueWithinWindow(const ArgData* args, AnimStateMachine* machine)
{
    if (!machine)
        return;
    machine->pendingStartTime = machine->currentTime;
    machine->startOffset = ArgData::FloatAt(args, 0);
    machine->endOffset = ArgData::FloatAt(args, 1);
    machine->restartFlags |= AnimStateMachine::kPendingStart | AnimStateMachine::kStartOffset | AnimStateMachine::kEndOffset;
}

// The value is handed over as a number: a script cannot make the instance take an address.
void SetAttachment(const ArgData* args, AnimStateMachine* machine)
{
    if (machine && machine->instance)
        machine->instance->SetAttachment(uint32_t(ArgData::IntegerAt(args, 0)));
}

void SelectRootMotionMachine(const ArgData* args, AnimStateMachine* machine)
{
    if (machine && machine->instance)
        machine->instance->SetRootMotionMachine(ArgData::IntegerAt(args, 0));
}

void Nothing(const ArgData*, AnimStateMachine*) {}

AnimData* NoUserData(const AnimTables*, int32_t, const ArgData*)
{
    return nullptr;
}

AnimData* ReadNoUserData(ResourceInput&)
{
    return nullptr;
}

worldOrientAFSFactory g_worldOrient;
worldOrientBlendAFSFactory g_worldOrientBlend;
worldAFSFactory g_world;
localAFSFactory g_local;
NoiseBlendAFSFactory g_noiseBlend;
CrossBlendAFSFactory g_crossBlend;
driveClipTimeAFSFactory g_driveClipTime;
randomClipTimeAFSFactory g_randomClipTime;
LipSyncAFSFactory g_lipSync;

// The engine's tables: their order is the numbering that compiled animations store.
const AnimActionFunc kActions[] = {ContinueAtCurrentTime, ContinueWithinWindow, SetAttachment, SelectRootMotionMachine,
                                   Nothing};
AnimFuncStateFactory* const kFactories[] = {&g_worldOrient, &g_worldOrientBlend, &g_world,
                                            &g_local,       &g_noiseBlend,       &g_crossBlend,
                                            &g_driveClipTime, &g_randomClipTime, &g_lipSync};
const AnimTestFunc kTests[] = {Always,       InState,    PlayingClip, PlayingSequence,  RandomChance,
                               OtherMachineInState, StateNamed, ClipAtEnd, SequenceEntryZero};
const AnimUserDataFunc kUserDataFuncs[] = {NoUserData};
const AnimUserDataReader kUserDataReaders[] = {ReadNoUserData};

static_assert(std::size(kActions) == AnimFuncLookup::kEngineActionCount);
static_assert(std::size(kFactories) == AnimFuncLookup::kEngineFuncStateFactoryCount);
static_assert(std::size(kTests) == AnimFuncLookup::kEngineTestCount);
static_assert(std::size(kUserDataFuncs) == AnimFuncLookup::kEngineUserDataFuncCount);
static_assert(std::size(kUserDataReaders) == AnimFuncLookup::kEngineUserDataReaderCount);

template <typename T, size_t N>
T EntryAt(const T (&table)[N], int32_t index)
{
    return index >= 0 && size_t(index) < N ? table[index] : nullptr;
}

template <typename T, size_t N>
int32_t IndexOf(const T (&table)[N], T entry)
{
    for (size_t i = 0; i < N; ++i) {
        if (table[i] == entry)
            return int32_t(i);
    }
    return -1;
}

// The test of an operand, called with its own arguments; an operand that is no test is false.
bool Operand(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, int32_t n, void* first,
             void* second)
{
    const ArgData* operand = ArgData::At(args, n);
    if (!operand || operand->type != ArgData::kTest || !operand->value.test || !operand->value.test->test)
        return false;
    const AnimTTest* test = operand->value.test;
    return test->test(data, machine, test->args, first, second);
}

} // namespace

AnimActionFunc AnimFuncLookup::GetAction(int32_t index) const
{
    return EntryAt(kActions, index);
}

AnimFuncStateFactory* AnimFuncLookup::GetFuncStateFactory(int32_t index) const
{
    return EntryAt(kFactories, index);
}

AnimEventFunc AnimFuncLookup::GetEvent(int32_t) const
{
    return nullptr;
}

AnimTestFunc AnimFuncLookup::GetTest(int32_t index) const
{
    switch (index) {
    case kTestNot:
        return Not;
    case kTestOr:
        return Or;
    case kTestAnd:
        return And;
    default:
        return EntryAt(kTests, index);
    }
}

AnimUserDataFunc AnimFuncLookup::GetUserDataFunc(int32_t index) const
{
    return EntryAt(kUserDataFuncs, index);
}

AnimUserDataReader AnimFuncLookup::GetUserDataReader(int32_t index) const
{
    return EntryAt(kUserDataReaders, index);
}

int32_t AnimFuncLookup::ActionIndex(AnimActionFunc function) const
{
    return IndexOf(kActions, function);
}

int32_t AnimFuncLookup::FuncStateFactoryIndex(const AnimFuncStateFactory* factory) const
{
    return IndexOf(kFactories, const_cast<AnimFuncStateFactory*>(factory));
}

int32_t AnimFuncLookup::EventIndex(AnimEventFunc) const
{
    return -1;
}

int32_t AnimFuncLookup::TestIndex(AnimTestFunc function) const
{
    if (function == Not)
        return kTestNot;
    if (function == Or)
        return kTestOr;
    if (function == And)
        return kTestAnd;
    return IndexOf(kTests, function);
}

int32_t AnimFuncLookup::UserDataFuncIndex(AnimUserDataFunc function) const
{
    return IndexOf(kUserDataFuncs, function);
}

int32_t AnimFuncLookup::UserDataReaderIndex(AnimUserDataReader function) const
{
    return IndexOf(kUserDataReaders, function);
}

bool AnimFuncLookup::Not(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, void* first,
                         void* second)
{
    return !Operand(data, machine, args, 0, first, second);
}

bool AnimFuncLookup::Or(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, void* first,
                        void* second)
{
    return Operand(data, machine, args, 0, first, second) || Operand(data, machine, args, 1, first, second);
}

bool AnimFuncLookup::And(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, void* first,
                         void* second)
{
    return Operand(data, machine, args, 0, first, second) && Operand(data, machine, args, 1, first, second);
}

} // namespace vyk
