#pragma once

#include "vykAnim/lookup/AnimFuncLookup.h"

// The game's animation-function lookup. For every kind the engine's numbers come first and answer the
// engine's functions; the game's table takes the next numbers in table order (events from 0, as the engine
// has none); every number past the game's table names nothing, except the engine's logic tests 1024 to
// 1026. A function maps back to its first number in the game's table, else to the engine's number.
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
