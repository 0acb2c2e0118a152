#pragma once

#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

// Shows the progress of long work with a fixed number of steps and a line of text. It is not modal:
// the caller keeps running its loop and calls Step after each unit of work.
class ProgressBar {
public:
    virtual void Step() = 0;
    // Replaces the text line.
    virtual void SetText(const String& text) = 0;
    virtual ~ProgressBar() = default;
};

// A progress bar written to the debug log as lines "Progress: <text> <done>/<steps> (<percent>%)": one
// when it is made, one whenever the text changes, and one for each step that changes the whole
// percentage, so that a bar of any length prints at most about a hundred lines. Steps past the end
// keep it at the end.
class LogProgressBar : public ProgressBar {
public:
    LogProgressBar(uint32_t steps, const String& title);

    void Step() override;
    void SetText(const String& text) override;

    uint32_t Steps() const { return m_steps; }
    uint32_t Done() const { return m_done; }
    bool IsComplete() const { return m_done == m_steps; }
    const String& Text() const { return m_text; }

private:
    uint32_t Percent() const;
    void Print();

    uint32_t m_steps;
    uint32_t m_done = 0;
    uint32_t m_printedPercent = 0;
    String m_text;
};

} // namespace vyk
