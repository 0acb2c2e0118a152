// Speed of the script binding beside Lua 5.4: a script loop of 1,000 calls of a native taking an int, a
// float and an int and answering a float, bound through the adapter the binding generator writes and
// through a hand-written adapter, beside the member called 1,000 times from C++ (not inlined) and Lua
// calling a lua_CFunction 1,000 times; and a call from the engine into a script-defined method through a
// generated invoker, beside ScriptObject::CallMethod with the words packed by hand and lua_pcall. Each
// loop's result is checked against the others before anything is timed.

#include "game/script/binding/NativeAdapter.h"
#include "game/script/binding/ScriptBinding.h"
#include "game/script/binding/ScriptInvoker.h"
#include "game/script/classes/Sbasescript.h"
#include "vykScript/compiler/Compiler.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/source/PackageSource.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Used by the C++ loop only. The script and Lua sources spell out 1000 themselves, so the three
// must change together.
constexpr int32_t kCalls = 1000;

// The order of the declarations matters: the enum below counts them from 0. Each loop feeds its
// sum back in as the next call's b, so every call depends on the one before.
const char* const kScriptSource = R"(
native script Gauge
{
    final native function float Mix(int a, float b, int c);
    final native function float MixByHand(int a, float b, int c);
    final function float Twice(float value)
    {
        return value * 2.0;
    }
    final function float generated()
        data int i;
        data float sum;
    {
        set sum = 0.0;
        set i = 0;
        while (i < 1000)
        {
            set sum = Mix(i, sum, 3);
            set i = i + 1;
        }
        return sum;
    }
    final function float byHand()
        data int i;
        data float sum;
    {
        set sum = 0.0;
        set i = 0;
        while (i < 1000)
        {
            set sum = MixByHand(i, sum, 3);
            set i = i + 1;
        }
        return sum;
    }
}
)";

const char* const kLuaSource = R"(
function natives()
  local sum = 0.0
  local i = 0
  while i < 1000 do
    sum = mix(i, sum, 3)
    i = i + 1
  end
  return sum
end

function twice(value)
  return value * 2.0
end
)";

// Declaration indexes of the class above.
enum : int32_t { kMix, kMixByHand, kTwice, kGenerated, kByHand };

class Sgauge : public Sbasescript {
public:
    explicit Sgauge(vyk::ScriptType* type) : Sbasescript(type) {}

    // Inlining would remove the very call that Direct is there to time. With c = 3 the fed-back
    // sum settles towards 2i + 2 before call i, so 1,000 calls end at about 2002.
    [[gnu::noinline]] float Mix(int32_t a, float b, int32_t c) { return float(a) + b * 0.5f + float(c); }

    // Handed to the factory in ScriptWorld, then used to find methods by declaration index.
    static inline BoundType boundType;
};

// What a programmer writes without the generator: unpack the words, call, pack the answer.
vyk::ScriptWord MixByHand(void* receiver, int32_t count, const vyk::ScriptWord* arguments, void* result)
{
    // The void pointer has to become a ScriptObject before dynamic_cast can check its class. A
    // wrong receiver or too few arguments leaves the result untouched.
    Sgauge* self = dynamic_cast<Sgauge*>(static_cast<vyk::ScriptObject*>(receiver));
    if (!self || count < 3)
        return 0;
    // A float travels as its bit pattern in the low 32 bits of a word, so 1.5 arrives as
    // 0x3FC00000 and must be reinterpreted, not converted. The integers are cut to 32 bits first,
    // which keeps negative values right.
    const float answer = self->Mix(int32_t(uint32_t(arguments[0])), std::bit_cast<float>(uint32_t(arguments[1])),
                                   int32_t(uint32_t(arguments[2])));
    if (result)
        vyk::StoreScriptInt(result, std::bit_cast<uint32_t>(answer));
    return 0;
}

