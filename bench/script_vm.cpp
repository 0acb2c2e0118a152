// Speed of the script interpreter beside Lua 5.4 on the same small programs: an arithmetic loop of 10000
// passes (the script loop limit), recursive fib(20), a loop of member reads and writes and of method
// calls on another object, and a loop of 1000 calls of an engine function adding its two int arguments
// (a native function of a native script class against a lua_CFunction). The script side is compiled from
// source; each program's result is checked against Lua's before anything is timed.

#include "tests/support/ScriptTypeBuilder.h"
#include "vykScript/compiler/Compiler.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptFactory.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/vm/ScriptExec.h"
#include "vykSys/log/DebugLog.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace vyk;

namespace {

constexpr int32_t kLoopPasses = 10000;
constexpr int32_t kFibArgument = 20;
constexpr int32_t kObjectPasses = 1000;

// Both sources must stay in step by hand: Call looks up the same function name on each side, and
// the pass counts are literals in both. The results can be worked out: loop gives 963953, fib(20)
// gives 6765, members gives 1000 * 3 = 3000, and calls and natives each give 0 + 1 + ... + 999 =
// 499500. The functions using the shared counter set its total to 0 first, so repeated runs return
// the same value.
const char* const kLuaSource = R"(
function loop()
  local i, sum = 0, 0
  while i < 10000 do
    sum = (sum + i * 7) % 1000003
    i = i + 1
  end
  return sum
end

function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end

Counter = {}
Counter.__index = Counter
function Counter:bump(n)
  self.total = self.total + n
end
other = setmetatable({total = 0, step = 3}, Counter)

function members()
  local o = other
  o.total = 0
  local i = 0
  while i < 1000 do
    o.total = o.total + o.step
    i = i + 1
  end
  return o.total
end

function calls()
  local o = other
  o.total = 0
  local i = 0
  while i < 1000 do
    o:bump(i)
    i = i + 1
  end
  return o.total
end

function natives()
  local sum = 0
  local i = 0
  while i < 1000 do
    sum = add(sum, i)
    i = i + 1
  end
  return sum
end
)";

// The same programs as script source, compiled when the world is made.
const char* const kScriptSource = R"(
script Counter
{
    data int total;
    data int step = 3;

    function void bump(int n) { set total = total + n; }
}

native script Host
{
    native function int Add(int a, int b);
}

script Bench
{
    data Counter other;
    data Host host;

    function int loop()
        data int i;
        data int sum;
    {
        set i = 0;
        set sum = 0;
        while (i < 10000)
        {
            set sum = (sum + i * 7) % 1000003;
            set i = i + 1;
        }
        return sum;
    }

    final function int fib(int n)
    {
        if (n < 2)
            return n;
        return fib(n - 1) + fib(n - 2);
    }

    function int members()
        data int i;
    {
        set other.total = 0;
        set i = 0;
        while (i < 1000)
        {
            set other.total = other.total + other.step;
            set i = i + 1;
        }
        return other.total;
    }

    function int calls()
        data int i;
    {
        set other.total = 0;
        set i = 0;
        while (i < 1000)
        {
            other.bump(i);
            set i = i + 1;
        }
        return other.total;
    }

    function int natives()
        data int i;
        data int sum;
    {
        set sum = 0;
        set i = 0;
        while (i < 1000)
        {
            set sum = host.Add(sum, i);
            set i = i + 1;
        }
        return sum;
    }
}
)";

