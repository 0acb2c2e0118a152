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
    return index >= first && size_t(index - first) < N ? table[index - first] : nullptr;
}

// The first number of the entry, or -1.
template <typename T, size_t N>
int32_t NumberOf(const T (&table)[N], int32_t first, T entry)
{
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
    if (auto function = EntryAt(kTransitions, kEngineActionCount, index))
        return function;
    return AnimFuncLookup::GetAction(index);
}

vyk::AnimFuncStateFactory* GameAnimationManager::GetFuncStateFactory(int32_t index) const
{
    if (auto factory = EntryAt(kFuncStateFactories, kEngineFuncStateFactoryCount, index))
        return factory;
    return AnimFuncLookup::GetFuncStateFactory(index);
}

vyk::AnimEventFunc GameAnimationManager::GetEvent(int32_t index) const
{
    if (auto function = EntryAt(kEvents, kEngineEventCount, index))
        return function;
    return AnimFuncLookup::GetEvent(index);
}

vyk::AnimTestFunc GameAnimationManager::GetTest(int32_t index) const
{
    if (auto function = EntryAt(kExpressions, kEngineTestCount, index))
        return function;
    return AnimFuncLookup::GetTest(index);
}

vyk::AnimUserDataFunc GameAnimationManager::GetUserDataFunc(int32_t index) const
{
    if (auto function = EntryAt(kUserDataFuncs, kEngineUserDataFuncCount, index))
        return function;
    return AnimFuncLookup::GetUserDataFunc(index);
}

vyk::AnimUserDataReader GameAnimationManager::GetUserDataReader(int32_t index) const
{
    if (auto function = EntryAt(kUserDataReaders, kEngineUserDataReaderCount, index))
        return function;
    return AnimFuncLookup::GetUserDataReader(index);
}

int32_t GameAnimationManager::ActionIndex(vyk::AnimActionFunc function) const
{
    const int32_t number = NumberOf(kTransitions, kEngineActionCount, function);
    return number >= 0 ? number : AnimFuncLookup::ActionIndex(function);
}

int32_t GameAnimationManager::FuncStateFactoryIndex(const vyk::AnimFuncStateFactory* factory) const
{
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
