// Speed of the script compiler over a generated package of about 5 MB of script source that compiles
// without messages: chains of scripts deriving from one root, with enumerations, data of every kind,
// states, functions with defaults, events and sequences, and bodies using every construct (operators
// with their conversions, member access, indexing of arrays and maps, calls of every form, super and
// default, loops, branches, serial and parallel blocks). Measured: the compile step alone (the package is
// parsed again outside the timing for each pass, since a compile takes over its source trees), parse plus
// compile, and as the reference Lua 5.4 compiling the same program written as Lua text.

#include "vykScript/compiler/Compiler.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/source/PackageSource.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace {

// A lower bound, not an exact size: scripts are added whole until the script text reaches it, so
// the text ends a little above. The Lua text is not measured against it and comes out at whatever
// length the same constructs take.
constexpr size_t kTextSize = 5 * 1024 * 1024;
// Scripts per inheritance chain below the root.
constexpr int kChain = 8;

// One piece of program in both languages.
struct Code {
    // Both strings must describe the same construct, so a change to one calls for the matching
    // change in the other.
    std::string script;
    std::string lua;
};

// Joins each language with its own kind, so pieces put together in one order keep that order in
// both texts.
Code operator+(const Code& a, const Code& b) { return {a.script + b.script, a.lua + b.lua}; }

// The generator is driven by one random sequence, so adding, removing or reordering a single Pick
// changes all the text that follows, and timings from before and after such a change are taken
// over different programs.
class ProgramMaker {
public:
    void Make(std::string& script, std::string& lua)
    {
        // The extra 64 KB leaves room for the last script, which starts below the limit and runs
        // past it. Outgrowing the reserve would only cost a reallocation.
        script.reserve(kTextSize + 65536);
        lua.reserve(kTextSize + 65536);
        AddRoot(script, lua);
        // Counting starts at 1 because AddScript starts a chain where the number leaves remainder
        // 1.
        for (int k = 1; script.size() < kTextSize; ++k)
            AddScript(script, lua, k);
    }

private:
    // Yields 0 to n - 1. n must be above 0, since a remainder by zero is undefined.
    int Pick(int n) { return int(m_random() % uint32_t(n)); }
    std::string Number() { return std::to_string(Pick(1000)); }

    // Makes the smallest integer expression, one without operators of its own around it. It names
    // the local i, members of Root and members numbered with m_k, so it fits only inside a body
    // that declares i, and only after AddScript has set m_k.
    Code IntAtom()
    {
        const std::string k = m_k;
        switch (Pick(9)) {
        case 0: return {"i", "i"};
        case 1: return {"count", "self.count"};
        case 2: return {"v" + k, "self.v" + k};
        // Lua arrays are counted from 1 here, so the script index runs from 0 to 7 and the Lua
        // index from 1 to 8. The array a below has four elements and follows the same rule.
        case 3: return {"slots[" + std::to_string(Pick(8)) + "]", "self.slots[" + std::to_string(Pick(8) + 1) + "]"};
        case 4:
            return {"a" + k + "[" + std::to_string(Pick(4)) + "]",
                    "self.a" + k + "[" + std::to_string(Pick(4) + 1) + "]"};
        // The script call leaves out scale and so uses the declared default. Lua has no default
        // arguments, so the 2.0 is written out and must follow the default in Root.
        case 5: return {"Step(" + Number() + ")", "self:Step(" + Number() + ", 2.0)"};
        case 6: return {"peer.Step(i, 0.5)", "self.peer:Step(i, 0.5)"};
        // Busy is declared as 4 in Root's enumeration, and the Lua text has no enumeration, so the
        // number stands there directly. Both have to change together.
        case 7: return {"(Busy - 1)", "(4 - 1)"};
        default: {
            // Drawn once and used twice, so that both languages get the same literal.
            const std::string n = Number();
            return {n, n};
        }
        }
    }

