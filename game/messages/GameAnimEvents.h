#pragma once

#include "vykAnim/lookup/AnimFuncLookup.h"

#include <cstdint>

// The game's animation functions: the event table that animation data number from 0 (the engine's
// events at their places among the game's), the expression table of one, the two transition functions
// and the clip-bone creators and readers. Nearly every game event builds one game message from its
// argument cells and hands it to the creature playing the animation.
namespace GameAnimEvents {

constexpr int32_t kEventCount = 69;
constexpr int32_t kExpressionCount = 1;
constexpr int32_t kTransitionCount = 2;
constexpr int32_t kUserDataCount = 2;

// Position i is event number i.
extern const vyk::AnimEventFunc kEvents[kEventCount];
// Position i is test number kEngineTestCount + i.
extern const vyk::AnimTestFunc kExpressions[kExpressionCount];
// Position i is action number kEngineActionCount + i.
extern const vyk::AnimActionFunc kTransitions[kTransitionCount];
// Position i is user-data number kEngineUserDataFuncCount + i (kEngineUserDataReaderCount + i).
extern const vyk::AnimUserDataFunc kUserDataFuncs[kUserDataCount];
extern const vyk::AnimUserDataReader kUserDataReaders[kUserDataCount];

// 1 when the creature (the fifth argument) answers that it is in combat mode, else 0.
bool IsInCombatMode(const vyk::AnimTables* data, vyk::AnimStateMachine* machine, const vyk::ArgData* args,
                    void* first, void* owner);

} // namespace GameAnimEvents
