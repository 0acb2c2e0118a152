#pragma once

// Helpers shared by the fuzz targets.

#include "vykSys/debug/DebugLog.h"

namespace fuzz {

// A log that drops every line. Readers of damaged input print messages by design; printing them would
// only slow the run down and bury the fuzzer's own report.
class SilentLog : public vyk::DebugLog {
public:
    SilentLog() : DebugLog(0, false) {}
    void Write(const char*) override {}
    bool Echo(const char*) override { return true; }
};

// Sends the primary and the secondary debug log to one silent log for the rest of the run.
inline void SilenceDebugLog()
{
    static SilentLog log;
    vyk::DebugLog::SetPrimary(&log);
    vyk::DebugLog::SetSecondary(&log);
}

} // namespace fuzz
