#include "vykSys/log/DebugLog.h"

#include "vykSys/chars/CharClass.h"
#include "vykSys/chars/FormattedText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

namespace vyk {

namespace {

// Shared by every log: indexed by channel, entry 0 (no channel) has no name.
constexpr const char* kChannelNames[] = {
    nullptr, "All", "Rendering", "Collision", "Animation", "RsrcMgr", "Texture", "Script", "Input", "Sound", "Game",
};
constexpr DebugChannel kNamedChannels = sizeof kChannelNames / sizeof kChannelNames[0];

// The one line buffer of every log: each print overwrites it.
char g_line[DebugLog::kLineSize];

// Constant-initialised, so that printing works in any static initialiser, before main.
constinit DebugFileLog g_mainLog;
constinit DebugLog* g_primary = &g_mainLog;
constinit DebugLog* g_secondary = &g_mainLog;
// The player's view of a fatal error, installed by the system.
constinit FatalErrorBox g_fatalBox = nullptr;

uint32_t ChannelBit(DebugChannel channel)
{
    return 1u << (static_cast<uint32_t>(channel) % 32);
}

void ToDebuggerOutput(const char* text)
{
    fputs(text, stderr);
}

// The start header that lets a log file age out: "Begin Game" and, at fixed offsets from its first
// letter, the local date and time it was written, e.g. "Begin Game - 06/14/2003  21:05:59". The
// separators between the fields may be any characters.
constexpr std::string_view kBeginGame = "Begin Game";
constexpr size_t kHeaderReadSize = 256;
struct HeaderField {
    size_t position;
    size_t width;
};
constexpr HeaderField kMonth = {13, 2};
constexpr HeaderField kDay = {16, 2};
constexpr HeaderField kYear = {19, 4};
constexpr HeaderField kHour = {25, 2};
constexpr HeaderField kMinute = {28, 2};
constexpr HeaderField kSecond = {31, 2};
constexpr size_t kHeaderLength = 33;

// The field's leading decimal digits as a number (0 when it starts with none).
int ReadField(std::string_view header, HeaderField field)
{
    int value = 0;
    for (size_t i = field.position; i < field.position + field.width; ++i) {
        char c = header[i];
        if (!IsAsciiDigit(c))
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The time written in the header, or -1 when there is no readable header.
time_t HeaderTime(std::string_view text)
{
    size_t start = text.find(kBeginGame);
    if (start == std::string_view::npos || text.size() - start < kHeaderLength)
        return -1;
    std::string_view header = text.substr(start, kHeaderLength);
    char first = header[kMonth.position];
    if (!IsAsciiDigit(first))
        return -1;
    tm when = {};
    when.tm_mon = ReadField(header, kMonth) - 1;
    when.tm_mday = ReadField(header, kDay);
    when.tm_year = ReadField(header, kYear) - 1900;
    when.tm_hour = ReadField(header, kHour);
    when.tm_min = ReadField(header, kMinute);
    when.tm_sec = ReadField(header, kSecond);
    when.tm_isdst = 0;
    return mktime(&when);
}

} // namespace

DebugLog::~DebugLog() = default;

const char* DebugLog::ChannelName(DebugChannel channel) const
{
    if (channel <= 0 || channel >= kNamedChannels)
        return nullptr;
    return kChannelNames[channel];
}

void DebugLog::Write(const char* text)
{
    if (m_toDebugger)
        ToDebuggerOutput(text);
}

bool DebugLog::Echo(const char* text)
{
    Write(text);
    return true;
}

void DebugLog::Fatal(const char* text)
{
    ToDebuggerOutput(text);
    DebugPrint("*****ERRROR**** %s", text);
    exit(-1);
}

DebugLog* DebugLog::Primary()
{
    return g_primary;
}

DebugLog* DebugLog::Secondary()
{
    return g_secondary;
}

void DebugLog::SetPrimary(DebugLog* log)
{
    g_primary = log ? log : &g_mainLog;
}

void DebugLog::SetSecondary(DebugLog* log)
{
    g_secondary = log ? log : &g_mainLog;
}

void DebugLog::EnableChannel(DebugChannel channel)
{
    g_primary->EnableChannelBit(channel);
}

void DebugLog::DisableChannel(DebugChannel channel)
{
    g_primary->DisableChannelBit(channel);
}

void DebugLog::EnableChannelBit(DebugChannel channel)
{
    m_channelMask |= ChannelBit(channel);
}

void DebugLog::DisableChannelBit(DebugChannel channel)
{
    m_channelMask &= ~ChannelBit(channel);
}

void DebugLog::VPrintChannel(DebugChannel channel, const char* format, va_list args)
{
    if (channel != kDebugChannelNone && (m_channelMask & ChannelBit(channel)) == 0)
        return;
    Write(FormatLine(ChannelName(channel), format, args));
}

void DebugLog::PrintChannel(DebugChannel channel, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VPrintChannel(channel, format, args);
    va_end(args);
}

void DebugLog::Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Write(FormatLine(nullptr, format, args));
    va_end(args);
}

void DebugLog::VEcho(const char* format, va_list args)
{
    Echo(FormatLine(nullptr, format, args));
}

void DebugLog::VFatal(const char* format, va_list args)
{
    // Fatal prints through DebugPrint, which reuses the shared line buffer.
    char message[kLineSize];
    memcpy(message, FormatLine(nullptr, format, args), kLineSize);
    Fatal(message);
    // A log whose Fatal returns still ends the process.
    exit(-1);
}

const char* DebugLog::FormatLine(const char* prefix, const char* format, va_list args)
{
    size_t used = 0;
    g_line[0] = '\0';
    if (prefix) {
        int written = snprintf(g_line, kLineSize, "%s : ", prefix);
        used = written < 0 ? 0 : std::min(static_cast<size_t>(written), kLineSize - 1);
    }
    vsnprintf(g_line + used, kLineSize - used, format, args);
    return g_line;
}

DebugFileLog::~DebugFileLog()
{
    SetFileName(nullptr);
}

// The log must work before anything else exists, and the engine's file system is built on top of this
// module: the file is reached through the C runtime directly.
void DebugFileLog::Write(const char* text)
{
    DebugLog::Write(text);
    if (!m_fileName[0])
        return;
    FILE* file = fopen(m_fileName, "ab");
    if (!file)
        return;
    fputs(text, file);
    fclose(file);
}

void DebugFileLog::SetFileName(const char* name)
{
    m_fileName[0] = '\0';
    if (!name)
        return;
    const size_t size = strlen(name) + 1;
    if (size > kMaxFileName) {
        DebugPrint("DebugFileLog::SetFileName: a name of %zu bytes is longer than any file's\n", size - 1);
        return;
    }
    memcpy(m_fileName, name, size);
}

bool DebugFileLog::IsStale() const
{
    if (!m_fileName[0])
        return false;
    FILE* file = fopen(m_fileName, "rb");
    if (!file)
        return false;
    char start[kHeaderReadSize];
    size_t size = fread(start, 1, sizeof start, file);
    fclose(file);
    time_t written = HeaderTime(std::string_view(start, size));
    return written != -1 && difftime(time(nullptr), written) > kStaleSeconds;
}

bool DebugFileLog::DeleteFile() const
{
    return m_fileName[0] && remove(m_fileName) == 0;
}

DebugFileLog& DebugFileLog::Main()
{
    return g_mainLog;
}

} // namespace vyk

constinit DebugStream DebugOut(&vyk::g_mainLog, kDebugChannelNone);

void DebugPrint(const char* format, ...)
{
    vyk::DebugLog* primary = vyk::DebugLog::Primary();
    vyk::DebugLog* secondary = vyk::DebugLog::Secondary();
    va_list args;
    va_start(args, format);
    if (secondary != primary) {
        va_list again;
        va_copy(again, args);
        primary->VPrintChannel(kDebugChannelNone, format, args);
        secondary->VEcho(format, again);
        va_end(again);
    } else {
        primary->VPrintChannel(kDebugChannelNone, format, args);
    }
    va_end(args);
}

void FatalError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vyk::DebugLog::Primary()->VFatal(format, args);
}