// Ties a declaration index to its adapter. Both entries end in the same Mix, so the two script
// loops differ only in the adapter.
constexpr ClassNative kGaugeNatives[] = {
    scriptbind::Native<static_cast<float (Sgauge::*)(int32_t, float, int32_t)>(&Sgauge::Mix)>(kMix),
    {kMixByHand, &MixByHand, nullptr},
};

// Arguments sit at stack places 1 to 3, and the returned 1 tells Lua how many results were pushed.
// The sum is written out here in float, like Mix, so the answers can be compared.
int LuaMix(lua_State* state)
{
    const float answer = float(lua_tointeger(state, 1)) + float(lua_tonumber(state, 2)) * 0.5f +
                         float(lua_tointeger(state, 3));
    lua_pushnumber(state, answer);
    return 1;
}

struct ScriptWorld {
    ScriptWorld()
    {
        manager = vyk::ScriptManager::Create();
        // Registered before the source is parsed and compiled and before the gauge is created.
        manager->RegisterFactory(new BoundFactory<Sgauge>("gauge", Sgauge::boundType, kGaugeNatives));
        const int32_t name = manager->Names().Intern("bench", 5);
        package = new vyk::Package(name);
        vyk::RefCountPtr<vyk::PackageSource> source(new vyk::PackageSource(name));
        vyk::TextIn reader(kScriptSource, -1, 1);
        const bool parsed = reader.ParseScripts(source.Get());
        package->SetSource(source.Get());
        vyk::Compiler().Run();
        // A single message in the log is enough to stop, even if parsing succeeded.
        if (!parsed || manager->Messages().Count() != 0) {
            manager->Messages().Flush();
            fprintf(stderr, "script_binding: the class does not compile\n");
            exit(1);
        }
        // The cast gives null both when nothing was created and when the object is not an Sgauge.
        gauge = dynamic_cast<Sgauge*>(manager->CreateObject(vyk::String::FromText("bench/gauge")));
        if (!gauge) {
            fprintf(stderr, "script_binding: no gauge\n");
            exit(1);
        }
        // Looked up once, so CallTwice doesn't pay for it; InvokeTwice calls DirectMethod each
        // time.
        twice = Sgauge::boundType.Method(kTwice);
    }
    ~ScriptWorld()
    {
        // The object goes first and the manager last. The package is released by hand because
        // members are destroyed only after this body, when the manager would already be gone.
        gauge->ReleaseRef();
        package.Release();
        vyk::ScriptManager::Destroy();
    }

    // The declaration must be one that takes nothing and returns a float: kGenerated or kByHand.
    float Loop(int32_t declaration)
    {
        return scriptbind::Invoke<float>(*gauge, scriptbind::DirectMethod(Sgauge::boundType, declaration));
    }
    float Direct()
    {
        float sum = 0.0f;
        for (int32_t i = 0; i < kCalls; ++i)
            sum = gauge->Mix(i, sum, 3);
        return sum;
    }
    float InvokeTwice(float value)
    {
        return scriptbind::Invoke<float>(*gauge, scriptbind::DirectMethod(Sgauge::boundType, kTwice), value);
    }
    float CallTwice(float value)
    {
        // Packed by hand the way MixByHand unpacks: the float's bits, widened to a word.
        const vyk::ScriptWord words[] = {vyk::ScriptWord(std::bit_cast<uint32_t>(value))};
        vyk::ScriptWord result = 0;
        gauge->CallMethod(twice, 1, words, &result);
        return std::bit_cast<float>(uint32_t(result));
    }

    vyk::ScriptManager* manager;
    vyk::RefCountPtr<vyk::Package> package;
    Sgauge* gauge = nullptr;
    const vyk::ScriptMethod* twice = nullptr;
};

struct LuaWorld {
    LuaWorld()
    {
        state = luaL_newstate();
        luaL_openlibs(state);
        lua_register(state, "mix", LuaMix);
        if (luaL_dostring(state, kLuaSource) != LUA_OK) {
            fprintf(stderr, "script_binding: %s\n", lua_tostring(state, -1));
            exit(1);
        }
    }
    ~LuaWorld() { lua_close(state); }

