// Feeds arbitrary bytes to the reader of the source-control client's replies, as the output of its
// "fstat" for a file. The reader must never read past the reply, must find a refusal exactly when one of
// the client's refusal texts is in it, and must name the user that follows "otherOpen0 ".

#include "fuzz/FuzzSupport.h"
#include "vykFile/resource/SourceControl.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace SourceControlReplyFuzz {

namespace {

// Keeps the last line printed while it is the primary log.
class LastLineLog : public fuzz::SilentLog {
public:
    void Write(const char* text) override { last = text; }
    std::string last;
};

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    const std::string reply(reinterpret_cast<const char*>(data), size);
    LastLineLog log;
    vyk::DebugLog::SetPrimary(&log);
    const bool refused = ReportCheckoutRefusal(vyk::String::FromText("data/a.big"),
                                               vyk::String::FromTextLen(reply.data(), uint32_t(reply.size())));
    fuzz::SilenceDebugLog();

    const bool noSuchFile = reply.find("no such file") != std::string::npos;
    const bool notInView = reply.find("not in client view") != std::string::npos;
    const size_t marker = reply.find("otherOpen0 ");
    if (refused != (noSuchFile || notInView || marker != std::string::npos) || refused == log.last.empty())
        abort();
    if (refused && !noSuchFile && !notInView) {
        // The user's name up to the first white space; printed as a C text, so up to a NUL as well.
        const size_t start = marker + 11;
        const std::string user = reply.substr(start, reply.find_first_of(" \t\r\n", start) - start);
        const std::string whole = "Checkout failed - file data/a.big is already open for edit by " +
                                  std::string(user.c_str()) + ". You may still go to Perforce";
        // A line is cut at the log's line size: a long name may end the line before its full stop.
        const std::string printed = whole.substr(0, std::min(whole.size(), vyk::DebugLog::kLineSize - 1));
        if (log.last.compare(0, printed.size(), printed) != 0)
            abort();
    }
    return 0;
}

} // namespace SourceControlReplyFuzz
