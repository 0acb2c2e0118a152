/*
 * Two timers driven by process messages: one counts seconds down, the other ends at once.
 */
#include "vykScene/utility/WaitBehavior.h"

namespace vyk {

String WaitBehavior::Name()
{
    return String::FromText("wait");
}

void WaitBehavior::Init(const void* initData)
{
    m_remaining = initData ? *static_cast<const float*>(initData) : 0.0f;
}

void WaitBehavior::HandleProcess(ProcessMsg& msg)
{
    m_remaining -= msg.dt;
    // A wait of zero still lasts until the first process message.
    if (m_remaining <= 0.0f)
        Finish();
}

String WaitOneFrameBehavior::Name()
{
    return String::FromText("waitoneframe");
}

void WaitOneFrameBehavior::HandleProcess(ProcessMsg&)
{
    Finish();
}

} // namespace vyk
