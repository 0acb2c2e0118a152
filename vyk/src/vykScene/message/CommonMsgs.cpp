/*
 * Looks up common message names by index and undoes a process message's time scale.
 */
#include "vykScene/message/CommonMsgs.h"

#include <cfloat>

namespace vyk {

String CommonMsgName(int32_t index)
{
#define VYK_COMMON_MSG_NAME(index, Class, name, Handler) String::FromText(name),
    // Built on the first call; index must be 0 to 31.
    static const String names[kCommonMsgCount] = {VYK_COMMON_MSGS(VYK_COMMON_MSG_NAME)};
#undef VYK_COMMON_MSG_NAME
    return names[index];
}

float ProcessMsg::UnscaledFrameTime() const
{
    // Keeps a zero scale from dividing.
    if (timeScale < 1.0f / FLT_MAX)
        return FLT_MAX;
    return dt / timeScale;
}

} // namespace vyk
