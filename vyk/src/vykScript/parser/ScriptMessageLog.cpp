/*
 * Queues diagnostics and prints them later in one go. The add methods all pass through Queue,
 * which pools the text and stores its id together with the place. Flush formats each entry in the
 * chosen style, sends it to a log and then empties the queue; the text pool is left alone, so that
 * ids stay valid.
 */
#include "vykScript/parser/ScriptMessageLog.h"

#include "vykScript/core/ScriptManager.h"
#include "vykSys/log/DebugLog.h"

#include <cstdio>

namespace vyk {

namespace {

// Indexed by severity, so the order here and in the short table must follow the values of
// ScriptSeverity.
const char* const kLongSeverity[] = {"Warning: ", "Error: ", "Fatal Error: "};
const char* const kShortSeverity[] = {"warning: ", "error: ", "fatal error: "};

const char* SeverityWord(const char* const words[3], int32_t severity)
{
    return severity >= kScriptWarning && severity <= kScriptFatalError ? words[severity] : "";
}

void AppendNumber(String& out, int32_t number)
{
    // Room enough for the longest value: -2147483648 takes 11 characters and a terminator.
    char digits[16];
    snprintf(digits, sizeof(digits), "%d", number);
    out.AppendCText(digits);
}

String FilePath(int32_t sourceFile)
{
    ScriptManager* manager = ScriptManager::Instance();
    return manager ? manager->GetFilePath(sourceFile) : String();
}

} // namespace

ScriptMessageLog::ScriptMessageLog() : m_queue(AllocKind::VykScript), m_texts(AllocKind::VykScript) {}

int32_t ScriptMessageLog::PoolText(const char* text)
{
    String key = String::FromText(text);
    // Offers the next free index as the id; a known text keeps its old entry instead. Texts A, B,
    // A get the ids 0, 1, 0.
    auto [entry, added] = m_textIds.Insert(key, m_texts.Count());
    if (added)
        m_texts.Add(key);
    return entry->second;
}

void ScriptMessageLog::Queue(const char* text, int32_t severity, int32_t nameId, int32_t sourceFile, int32_t line)
{
    m_queue.Add({PoolText(text), severity, nameId, sourceFile, line});
}

void ScriptMessageLog::Add(const char* text, int32_t severity, int32_t sourceFile, int32_t line)
{
    Queue(text, severity, 0, sourceFile, line);
}

void ScriptMessageLog::AddForName(const char* text, int32_t severity, int32_t nameId)
{
    Queue(text, severity, nameId, -1, 0);
}

void ScriptMessageLog::AddText(const char* text, int32_t severity) { Queue(text, severity, 0, -1, 0); }

void ScriptMessageLog::AddAtPath(const char* text, int32_t severity, const String& path, int32_t line)
{
    ScriptManager* manager = ScriptManager::Instance();
    // Without a manager the message keeps its text but prints no place, since both styles show a
    // line number only beside a file.
    Queue(text, severity, 0, manager ? manager->RegisterFile(path) : -1, line);
}

void ScriptMessageLog::Format(const ScriptMessage& message, String& out) const
{
    if (m_shortFormat)
        FormatShort(message, out);
    else
        FormatLong(message, out);
}

void ScriptMessageLog::FormatLong(const ScriptMessage& message, String& out) const
{
    out.AppendCText(SeverityWord(kLongSeverity, message.severity));
    if (message.sourceFile >= 0) {
        out.AppendCText("(\"");
        out += FilePath(message.sourceFile);
        out.AppendCText("\", ");
        AppendNumber(out, message.line);
        out.AppendCText(") ");
    } else if (message.nameId > 0) {
        out.AppendCText("(");
        out += ScriptManager::NameText(message.nameId);
        out.AppendCText(") ");
    }
    out += m_texts[message.textId];
}

void ScriptMessageLog::FormatShort(const ScriptMessage& message, String& out) const
{
    if (message.sourceFile >= 0) {
        out += FilePath(message.sourceFile);
        out.AppendCText("(");
        AppendNumber(out, message.line);
        out.AppendCText(") : ");
    } else if (message.nameId > 0) {
        out += ScriptManager::NameText(message.nameId);
        out.AppendCText(" : ");
    }
    out.AppendCText(SeverityWord(kShortSeverity, message.severity));
    out += m_texts[message.textId];
}

void ScriptMessageLog::Flush(DebugLog* sink)
{
    if (!sink)
        sink = DebugLog::Primary();
    // The length is read again at every step: a sink may queue further messages.
    for (int32_t i = 0; i < m_queue.Count(); ++i) {
        // Formatted into a string of its own before printing, so a sink that queues messages and
        // makes the array grow cannot disturb the line.
        String line;
        Format(m_queue[i], line);
        line.AppendCText("\n");
        if (m_shortFormat)
            sink->PrintString(line);
        else
            sink->PrintChannelString(kDebugChannelScript, line);
    }
    m_queue.Clear();
}

} // namespace vyk