    // Builds a random tree of operators. Each level lowers depth by one and depth 0 gives an atom,
    // so IntExpr(3) holds at most 8 atoms; one call in three stops earlier. Every operation is put
    // in parentheses, so differing operator precedence cannot give the two texts different trees.
    Code IntExpr(int depth)
    {
        if (depth == 0 || Pick(3) == 0)
            return IntAtom();
        static const char* const ops[] = {" + ", " - ", " * ", " / ", " % "};
        // Must stay in the same order as ops, since one index picks from both. Integer division is
        // // in Lua, because / always gives a float there: 7 / 2 is 3.5 and 7 // 2 is 3.
        static const char* const luaOps[] = {" + ", " - ", " * ", " // ", " % "};
        const int op = Pick(5);
        // The operands are built in separate statements so that the left one takes its random
        // numbers first. Inside a single sum the compiler could choose either order, and the text
        // would depend on it.
        const Code a = IntExpr(depth - 1);
        const Code b = IntExpr(depth - 1);
        return {"(" + a.script + ops[op] + b.script + ")", "(" + a.lua + luaOps[op] + b.lua + ")"};
    }

    // Mixes an integer atom with float members and literals, so the script compiler has to
    // convert. In script 3, with the atom count and the number 417, it gives "speed * f3 + count /
    // 2.5 - 417.25".
    Code FloatExpr()
    {
        const Code a = IntAtom();
        const std::string n = Number();
        return {"speed * f" + m_k + " + " + a.script + " / 2.5 - " + n + ".25",
                "self.speed * self.f" + m_k + " + " + a.lua + " / 2.5 - " + n + ".25"};
    }

    // Both operands are drawn before the form is chosen, so their random numbers are used up
    // whichever case follows. The three forms compare integers, floats and strings, each joined by
    // a logical operator.
    Code BoolExpr()
    {
        const Code a = IntExpr(1);
        const Code b = IntAtom();
        switch (Pick(3)) {
        case 0: return {a.script + " > 3 and not flag", a.lua + " > 3 and not self.flag"};
        case 1:
            return {"speed <= f" + m_k + " or " + b.script + " == 2",
                    "self.speed <= self.f" + m_k + " or " + b.lua + " == 2"};
        default:
            return {"label == \"x\" or " + a.script + " >= " + b.script,
                    "self.label == \"x\" or " + a.lua + " >= " + b.lua};
        }
    }

    // Each statement brings its own indentation and line end, so the results are simply appended.
    // The same latent value goes to every statement of the block.
    Code Statements(const std::string& indent, int count, int depth, bool latent)
    {
        Code out;
        for (int s = 0; s < count; ++s)
            out = out + Statement(indent, depth, latent);
        return out;
    }

