#include "vykScript/parser/TextIn.h"

#include "vykFile/fs/File.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/InstallPath.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptToken.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/source/Expression.h"
#include "vykScript/source/ScriptSource.h"
#include "vykSys/chars/CharClass.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/PathName.h"

#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

namespace vyk {

namespace {

// Character classes of the lexer, those of the "C" locale; bytes of 0x80 and above are in none but
// kWord, so that a manifest word never stops on them.
enum CharClass : uint8_t {
    kSpace = 0x01,     // blank, tab, newline, vertical tab, form feed, carriage return
    kBlank = 0x02,     // blank and tab
    kLetter = 0x04,
    kDigit = 0x08,
    kIdentChar = 0x10, // letters, digits and '_'
    kPrintable = 0x20, // 0x20 to 0x7E
    kWord = 0x40,      // anything but NUL and space
};

constexpr std::array<uint8_t, 256> MakeClasses()
{
    std::array<uint8_t, 256> classes{};
    for (int c = 1; c < 256; ++c) {
        uint8_t bits = kWord;
        if (c == ' ' || (c >= '\t' && c <= '\r'))
            bits = kSpace;
        if (c == ' ' || c == '\t')
            bits |= kBlank;
        if (IsAsciiLetter(c))
            bits |= kLetter | kIdentChar;
        if (IsAsciiDigit(c))
            bits |= kDigit | kIdentChar;
        if (c == '_')
            bits |= kIdentChar;
        if (c >= 0x20 && c <= 0x7E)
            bits |= kPrintable;
        classes[c] = bits;
    }
    return classes;
}

constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

inline bool Is(char c, CharClass charClass) { return (kClasses[static_cast<uint8_t>(c)] & charClass) != 0; }

// The text of a reader that has none: a file that could not be read parses to nothing.
const char kEmptyText[] = "";

// Registered paths are absolute, while the file system takes names below the data folder: when that
// folder is given relative to the working folder, its absolute form is not recognised in a path, so a
// path below it is handed over relative to it.
String FileSystemName(const String& path)
{
    PathName folder = PathName::FromDirectory(DataFolder());
    if (!folder.IsRelative() || !folder.MakeAbsoluteFrom(PathName::CurrentDirectory()))
        return path;
    const String prefix = folder.GetFullPath();
    if (path.Length() <= prefix.Length() || path.CompareAt(0, prefix.Length(), prefix.CText()) != 0)
        return path;
    return String::Substring(path, prefix.Length(), path.Length());
}

} // namespace

TextIn::ReadResult TextIn::ReadWholeFile(const String& path, char*& text)
{
    FileSystem* fileSystem = FileSystem::Default();
    std::unique_ptr<File> file(fileSystem ? fileSystem->Open(FileSystemName(path), File::kRead) : nullptr);
    if (!file)
        return ReadResult::CannotOpen;
    const int32_t size = file->ReadableSize();
    if (size < 0 || size == INT32_MAX)
        return ReadResult::CannotRead;
    char* buffer = static_cast<char*>(Alloc(static_cast<size_t>(size) + 1, AllocKind::ScriptSource));
    if (file->Read(size, buffer) != size) {
        Free(buffer);
        return ReadResult::CannotRead;
    }
    buffer[size] = '\0';
    text = buffer;
    return ReadResult::Ok;
}

namespace {

ScriptNameTable& ManagerNames()
{
    ScriptManager* manager = ScriptManager::Instance();
    if (!manager)
        FatalError("TextIn: script text read before the script manager exists\n");
    return manager->Names();
}

// A token value holding two ids: the canonical one low, the spelled one high.
constexpr int32_t NameWord(int32_t canonical, int32_t spelled)
{
    return static_cast<int32_t>(static_cast<uint32_t>(canonical) | (static_cast<uint32_t>(spelled) << 16));
}

// Half a step above the largest float: from here on a number rounds to an infinite float.
constexpr double kFloatOverflow = 0x1.ffffffp127;

// The digits of a number too long for a float: infinite when any digit before the point is not 0.
float OutOfRangeFloat(const char* begin, const char* end)
{
    for (const char* p = begin; p < end && *p != '.'; ++p) {
        if (*p != '0')
            return INFINITY;
    }
    return 0.0f;
}

} // namespace

TextIn::TextIn(const char* text, int32_t fileIndex, int32_t firstLine)
    : m_position(text),
      m_pathIndex(fileIndex),
      m_declarationLine(firstLine),
      m_sourceFile(fileIndex),
      m_line(firstLine),
      m_names(ManagerNames()),
      m_scratch(AllocKind::VykScript),
      m_operators(AllocKind::VykScript),
      m_operands(AllocKind::VykScript),
      m_blockChildren(AllocKind::VykScript)
{
}

TextIn::TextIn(const char* text, int32_t* lengthOut, int32_t* lineInOut, int32_t fileIndex)
    : TextIn(text, fileIndex, (lineInOut ? *lineInOut : 0) + 1)
{
    m_lengthOut = lengthOut;
    m_lineOut = lineInOut;
}

TextIn::TextIn(int32_t fileIndex) : TextIn(kEmptyText, fileIndex, 1) { Open(fileIndex); }

TextIn::~TextIn()
{
    if (m_ownedText)
        Free(m_ownedText);
}

void TextIn::SetCurrentScript(ScriptSource* script) { m_currentScript = script; }

void TextIn::Open(int32_t fileIndex)
{
    const String path = ScriptManager::Instance()->GetFilePath(fileIndex);
    char* text = nullptr;
    const ReadResult result = ReadWholeFile(path, text);
    if (result == ReadResult::Ok) {
        m_ownedText = text;
        m_position = text;
        return;
    }
    String message = String::FromText(result == ReadResult::CannotOpen ? "Could not open file \"" : "Could not read file \"");
    message += path;
    message.AppendCText("\".");
    ScriptManager::Instance()->Messages().Add(message.CText(), kScriptError, m_sourceFile, 1);
}

void TextIn::Rewind(const char* position, int32_t line)
{
    m_position = position;
    m_line = line;
    m_hasPushBack = false;
}

void TextIn::PushBack(int32_t code, int32_t value)
{
    m_hasPushBack = true;
    m_pushBackCode = code;
    m_pushBackValue = value;
}

TextIn::Token TextIn::Next(bool skipComments)
{
    Token token;
    NextToken(token.code, token.value, skipComments);
    return token;
}

TextIn::Token TextIn::NextSkippingPlainComments()
{
    Token token = Next(false);
    while (token.code == kTokenComment)
        token = Next(false);
    return token;
}

TextIn::Mark TextIn::Save() const
{
    return {m_position, m_line, m_hasPushBack, {m_pushBackCode, m_pushBackValue}};
}

void TextIn::Restore(const Mark& mark)
{
    m_position = mark.position;
    m_line = mark.line;
    m_hasPushBack = mark.hasPushBack;
    m_pushBackCode = mark.pushBack.code;
    m_pushBackValue = mark.pushBack.value;
}

bool TextIn::Error(const char* text)
{
    ScriptManager::Instance()->Messages().Add(text, kScriptError, m_sourceFile, m_line);
    return false;
}

bool TextIn::Expect(int32_t code, const char* message)
{
    if (Next().code == code)
        return true;
    return message ? Error(message) : false;
}

void TextIn::StampNode(Statement* node) const { node->SetSourcePos(m_sourceFile, m_line); }

void TextIn::ReportConsumed(const char* start) const
{
    if (m_lengthOut)
        *m_lengthOut = static_cast<int32_t>(m_position - start);
    if (m_lineOut)
        *m_lineOut = m_line;
}

uint16_t TextIn::WordId(int32_t& cache, const char* text)
{
    // Not the reader's Intern: a word looked for is no token of the text, and none is refused for it.
    if (cache < 0)
        cache = m_names.Intern(text, static_cast<uint32_t>(strlen(text)));
    return static_cast<uint16_t>(cache);
}

int32_t TextIn::Intern(const char* text, uint32_t length)
{
    const int32_t id = m_names.Intern(text, length);
    // Id 0 is an empty text that no lookup finds: the table answers it only when it is full.
    if (id == 0)
        m_nameRefused = true;
    return id;
}

bool TextIn::TakeRefusedName()
{
    if (!m_nameRefused)
        return false;
    m_nameRefused = false;
    Error("Too many names: the name table is full.");
    return true;
}

int32_t TextIn::InternScratch()
{
    // An empty scratch has no storage: its text is the empty literal then.
    return m_scratch.IsEmpty() ? Intern("", 0) : Intern(m_scratch.begin(), static_cast<uint32_t>(m_scratch.Count()));
}

bool TextIn::SkipSpaceAndComments(int32_t& code, int32_t& value, bool skipComments)
{
    for (;;) {
        const char* p = m_position;
        while (Is(*p, kSpace)) {
            if (*p == '\n')
                ++m_line;
            ++p;
        }
        m_position = p;
        // p[1] is safe to read: p[0] is not the terminating NUL.
        if (p[0] != '/' || (p[1] != '/' && p[1] != '*'))
            return false;
        const bool lineComment = p[1] == '/';
        m_position = p + 2;
        if (skipComments) {
            if (lineComment) {
                while (*m_position != '\0' && *m_position != '\n')
                    ++m_position;
            } else {
                SkipBlockComment();
            }
            continue;
        }
        bool documentation = false;
        const int32_t id = lineComment ? ReadLineComment() : ReadBlockComment(documentation);
        code = documentation ? kTokenDocComment : kTokenComment;
        value = NameWord(id, id);
        return true;
    }
}

void TextIn::SkipBlockComment()
{
    const char* p = m_position;
    for (; *p != '\0'; ++p) {
        if (*p == '\n') {
            ++m_line;
        } else if (p[0] == '*' && p[1] == '/') {
            p += 2;
            break;
        }
    }
    m_position = p;
}

int32_t TextIn::ReadLineComment()
{
    const char* p = m_position;
    while (Is(*p, kBlank))
        ++p;
    const char* start = p;
    while (*p != '\0' && *p != '\r' && *p != '\n')
        ++p;
    m_position = p;
    return Intern(start, static_cast<uint32_t>(p - start));
}

int32_t TextIn::ReadBlockComment(bool& documentation)
{
    const char* p = m_position;
    // "/** " opens a documentation comment, whose text starts at that blank.
    documentation = p[0] == '*' && Is(p[1], kBlank);
    if (documentation)
        ++p;
    // Carriage returns are dropped as if they were not there, also among the blanks skipped at the
    // start of a line: the text keeps no leading blanks, which a written comment could not keep.
    while (Is(*p, kBlank) || *p == '\r')
        ++p;
    m_scratch.Clear();
    for (;;) {
        const char c = *p;
        if (c == '\0')
            break;
        if (c == '*' && p[1] == '/') {
            p += 2;
            break;
        }
        ++p;
        // A carriage return between "*" and "/" stays: dropped, it would leave a text holding "*/",
        // which no written comment can hold.
        if (c == '\r' && !(*p == '/' && m_scratch.Count() > 0 && m_scratch.Last() == '*'))
            continue;
        m_scratch.Add(c);
        if (c == '\n') {
            ++m_line;
            while (Is(*p, kBlank) || *p == '\r')
                ++p;
        }
    }
    m_position = p;
    return InternScratch();
}

void TextIn::NextToken(int32_t& code, int32_t& value, bool skipComments)
{
    if (m_hasPushBack) {
        m_hasPushBack = false;
        code = m_pushBackCode;
        value = m_pushBackValue;
        return;
    }
    ReadToken(code, value, skipComments);
    if (TakeRefusedName()) {
        // A token whose text has no id reads as a character that no rule of the language takes.
        code = kTokenHighByte;
        value = 0;
    }
}

void TextIn::ReadToken(int32_t& code, int32_t& value, bool skipComments)
{
    if (SkipSpaceAndComments(code, value, skipComments))
        return;
    const char c = *m_position;
    if (c == '\0') {
        code = kTokenEnd;
        return;
    }
    if (Is(c, kLetter)) {
        ReadIdentifier(code, value);
        return;
    }
    if (Is(c, kDigit)) {
        ReadNumber(code, value);
        return;
    }
    if (c == '"') {
        ++m_position;
        ReadString(value);
        code = kTokenStringConst;
        return;
    }
    // Operators of two characters; every other character is a token of its own.
    const char next = m_position[1];
    code = 0;
    if (c == '.' && next == '.')
        code = kTokenRange;
    else if (c == '<' && next == '=')
        code = kTokenLessEqual;
    else if (c == '=' && next == '=')
        code = kTokenEqual;
    else if (c == '>' && next == '=')
        code = kTokenGreaterEqual;
    else if (c == '>' && next == '?')
        code = kTokenUnknownClose;
    else if (c == '?' && next == '<')
        code = kTokenUnknownOpen;
    if (code != 0) {
        m_position += 2;
        return;
    }
    const uint8_t byte = static_cast<uint8_t>(c);
    code = byte < 0x80 ? int32_t(byte) : int32_t(kTokenHighByte);
    ++m_position;
}

void TextIn::ReadIdentifier(int32_t& code, int32_t& value)
{
    const char* start = m_position;
    const char* p = start;
    bool upper = false;
    while (Is(*p, kIdentChar)) {
        upper |= IsUpperAscii(*p);
        ++p;
    }
    m_position = p;
    const uint32_t length = static_cast<uint32_t>(p - start);
    const int32_t spelled = Intern(start, length);
    int32_t canonical = spelled;
    if (upper) {
        m_scratch.Clear();
        for (const char* q = start; q < p; ++q)
            m_scratch.Add(LowerAscii(*q));
        canonical = InternScratch();
    }
    value = NameWord(canonical, spelled);
    if (canonical == kTokenTrue || canonical == kTokenFalse) {
        code = kTokenBoolConst;
        value = canonical == kTokenTrue ? 1 : 0;
    } else if (canonical >= kFirstKeyword && canonical <= kLastKeyword) {
        code = canonical;
    } else {
        code = kTokenIdent;
    }
}

void TextIn::ReadString(int32_t& value)
{
    const char* p = m_position;
    const char* start = p;
    // Most strings hold no escapes and are interned straight from the text.
    while (Is(*p, kPrintable) && *p != '"' && *p != '\\')
        ++p;
    if (*p != '\\') {
        m_position = *p == '"' ? p + 1 : p;
        const int32_t id = Intern(start, static_cast<uint32_t>(p - start));
        value = NameWord(id, id);
        return;
    }
    m_scratch.Clear();
    for (const char* q = start; q < p; ++q)
        m_scratch.Add(*q);
    for (;;) {
        const char c = *p;
        // Anything unprintable (a line break, a tab, the end) ends the string and stays in the text.
        if (!Is(c, kPrintable))
            break;
        if (c == '"') {
            ++p;
            break;
        }
        if (c != '\\') {
            m_scratch.Add(c);
            ++p;
            continue;
        }
        const char escaped = p[1];
        if (escaped == '\0') {
            // A backslash that ends the text ends the string with it.
            ++p;
            break;
        }
        if (escaped == '\r' && p[2] == '\n') {
            // A continued line in a file with CR LF line ends.
            m_scratch.Add('\n');
            ++m_line;
            p += 3;
            continue;
        }
        if (escaped == '\n')
            ++m_line;
        m_scratch.Add(escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped);
        p += 2;
    }
    m_position = p;
    const int32_t id = InternScratch();
    value = NameWord(id, id);
}

void TextIn::ReadNumber(int32_t& code, int32_t& value)
{
    const char* start = m_position;
    const char* p = start;
    bool point = false;
    // A point belongs to the number unless it is the second one or starts "..".
    for (;; ++p) {
        if (Is(*p, kDigit))
            continue;
        if (*p == '.' && !point && p[1] != '.') {
            point = true;
            continue;
        }
        break;
    }
    m_position = p;
    if (point) {
        double number = 0.0;
        float single;
        // The conversion to float rounds to the nearest: a number beyond the largest float by less than
        // half a step (the digits written for the largest float are such a number) is the largest float.
        if (std::from_chars(start, p, number).ec == std::errc())
            single = number >= kFloatOverflow ? INFINITY : number > FLT_MAX ? FLT_MAX : static_cast<float>(number);
        else
            single = OutOfRangeFloat(start, p);
        uint32_t bits;
        memcpy(&bits, &single, sizeof(bits));
        code = kTokenFloatConst;
        value = static_cast<int32_t>(bits);
        return;
    }
    // Too many digits for 32 bits saturate at the largest integer.
    int64_t number = 0;
    for (const char* q = start; q < p && number <= INT32_MAX; ++q)
        number = number * 10 + (*q - '0');
    code = kTokenIntConst;
    value = number > INT32_MAX ? INT32_MAX : static_cast<int32_t>(number);
}

void TextIn::ReadWord(String& word)
{
    int32_t code = 0;
    int32_t value = 0;
    SkipSpaceAndComments(code, value, true);
    const char* start = m_position;
    const char* p = start;
    while (Is(*p, kWord))
        ++p;
    m_position = p;
    word.AssignText(start, static_cast<uint32_t>(p - start));
}

} // namespace vyk
