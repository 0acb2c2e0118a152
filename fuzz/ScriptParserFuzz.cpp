// Feeds arbitrary text to the script parser: as a script file into a package, as a run of statements
// and as one expression. Whatever parses is written back as source text, which must read back and
// write again to the same text. The parser must end on every text without reading past it; deep
// nesting is refused by the parser's own limits, so no input can exhaust the stack of the parser, of the
// writers or of the trees' destruction.
//
// The seeds (corpus/ScriptParserFuzz) include a large one written by the target: run it with the
// environment variable VYK_SCRIPT_SEEDS naming a folder. It holds a package of some hundred scripts,
// since faults of size only show on inputs far beyond the fuzzer's default length.

#include "fuzz/FuzzSupport.h"
#include "tests/support/CountingNativeType.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/parser/SourceTextOut.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/parser/TextOut.h"
#include "vykScript/source/Expression.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/source/ScriptSource.h"
#include "vykScript/source/Statement.h"
#include "vykSys/log/DebugLog.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace ScriptParserFuzz {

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

// A script with states, sequences, events and data of every kind the parser reads; "#" stands for its
// number.
constexpr const char* kSeedScript = R"(
/** Doors of one kind, number #. */
script Door# : Creature
{
    enum Kind { Wooden, Iron, Portcullis, }

    data Kind kind = Iron;
    data float openTime(0.1..30.0) = 1.75;
    data int pulls(>=0, <100);
    data bool locked = false;
    data string keyName;

    group(Use) function bool TryOpen(Creature user)
    {
        if (locked and pulls < 3)
        {
            user.Say("It is locked.");
            return false;
        }
        branch Opening;
        return true;
    }

    event Used(Creature user)
    {
        set pulls = pulls + 1;
        while (pulls > 10 or not locked)
        {
            set pulls = pulls - (2 * 3 + 1) / 4;
        }
    }

Opening:
    sequence start()
        data float elapsed;
    {
        PlayAnim("open", false);
        while (elapsed < openTime)
        {
            sleep;
            set elapsed = elapsed + 0.033333335;
        }
        branch Open;
    }

Open:
    group(Use) function bool IsOpen()
    {
        return true;
    }
}
)";

void WriteSeeds(const char* folder)
{
    std::string package;
    for (int i = 0; i < 120; ++i) {
        std::string script = kSeedScript;
        for (size_t at; (at = script.find('#')) != std::string::npos;)
            script.replace(at, 1, std::to_string(i));
        package += script;
    }
    fuzz::WriteSeed(folder, "many-scripts.vys", package);
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::WriteSeedsWhenAsked("VYK_SCRIPT_SEEDS", WriteSeeds);
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    const std::unique_ptr<char[]> text = fuzz::TextOf(data, size);
    const size_t length = strlen(text.get());
    fuzz::ScriptManagerScope manager;
    manager->RegisterNativeType(new CountingNativeType("sound"));
    ParseAsScripts(text.get());
    ParseAsStatements(text.get(), length);
    ParseAsExpression(text.get());
    fuzz::SilentLog silent;
    vyk::ScriptManager::Instance()->Messages().Flush(&silent);
    return 0;
}

} // namespace ScriptParserFuzz