    // Writes one statement, or a block with statements inside it. latent tells whether the body
    // belongs to a sequence: sleep, parallel and branch are written only then, and a plain
    // function such as Step gets ordinary statements in their place.
    Code Statement(const std::string& in, int depth, bool latent)
    {
        const std::string k = m_k;
        // Cases 0 to 7 are flat and the later ones include the nesting blocks. Those can be drawn
        // at depth 0 and 1 only, so a block inside a block holds flat statements and the recursion
        // ends.
        switch (Pick(depth < 2 ? 12 : 8)) {
        case 0: {
            const Code e = IntExpr(3);
            return {in + "set i = " + e.script + ";\n", in + "i = " + e.lua + "\n"};
        }
        case 1: {
            const Code e = FloatExpr();
            return {in + "set f" + k + " = " + e.script + ";\n", in + "self.f" + k + " = " + e.lua + "\n"};
        }
        case 2: {
            const Code e = BoolExpr();
            return {in + "set flag = " + e.script + ";\n", in + "self.flag = " + e.lua + "\n"};
        }
        case 3:
            // With i at 10 the script writes slots[2] and the Lua text slots[3], the same element
            // counted from 1.
            return {in + "set slots[i % 8] = Step(i) + Helper" + k + "(i, 2);\n",
                    in + "self.slots[i % 8 + 1] = self:Step(i, 2.0) + self:Helper" + k + "(i, 2)\n"};
        case 4:
            // A missing key reads as nil in Lua and adding to nil is an error, hence the "or 0".
            // Index 2 in the script and 3 in Lua both mean the third element.
            return {in + "set tally[label] = tally[\"x\"] + a" + k + "[2];\n",
                    in + "self.tally[self.label] = (self.tally[\"x\"] or 0) + self.a" + k + "[3]\n"};
        case 5: return {in + "peer.Poke(i);\n", in + "self.peer:Poke(i)\n"};
        case 6: return {in + "Poke();\n", in + "self:Poke(1)\n"};
        // The Lua form calls Root's function directly with self as the object, so overrides of
        // Poke further down the chain are passed by.
        case 7: return {in + "default.Poke(3);\n", in + "Root.Poke(self, 3)\n"};
        case 8: {
            const Code e = BoolExpr();
            // The inner blocks are indented four more spaces and go one level deeper, which is
            // what brings Statement to its flat cases.
            const Code then = Statements(in + "    ", 2, depth + 1, latent);
            const Code other = Statements(in + "    ", 1, depth + 1, latent);
            return {in + "if (" + e.script + ")\n" + in + "{\n" + then.script + in + "}\n" + in + "else\n" + in +
                        "{\n" + other.script + in + "}\n",
                    in + "if " + e.lua + " then\n" + then.lua + in + "else\n" + other.lua + in + "end\n"};
        }
        case 9: {
            const Code body = Statements(in + "    ", 2, depth + 1, latent);
            // Only a latent loop gives up control on each turn; in Lua the matching step is a
            // coroutine yield.
            const std::string pause = latent ? in + "    sleep;\n" : "";
            const std::string luaPause = latent ? in + "    coroutine.yield()\n" : "";
            return {in + "while (i < " + Number() + ")\n" + in + "{\n" + body.script + in + "    set i = i + 1;\n" +
                        pause + in + "}\n",
                    in + "while i < " + Number() + " do\n" + body.lua + in + "    i = i + 1\n" + luaPause + in +
                        "end\n"};
        }
        case 10:
            if (!latent)
                return {in + "set count = count + 1;\n", in + "self.count = self.count + 1\n"};
            // Two serial blocks run side by side become two Lua coroutines, each started once by
            // the calls at the end. The first yields before its Poke and the second enters Wait.
            return {in + "parallel\n" + in + "{\n" + in + "    serial\n" + in + "    {\n" + in + "        sleep;\n" +
                        in + "        Poke(2);\n" + in + "    }\n" + in + "    serial\n" + in + "    {\n" + in +
                        "        Wait(2);\n" + in + "    }\n" + in + "}\n",
                    in + "local a = coroutine.wrap(function() coroutine.yield() self:Poke(2) end)\n" + in +
                        "local b = coroutine.wrap(function() self:Wait(2) end)\n" + in + "a() b()\n"};
        default:
            if (!latent)
                return {in + "set v" + k + " = super.Step(i, 1.5);\n",
                        in + "self.v" + k + " = " + m_parent + ".Step(self, i, 1.5)\n"};
            // Lua allows return only as the last statement of a block, so the surrounding "if" is
            // needed: other statements may follow this one in the same body.
            return {in + "if (i > 100)\n" + in + "    branch Alert;\n",
                    in + "if i > 100 then\n" + in + "    return self:Branch(\"Alert\")\n" + in + "end\n"};
        }
    }

