/*
 * Translates between the numbers of animation functions and the functions themselves, in both
 * directions, for six kinds. Each getter splits the number range at the engine's count: lower
 * numbers go to the base lookup, the rest index a game table offset by that count. Each index
 * method goes the other way, searching the game table before asking the base. Both directions must
 * use the same table and the same count, or a number would not lead back to its function. A
 * table's order fixes its numbers, so inserting an entry in the middle renumbers those after it.
 */
#include "game/core/GameAnimationManager.h"

#include "game/messages/GameAnimEvents.h"
#include "vykScene/bone/BoneFuncStates.h"

#include <cstddef>

namespace {

// The game's one function state that animation scripts can name.
vyk::AnimFuncStateFactory* const kFuncStateFactories[] = {&vyk::g_boneOrientAFSFactory};

// The entry at number index of a table whose first number is first; null outside it.
template <typename T, size_t N>
T EntryAt(const T (&table)[N], int32_t first, int32_t index)
{
    // The lower bound is tested first, so the difference is never negative when it is cast to
    // size_t. With first 10 and three entries, 10 to 12 give entries 0 to 2, while 9 and 13 give
    // null.
    return index >= first && size_t(index - first) < N ? table[index - first] : nullptr;
}

// The first number of the entry, or -1.
template <typename T, size_t N>
int32_t NumberOf(const T (&table)[N], int32_t first, T entry)
{
    // A null entry skips the search and gives -1, so it can't match an empty slot of the table.
    for (size_t i = 0; entry && i < N; ++i) {
        if (table[i] == entry)
            return first + int32_t(i);
    }
    return -1;
}

} // namespace

using namespace GameAnimEvents;

vyk::AnimActionFunc GameAnimationManager::GetAction(int32_t index) const
{
    // Negative numbers also take this branch, so the base lookup decides what they give.
    if (index < kEngineActionCount)
        return AnimFuncLookup::GetAction(index);
    return EntryAt(kTransitions, kEngineActionCount, index);
}

vyk::AnimFuncStateFactory* GameAnimationManager::GetFuncStateFactory(int32_t index) const
{
    if (index < kEngineFuncStateFactoryCount)
        return AnimFuncLookup::GetFuncStateFactory(index);
    return EntryAt(kFuncStateFactories, kEngineFuncStateFactoryCount, index);
}

vyk::AnimEventFunc GameAnimationManager::GetEvent(int32_t index) const
{
    if (index < kEngineEventCount)
        return AnimFuncLookup::GetEvent(index);
    return EntryAt(kEvents, kEngineEventCount, index);
}

vyk::AnimTestFunc GameAnimationManager::GetTest(int32_t index) const
{
    // The logic tests are numbered apart from the engine's other tests, above its count. They are
    // picked out before the game table is tried, which would answer null for a number past its end
    // such as 1025.
    const bool logicTest = index >= kTestNot && index <= kTestAnd;
    if (index < kEngineTestCount || logicTest)
        return AnimFuncLookup::GetTest(index);
    return EntryAt(kExpressions, kEngineTestCount, index);
}

vyk::AnimUserDataFunc GameAnimationManager::GetUserDataFunc(int32_t index) const
{
    if (index < kEngineUserDataFuncCount)
        return AnimFuncLookup::GetUserDataFunc(index);
    return EntryAt(kUserDataFuncs, kEngineUserDataFuncCount, index);
}

vyk::AnimUserDataReader GameAnimationManager::GetUserDataReader(int32_t index) const
{
    if (index < kEngineUserDataReaderCount)
        return AnimFuncLookup::GetUserDataReader(index);
    return EntryAt(kUserDataReaders, kEngineUserDataReaderCount, index);
}

int32_t GameAnimationManager::ActionIndex(vyk::AnimActionFunc function) const
{
    // A function in both tables gets its game number; -1 here means only that the base is asked
    // next.
    const int32_t number = NumberOf(kTransitions, kEngineActionCount, function);
    return number >= 0 ? number : AnimFuncLookup::ActionIndex(function);
}

int32_t GameAnimationManager::FuncStateFactoryIndex(const vyk::AnimFuncStateFactory* factory) const
{
    // The cast only matches the table's element type: the pointer is compared, never written
    // through.
    const int32_t number =
        NumberOf(kFuncStateFactories, kEngineFuncStateFactoryCount, const_cast<vyk::AnimFuncStateFactory*>(factory));
    return number >= 0 ? number : AnimFuncLookup::FuncStateFactoryIndex(factory);
}

int32_t GameAnimationManager::EventIndex(vyk::AnimEventFunc function) const
{
    const int32_t number = NumberOf(kEvents, kEngineEventCount, function);
    return number >= 0 ? number : AnimFuncLookup::EventIndex(function);
}

int32_t GameAnimationManager::TestIndex(vyk::AnimTestFunc function) const
{
    const int32_t number = NumberOf(kExpressions, kEngineTestCount, function);
    return number >= 0 ? number : AnimFuncLookup::TestIndex(function);
}

int32_t GameAnimationManager::UserDataFuncIndex(vyk::AnimUserDataFunc function) const
{
    const int32_t number = NumberOf(kUserDataFuncs, kEngineUserDataFuncCount, function);
    return number >= 0 ? number : AnimFuncLookup::UserDataFuncIndex(function);
}

int32_t GameAnimationManager::UserDataReaderIndex(vyk::AnimUserDataReader function) const
{
    const int32_t number = NumberOf(kUserDataReaders, kEngineUserDataReaderCount, function);
    return number >= 0 ? number : AnimFuncLookup::UserDataReaderIndex(function);
}
