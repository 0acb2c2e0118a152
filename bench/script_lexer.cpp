// Lexing speed of the script text reader over about 5 MB of generated script source: declarations,
// statements and expressions over a few hundred names in mixed case, numbers, strings and comments.

#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptToken.h"
#include "vykScript/parser/TextIn.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// The loop below tests this before each script, so the text ends slightly above it.
constexpr size_t kTextSize = 5 * 1024 * 1024;

// Fills fixed sentence patterns with random names and numbers. The text is only split into tokens,
// so names need no declaration and may repeat anywhere.
std::string MakeScriptText()
{
    std::mt19937 random(7);
    std::vector<std::string> names;
    const char* stems[] = {"guard", "Target", "health", "Speed", "door", "Player", "timer", "Anim", "waypoint", "LOOK"};
    // Ten stems with the numbers 0 to 39 give 400 different names, every third with an underscore:
    // 0 gives "guard_0", 1 gives "Target0" and 13 gives "Speed1".
    for (int i = 0; i < 400; ++i)
        names.push_back(std::string(stems[i % 10]) + (i % 3 == 0 ? "_" : "") + std::to_string(i / 10));
    // Both helpers advance the same generator, so every call moves on the text that follows.
    auto name = [&] { return names[random() % names.size()]; };
    auto number = [&] { return std::to_string(random() % 1000); };

    std::string text;
    text.reserve(kTextSize + 4096);
    for (int script = 0; text.size() < kTextSize; ++script) {
        text += "// Script " + std::to_string(script) + ": generated for the lexer benchmark.\r\n";
        text += "native script " + name() + " : " + name() + "\r\n{\r\n";
        text += "    /** Documentation of a data member,\r\n        over two lines. */\r\n";
        // A range such as 0.0..417.5 makes the reader tell the two range dots from a decimal
        // point.
        text += "    data float " + name() + "(0.0.." + number() + ".5) = " + number() + ".25;\r\n";
        // The backslashes are doubled for C++, so the script itself holds escaped quotes and an
        // escaped line end inside the string.
        text += "    data string " + name() + " = \"Hello, \\\"" + name() + "\\\"\\n\";\r\n";
        text += "    enum " + name() + " { " + name() + ", " + name() + " = " + number() + ", }\r\n";
        text += "    function int " + name() + "(int " + name() + ", float " + name() + ")\r\n    {\r\n";
        for (int line = 0; line < 12; ++line) {
            switch (random() % 5) {
            case 0: text += "        if (" + name() + " >= " + number() + " and not " + name() + ")\r\n"; break;
            case 1: text += "        set " + name() + " = " + name() + " * " + number() + " - " + name() + ";\r\n"; break;
            case 2: text += "        " + name() + "." + name() + "(" + name() + ", \"" + name() + "\", " + number() + ");\r\n"; break;
            case 3: text += "        while (" + name() + "[" + number() + "] <= " + name() + ") sleep; /* wait */\r\n"; break;
            default: text += "        return " + name() + " + " + number() + "." + number() + ";\r\n"; break;
            }
        }
        text += "    }\r\n}\r\n\r\n";
    }
    return text;
}

const std::string& ScriptText()
{
    static const std::string text = MakeScriptText();
    return text;
}

// Runs through the whole text once per pass. The manager is created and made the current instance
// before any reader exists, and deleted after the last one is gone.
void Lex(benchmark::State& state, bool skipComments)
{
    const std::string& text = ScriptText();
    vyk::ScriptManager* manager = new vyk::ScriptManager(1000);
    vyk::ScriptManager::SetInstance(manager);
    int64_t tokens = 0;
    for (auto _ : state) {
        // A new reader for each pass starts again at the beginning of the text.
        vyk::TextIn reader(text.c_str(), -1, 1);
        int32_t code = 0;
        int32_t value = 0;
        // The end token stops the loop and is not counted.
        for (reader.NextToken(code, value, skipComments); code != vyk::kTokenEnd;
             reader.NextToken(code, value, skipComments))
            ++tokens;
        // Keeps the optimizer from treating the last value as unused.
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    // The count runs over all passes and is divided by the elapsed time, giving tokens per second.
    state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
    delete manager;
}

void BM_LexSkippingComments(benchmark::State& state) { Lex(state, true); }
void BM_LexReturningComments(benchmark::State& state) { Lex(state, false); }

BENCHMARK(BM_LexSkippingComments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LexReturningComments)->Unit(benchmark::kMillisecond);

} // namespace
