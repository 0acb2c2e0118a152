#include "vykScene/message/CommonMsgs.h"

#include <cfloat>

namespace vyk {

String CommonMsgName(int32_t index)
{
#define VYK_COMMON_MSG_NAME(index, Class, name, Handler) String::FromText(name),
    static const String names[kCommonMsgCount] = {VYK_COMMON_MSGS(VYK_COMMON_MSG_NAME)};
#undef VYK_COMMON_MSG_NAME
    return names[index];
}

ProcessMsg::ProcessMsg(float rawDt, float timeScale) : dt(rawDt), rawDt(rawDt), timeScale(timeScale)
{
    if (timeScale != 1.0f)
        dt = rawDt * timeScale;
}

float ProcessMsg::UnscaledFrameTime() const
{
    if (timeScale < 1.0f / FLT_MAX)
        return FLT_MAX;
    return dt / timeScale;
}

} // namespace vyk
