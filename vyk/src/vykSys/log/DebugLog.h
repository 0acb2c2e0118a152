#pragma once

// Diagnostic output. There are no levels: DebugPrint always prints, channel prints can be masked per log,
// DebugTrace never prints. Nothing adds a time stamp or a line end: texts end their own lines with "\n".

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// The topic of a channel print. Channel 0 is never masked and carries no prefix; channels 1 to 10 are
// named; any other channel prints without prefix while its mask bit (channel mod 32) is on.
using DebugChannel = int32_t;

constexpr DebugChannel kDebugChannelNone = 0;
constexpr DebugChannel kDebugChannelAll = 1;
constexpr DebugChannel kDebugChannelRendering = 2;
constexpr DebugChannel kDebugChannelCollision = 3;
constexpr DebugChannel kDebugChannelAnimation = 4;
constexpr DebugChannel kDebugChannelRsrcMgr = 5;
constexpr DebugChannel kDebugChannelTexture = 6;
constexpr DebugChannel kDebugChannelScript = 7;
constexpr DebugChannel kDebugChannelInput = 8;
constexpr DebugChannel kDebugChannelSound = 9;
constexpr DebugChannel kDebugChannelGame = 10;

namespace vyk {

// Strings and symbols lie above the log, which every file below them prints through: the prints that
// take them are defined with them (String.cpp, Symbol.cpp).
class String;
class Symbol;

// A sink of diagnostic text and the base of every log. Every line of every log is formatted into one
// shared buffer of kLineSize bytes, which the next print overwrites: a line is valid only until then.
class DebugLog {
public:
    static constexpr size_t kLineSize = 1024;
    // Every channel but Texture (6).
    static constexpr uint32_t kDefaultChannelMask = 0xFFFFFFBF;

    constexpr explicit DebugLog(uint32_t channelMask = kDefaultChannelMask, bool toDebugger = true)
        : m_channelMask(channelMask), m_toDebugger(toDebugger)
    {
    }
    virtual ~DebugLog();

    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    // The channel's name, or null for channel 0 and every unnamed channel.
    virtual const char* ChannelName(DebugChannel channel) const;
    // The sink. The base sends the text to the debugger output (stderr) when toDebugger is set.
    virtual void Write(const char* text);
    // The sink used while this log is the secondary log; the base writes the text.
    virtual bool Echo(const char* text);
    // Sends the text to the debugger output whatever toDebugger says, prints it through DebugPrint after
    // "*****ERRROR**** ", then ends the process with exit code -1 (at-exit handlers run).
    [[noreturn]] virtual void Fatal(const char* text);

    // The sinks every DebugPrint reaches. Both start as the main file log; the caller of a setter keeps
    // ownership of its log, and null puts the main file log back.
    static DebugLog* Primary();
    static DebugLog* Secondary();
    static void SetPrimary(DebugLog* log);
    static void SetSecondary(DebugLog* log);
    // Switch a channel of the primary log.
    static void EnableChannel(DebugChannel channel);
    static void DisableChannel(DebugChannel channel);

    uint32_t ChannelMask() const { return m_channelMask; }
    void SetChannelMask(uint32_t mask) { m_channelMask = mask; }
    void EnableChannelBit(DebugChannel channel);
    void DisableChannelBit(DebugChannel channel);
    bool ToDebugger() const { return m_toDebugger; }
    void SetToDebugger(bool toDebugger) { m_toDebugger = toDebugger; }

