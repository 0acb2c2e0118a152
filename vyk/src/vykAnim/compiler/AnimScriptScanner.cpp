/*
 * Supplies the generated rules with bytes and turns the text they match into token codes and
 * values. Next hands control to the rules, which call back: ReadInput reads from the topmost entry
 * of a stack of sources, Include pushes an entry and EndOfFile pops one. The current file and line
 * live in the compiler, so every push and pop must keep them in step with the stack. A failed
 * include sets a flag that makes each later Next return 0.
 */
#include "vykAnim/compiler/AnimScriptScanner.h"

#include "vykAnim/compiler/AnimScriptCompiler.h"
#include "vykAnim/compiler/AnimScriptRules.h"
#include "vykFile/fs/FileReader.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/ScannerInput.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykSys/chars/CharClass.h"
#include "vykSys/memory/Allocator.h"

#include <cstdlib>
#include <cstring>

namespace vyk {

namespace {

constexpr float kPi = 3.1415927f;
// One 180th: 90 degrees times kPi times this is about 1.5708 radians.
constexpr float kDegreesToHalfTurns = 0.0055555557f;

} // namespace

// One file being read: the main file or an include.
struct AnimScriptScanner::Source {
    // Null for text held in memory, in which case the three fields below are used instead. The
    // bytes behind text are not copied, so they must outlive the scan.
    std::unique_ptr<FileReader> reader;
    const char* text = nullptr;
    size_t size = 0;
    size_t position = 0;
    String file;
    // The line the file had reached when it included the next one.
    int32_t savedLine = 0;
};

AnimScriptScanner::AnimScriptScanner(AnimScriptCompiler& compiler, const String& path) : m_compiler(compiler)
{
    auto source = std::make_unique<Source>();
    source->reader = std::make_unique<FileReader>(path);
    source->file = path;
    m_compiler.SetPosition(path, 1);
    // Returning here leaves m_opened false and the stack empty, so Next gives 0 without ever
    // reaching ReadInput.
    if (source->reader->Failed()) {
        m_compiler.Fail("Unable to open animation script %s\n", path.CText());
        return;
    }
    PushSource(std::move(source));
    Start(path);
}

AnimScriptScanner::AnimScriptScanner(AnimScriptCompiler& compiler, const char* text, size_t size, const String& file)
    : m_compiler(compiler)
{
    auto source = std::make_unique<Source>();
    source->text = text;
    source->size = size;
    source->file = file;
    PushSource(std::move(source));
    Start(file);
}

AnimScriptScanner::~AnimScriptScanner()
{
    if (m_rules)
        AnimScriptRules::Destroy(m_rules);
}

void AnimScriptScanner::Start(const String& file)
{
    m_compiler.SetPosition(file, 1);
    m_rules = AnimScriptRules::Create(this);
    m_opened = m_rules != nullptr;
}

void AnimScriptScanner::PushSource(std::unique_ptr<Source> source)
{
    // m_depth starts at -1, so the main file lands in slot 0. There is no bounds check here:
    // Include refuses at kMaxIncludeDepth, which makes slot 10 the last one used of the 11.
    m_sources[++m_depth] = std::move(source);
}

int32_t AnimScriptScanner::Next()
{
    // Cleared first, so a token that carries no value shows zeros and a null text instead of the
    // previous token's value.
    m_value = AnimScriptTokenValue();
    return m_opened && !m_stopped ? AnimScriptRules::Next(m_rules) : 0;
}

int32_t AnimScriptScanner::ReadInput(char* buffer, size_t size, size_t carried)
{
    m_carriedBytes += int64_t(carried);
    Source& source = *m_sources[m_depth];
    if (source.reader) {
        return ScannerInput::Fill(*source.reader, buffer, size);
    }
    // The smaller of what is left and what fits: with 10 bytes, position 8 and room for 4, it
    // copies 2. The next call returns 0, the end of this source.
    const size_t count = source.size - source.position < size ? source.size - source.position : size;
    memcpy(buffer, source.text + source.position, count);
    source.position += count;
    return int32_t(count);
}

void AnimScriptScanner::NewLine()
{
    m_compiler.SetLine(m_compiler.Line() + 1);
}

void AnimScriptScanner::BeginInclude(bool optional, bool templateOnly)
{
    m_optionalInclude = optional;
    if (templateOnly)
        m_doInclude = m_compiler.ApIncludeFlag();
}

bool AnimScriptScanner::Include(const char* name)
{
    // Both flags are taken and reset before any early return, so the settings of one include
    // directive cannot leak into the next.
    const bool doInclude = m_doInclude;
    const bool optional = m_optionalInclude;
    m_doInclude = true;
    m_optionalInclude = false;
    if (!doInclude)
        return false;
    if (strlen(name) > size_t(kMaxIncludeNameLength)) {
        m_compiler.Fail("Include name %.40s... longer than %d characters in file %s at line %d\n", name,
                        kMaxIncludeNameLength, m_compiler.FileText(), m_compiler.Line());
        return Stop();
    }
    // Tested on the bare name, before it is joined to the folder path.
    if (!ScannerInput::IsContainedName(name)) {
        m_compiler.Fail("Include %s is not below the entity-template folder in file %s at line %d\n", name,
                        m_compiler.FileText(), m_compiler.Line());
        return Stop();
    }
    ResourceManager* resources = ResourceManager::Instance();
    FileSystem* files = FileSystem::Default();
    if (!m_includesAllowed || !resources || !files) {
        m_compiler.Fail("Unable to open include file %s in file %s at line %d\n", name, m_compiler.FileText(),
                        m_compiler.Line());
        return Stop();
    }
    String path = resources->GetRootPath();
    path += resources->GetTypeDirectory(kResourceEntityTemplate);
    path.AppendCText(name);
    // An absent optional include is passed over: false without Stop, so the scan goes on in the
    // current file.
    if (optional && !files->FileExists(path))
        return false;
    if (m_depth >= kMaxIncludeDepth) {
        m_compiler.Fail("Includes nested too deeply in file %s at line %d\n", m_compiler.FileText(), m_compiler.Line());
        return Stop();
    }
    auto source = std::make_unique<Source>();
    source->reader = std::make_unique<FileReader>(path);
    if (source->reader->Failed()) {
        m_compiler.Fail("Unable to open include file %s in file %s at line %d\n", path.CText(), m_compiler.FileText(),
                        m_compiler.Line());
        return Stop();
    }
    source->file = path;
    // Must come before PushSource, which moves m_depth to the new source, and before SetPosition,
    // which sets the line to 1.
    m_sources[m_depth]->savedLine = m_compiler.Line();
    PushSource(std::move(source));
    m_compiler.SetPosition(path, 1);
    return true;
}

bool AnimScriptScanner::Stop()
{
    m_stopped = true;
    return false;
}

bool AnimScriptScanner::EndOfFile()
{
    // The main file's source stays on the stack; only includes are popped, and the line saved by
    // Include is put back.
    if (m_depth <= 0)
        return false;
    m_sources[m_depth--].reset();
    const Source& includer = *m_sources[m_depth];
    m_compiler.SetPosition(includer.file, includer.savedLine);
    return true;
}

int32_t AnimScriptScanner::Integer(int32_t token, const char* digits, int base)
{
    // A number wider than 32 bits keeps its low bits.
    uint32_t value = 0;
    // Unsigned arithmetic makes the overflow well defined: "1ffffffff" in base 16 ends as
    // 0xffffffff, which is stored as -1.
    for (const char* c = digits; *c; ++c) {
        // The rules pass digits of the base alone.
        value = value * uint32_t(base) + uint32_t(HexDigit(uint8_t(*c)));
    }
    m_value.integer = int32_t(value);
    return token;
}

int32_t AnimScriptScanner::Real(const char* digits, int32_t unit)
{
    // strtof stops at the first character that cannot continue the number. With kFrames, 15
    // becomes about 0.5 seconds.
    float value = strtof(digits, nullptr);
    if (unit == AnimScriptRules::kDegrees)
        value = value * kPi * kDegreesToHalfTurns;
    else if (unit == AnimScriptRules::kFrames)
        value = value * kSecondsPerFrame;
    m_value.real = value;
    return FLOAT;
}

int32_t AnimScriptScanner::Text(int32_t token, const char* text, size_t length, bool suffixed)
{
    // The slots form a ring: the sixteenth text token after this one overwrites it, so a text
    // needed for longer must be copied.
    char* copy = m_texts[m_nextText];
    m_nextText = (m_nextText + 1) % kTextSlots;
    const char* externName = suffixed ? m_compiler.CurrentExternName() : nullptr;
    // The 2 is for the "::" before the extern name: "Idle" with the extern name "door" becomes
    // "idle::door". Only the token's own letters are lower-cased.
    const size_t suffixLength = externName ? 2 + strlen(externName) : 0;
    // The limit counts the suffix too. After the error the token is still returned, cut to 99
    // characters, and scanning continues.
    if (length + suffixLength > size_t(kMaxTokenLength))
        m_compiler.Fail("Token %.40s... longer than %d characters in file %s at line %d\n", text, kMaxTokenLength,
                        m_compiler.FileText(), m_compiler.Line());
    size_t n = 0;
    for (size_t i = 0; i < length && n < size_t(kMaxTokenLength); ++i)
        copy[n++] = LowerAscii(text[i]);
    for (size_t i = 0; externName && i < suffixLength && n < size_t(kMaxTokenLength); ++i)
        copy[n++] = i < 2 ? ':' : externName[i - 2];
    // n is at most kMaxTokenLength and a slot has one byte more, so the terminator fits.
    copy[n] = 0;
    m_value.text = copy;
    return token;
}

int32_t AnimScriptScanner::Identifier(const char* text, size_t length)
{
    // Text runs first because the function lookup uses its lower-cased, possibly shortened copy.
    Text(STRING, text, length, false);
    return m_compiler.IsFunction(m_value.text) ? FNCLABEL : STRING;
}

void AnimScriptScanner::SelectTable(int32_t table)
{
    m_compiler.SelectTable(AnimScriptCompiler::TableKind(table));
}

// Ignores case and needs the whole name: "ST_End" matches, "st_ending" fails at the last check. A
// shorter text mismatches at its terminator, so nothing beyond it is read.
bool AnimScriptRules::IsEndState(const char* text)
{
    const char* end = "st_end";
    for (; *end; ++text, ++end) {
        if (LowerAscii(*text) != *end)
            return false;
    }
    return *text == 0;
}

void* AnimScriptRules::Allocate(size_t size)
{
    return ScannerInput::Allocate(size, AllocKind::Animation);
}

void* AnimScriptRules::Reallocate(void* block, size_t size)
{
    return ScannerInput::Reallocate(block, size, AllocKind::Animation);
}

void AnimScriptRules::Release(void* block)
{
    ScannerInput::Release(block);
}

} // namespace vyk
