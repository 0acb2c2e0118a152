/*
 * Passes each fresh press on the watched channels to a matcher that stores just the number of
 * steps matched.
 */
#include "game/ui/frontend/FrontEndCheatCodeListener.h"

#include "game/input/Input.h"
#include "game/save/CheatFlag.h"
#include "vykSys/memory/Allocator.h"

void* FrontEndCheatCodeListener::operator new(size_t size)
{
    return ::operator new(size, vyk::AllocKind::Ui);
}

void FrontEndCheatCodeListener::operator delete(void* block)
{
    ::operator delete(block);
}

void FrontEndCheatCodeListener::Run(uintptr_t /*argument*/)
{
    const Input* input = Input::Instance();
    for (int32_t channel = kFirstWatchedChannel; channel <= kLastWatchedChannel; ++channel) {
        if (input->Digital(channel) & vyk::DigitalPressed)
            Press(channel);
    }
}

void FrontEndCheatCodeListener::Press(int32_t channel)
{
    if (channel != kSequence[m_progress])
        m_progress = 0;
    // Tested again after the reset, so a wrong press may open a new attempt: after 117, 117,
    // another 117 drops progress from 2 to 0, then makes it 1.
    if (channel != kSequence[m_progress])
        return;
    if (++m_progress < kSequenceLength)
        return;
    CheatFlag() = 1;
    m_progress = 0;
}
