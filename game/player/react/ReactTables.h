#pragma once

#include "vykScene/message/CreatureMsgs.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/text/String.h"

#include <cstdint>

// The react rules' three name tables: the b_ behaviours with their creators, the r_ reactions whose
// numbers player behaviours pass to RunReaction, and the a_ actions whose numbers game code asks.
struct ReactTables {
    static constexpr int32_t kBehaviorCount = 67;
    static constexpr int32_t kReactionCount = 33;
    static constexpr int32_t kActionCount = 9;

    static void RegisterBehaviors(vyk::Map<vyk::String, vyk::BehaviorCreator>& behaviors);
    static void RegisterReactions(vyk::Array<vyk::String>& reactions);
    static void RegisterActions(vyk::Map<vyk::String, int32_t>& actions);

    // The names in table order.
    static const char* BehaviorName(int32_t number);
    static const char* ReactionName(int32_t number);
    static const char* ActionName(int32_t number);
    // The creator of the b_ table entry (for b_nobehaviorchange one that makes nothing); null outside the table.
    static vyk::BehaviorCreator BehaviorCreator(int32_t number);
};