    // Declares everything the generated bodies rely on: the data, Step, Poke, Wait and the state
    // Alert. A name or a default changed here must also be changed in IntAtom, FloatExpr,
    // BoolExpr, Statement and AddScript.
    void AddRoot(std::string& script, std::string& lua)
    {
        script += R"(script Root
{
    enum Mode { Idle, Busy = 4, Done }
    data int count;
    data float speed = 1.5;
    data bool flag;
    data string label = "root";
    data int slots[8];
    data map<int> tally;
    data Root peer;
    function int Step(int n, float scale = 2.0) { return n + 1; }
    event Poke(int by = 1) { set count = count + by; }
    sequence Wait(int n)
        data int left;
    {
        set left = n;
        while (left > 0)
        {
            set left = left - 1;
            sleep;
        }
    }
    sequence start() {}
Alert:
    function int Step(int n, float scale = 2.0) { return n + 2; }
}

)";
        // The data members have no counterpart here, since Lua tables need no declarations. Branch
        // exists only on this side, for the calls Statement writes where the script has a branch
        // statement.
        lua += R"(Root = {}
Root.__index = Root
function Root:Step(n, scale) return n + 1 end
function Root:Poke(by) self.count = self.count + (by or 1) end
function Root:Wait(n) local left = n while left > 0 do left = left - 1 coroutine.yield() end end
function Root:start() end
function Root:Branch(name) self.state = name end

)";
    }

    // Writes one script in both languages. The number and the parent are set first because the
    // statement makers read them; then the three bodies are drawn, and only after that is the text
    // put together around them.
    void AddScript(std::string& script, std::string& lua, int index)
    {
        m_k = std::to_string(index);
        // Scripts 1, 9, 17 and so on derive from Root, the others from the script before them, so
        // Bench8 ends the chain begun by Bench1. kChain must be at least 2: with 1 the remainder
        // is always 0, and Bench1 would name a Bench0 that is never written.
        m_parent = index % kChain == 1 ? "Root" : "Bench" + std::to_string(index - 1);
        const std::string name = "Bench" + m_k;
        const std::string k = m_k;
        // Step is a plain function, so its body is not latent; the two start sequences are.
        const Code step = Statements("        ", 4, 0, false);
        const Code start = Statements("        ", 8, 0, true);
        const Code alert = Statements("        ", 4, 0, true);
        script += "script " + name + " : " + m_parent + "\n{\n";
        // The number in each member name keeps it apart from the members inherited along the
        // chain.
        script += "    data int v" + k + ";\n    data float f" + k + " = " + k + ".5;\n    data int a" + k + "[4];\n";
        script += "    final function int Helper" + k + "(int x, int y = 3) { return x * y - v" + k + "; }\n";
        script += "    function int Step(int n, float scale = 2.0)\n        data int i;\n    {\n";
        // The local i gets a value before the random statements use it, from both a super call and
        // a call that leaves out y.
        script +=
            "        set i = super.Step(n, scale) + Helper" + k + "(n);\n" + step.script + "        return i;\n    }\n";
        // Each level doubles the amount it hands up: Poke(1) on Bench2 becomes Poke(2) on Bench1
        // and Poke(4) on Root, which adds 4 to count.
        script += "    event Poke(int by = 1)\n    {\n        super.Poke(by * 2);\n        set tally[\"p\"] = "
                  "tally[\"p\"] + by;\n    }\n";
        script += "    sequence start()\n        data int i;\n    {\n" + start.script + "    }\n";
        // The same sequence name is declared again under the state label, giving the script a
        // second start for Alert.
        script += "Alert:\n    sequence start()\n        data int i;\n    {\n" + alert.script + "    }\n}\n\n";

        // Members not found in the table are looked up in the parent's, which is how the Lua side
        // inherits.
        lua += name + " = setmetatable({}, {__index = " + m_parent + "})\n" + name + ".__index = " + name + "\n";
        lua += "function " + name + ":Helper" + k + "(x, y) y = y or 3 return x * y - self.v" + k + " end\n";
        lua += "function " + name + ":Step(n, scale)\n    local i = " + m_parent +
               ".Step(self, n, scale) + self:Helper" + k + "(n)\n" + step.lua + "    return i\nend\n";
        lua += "function " + name + ":Poke(by)\n    by = by or 1\n    " + m_parent +
               ".Poke(self, by * 2)\n    self.tally[\"p\"] = (self.tally[\"p\"] or 0) + by\nend\n";
        // The local is given 0 explicitly, because a Lua local without a value is nil and could
        // not be used in arithmetic.
        lua += "function " + name + ":start()\n    local i = 0\n" + start.lua + "end\n";
        // A Lua table can hold one function per name, so the start sequence of the state is
        // written as a method of its own.
        lua += "function " + name + ":alert()\n    local i = 0\n" + alert.lua + "end\n\n";
    }

    // The fixed seed makes repeated runs of one build measure the same text.
    std::mt19937 m_random{11};
    std::string m_k;
    std::string m_parent;
};