// The engine's side of Host: Add answers the sum of its two int arguments.
class HostFactory : public ScriptFactory {
public:
    // The canonical index of the name ties this factory to the script class declared as Host.
    int32_t ClassIndex() override { return ScriptTypeBuilder::Name("Host").canonical; }
    // Gives Add to each native method of the type without looking at its name. That holds while
    // Host declares just one; a second native with another meaning would need choosing by name
    // here. The first failed binding ends the loop with false.
    bool BindNatives(ScriptType* type) override
    {
        for (int32_t i = 0; i < type->Methods().Count(); ++i) {
            if (type->Methods()[i].IsNative() && !type->BindNative(i, &Add))
                return false;
        }
        return true;
    }

private:
    // Arguments arrive as script words and are narrowed to int32_t before adding. The sum passes
    // through uint32_t, so a negative one is not sign-extended if the word is wider than 32 bits.
    // The answer goes out through result, not through the return value.
    static ScriptWord Add(void*, int32_t, const ScriptWord* arguments, void* result)
    {
        StoreScriptWord(result, ScriptWord(uint32_t(int32_t(arguments[0]) + int32_t(arguments[1]))));
        return 0;
    }
};

// Lua numbers the arguments from 1 on the function's own stack; the returned 1 tells Lua how many
// pushed values are results.
int LuaAdd(lua_State* state)
{
    lua_pushinteger(state, lua_tointeger(state, 1) + lua_tointeger(state, 2));
    return 1;
}

// Owns the script manager, the compiled package and one object of each script class. The manager
// is reached through a global instance, so two of these must not be alive at once.
struct ScriptWorld {
    ScriptWorld()
    {
        manager = ScriptManager::Create();

        // Registered ahead of the compiler run, so that the factory is already known when Host is
        // compiled.
        manager->RegisterFactory(new HostFactory());
        const int32_t name = manager->Names().Intern("bench", 5);
        package = new Package(name);
        RefCountPtr<PackageSource> source(new PackageSource(name));
        TextIn reader(kScriptSource, -1, 1);
        // A failed parse does not stop here: the compiler still runs, and the test below handles
        // both outcomes, so the messages of both stages are printed together.
        const bool parsed = reader.ParseScripts(source.Get());
        package->SetSource(source.Get());
        // The compiler is handed nothing, so the package must have its source set before this.
        Compiler().Run();
        // One message of whatever kind is enough to stop the program, even if parsing succeeded.
        if (!parsed || ScriptManager::Instance()->Messages().Count() != 0) {
            ScriptManager::Instance()->Messages().Flush();
            fprintf(stderr, "script_vm: the programs do not compile\n");
            exit(1);
        }
        counter = package->FindType(manager->Names().Intern("counter", 7));
        bench = package->FindType(manager->Names().Intern("bench", 5));

        other = new ScriptObject(counter.Get());
        other->AddRef();
        self = new ScriptObject(bench.Get());
        self->AddRef();
        // Script members refer to other objects by handle. The storage lies at the variable's
        // offset in the object's data; the old value is destroyed before the handle is written
        // over it. Without this, members() and calls() would have no Counter to work on.
        const ScriptVariable* slot = ScriptTypeBuilder::FindMember(bench.Get(), "other");
        slot->type.DestroyValue(self->Data() + slot->offset);
        slot->type.AssignValue(self->Data() + slot->offset, ScriptWord(other->GetHandle()));
        host = new ScriptObject(package->FindType(manager->Names().Intern("host", 4)));
        host->AddRef();
        // Same steps as for other: natives() reaches Add through this member.
        const ScriptVariable* hostSlot = ScriptTypeBuilder::FindMember(bench.Get(), "host");
        hostSlot->type.DestroyValue(self->Data() + hostSlot->offset);
        hostSlot->type.AssignValue(self->Data() + hostSlot->offset, ScriptWord(host->GetHandle()));
    }
    // Teardown runs opposite to construction: objects, then their types, then the package, and the
    // manager last. The pointers are released by hand because member destructors run after this
    // body, which would be after the manager is gone.
    ~ScriptWorld()
    {
        self->ReleaseRef();
        host->ReleaseRef();
        other->ReleaseRef();
        bench.Release();
        counter.Release();
        package.Release();
        ScriptManager::Destroy();
    }

