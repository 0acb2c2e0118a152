// Parsing speed of the script reader over a generated package of about 5 MB of script source: script
// declarations with enums, data with limits and initializers, states, methods with locals, and bodies
// of latent code (serial and parallel blocks, loops, sleeps, branches), expressions and comments. The
// time covers building the whole source model and its syntax trees and releasing them again. Writing
// the parsed package back as source text is measured too, script by script and as one text.

#include "vykScript/core/ScriptManager.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/parser/SourceTextOut.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/source/ScriptSource.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Reached by adding whole scripts, so the real text is somewhat longer.
constexpr size_t kTextSize = 5 * 1024 * 1024;

// The names must be filled in before anything else is made, since Name takes a remainder by their
// number. Make does this first.
class ScriptTextMaker {
public:
    // Meant for one call per object: a second one would add the same 300 names again and go on
    // from where the random sequence stopped.
    std::string Make()
    {
        const char* stems[] = {"guard", "Target", "health", "Speed", "door", "Player", "timer", "Anim", "waypoint", "Look"};
        for (int i = 0; i < 300; ++i)
            m_names.push_back(std::string(stems[i % 10]) + (i % 3 == 0 ? "_" : "") + std::to_string(i / 10));
        std::string text;
        text.reserve(kTextSize + 8192);
        for (int script = 0; text.size() < kTextSize; ++script)
            AddScript(text, script);
        return text;
    }

private:
    std::string Name() { return m_names[m_random() % m_names.size()]; }
    std::string Number() { return std::to_string(m_random() % 1000); }
    // Makes a name, a number, a member call or an indexed name, the building blocks of both
    // Expression and Condition.
    std::string Operand()
    {
        switch (m_random() % 4) {
        case 0: return Name();
        case 1: return Number();
        case 2: return Name() + "." + Name() + "(" + Number() + ")";
        default: return Name() + "[" + Number() + "]";
        }
    }
    // One possible result is "door3 * 17 - (timer2[5] + 40.5)". The parentheses and mixed
    // operators give the parser a tree of several levels.
    std::string Expression() { return Operand() + " * " + Operand() + " - (" + Operand() + " + " + Number() + ".5)"; }
    std::string Condition() { return Operand() + " >= " + Number() + " and not " + Operand(); }

    // Appends statements to the text and calls itself for the bodies of blocks. Names are picked
    // freely and return or sleep may appear in any method, which is enough for text that is parsed
    // and never compiled.
    void AddStatements(std::string& text, const std::string& indent, int count, int depth)
    {
        for (int i = 0; i < count; ++i) {
            // Cases 5 to 7 open blocks and can be drawn at depth 0 and 1 only. At depth 2 just the
            // five flat cases remain, so the recursion ends.
            switch (m_random() % (depth < 2 ? 8 : 5)) {
            case 0: text += indent + "set " + Name() + " = " + Expression() + ";\r\n"; break;
            case 1: text += indent + Name() + "." + Name() + "(" + Operand() + ", \"" + Name() + "\", " + Number() + ");\r\n"; break;
            case 2: text += indent + "sleep; // " + Name() + "\r\n"; break;
            case 3: text += indent + "if (" + Condition() + ")\r\n" + indent + "    branch " + Name() + ";\r\n"; break;
            case 4: text += indent + "return " + Expression() + ";\r\n"; break;
            case 5:
                text += indent + "while (" + Operand() + " < " + Number() + ")\r\n" + indent + "{\r\n";
                AddStatements(text, indent + "    ", 3, depth + 1);
                text += indent + "}\r\n";
                break;
            case 6:
                text += indent + (m_random() % 2 ? "parallel" : "serial") + "\r\n" + indent + "{\r\n";
                AddStatements(text, indent + "    ", 3, depth + 1);
                text += indent + "}\r\n";
                break;
            // The first branch is a block in braces and the second a single call without them, so
            // both forms get parsed.
            default:
                text += indent + "if (" + Condition() + ")\r\n" + indent + "{\r\n";
                AddStatements(text, indent + "    ", 2, depth + 1);
                text += indent + "}\r\n" + indent + "else\r\n" + indent + "    " + Name() + "();\r\n";
                break;
            }
        }
    }

    // head is everything before the parameter list, such as "event Hit". The local data stands
    // between the head and the opening brace, where the script language expects it.
    void AddMethod(std::string& text, const char* head)
    {
        text += std::string("    ") + head + "(int " + Name() + ", float " + Name() + " = 1.5)\r\n";
        text += "        data int " + Name() + "(0.." + Number() + ") = " + Number() + ";\r\n    {\r\n";
        AddStatements(text, "        ", 8, 0);
        text += "    }\r\n";
    }

