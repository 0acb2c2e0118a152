/*
 * Feeds react-rule text to a flex scanner and packages what it matches as token values for the
 * parser. A constructor puts the main source at the bottom of a stack and creates the rules; yylex
 * then runs them, and they call back for characters, for entering and leaving includes, and for
 * converting numbers and names. The top of the stack is the source being read, while the current
 * file and line live in the shared parse context. Both must therefore change together whenever a
 * source is pushed or popped.
 */
#include "game/player/react/ReactFlexLexer.h"

#include "game/player/react/ReactParseContext.h"
#include "game/player/react/ReactTokens.h"
#include "vykFile/fs/FileReader.h"
#include "vykFile/fs/ScannerInput.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamedFileLoader.h"
#include "vykSys/chars/CharClass.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kDegreesToHalfTurns = 0.0055555557f;
constexpr float kSecondsPerFrame = 0.033333335f;

} // namespace

// One file being read: the main file or an include.
struct reactFlexLexer::Source {
    // ReadInput tests reader first, then buffer. With neither set, text is the caller's own
    // memory.
    std::unique_ptr<FileReader> reader;
    // An include's whole text, held while it is read; text points into it.
    vyk::RefCountPtr<vyk::FileBuffer> buffer;
    const char* text = nullptr;
    size_t size = 0;
    size_t position = 0;
    vyk::String file;
    // The line the file had reached when it included the next one.
    int32_t savedLine = 0;
};

reactFlexLexer::reactFlexLexer(ReactParseContext& context, const vyk::String& path) : m_context(context)
{
    auto source = std::make_unique<Source>();
    source->reader = std::make_unique<FileReader>(path);
    source->file = path;
    // On failure no rules are created, so Opened is false and yylex returns 0; no message is
    // raised here.
    if (!source->reader->Failed())
        Start(std::move(source));
}

reactFlexLexer::reactFlexLexer(ReactParseContext& context, const char* text, size_t size, const vyk::String& file)
    : m_context(context)
{
    auto source = std::make_unique<Source>();
    // The text is not copied, so the caller must keep it alive until scanning ends.
    source->text = text;
    source->size = size;
    source->file = file;
    Start(std::move(source));
}

reactFlexLexer::~reactFlexLexer()
{
    // Null when the main file could not be opened.
    if (m_rules)
        DestroyRules(m_rules);
}

void reactFlexLexer::Start(std::unique_ptr<Source> source)
{
    // The file name has to be read before the source is moved into the stack, as the pointer is
    // empty afterwards.
    m_context.SetPosition(source->file, 1);
    // The depth starts at -1, so the main source takes slot 0.
    m_sources[++m_depth] = std::move(source);
    m_rules = CreateRules();
}

int32_t reactFlexLexer::yylex()
{
    // Cleared for each token so that a number or name from the previous one can't be taken for
    // this one's.
    m_value = ReactTokenValue();
    return m_rules && !m_stopped ? NextToken(m_rules) : 0;
}

int32_t reactFlexLexer::ReadInput(char* buffer, size_t size)
{
    Source& source = *m_sources[m_depth];
    if (source.reader) {
        return vyk::ScannerInput::Fill(*source.reader, buffer, size);
    }
    if (source.buffer) {
        // A file's carriage returns are left out, as the file reader leaves them out: the rules see "\n"
        // line ends.
        size_t count = 0;
        // Skipped characters don't count, so the loop goes on until the buffer is full or the text
        // ends. Returning 0 after a run of carriage returns would look like the end of input.
        // "a\r\nb" yields three characters.
        while (count < size && source.position < source.size) {
            const char c = source.text[source.position++];
            if (c != '\r')
                buffer[count++] = c;
        }
        return int32_t(count);
    }
    // Takes the smaller of what is left and what fits; text from memory keeps its carriage
    // returns.
    const size_t count = source.size - source.position < size ? source.size - source.position : size;
    memcpy(buffer, source.text + source.position, count);
    source.position += count;
    return int32_t(count);
}

int32_t reactFlexLexer::Next()
{
    return yylex();
}

void reactFlexLexer::NewLine()
{
    m_context.SetLine(m_context.Line() + 1);
}

