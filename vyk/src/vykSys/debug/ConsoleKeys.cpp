#include "vykSys/debug/ConsoleKeys.h"

#include "vykSys/debug/ConsoleUI.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/time/Timer.h"

namespace vyk {

namespace {

bool IsDown(const InputChannels& channels, int32_t channel)
{
    return (channels.ChannelState(channel) & kChannelDown) != 0;
}

bool IsPressed(const InputChannels& channels, int32_t channel)
{
    return (channels.ChannelState(channel) & kChannelPressed) != 0;
}

} // namespace

bool ConsoleKeys::Update(InputChannels& channels)
{
    ConsoleUIStack* stack = ConsoleUIStack::Instance();
    if (!stack)
        return false;
    // The open keys open a console that is closed; while it is open they are passed by, so that one key
    // may both open the console and, as its back key, close it again.
    if (!stack->IsActive() && IsDown(channels, kOpenHold) && IsPressed(channels, kOpenPress)) {
        stack->SetActive(true);
        channels.ConsumeChannel(kOpenHold);
        channels.ConsumeChannel(kOpenPress);
        return true;
    }
    if (DebugFlags::IsSet(kPadOpenGroup, kPadOpenFlag) && IsDown(channels, kPadOpenHold) &&
        IsPressed(channels, kPadOpenPress)) {
        stack->SetActive(true);
        OnOpenedFromPad();
        return true;
    }
    if (!stack->IsActive())
        return false;

    if (IsPressed(channels, kActivateChannel)) {
        stack->Activate();
        if (stack->TakeCloseRequest())
            stack->CloseAll();
    } else if (IsDown(channels, kPreviousChannel)) {
        Repeat(*stack, &ConsoleUIStack::SelectPrevious);
    } else if (IsDown(channels, kNextChannel)) {
        Repeat(*stack, &ConsoleUIStack::SelectNext);
    } else if (IsDown(channels, kIncreaseChannel)) {
        Repeat(*stack, &ConsoleUIStack::Increase);
    } else if (IsDown(channels, kDecreaseChannel)) {
        Repeat(*stack, &ConsoleUIStack::Decrease);
    } else if (IsPressed(channels, kBackChannel)) {
        stack->Back();
        if (!stack->IsActive())
            channels.ConsumeChannel(kBackChannel);
    }
    if (!stack->IsActive())
        OnClosed();
    return true;
}

void ConsoleKeys::Repeat(ConsoleUIStack& stack, StackOperation operation)
{
    // 64-bit stamps: a 32-bit cycle stamp wraps within seconds on a fast processor, after which a key
    // pressed long after the last step could read as pressed too soon and be dropped.
    if (m_stepped && ElapsedMicroseconds64(m_lastStep) < kRepeatMicroseconds)
        return;
    m_stepped = true;
    m_lastStep = ReadCycleCounter64();
    (stack.*operation)();
}

} // namespace vyk
