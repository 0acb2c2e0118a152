#pragma once

// Helpers shared by the fuzz targets.

#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykSys/debug/DebugLog.h"
#include "vykSys/text/SymbolManager.h"

#include <cstdint>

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

// Makes the symbol manager on the first call; answers how many names were alive right after it was made
// (the names the engine makes at start, such as attribute keywords, which stay alive between runs). A run
// that leaves more names alive leaked a symbol.
inline int32_t NamesAliveAtStart()
{
    static const int32_t alive = [] {
        vyk::SymbolManager::Create();
        return vyk::SymbolManager::Get()->LiveCount();
    }();
    return alive;
}

// Takes the input's first chunk as the file's symbol list and attaches it to the input.
inline void ReadSymbolList(vyk::ResourceInput& input)
{
    auto* symbols = new vyk::SymbolTable;
    symbols->Read(input, nullptr, true);
    input.SetSymbolTable(symbols, true);
}

} // namespace fuzz
