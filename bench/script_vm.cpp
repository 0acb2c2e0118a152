// Speed of the script interpreter beside Lua 5.4 on the same small programs: an arithmetic loop of 10000
// passes (the script loop limit), recursive fib(20), and a loop of member reads and writes and of method
// calls on another object. The script side runs code in the shapes the compiler gives it, assembled
// from listings; each program's result is checked against Lua's before anything is timed.

#include "tests/support/ScriptTypeBuilder.h"
#include "vykScript/runtime/ScriptManager.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/vm/ScriptExec.h"
#include "vykSys/debug/DebugLog.h"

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
)";

// The programs as the compiler lays them out: statement markers, loads, the operator words, stores
// through addresses, and calls with their result slots.
ScriptTypeDesc Int() { return ScriptTypeDesc(kTypeInt); }

struct ScriptWorld {
    ScriptWorld()
    {
        manager = new ScriptManager;
        manager->AddRef();
        ScriptManager::SetInstance(manager);

        ScriptTypeBuilder counterBuilder("Counter");
        counterBuilder.Member("total", Int())
            .Member("step", Int(), 3)
            .Function("bump", ScriptTypeDesc(), {{"n", Int()}})
            // set total = total + n;
            .Body("bump", "", "STMT 0; ADDR_SELF 4; LOAD_SELF_WORD 4; LOAD_LOCAL_WORD 0; IADD; STORE_WORD; END");
        counter = Check(counterBuilder);
        const uint32_t total = ScriptTypeBuilder::FindMember(counter.Get(), "total")->offset;
        const uint32_t step = ScriptTypeBuilder::FindMember(counter.Get(), "step")->offset;

        ScriptTypeDesc counterRef;
        counterRef.SetScriptReference(ScriptTypeBuilder::Name("counter"));
        ScriptTypeBuilder builder("Bench");
        builder.Member("other", counterRef)
            .Function("loop", Int())
            .Function("fib", Int(), {{"n", Int()}})
            .Function("members", Int())
            .Function("calls", Int())
            .LinkDeclaration("bump", counter.Get(), "bump")
            .Body("loop", "",
                  "STMT 0; ADDR_LOCAL 8; PUSH_INT 0; STORE_WORD; STMT 1; ADDR_LOCAL 12; PUSH_INT 0; STORE_WORD; "
                  "@top: STMT 2; LOAD_LOCAL_WORD 8; PUSH_INT 10000; ILT; JUMP_IF_FALSE @out; STMT 3; "
                  "STMT 4; ADDR_LOCAL 12; LOAD_LOCAL_WORD 12; LOAD_LOCAL_WORD 8; PUSH_INT 7; IMUL; IADD; "
                  "PUSH_WORD 1000003; IMOD; STORE_WORD; "
                  "STMT 5; ADDR_LOCAL 8; LOAD_LOCAL_WORD 8; PUSH_INT 1; IADD; STORE_WORD; LOOP @top; "
                  "@out: STMT 6; LOAD_LOCAL_WORD 0; LOAD_LOCAL_WORD 12; STORE_WORD; END",
                  {{"i", Int()}, {"sum", Int()}})
            .Body("fib", "",
                  "STMT 0; LOAD_LOCAL_WORD 8; PUSH_INT 2; ILT; JUMP_IF_FALSE @recurse; "
                  "STMT 1; LOAD_LOCAL_WORD 0; LOAD_LOCAL_WORD 8; STORE_WORD; END; "
                  "@recurse: STMT 2; LOAD_LOCAL_WORD 0; "
                  "LOAD_LOCAL_WORD 8; PUSH_INT 1; ISUB; ADDR_LOCAL 12; CALL_SELF fib; LOAD_LOCAL_WORD 12; "
                  "LOAD_LOCAL_WORD 8; PUSH_INT 2; ISUB; ADDR_LOCAL 16; CALL_SELF fib; LOAD_LOCAL_WORD 16; "
                  "IADD; STORE_WORD; END",
                  {{"local#000", Int()}, {"local#001", Int()}})
            .Body("members", "",
                  Members("STMT 3; LOAD_SELF_OBJECT 8; ADDR_MEMBER " + std::to_string(total) +
                          "; LOAD_SELF_OBJECT 8; LOAD_MEMBER_WORD " + std::to_string(total) +
                          "; LOAD_SELF_OBJECT 8; LOAD_MEMBER_WORD " + std::to_string(step) + "; IADD; STORE_WORD; ",
                          total),
                  {{"i", Int()}})
            .Body("calls", "",
                  Members("STMT 3; LOAD_LOCAL_WORD 8; LOAD_SELF_OBJECT 8; CALL_OBJECT_VIRTUAL bump; ", total),
                  {{"i", Int()}});
        bench = Check(builder);

        other = new ScriptObject(counter.Get());
        other->AddRef();
        self = new ScriptObject(bench.Get());
        self->AddRef();
        const uint32_t slot = ScriptTypeBuilder::FindMember(bench.Get(), "other")->offset;
        counterRef.AssignValue(self->Data() + slot, ScriptWord(other->GetHandle()));
    }
    ~ScriptWorld()
    {
        self->ReleaseRef();
        other->ReleaseRef();
        bench.Release();
        counter.Release();
        manager->ReleaseRef();
        ScriptManager::SetInstance(nullptr);
    }

