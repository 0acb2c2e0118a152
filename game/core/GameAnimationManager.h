#pragma once

#include "vykAnim/lookup/AnimFuncLookup.h"

// The game's animation-function lookup: the game's events from number 0, its expression after the
// engine's tests, its two transition functions after the engine's actions, the boneOrient function state
// after the engine's function states and its clip-bone creators and readers after the engine's user data.
// Every other number goes to the engine's lookup.
class GameAnimationManager : public vyk::AnimFuncLookup {
public:
    vyk::AnimActionFunc GetAction(int32_t index) const override;
    vyk::AnimFuncStateFactory* GetFuncStateFactory(int32_t index) const override;
    vyk::AnimEventFunc GetEvent(int32_t index) const override;
    vyk::AnimTestFunc GetTest(int32_t index) const override;
    vyk::AnimUserDataFunc GetUserDataFunc(int32_t index) const override;
    vyk::AnimUserDataReader GetUserDataReader(int32_t index) const override;
    int32_t ActionIndex(vyk::AnimActionFunc function) const override;
    int32_t FuncStateFactoryIndex(const vyk::AnimFuncStateFactory* factory) const override;
    int32_t EventIndex(vyk::AnimEventFunc function) const override;
    int32_t TestIndex(vyk::AnimTestFunc function) const override;
    int32_t UserDataFuncIndex(vyk::AnimUserDataFunc function) const override;
    int32_t UserDataReaderIndex(vyk::AnimUserDataReader function) const override;
};