struct Program {
    std::string script;
    std::string lua;
};

// Built on the first call and then shared by all three benchmarks. They call it before their
// timing loops, so generating the text is not measured.
const Program& TheProgram()
{
    static const Program program = [] {
        Program made;
        ProgramMaker().Make(made.script, made.lua);
        return made;
    }();
    return program;
}

// A script manager for one benchmark, and the package the text is read into.
class CompileWorld {
public:
    CompileWorld() : m_manager(vyk::ScriptManager::Create(60000)) {}
    ~CompileWorld()
    {
        // The package has to go before the manager. Left to the member's own destructor, it would
        // be released after this body, when Destroy has already run.
        m_package = nullptr;
        vyk::ScriptManager::Instance()->Messages().Flush();
        vyk::ScriptManager::Destroy();
    }

    // Reads the text as the package "bench", replacing the one before; false when it does not parse.
    bool Read(const std::string& text)
    {
        m_package = nullptr;
        // 5 is the number of characters in "bench", so the two change together.
        const int32_t name = m_manager->Names().Intern("bench", 5);
        m_package = new vyk::Package(name);
        vyk::RefCountPtr<vyk::PackageSource> source(new vyk::PackageSource(name));
        vyk::TextIn reader(text.c_str(), -1, 1);
        // On failure the new package is left without a source, so the callers do not go on to
        // Compile.
        if (!reader.ParseScripts(source.Get()))
            return false;
        m_package->SetSource(source.Get());
        return true;
    }

    // Compiles what was read; false when the compiler had anything to say.
    bool Compile()
    {
        vyk::Compiler().Run();
        // Counted before the flush, so that the answer tells of this run.
        const bool clean = vyk::ScriptManager::Instance()->Messages().Count() == 0;
        vyk::ScriptManager::Instance()->Messages().Flush();
        return clean;
    }

private:
    vyk::ScriptManager* m_manager;
    vyk::RefCountPtr<vyk::Package> m_package;
};

void BM_CompileOnly(benchmark::State& state)
{
    const std::string& text = TheProgram().script;
    CompileWorld world;
    for (auto _ : state) {
        // Dropping the previous package happens inside Read, so it falls into the pause as well.
        state.PauseTiming();
        const bool read = world.Read(text);
        state.ResumeTiming();
        if (!read || !world.Compile()) {
            // SkipWithError only marks the run as failed; the loop has to be left by the break.
            state.SkipWithError("the generated package does not compile clean");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// Read drops the previous package too, so that work is part of the time measured here.
void BM_ParseAndCompile(benchmark::State& state)
{
    const std::string& text = TheProgram().script;
    CompileWorld world;
    for (auto _ : state) {
        if (!world.Read(text) || !world.Compile()) {
            state.SkipWithError("the generated package does not compile clean");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// The chunk is compiled but never called. The Lua text therefore has to be valid syntax, while its
// loops, calls and globals are never exercised.
void BM_LuaLoadBuffer(benchmark::State& state)
{
    const std::string& text = TheProgram().lua;
    lua_State* lua = luaL_newstate();
    for (auto _ : state) {
        // Leaves one value on the stack either way: the compiled function, or the error message
        // that is read below.
        if (luaL_loadbuffer(lua, text.data(), text.size(), "bench") != LUA_OK) {
            state.SkipWithError(lua_tostring(lua, -1));
            break;
        }
        // Without the pop the stack would grow by one function per pass, and the collector could
        // free none of them.
        lua_pop(lua, 1);
    }
    lua_close(lua);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

} // namespace

BENCHMARK(BM_CompileOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndCompile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaLoadBuffer)->Unit(benchmark::kMillisecond);