    // Runs a function of the bench type to its end, the way the engine calls a method.
    int32_t Call(const char* name, int32_t argument = 0)
    {
        // The lookup by name happens on each call and so is part of the timed work, as
        // lua_getglobal is on the other side.
        const ScriptMethod* method = ScriptTypeBuilder::FindMethod(bench.Get(), name);
        int32_t result = 0;
        const ScriptWord arguments[] = {ScriptWord(argument)};
        // The count comes from the declaration, so loop() takes no argument even though the array
        // holds one. The array has a single word: a function with two parameters would need a
        // longer one.
        ScriptExec thread(nullptr, self, method, method->declaration->ParameterCount(), arguments, &result);
        // A single update must carry the function to its end, since result is read straight
        // afterwards.
        thread.Update(0);
        return result;
    }

    ScriptManager* manager;
    RefCountPtr<Package> package;
    RefCountPtr<ScriptType> counter;
    RefCountPtr<ScriptType> bench;
    // These three are raw pointers, each with one reference taken in the constructor and given
    // back in the destructor.
    ScriptObject* other;
    ScriptObject* host;
    ScriptObject* self;
};

struct LuaWorld {
    LuaWorld()
    {
        state = luaL_newstate();
        luaL_openlibs(state);
        lua_register(state, "add", LuaAdd);
        // Running the chunk defines the functions and the global other. On failure Lua leaves the
        // message on top of the stack.
        if (luaL_dostring(state, kLuaSource) != LUA_OK) {
            fprintf(stderr, "script_vm: %s\n", lua_tostring(state, -1));
            exit(1);
        }
    }
    ~LuaWorld() { lua_close(state); }

    // A negative argument means that none is pushed, so a real argument must be zero or more. The
    // call replaces the function and its arguments with exactly one result, and popping that keeps
    // the stack at the same height over many iterations.
    int32_t Call(const char* name, int32_t argument = -1)
    {
        lua_getglobal(state, name);
        int arguments = 0;
        if (argument >= 0) {
            lua_pushinteger(state, argument);
            arguments = 1;
        }
        lua_call(state, arguments, 1);
        const int32_t result = int32_t(lua_tointeger(state, -1));
        lua_pop(state, 1);
        return result;
    }

    lua_State* state;
};

// Both sides must compute the same before either is timed.
void CheckSame(ScriptWorld& script, LuaWorld& lua, const char* name, int32_t argument)
{
    const int32_t ours = script.Call(name, argument);
    const int32_t theirs = lua.Call(name, argument);
    if (ours != theirs) {
        fprintf(stderr, "script_vm: %s gives %d, Lua gives %d\n", name, ours, theirs);
        exit(1);
    }
}

// Times one side after checking both.
void Measure(benchmark::State& state, const char* name, int32_t argument, bool lua)
{
    // Both worlds are built whichever side is timed, and before the loop, so that compiling and
    // loading stay out of the measurement. The check then also serves as a first run of both.
    ScriptWorld script;
    LuaWorld other;
    CheckSame(script, other, name, argument);
    for (auto _ : state)
        benchmark::DoNotOptimize(lua ? other.Call(name, argument) : script.Call(name, argument));
}

void Script(benchmark::State& state, const char* name, int32_t argument) { Measure(state, name, argument, false); }
void Lua(benchmark::State& state, const char* name, int32_t argument) { Measure(state, name, argument, true); }

// With -1 Lua gets no argument, and the script side ignores the value because the function
// declares no parameters.
BENCHMARK_CAPTURE(Script, Loop, "loop", -1);
BENCHMARK_CAPTURE(Lua, Loop, "loop", -1);
BENCHMARK_CAPTURE(Script, Fib20, "fib", kFibArgument);
BENCHMARK_CAPTURE(Lua, Fib20, "fib", kFibArgument);
BENCHMARK_CAPTURE(Script, Members, "members", -1);
BENCHMARK_CAPTURE(Lua, Members, "members", -1);
BENCHMARK_CAPTURE(Script, Calls, "calls", -1);
BENCHMARK_CAPTURE(Lua, Calls, "calls", -1);
BENCHMARK_CAPTURE(Script, Natives, "natives", -1);
BENCHMARK_CAPTURE(Lua, CFunctions, "natives", -1);

} // namespace