    // A loop of 1000 passes around the body, resetting the other object's total first and answering it.
    static std::string Members(const std::string& body, uint32_t total)
    {
        const std::string offset = std::to_string(total);
        return "STMT 0; LOAD_SELF_OBJECT 8; ADDR_MEMBER " + offset + "; PUSH_INT 0; STORE_WORD; "
               "STMT 1; ADDR_LOCAL 8; PUSH_INT 0; STORE_WORD; "
               "@top: STMT 2; LOAD_LOCAL_WORD 8; PUSH_INT 1000; ILT; JUMP_IF_FALSE @out; " + body +
               "STMT 4; ADDR_LOCAL 8; LOAD_LOCAL_WORD 8; PUSH_INT 1; IADD; STORE_WORD; LOOP @top; "
               "@out: STMT 5; LOAD_LOCAL_WORD 0; LOAD_SELF_OBJECT 8; LOAD_MEMBER_WORD " + offset +
               "; STORE_WORD; END";
    }

    static RefCountPtr<ScriptType> Check(ScriptTypeBuilder& builder)
    {
        RefCountPtr<ScriptType> type = builder.Build();
        if (!type) {
            fprintf(stderr, "script_vm: %s\n", builder.Error().c_str());
            exit(1);
        }
        return type;
    }

    // Runs a function of the bench type to its end, the way the engine calls a method.
    int32_t Call(const char* name, int32_t argument = 0)
    {
        const ScriptMethod* method = ScriptTypeBuilder::FindMethod(bench.Get(), name);
        int32_t result = 0;
        const ScriptWord arguments[] = {ScriptWord(argument)};
        ScriptExec thread(nullptr, self, method, method->declaration->ParameterCount(), arguments, &result);
        thread.Update(0);
        return result;
    }

    ScriptManager* manager;
    RefCountPtr<ScriptType> counter;
    RefCountPtr<ScriptType> bench;
    ScriptObject* other;
    ScriptObject* self;
};

struct LuaWorld {
    LuaWorld()
    {
        state = luaL_newstate();
        luaL_openlibs(state);
        if (luaL_dostring(state, kLuaSource) != LUA_OK) {
            fprintf(stderr, "script_vm: %s\n", lua_tostring(state, -1));
            exit(1);
        }
    }
    ~LuaWorld() { lua_close(state); }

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
    ScriptWorld script;
    LuaWorld other;
    CheckSame(script, other, name, argument);
    for (auto _ : state)
        benchmark::DoNotOptimize(lua ? other.Call(name, argument) : script.Call(name, argument));
}

void Script(benchmark::State& state, const char* name, int32_t argument) { Measure(state, name, argument, false); }
void Lua(benchmark::State& state, const char* name, int32_t argument) { Measure(state, name, argument, true); }

BENCHMARK_CAPTURE(Script, Loop, "loop", -1);
BENCHMARK_CAPTURE(Lua, Loop, "loop", -1);
BENCHMARK_CAPTURE(Script, Fib20, "fib", kFibArgument);
BENCHMARK_CAPTURE(Lua, Fib20, "fib", kFibArgument);
BENCHMARK_CAPTURE(Script, Members, "members", -1);
BENCHMARK_CAPTURE(Lua, Members, "members", -1);
BENCHMARK_CAPTURE(Script, Calls, "calls", -1);
BENCHMARK_CAPTURE(Lua, Calls, "calls", -1);

} // namespace