    // At most one argument can be passed, as only one number is pushed whatever the count says.
    // The lookup of the global by name is part of each timed call.
    float Call(const char* name, int arguments = 0, double argument = 0.0)
    {
        lua_getglobal(state, name);
        if (arguments)
            lua_pushnumber(state, argument);
        if (lua_pcall(state, arguments, 1, 0) != LUA_OK) {
            fprintf(stderr, "script_binding: %s\n", lua_tostring(state, -1));
            exit(1);
        }
        const float result = float(lua_tonumber(state, -1));
        // Leaves the stack as it was found; otherwise it would grow with each iteration.
        lua_pop(state, 1);
        return result;
    }

    lua_State* state;
};

enum Side { kGeneratedAdapter, kHandAdapter, kDirectCall, kLuaCFunction, kInvoker, kCallMethod, kLuaPcall };

// Every side must give the same answers before any is timed.
void CheckSame(ScriptWorld& script, LuaWorld& lua)
{
    const float answers[] = {script.Loop(kGenerated), script.Loop(kByHand), script.Direct(), lua.Call("natives")};
    for (float answer : answers) {
        // Zero is refused because natives that all failed to run would agree on it. Near 2002 the
        // tolerance is about 2.
        if (answer == 0.0f || std::fabs(answer - answers[0]) > 1e-3f * std::fabs(answers[0])) {
            fprintf(stderr, "script_binding: the loops give %g, %g, %g and %g\n", answers[0], answers[1], answers[2],
                    answers[3]);
            exit(1);
        }
    }
    // 1.5 and 3 are exact in binary, so plain comparison is enough.
    if (script.InvokeTwice(1.5f) != 3.0f || script.CallTwice(1.5f) != 3.0f || lua.Call("twice", 1, 1.5) != 3.0f) {
        fprintf(stderr, "script_binding: the calls of Twice give %g, %g and %g, not 3\n", script.InvokeTwice(1.5f),
                script.CallTwice(1.5f), lua.Call("twice", 1, 1.5));
        exit(1);
    }
}

void Measure(benchmark::State& state, Side side)
{
    // Both worlds are built and checked on each run of the benchmark, before the timed loop
    // starts.
    ScriptWorld script;
    LuaWorld lua;
    CheckSame(script, lua);
    float value = 1.5f;
    for (auto _ : state) {
        switch (side) {
        case kGeneratedAdapter: benchmark::DoNotOptimize(script.Loop(kGenerated)); break;
        case kHandAdapter: benchmark::DoNotOptimize(script.Loop(kByHand)); break;
        case kDirectCall: benchmark::DoNotOptimize(script.Direct()); break;
        case kLuaCFunction: benchmark::DoNotOptimize(lua.Call("natives")); break;
        case kInvoker: benchmark::DoNotOptimize(script.InvokeTwice(value)); break;
        case kCallMethod: benchmark::DoNotOptimize(script.CallTwice(value)); break;
        case kLuaPcall: benchmark::DoNotOptimize(lua.Call("twice", 1, value)); break;
        }
        // Makes the compiler assume value may have changed, so it can't fold 1.5 into the calls.
        benchmark::DoNotOptimize(value);
    }
}

// One iteration of a Natives entry is 1,000 calls, but of an Invoke entry a single call, so
// compare times only within a group.
BENCHMARK_CAPTURE(Measure, Natives/Generated, kGeneratedAdapter);
BENCHMARK_CAPTURE(Measure, Natives/HandAdapter, kHandAdapter);
BENCHMARK_CAPTURE(Measure, Natives/DirectCall, kDirectCall);
BENCHMARK_CAPTURE(Measure, Natives/LuaCFunction, kLuaCFunction);
BENCHMARK_CAPTURE(Measure, Invoke/Generated, kInvoker);
BENCHMARK_CAPTURE(Measure, Invoke/CallMethod, kCallMethod);
BENCHMARK_CAPTURE(Measure, Invoke/LuaPcall, kLuaPcall);

} // namespace