    // "Name : text" on a named channel; nothing when the channel is not 0 and its bit is clear.
    void VPrintChannel(DebugChannel channel, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
    void PrintChannel(DebugChannel channel, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The string's text on a channel, verbatim (never read as a format).
    void PrintChannelString(DebugChannel channel, const String& text);
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes the string's text as it is: not read as a format, not cut to the line buffer.
    void PrintString(const String& text);
    void VEcho(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    [[noreturn]] void VFatal(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    // Formats "prefix : text" (or the text alone when prefix is null) into the shared line buffer, cut to
    // kLineSize - 1 characters, and answers the buffer.
    static const char* FormatLine(const char* prefix, const char* format, va_list args)
        __attribute__((format(printf, 2, 0)));

private:
    uint32_t m_channelMask;
    bool m_toDebugger;
};

// A log that also appends every text to a file once a file name is set. The file is opened and closed
// for every write, so that it is complete at any moment, even when the process dies. Texts are written
// as they are: lines end with "\n" alone, as text files do on this platform.
class DebugFileLog : public DebugLog {
public:
    // A week: a log file whose "Begin Game" header is older than this is deleted when it is named.
    static constexpr long kStaleSeconds = 604800;
    // The longest name kept, with its end: no file system opens a longer one. The name is kept in the
    // log itself, since the memory system lies above the log and reports its own faults through it.
    static constexpr size_t kMaxFileName = 4096;

    constexpr DebugFileLog() : DebugLog(kDefaultChannelMask, true) {}
    ~DebugFileLog() override;

    void Write(const char* text) override;

    // Stores a copy of the name (null, or a name too long to keep, ends file output).
    void SetFileName(const char* name);
    // Null while there is none.
    const char* FileName() const { return m_fileName[0] ? m_fileName : nullptr; }
    // Whether the file begins (within its first 256 bytes) with a "Begin Game" header dated more than a
    // week ago. A file without a readable header never ages out.
    bool IsStale() const;
    bool DeleteFile() const;

    // The log made at static initialisation: both sinks and DebugOut start on it.
    static DebugFileLog& Main();

private:
    char m_fileName[kMaxFileName] = {};
};

} // namespace vyk

// Formats the text and hands it to the primary log (as a channel-0 print) and then to the secondary log
// (through Echo). While both sinks are the same log, the line is written there once.
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints the string's text through DebugPrint, verbatim.
void DebugPrintString(const vyk::String& text);

// Takes the arguments of DebugPrint and shows nothing: trace texts that are kept in the code but never printed.
inline void DebugTrace(const char* /*format*/, ...) __attribute__((format(printf, 1, 2)));
inline void DebugTrace(const char*, ...) {}

// Formats the message and hands it to the primary log's Fatal: prints "*****ERRROR**** " and the message,
// then ends the process with exit code -1.
[[noreturn]] void FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Names the main file log's file (null ends file output). A file whose header says it is stale is deleted
// at once, so that the next write starts a new file.
void OpenDebugLogFile(const char* fileName);

// An eight-byte chunk or resource id, not NUL-terminated, for DebugStream.
struct DebugTag {
    const char* bytes;
};

// A 32-bit value that DebugStream prints in hexadecimal.
struct DebugHex {
    uint32_t value;
};

// A printer of pieces bound to one log and one channel: each << prints one piece as a channel print of its
// own (so a named channel prefixes every piece) and adds nothing else.
class DebugStream {
public:
    // Bound to the primary log at the time of construction.
    explicit DebugStream(DebugChannel channel);
    constexpr DebugStream(vyk::DebugLog* log, DebugChannel channel) : m_log(log), m_channel(channel) {}

    DebugStream& operator<<(const char* text);
    DebugStream& operator<<(const vyk::String& text);
    // The symbol's text; the stream holds its own reference while it prints.
    DebugStream& operator<<(vyk::Symbol symbol);
    DebugStream& operator<<(int32_t value);
    DebugStream& operator<<(uint32_t value);
    DebugStream& operator<<(float value);
    // Printed right-aligned in eight columns: "vykfile" with its NUL pad reads " vykfile".
    DebugStream& operator<<(DebugTag tag);
    DebugStream& operator<<(DebugHex hex);

    vyk::DebugLog* Log() const { return m_log; }
    DebugChannel Channel() const { return m_channel; }

private:
    DebugStream& Print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    vyk::DebugLog* m_log;
    DebugChannel m_channel;
};

// Bound at static initialisation to the main file log on channel 0. Loaders print their diagnostics here.
extern DebugStream DebugOut;
