#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class DebugLog;

enum ScriptSeverity : int32_t {
    kScriptWarning = 0,
    kScriptError = 1,
    kScriptFatalError = 2,
};

// One queued diagnostic: where it happened (a source file and line, or the name of a script) and how bad.
struct ScriptMessage {
    int32_t textId;     // index in the log's text pool
    int32_t severity;   // ScriptSeverity; other values print without a severity word
    int32_t nameId;     // name id of the script it is about; 0 for none
    int32_t sourceFile; // index in the script manager's file table; -1 for none
    int32_t line;       // 0 when there is no file
};

// The one queue of diagnostics of the script reader and compiler. Nothing is printed until whoever
// drove a load or a compile flushes it. Texts are pooled: each distinct text is stored once, and its id
// stays the same for the whole run. Message texts are printed as they are, never read as formats. The
// program's log belongs to the script manager (ScriptManager::Messages).
class ScriptMessageLog {
public:
    ScriptMessageLog();
    ScriptMessageLog(const ScriptMessageLog&) = delete;
    ScriptMessageLog& operator=(const ScriptMessageLog&) = delete;

    // A message about a place in a source file.
    void Add(const char* text, int32_t severity, int32_t sourceFile, int32_t line);
    // A message about a script, by its name id.
    void AddForName(const char* text, int32_t severity, int32_t nameId);
    // A message about no place.
    void AddText(const char* text, int32_t severity);
    // A message about a place in the file of that path, which is registered with the script manager.
    void AddAtPath(const char* text, int32_t severity, const String& path, int32_t line);

    int32_t Count() const { return m_queue.Count(); }
    const ScriptMessage& Message(int32_t index) const { return m_queue[index]; }
    const String& Text(int32_t textId) const { return m_texts[textId]; }

    // Appends the message in the chosen style.
    void Format(const ScriptMessage& message, String& out) const;
    void FormatLong(const ScriptMessage& message, String& out) const;
    void FormatShort(const ScriptMessage& message, String& out) const;

    // Prints every queued message as one line to the sink (the primary log when null) and empties the
    // queue. In the short style a line is written as plain text; in the long style it is a print on the
    // Script channel, so it carries the channel's prefix and obeys its mask.
    void Flush(DebugLog* sink = nullptr);

    // The printing style: off, a severity word first (the long style); on, the place first in the form
    // development tools parse ("path(line) : error: text").
    void SetShortFormat(bool shortFormat) { m_shortFormat = shortFormat; }
    bool ShortFormat() const { return m_shortFormat; }

private:
    void Queue(const char* text, int32_t severity, int32_t nameId, int32_t sourceFile, int32_t line);
    int32_t PoolText(const char* text);

    Array<ScriptMessage> m_queue;
    Map<String, int32_t> m_textIds;
    Array<String> m_texts;
    bool m_shortFormat = false;
};

} // namespace vyk
