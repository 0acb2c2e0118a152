/*
 * Connects the game's messages to the engine from a single registration call. That call hands over
 * three question functions, which let the engine ask about a creature by sending it game messages,
 * then takes a block of type ids and fills the handler table from the vocabulary. Compile-time
 * checks hold the row order that this indexing depends on.
 */
#include "game/messages/GameMsgTypes.h"

#include "game/messages/ZR2CreatureBehavior.h"
#include "game/messages/ZR2Msg.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/MsgTypeRegistry.h"
#include "vykScene/query/CreatureQueries.h"

namespace {

// The vocabulary's rows are its indices in order: a row's place is its id within the block and the
// place of its handler.
#define ZR2_ROW_INDEX(index, ...) index,
// The variadic tail absorbs the differing argument counts, so one macro serves both row kinds.
constexpr int32_t kRowIndices[] = {ZR2_GAME_MSGS(ZR2_ROW_INDEX, ZR2_ROW_INDEX)};
#undef ZR2_ROW_INDEX

consteval bool RowsAreTheIndicesInOrder()
{
    for (int32_t row = 0; row < int32_t(sizeof kRowIndices / sizeof kRowIndices[0]); ++row)
        if (kRowIndices[row] != row)
            return false;
    // Catches missing rows at the end: 0 to 104 would pass the loop, but 105 rows are not 106.
    return sizeof kRowIndices / sizeof kRowIndices[0] == kGameMsgCount;
}
static_assert(RowsAreTheIndicesInOrder(), "the vocabulary holds the game indices 0 to 105 in order");

// The answer also seeds the message, so fields no handler changes return with the caller's values.
bool AskState(Creature* creature, vyk::CreatureStateAnswer* answer)
{
    CreatureStateMsg msg;
    msg.state = answer->state;
    msg.reserved = answer->second;
    msg.param = answer->level;
    const bool handled = creature->HandleMsg(msg);
    *answer = {msg.state, msg.reserved, msg.param};
    return handled;
}

// Overwrites *type even when the result is false.
bool AskType(Creature* creature, int32_t* type)
{
    CreatureTypeMsg msg;
    const bool handled = creature->HandleMsg(msg);
    *type = msg.type;
    return handled;
}

bool AskAttackable(Creature* creature, bool* attackable)
{
    IsAttackableMsg msg;
    msg.attackable = *attackable;
    const bool handled = creature->HandleMsg(msg);
    *attackable = msg.attackable;
    return handled;
}

} // namespace

void RegisterGameMsgTypes()
{
    vyk::SetCreatureQuestions({AskState, AskType, AskAttackable});
    GameMsgHandlers::Process().SetIdBase(vyk::MsgTypeRegistry::Process().TakeIds(kGameMsgIdCount));
// The cast is unchecked, so index and message class must agree: row 0 calls HandleGetHit with a
// GetHitMsg.
#define ZR2_GAME_MSG_ENTRY(index, name, stem, mode)                                                         \
    SetGameMsgHandler(index, [](ZR2CreatureBehavior& behavior, vyk::Msg& msg) {                             \
        return behavior.Handle##stem(static_cast<stem##Msg&>(msg));                                         \
    });
#define ZR2_RESERVED_ENTRY(index, name, stem)                                                               \
    SetGameMsgHandler(index, [](ZR2CreatureBehavior& behavior, vyk::Msg& msg) { return behavior.Handle##stem(msg); });
    ZR2_GAME_MSGS(ZR2_GAME_MSG_ENTRY, ZR2_RESERVED_ENTRY)
#undef ZR2_GAME_MSG_ENTRY
#undef ZR2_RESERVED_ENTRY
}