void SetFatalErrorBox(FatalErrorBox box)
{
    vyk::g_fatalBox = box;
}

void FatalErrorShown(const char* caption, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vyk::FormattedText<vyk::DebugLog::kLineSize> message(format, args);
    va_end(args);
    // The box shows the text alone; the log's line gets its own line end.
    size_t length = std::strlen(message.CText());
    while (length > 0 && message.CText()[length - 1] == '\n')
        message.Text()[--length] = '\0';
    if (FatalErrorBox box = vyk::g_fatalBox)
        box(caption, message.CText());
    if (caption)
        FatalError("%s: %s\n", caption, message.CText());
    FatalError("%s\n", message.CText());
}

void OpenDebugLogFile(const char* fileName)
{
    vyk::DebugFileLog& log = vyk::DebugFileLog::Main();
    log.SetFileName(fileName);
    if (log.IsStale())
        log.DeleteFile();
}

DebugStream::DebugStream(DebugChannel channel) : m_log(vyk::DebugLog::Primary()), m_channel(channel) {}

DebugStream& DebugStream::operator<<(const char* text)
{
    return Print("%s", text ? text : "(null)");
}

DebugStream& DebugStream::operator<<(int32_t value)
{
    return Print("%d", value);
}

DebugStream& DebugStream::operator<<(uint32_t value)
{
    return Print("%u", value);
}

DebugStream& DebugStream::operator<<(float value)
{
    return Print("%f", static_cast<double>(value));
}

DebugStream& DebugStream::operator<<(DebugTag tag)
{
    char text[9];
    memcpy(text, tag.bytes, 8);
    text[8] = '\0';
    return Print("%8s", text);
}

DebugStream& DebugStream::operator<<(DebugHex hex)
{
    return Print("0x%08x", hex.value);
}

DebugStream& DebugStream::Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    m_log->VPrintChannel(m_channel, format, args);
    va_end(args);
    return *this;
}
