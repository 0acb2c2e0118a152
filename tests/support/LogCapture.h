#pragma once

#include "vykSys/log/DebugLog.h"

#include <initializer_list>
#include <string>
#include <vector>

// A log that keeps every line written to it, so that a test can look for its messages. It is a sink only
// where the test hands it over (a flush, a report); LogCapture takes the debug logs' lines as well.
class LogRecorder : public vyk::DebugLog {
public:
    LogRecorder() : DebugLog(kDefaultChannelMask, false) {}

    void Write(const char* text) override { lines.push_back(text); }
    // Whether a line holds every one of the pieces.
    bool Has(std::initializer_list<const char*> pieces) const;
    std::string All() const;
    // How many lines hold the piece.
    int Count(const char* piece) const;
    // Whether the log holds the one line and nothing else; nothing at all for a null line.
    bool HoldsOnly(const char* line) const;

    std::vector<std::string> lines;
};

// Takes every line of the debug logs while it exists.
class LogCapture : public LogRecorder {
public:
    LogCapture();
    ~LogCapture() override;
};
