#pragma once

#include "vykSys/debug/DebugLog.h"

#include <string>
#include <vector>

// Takes every line of the debug logs while it exists, so that a test can look for its messages.
class LogCapture : public vyk::DebugLog {
public:
    LogCapture();
    ~LogCapture() override;

    void Write(const char* text) override { lines.push_back(text); }
    // Whether a line holds every one of the pieces.
    bool Has(std::initializer_list<const char*> pieces) const;
    std::string All() const;

    std::vector<std::string> lines;
};