bool reactFlexLexer::Include(const char* name, size_t length)
{
    // The longest accepted name has 79 characters, leaving room for a terminator.
    if (length >= size_t(kIncludeNameBuffer)) {
        m_context.Fail("Include name %.40s... of %d characters or more in file %s at line %d\n", name,
                       kIncludeNameBuffer, m_context.FileText(), m_context.Line());
        return Stop();
    }
    // The main source has depth 0, so ten nested includes fill slots 1 to 10 and an eleventh is
    // refused.
    if (m_depth >= kMaxIncludeDepth) {
        m_context.Fail("Includes nested too deeply\n");
        return Stop();
    }
    vyk::ResourceManager* resources = vyk::ResourceManager::Instance();
    // Tested before the name is joined to a path. Without a resource manager there is no folder to
    // build one from, so that fails with the same message.
    if (!vyk::ScannerInput::IsContainedName(name) || !resources) {
        m_context.Fail("Unable to open include file %s\n", name);
        return Stop();
    }
    vyk::String path = resources->GetRootPath();
    path += resources->GetTypeDirectory(vyk::kResourceEntityTemplate);
    if (path.Length() > 0 && path[path.Length() - 1] != '/')
        path.AppendCText("/");
    path.AppendCText(name);
    // Through the streamed file loader, which records the include into the bigfile being recorded and finds
    // it in the bigfiles read, the disk being closed to it then; an empty file, or a run without the loader,
    // reads it from the disk.
    auto source = std::make_unique<Source>();
    vyk::StreamedFileLoader* files = vyk::StreamedFileLoader::Instance();
    source->buffer = vyk::RefCountPtr<vyk::FileBuffer>(files ? files->GetFile(path) : nullptr);
    if (source->buffer) {
        source->text = reinterpret_cast<const char*>(source->buffer->Data());
        source->size = size_t(source->buffer->Size());
    } else {
        source->reader = std::make_unique<FileReader>(path);
        // The new source has not been pushed yet, so a failure leaves the stack and the reported
        // position as they were.
        if (source->reader->Failed()) {
            m_context.Fail("Unable to open include file %s\n", path.CText());
            return Stop();
        }
    }
    source->file = path;
    m_sources[m_depth]->savedLine = m_context.Line();
    m_sources[++m_depth] = std::move(source);
    m_context.SetPosition(path, 1);
    return true;
}

bool reactFlexLexer::Stop()
{
    // No method clears this flag, so every later yylex returns 0. The false result lets callers
    // fail in one statement.
    m_stopped = true;
    return false;
}

bool reactFlexLexer::EndOfFile()
{
    // The main source stays in place until the lexer is destroyed.
    if (m_depth <= 0)
        return false;
    // Frees the finished include, closing its reader or dropping its buffer, before the depth
    // falls to the includer.
    m_sources[m_depth--].reset();
    const Source& includer = *m_sources[m_depth];
    m_context.SetPosition(includer.file, includer.savedLine);
    return true;
}

int32_t reactFlexLexer::Integer(const char* digits, int base)
{
    // A number wider than 32 bits keeps its low bits.
    uint32_t value = 0;
    // Expects bare digits without a base prefix: "1F" in base 16 gives 1 * 16 + 15 = 31. Unsigned
    // arithmetic makes overflow wrap, so "FFFFFFFF" ends up as -1.
    for (const char* c = digits; *c; ++c)
        value = value * uint32_t(base) + uint32_t(vyk::HexDigit(uint8_t(*c)));
    m_value.integer = int32_t(value);
    return REACT_INT;
}

int32_t reactFlexLexer::Real(const char* digits, int32_t unit)
{
    // Parsing stops at the first character that can't belong to the number.
    float value = strtof(digits, nullptr);
    // 90 degrees becomes 90 * pi / 180, about 1.57, and 45 frames become 1.5 seconds.
    if (unit == kDegrees)
        value = value * kPi * kDegreesToHalfTurns;
    else if (unit == kFrames)
        value = value * kSecondsPerFrame;
    m_value.real = value;
    return REACT_FLOAT;
}

int32_t reactFlexLexer::Name(int32_t token, const char* text, size_t length)
{
    // The failure is recorded but scanning goes on, with the name cut to 39 characters.
    if (length >= size_t(kNameBuffer))
        m_context.Fail("Name %.39s... of %d characters or more in file %s at line %d\n", text, kNameBuffer,
                       m_context.FileText(), m_context.Line());
    // The slots are used in rotation, so the fifth name overwrites the first; a caller that needs
    // a name longer must copy it.
    char* copy = m_names[m_nextName];
    m_nextName = (m_nextName + 1) % kNameSlots;
    size_t n = 0;
    for (; n < length && n < size_t(kNameBuffer - 1); ++n)
        copy[n] = vyk::LowerAscii(text[n]);
    copy[n] = 0;
    m_value.name = copy;
    return token;
}

int32_t reactFlexLexer::Code(int32_t token, int32_t code)
{
    // Shares the integer field with Integer, so the token tells the parser how to read it.
    m_value.integer = code;
    return token;
}

void* reactFlexLexer::Allocate(size_t size)
{
    // Allocate, Reallocate and Release must keep going through the same allocator, since a block
    // can only be grown or freed by the one that made it.
    return vyk::ScannerInput::Allocate(size, vyk::AllocKind::Player);
}

void* reactFlexLexer::Reallocate(void* block, size_t size)
{
    return vyk::ScannerInput::Reallocate(block, size, vyk::AllocKind::Player);
}

void reactFlexLexer::Release(void* block)
{
    vyk::ScannerInput::Release(block);
}
