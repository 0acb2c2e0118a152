/*
 * Translates between the function numbers that compiled animations store and the engine's
 * functions, in both directions. A number is a position in one of the tables, except for the Not,
 * Or and And tests, which have codes of their own. An unknown number gives null and an unknown
 * function gives -1. The three combining tests run the operand tests that their arguments refer
 * to, passing on the same machine and context pointers.
 */
#include "vykAnim/lookup/AnimFuncLookup.h"

#include "vykAnim/lookup/AnimTables.h"
#include "vykSys/math/Random.h"

#include <iterator>

namespace vyk {

namespace {

// The engine's functions that need no state machine.

bool Always(const AnimTables*, AnimStateMachine*, const ArgData*, void*, void*)
{
    return true;
}

// The chance is a fraction of 1: a value of 0..32767 divided by 32767 is compared with it.
bool RandomChance(const AnimTables*, AnimStateMachine*, const ArgData* args, void*, void*)
{
    constexpr float kOneIn32767 = 0.00003051851f;
    // The comparison below is strict, so a chance of 0 never passes. A chance of 0.25 passes for
    // the values 0 to 8191, a quarter of the 32768 possible ones.
    const float draw = float(GlobalRandom.Next() >> 17) * kOneIn32767;
    return draw < ArgData::FloatAt(args, 0);
}

AnimData* NoUserData(const AnimTables*, int32_t, const ArgData*)
{
    return nullptr;
}

AnimData* ReadNoUserData(ResourceInput&)
{
    return nullptr;
}

const AnimUserDataFunc kUserDataFuncs[] = {NoUserData};
const AnimUserDataReader kUserDataReaders[] = {ReadNoUserData};

// The tables take their size from their initialisers, so these stop the build when an entry is
// added without changing the count in the class.
static_assert(std::size(kUserDataFuncs) == AnimFuncLookup::kEngineUserDataFuncCount);
static_assert(std::size(kUserDataReaders) == AnimFuncLookup::kEngineUserDataReaderCount);

template <typename T, size_t N>
T EntryAt(const T (&table)[N], int32_t index)
{
    // The bound comes from the table's own type. A negative index, such as that of a call that
    // matched no function, gives null.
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
    // The compiler leaves an operand it could not fill as kEnd, which the type check turns into
    // false.
    const ArgData* operand = ArgData::At(args, n);
    if (!operand || operand->type != ArgData::kTest || !operand->value.test || !operand->value.test->test)
        return false;
    const AnimTTest* test = operand->value.test;
    return test->test(data, machine, test->args, first, second);
}

} // namespace

// The engine's tables: their order is the numbering that compiled animations store.
const AnimActionFunc AnimFuncLookup::kActions[kEngineActionCount] = {
    ContinueAtCurrentTime, ContinueWithinWindow, SetAttachment, SelectRootMotionMachine, SetCaptureMode};
// Position 5, OtherMachineInState, is also the number the compiler uses for the continue test of
// derived states, so an entry inserted before it would change that test.
const AnimTestFunc AnimFuncLookup::kTests[kEngineTestCount] = {
    Always, InState, PlayingClip, PlayingSequence, RandomChance, OtherMachineInState, StateNamed, ClipAtEnd,
    SequenceEntryZero};

// The order is the numbering here too. The pointers lead to this object's own members, so a
// factory obtained from it is valid only while the object lives.
AnimFuncLookup::AnimFuncLookup()
    : m_factories{&m_worldOrient, &m_worldOrientBlend, &m_world,         &m_local,         &m_noiseBlend,
                  &m_crossBlend,  &m_driveClipTime,    &m_randomClipTime, &m_lipSync}
{
}

AnimActionFunc AnimFuncLookup::GetAction(int32_t index) const
{
    return EntryAt(kActions, index);
}

AnimFuncStateFactory* AnimFuncLookup::GetFuncStateFactory(int32_t index) const
{
    return EntryAt(m_factories, index);
}

AnimEventFunc AnimFuncLookup::GetEvent(int32_t) const
{
    // The engine has no event functions of its own, so every number gives null, and EventIndex
    // matches with -1.
    return nullptr;
}

AnimTestFunc AnimFuncLookup::GetTest(int32_t index) const
{
    // The combining tests are not in kTests, so their codes are handled before the table.
    // TestIndex must list the same three for numbers to survive the way there and back.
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
    // The cast only makes the pointer type equal to the table's, which the template needs; the
    // factory is compared, not changed.
    return IndexOf(m_factories, const_cast<AnimFuncStateFactory*>(factory));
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
    // An operand that cannot be run counts as false, so its negation is true.
    return !Operand(data, machine, args, 0, first, second);
}

bool AnimFuncLookup::Or(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, void* first,
                        void* second)
{
    // Operand 0 is the left one and runs first. If it passes, the right one is not called, which
    // matters for RandomChance because each call draws from the shared generator.
    return Operand(data, machine, args, 0, first, second) || Operand(data, machine, args, 1, first, second);
}

bool AnimFuncLookup::And(const AnimTables* data, AnimStateMachine* machine, const ArgData* args, void* first,
                         void* second)
{
    // The right operand runs only if the left one passed.
    return Operand(data, machine, args, 0, first, second) && Operand(data, machine, args, 1, first, second);
}

} // namespace vyk
