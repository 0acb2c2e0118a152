#pragma once

#include "game/messages/GameMsgFields.h"
#include "game/messages/GameMsgList.h"
#include "game/messages/GameMsgTypes.h"
#include "vykScene/message/Msg.h"

#include <cstdint>

// A game message: category 2, found by its type id alone in the game handler table, so that the many
// messages with an empty name still reach their own handlers.
class ZR2Msg : public vyk::Msg {
public:
    int32_t Category() const override { return vyk::kGameMsgCategory; }
};

// The name of the game message with the index (0 to 105, empty for most): a counted copy of one string
// kept for the life of the process.
vyk::String GameMsgName(int32_t index);

// The identity of the game message with the index: its name, its id and its routing mode.
template <int32_t kIndex, int32_t kMode>
class GameMsgOf : public ZR2Msg {
public:
    static constexpr int32_t kGameIndex = kIndex;

    vyk::String Name() const override { return GameMsgName(kIndex); }
    int32_t TypeId() const override { return GameMsgHandlers::Process().Id(kIndex); }
    int32_t RoutingMode() const override { return kMode; }
};

// The game's message classes, one per row of the vocabulary that has a class.
#define ZR2_DECLARE_GAME_MSG(index, name, stem, mode)                                                       \
    class stem##Msg : public GameMsgOf<index, mode>, public GameMsgFields<index> {};                        \
    template <>                                                                                           \
    struct GameMsgClass<index> {                                                                          \
        using Type = stem##Msg;                                                                           \
    };
#define ZR2_NO_GAME_MSG_CLASS(index, name, stem)
ZR2_GAME_MSGS(ZR2_DECLARE_GAME_MSG, ZR2_NO_GAME_MSG_CLASS)
#undef ZR2_DECLARE_GAME_MSG
#undef ZR2_NO_GAME_MSG_CLASS

// A plain game message: category 0 with an empty name and an id right after the game block's messages.
// The behaviours that answer one compare its id before the game table is asked.
template <PlainGameMsg kWhich>
class PlainGameMsgOf : public vyk::Msg {
public:
    vyk::String Name() const override { return vyk::String(); }
    int32_t TypeId() const override { return GameMsgHandlers::Process().Id(kGameMsgCount + int32_t(kWhich)); }
};

// Crowd control asks a walking creature where it heads: its velocity (zero when it stands) and its
// distance from its goal (FLT_MAX when it has none).
class GetDesiredVelMsg : public PlainGameMsgOf<PlainGameMsg::GetDesiredVel> {
public:
    vyk::Vec3 velocity;
    float distance = 3.4028235e38f;
};
class IsChainedMsg : public PlainGameMsgOf<PlainGameMsg::IsChained> {};
class IsCharmedMsg : public PlainGameMsgOf<PlainGameMsg::IsCharmed> {};

// Asks a creature whether it is a moving platform; it carries nothing, and handling it is the answer.
// It has no id: receivers, the platform scripts among them, know it by its name.
class IsPlatformMsg : public vyk::Msg {
public:
    static const vyk::String& ClassName();
    vyk::String Name() const override { return ClassName(); }
};
