// Speed of calls from the engine into scripts beside Lua 5.4's: a function adding its two int arguments,
// called to its end (ScriptObject::CallMethod against lua_pcall), and a sequence that sleeps once,
// started and updated to its end (ScriptObject::StartMethod and Sequence::Update against a coroutine
// run with lua_resume). The script side runs code in the shapes the compiler gives it, assembled from
// listings; both sides' results are checked before anything is timed.

#include "tests/support/ScriptTypeBuilder.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykSys/time/Sequence.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>

using namespace vyk;

namespace {

const char* const kLuaSource = R"(
function add(a, b)
  return a + b
end

function nap()
  coroutine.yield()
end
)";

struct ScriptWorld {
    ScriptWorld()
    {
        manager = new ScriptManager;
        manager->AddRef();
        ScriptManager::SetInstance(manager);
        const ScriptTypeDesc integer(kTypeInt);
        ScriptTypeBuilder builder("Calls");
        builder.Function("add", integer, {{"a", integer}, {"b", integer}})
            .Sequence("nap")
            // return a + b;
            .Body("add", "", "STMT 0; LOAD_LOCAL_WORD 0; LOAD_LOCAL_WORD 8; LOAD_LOCAL_WORD 12; IADD; STORE_WORD; END")
            // sleep;
            .Body("nap", "", "STMT 0; YIELD; END");
        type = builder.Build();
        if (!type) {
            fprintf(stderr, "script_calls: %s\n", builder.Error().c_str());
            exit(1);
        }
        add = ScriptTypeBuilder::FindMethod(type.Get(), "add");
        nap = ScriptTypeBuilder::FindMethod(type.Get(), "nap");
        object = new ScriptObject(type.Get());
        object->AddRef();
    }
    ~ScriptWorld()
    {
        object->ReleaseRef();
        type.Release();
        manager->ReleaseRef();
        ScriptManager::SetInstance(nullptr);
    }

    int32_t Add(int32_t a, int32_t b)
    {
        const ScriptWord arguments[] = {ScriptWord(uint32_t(a)), ScriptWord(uint32_t(b))};
        int32_t result = 0;
        object->CallMethod(add, 2, arguments, &result);
        return result;
    }

    // The number of updates the sequence took after it was started.
    int32_t Nap()
    {
        Sequence* sequence = object->StartMethod(nap, object, 0, nullptr);
        int32_t updates = 0;
        for (; sequence->IsRunning(); ++updates)
            sequence->Update(0);
        sequence->Stop();
        return updates;
    }

    ScriptManager* manager;
    RefCountPtr<ScriptType> type;
    const ScriptMethod* add;
    const ScriptMethod* nap;
    ScriptObject* object;
};

struct LuaWorld {
    LuaWorld()
    {
        state = luaL_newstate();
        luaL_openlibs(state);
        if (luaL_dostring(state, kLuaSource) != LUA_OK) {
            fprintf(stderr, "script_calls: %s\n", lua_tostring(state, -1));
            exit(1);
        }
    }
    ~LuaWorld() { lua_close(state); }

    int32_t Add(int32_t a, int32_t b)
    {
        lua_getglobal(state, "add");
        lua_pushinteger(state, a);
        lua_pushinteger(state, b);
        if (lua_pcall(state, 2, 1, 0) != LUA_OK)
            exit(1);
        const int32_t result = int32_t(lua_tointeger(state, -1));
        lua_pop(state, 1);
        return result;
    }

    // A new coroutine of nap, resumed until it returns: the number of resumes after the first.
    int32_t Nap()
    {
        lua_State* thread = lua_newthread(state);
        lua_getglobal(thread, "nap");
        int results = 0;
        int32_t resumes = 0;
        for (int status = lua_resume(thread, state, 0, &results); status != LUA_OK;
             status = lua_resume(thread, state, 0, &results), ++resumes) {
            if (status != LUA_YIELD)
                exit(1);
        }
        lua_pop(state, 1);
        return resumes;
    }

    lua_State* state;
};

template <typename World>
int32_t Run(World& world, bool sequence)
{
    return sequence ? world.Nap() : world.Add(40, 2);
}

// Both sides must give the same before either is timed.
void Measure(benchmark::State& state, bool sequence, bool lua)
{
    ScriptWorld script;
    LuaWorld other;
    const int32_t ours = Run(script, sequence);
    const int32_t theirs = Run(other, sequence);
    if (ours != theirs) {
        fprintf(stderr, "script_calls: %s gives %d, Lua gives %d\n", sequence ? "nap" : "add", ours, theirs);
        exit(1);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(lua ? Run(other, sequence) : Run(script, sequence));
}

void Script(benchmark::State& state, bool sequence) { Measure(state, sequence, false); }
void Lua(benchmark::State& state, bool sequence) { Measure(state, sequence, true); }

BENCHMARK_CAPTURE(Script, CallMethodAdd, false);
BENCHMARK_CAPTURE(Lua, PcallAdd, false);
BENCHMARK_CAPTURE(Script, StartMethodSleepOnce, true);
BENCHMARK_CAPTURE(Lua, ResumeSleepOnce, true);

} // namespace
