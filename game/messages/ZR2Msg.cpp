/*
 * Builds the message name strings once, on first use.
 */
#include "game/messages/ZR2Msg.h"

vyk::String GameMsgName(int32_t index)
{
#define ZR2_GAME_MSG_NAME(index, name, stem, ...) vyk::String::FromText(name),
    // The reserved row fills its slot too, so later names keep their index.
    static const vyk::String names[kGameMsgCount] = {ZR2_GAME_MSGS(ZR2_GAME_MSG_NAME, ZR2_GAME_MSG_NAME)};
#undef ZR2_GAME_MSG_NAME
    return names[index];
}

const vyk::String& IsPlatformMsg::ClassName()
{
    static const vyk::String name = vyk::String::FromText("is_platform_msg");
    return name;
}
