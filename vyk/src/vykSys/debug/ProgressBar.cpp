/*
 * Counts finished steps and logs a line when the bar is made, when its text is set and when a step
 * moves the whole percentage.
 */
#include "vykSys/debug/ProgressBar.h"

#include "vykSys/log/DebugLog.h"

namespace vyk {

LogProgressBar::LogProgressBar(uint32_t steps, const String& title) : m_steps(steps), m_text(title)
{
    Print();
}

void LogProgressBar::Step()
{
    if (m_done == m_steps)
        return;
    ++m_done;
    if (Percent() != m_printedPercent)
        Print();
}

void LogProgressBar::SetText(const String& text)
{
    m_text = text;
    Print();
}

// The product is 64-bit because m_done * 100 passes 32 bits above 42949672 steps.
uint32_t LogProgressBar::Percent() const
{
    // A bar of no steps is complete from the start.
    return m_steps == 0 ? 100 : static_cast<uint32_t>(uint64_t(m_done) * 100 / m_steps);
}

void LogProgressBar::Print()
{
    m_printedPercent = Percent();
    DebugPrint("Progress: %s %u/%u (%u%%)\n", m_text.CText(), m_done, m_steps, m_printedPercent);
}

} // namespace vyk