    // Script and enumeration names carry the number and stay unique. The base is a random name
    // that none of the scripts declares, since parsing does not need to find it.
    void AddScript(std::string& text, int script)
    {
        text += "/* Script " + std::to_string(script) + ": generated for the parser benchmark. */\r\n";
        text += "script Bench" + std::to_string(script) + " : " + Name() + "\r\n{\r\n";
        // Covers an explicit value in the middle of the list and a comma after the last name.
        text += "    enum Mood" + std::to_string(script) + " { Calm, Angry = " + Number() + ", Sad, }\r\n";
        text += "    /** A tuned value. */\r\n";
        // Gives the member two limits in one list, a range and a single upper bound, followed by
        // an initializer.
        text += "    group(Tuning) data float " + Name() + "(0.0.." + Number() + ".5, <=" + Number() + ") = " + Number() + ".25;\r\n";
        text += "    data string " + Name() + " = \"Hello, \\\"" + Name() + "\\\"\\n\";\r\n";
        text += "    data array[4]<int> " + Name() + ";\r\n";
        AddMethod(text, "sequence start");
        AddMethod(text, "private function int Think");
        // The methods written after this label belong to the state, so "sequence start" occurs
        // once outside it and once within.
        text += "Alert:\r\n";
        AddMethod(text, "sequence start");
        AddMethod(text, "event Hit");
        text += "}\r\n\r\n";
    }

    // A fixed seed, so repeated runs of one build parse the same text.
    std::mt19937 m_random{7};
    std::vector<std::string> m_names;
};

// Made on first use and shared by the three benchmarks, each of which asks for it before its
// timing loop.
const std::string& ScriptText()
{
    static const std::string text = ScriptTextMaker().Make();
    return text;
}

// Returns the whole source model, or null when the text does not parse. The reader lives only for
// this call, while the model is kept alive by the returned pointer.
vyk::RefCountPtr<vyk::PackageSource> ParsePackage(const std::string& text)
{
    vyk::RefCountPtr<vyk::PackageSource> package(new vyk::PackageSource(0));
    vyk::TextIn reader(text.c_str(), -1, 1);
    if (!reader.ParseScripts(package.Get()))
        return nullptr;
    return package;
}

void BM_ParsePackage(benchmark::State& state)
{
    const std::string& text = ScriptText();
    vyk::ScriptManager::Create(20000);
    size_t scripts = 0;
    for (auto _ : state) {
        // Declared inside the loop so that the model is released at the end of each pass, within
        // the measured time.
        vyk::RefCountPtr<vyk::PackageSource> package = ParsePackage(text);
        if (!package) {
            state.SkipWithError("the generated package does not parse");
            break;
        }
        // Every pass parses the same text, so the count of the last one holds for all.
        scripts = package->Scripts().Count();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["scripts"] = static_cast<double>(scripts);
    vyk::ScriptManager::Instance()->Messages().Flush();
    vyk::ScriptManager::Destroy();
}

// Parses once before the loop, so the time covers writing alone. Each script goes into a string of
// its own, which is built and freed again within the measured time.
void BM_WritePackage(benchmark::State& state)
{
    const std::string& text = ScriptText();
    vyk::ScriptManager::Create(20000);
    vyk::RefCountPtr<vyk::PackageSource> package = ParsePackage(text);
    int64_t written = 0;
    for (auto _ : state) {
        for (const auto& entry : package->Scripts()) {
            vyk::String out;
            vyk::SourceTextOut(out, 0, "\r\n").WriteScript(*entry.second);
            // Added up over all passes, so the sum is reported below without multiplying by the
            // iterations.
            written += out.Length();
        }
    }
    state.SetBytesProcessed(written);
    package = nullptr;
    // The package is let go by hand just before this. As a local it would otherwise last to the
    // end of the function, past Destroy.
    vyk::ScriptManager::Instance()->Messages().Flush();
    vyk::ScriptManager::Destroy();
}

// Writes every script of a package as one text, as a package's scripts of one file are written: the
// text is gathered whole and handed over once.
class OneTextOut : public vyk::SourceTextOut {
public:
    // Uses the same indentation and line end as BM_WritePackage, so the two differ only in how the
    // text is gathered.
    explicit OneTextOut(vyk::String& output) : SourceTextOut(output, 0, "\r\n") {}
    void WriteScripts(const vyk::PackageSource& package)
    {
        // Needs its name: an unnamed scope would end on this line, before the first script is
        // written, instead of lasting to the end of the method.
        const WriteScope scope(*this);
        for (const auto& entry : package.Scripts())
            WriteScript(*entry.second);
    }
};

// Writes the same scripts as BM_WritePackage into a single string, to show what gathering them in
// one text costs or saves.
void BM_WritePackageOneText(benchmark::State& state)
{
    const std::string& text = ScriptText();
    vyk::ScriptManager::Create(20000);
    vyk::RefCountPtr<vyk::PackageSource> package = ParsePackage(text);
    int64_t written = 0;
    for (auto _ : state) {
        vyk::String out;
        // The writer is a temporary and ends with this statement, so the text is complete when its
        // length is read.
        OneTextOut(out).WriteScripts(*package);
        written += out.Length();
    }
    state.SetBytesProcessed(written);
    package = nullptr;
    vyk::ScriptManager::Instance()->Messages().Flush();
    vyk::ScriptManager::Destroy();
}

BENCHMARK(BM_ParsePackage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePackage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePackageOneText)->Unit(benchmark::kMillisecond);

} // namespace
