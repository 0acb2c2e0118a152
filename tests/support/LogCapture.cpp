/*
 * Each line written to the log lands in lines as its own string, and the queries here run over
 * that list with plain, case-sensitive substring searches. LogCapture only adds the registration,
 * putting itself in both debug log slots when made.
 */
#include "tests/support/LogCapture.h"

LogCapture::LogCapture()
{
    vyk::DebugLog::SetPrimary(this);
    vyk::DebugLog::SetSecondary(this);
}

LogCapture::~LogCapture()
{
    // Both slots end up null, not back at whatever they held before the capture.
    vyk::DebugLog::SetPrimary(nullptr);
    vyk::DebugLog::SetSecondary(nullptr);
}

bool LogRecorder::Has(std::initializer_list<const char*> pieces) const
{
    for (const std::string& line : lines) {
        // The pieces must share one line but may come in any order; an empty list matches the
        // first line there is.
        bool all = true;
        for (const char* piece : pieces)
            all = all && line.find(piece) != std::string::npos;
        if (all)
            return true;
    }
    return false;
}

std::string LogRecorder::All() const
{
    std::string all;
    for (const std::string& line : lines)
        all += line;
    return all;
}

int LogRecorder::Count(const char* piece) const
{
    // Counts lines, not occurrences: a line holding the piece twice adds one.
    int count = 0;
    for (const std::string& line : lines)
        count += line.find(piece) != std::string::npos ? 1 : 0;
    return count;
}

bool LogRecorder::HoldsOnly(const char* line) const
{
    if (!line)
        return lines.empty();
    return lines.size() == 1 && lines[0] == line;
}
