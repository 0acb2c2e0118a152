// Feeds arbitrary text to the script parser: as a script file into a package, as a run of statements
// and as one expression. Whatever parses is written back as source text, which must read back and
// write again to the same text. The parser must end on every text without reading past it; deep
// nesting is refused by the parser's own limits, so no input can exhaust the stack of the parser, of the
// writers or of the trees' destruction.

#include "fuzz/FuzzSupport.h"
#include "tests/support/CountingNativeType.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/parser/SourceTextOut.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/parser/TextOut.h"
#include "vykScript/source/Expression.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/source/ScriptSource.h"
#include "vykScript/source/Statement.h"
#include "vykSys/debug/DebugLog.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

vyk::String Written(const vyk::ScriptSource& script)
{
    vyk::String text;
    vyk::SourceTextOut(text, 0, "\r\n").WriteScript(script);
    return text;
}

// A script written back reads back, and writing what was read gives the same text again.
void CheckRoundTrip(const vyk::ScriptSource& script)
{
    const vyk::String text = Written(script);
    vyk::TextIn reader(text.CText(), -1, 1);
    vyk::RefCountPtr<vyk::ScriptSource> again = reader.ParseFile();
    if (!again)
        abort();
    reader.SkipTrailing();
    if (!reader.AtEnd() || !(Written(*again) == text))
        abort();
}

void ParseAsScripts(const char* text)
{
    vyk::RefCountPtr<vyk::PackageSource> package(new vyk::PackageSource(0));
    vyk::TextIn reader(text, -1, 1);
    reader.ParseScripts(package.Get());
    for (const auto& entry : package->Scripts())
        CheckRoundTrip(*entry.second);
}

void ParseAsStatements(const char* text, size_t length)
{
    vyk::TextIn reader(text, -1, 1);
    vyk::String written;
    // A statement takes one character at least.
    for (size_t statements = 0; !reader.AtEnd(); ++statements) {
        if (statements > length)
            abort();
        vyk::RefCountPtr<vyk::Statement> node = reader.ParseStatement(true);
        if (!node)
            break;
        vyk::TextOut(written).WriteStatement(node.Get());
        vyk::SourceTextOut(written, 1, "\n").WriteStatement(node.Get());
    }
}

void ParseAsExpression(const char* text)
{
    vyk::TextIn reader(text, -1, 1);
    vyk::RefCountPtr<vyk::Expression> node = reader.ParseExpression();
    if (!node)
        return;
    vyk::String written;
    vyk::TextOut(written).WriteExpression(node.Get());
    vyk::SourceTextOut(written, 0, "\n").WriteExpression(node.Get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::unique_ptr<char[]> text = fuzz::TextOf(data, size);
    const size_t length = strlen(text.get());
    fuzz::ScriptManagerScope manager;
    manager->RegisterNativeType(new CountingNativeType("sound"));
    ParseAsScripts(text.get());
    ParseAsStatements(text.get(), length);
    ParseAsExpression(text.get());
    fuzz::SilentLog silent;
    vyk::ScriptMessageLog::Instance().Flush(&silent);
    return 0;
}
