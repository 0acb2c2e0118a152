// Speed of calls from the engine into scripts beside Lua 5.4's: a function adding its two int arguments,
// called to its end (ScriptObject::CallMethod against lua_pcall), and a sequence that sleeps once,
// started and updated to its end (ScriptObject::StartMethod and Sequence::Update against a coroutine
// run with lua_resume); and a frame of 1,000 objects whose state code sleeps and wakes once a frame
// (ScriptManager::Update over their sequences against 1,000 coroutines resumed from C, one lua_resume
// each); and the value of a script map<int> of 1,000 text keys beside a Lua table's, every key read, or
// read and written back one higher (ScriptMap::Find and GetOrCreate against lua_getfield and
// lua_setfield from C, the keys' texts made beforehand on both sides). The script side runs code in the shapes the compiler gives it, assembled from listings; both
// sides' results are checked before anything is timed.

#include "tests/support/ScriptTypeBuilder.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/ScriptMap.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykSys/time/Sequence.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vyk;

namespace {

const char* const kLuaSource = R"(
function add(a, b)
  return a + b
end

function nap()
  coroutine.yield()
end

function idle()
  while true do
    coroutine.yield()
  end
end
)";

struct ScriptWorld {
    ScriptWorld()
    {
        manager = ScriptManager::Create();
        const ScriptTypeDesc integer(kTypeInt);
        ScriptTypeBuilder builder("Calls");
        builder.Function("add", integer, {{"a", integer}, {"b", integer}})
            .Sequence("nap")
            .Sequence("idle")
            // return a + b;
            .Body("add", "", "STMT 0; LOAD_LOCAL_WORD 0; LOAD_LOCAL_WORD 8; LOAD_LOCAL_WORD 12; IADD; STORE_WORD; END")
            // sleep;
            .Body("nap", "", "STMT 0; YIELD; END")
            // while (true) sleep;
            .Body("idle", "", "STMT 0; STMT 1; YIELD; LOOP -3; END");
        type = builder.Build();
        if (!type) {
            fprintf(stderr, "script_calls: %s\n", builder.Error().c_str());
            exit(1);
        }
        add = ScriptTypeBuilder::FindMethod(type.Get(), "add");
        nap = ScriptTypeBuilder::FindMethod(type.Get(), "nap");
        idle = ScriptTypeBuilder::FindMethod(type.Get(), "idle");
        object = new ScriptObject(type.Get());
        object->AddRef();
    }
    ~ScriptWorld()
    {
        for (Sequence* sequence : idlers) {
            manager->RemoveSequence(sequence);
            sequence->Stop();
        }
        for (ScriptObject* owner : idleObjects)
            owner->ReleaseRef();
        object->ReleaseRef();
        type.Release();
        ScriptManager::Destroy();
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

    // Objects, each with its idle sequence started and handed to the manager.
    void StartIdlers(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) {
            ScriptObject* owner = new ScriptObject(type.Get());
            owner->AddRef();
            idleObjects.push_back(owner);
            Sequence* sequence = owner->StartMethod(idle, owner, 0, nullptr);
            idlers.push_back(sequence);
            manager->AddSequence(sequence);
        }
    }

    // One frame: every sequence wakes and sleeps again. The number still running.
    int32_t Frame()
    {
        manager->Update(1.0f / 60.0f);
        return manager->SequenceCount();
    }

    ScriptManager* manager;
    RefCountPtr<ScriptType> type;
    const ScriptMethod* add;
    const ScriptMethod* nap;
    const ScriptMethod* idle;
    ScriptObject* object;
    std::vector<ScriptObject*> idleObjects;
    std::vector<Sequence*> idlers;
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

    // Coroutines of idle, each resumed once to its first yield; the registry holds them.
    void StartIdlers(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) {
            lua_State* thread = lua_newthread(state);
            idlers.push_back(thread);
            idleReferences.push_back(luaL_ref(state, LUA_REGISTRYINDEX));
            lua_getglobal(thread, "idle");
            int results = 0;
            if (lua_resume(thread, state, 0, &results) != LUA_YIELD)
                exit(1);
        }
    }

    // One frame: every coroutine is resumed once. The number still running.
    int32_t Frame()
    {
        int32_t running = 0;
        for (lua_State* thread : idlers) {
            int results = 0;
            running += lua_resume(thread, state, 0, &results) == LUA_YIELD;
        }
        return running;
    }

    lua_State* state;
    std::vector<lua_State*> idlers;
    std::vector<int> idleReferences;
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

constexpr int32_t kMapKeys = 1000;

// The same keys and values in a script map and a Lua table.
struct Maps {
    Maps() : map(ScriptTypeDesc(kTypeInt)), state(luaL_newstate())
    {
        lua_newtable(state);
        for (int32_t i = 0; i < kMapKeys; ++i) {
            // Words as a script's map keys tend to be: names of some length with a common stem.
            texts.push_back("enemy_spawn_" + std::to_string(i * 7919 % 10007));
            keys.push_back(String::FromText(texts.back().c_str()));
            *map.GetOrCreate(keys.back()) = ScriptWord(uint32_t(i));
            lua_pushinteger(state, i);
            lua_setfield(state, -2, texts.back().c_str());
        }
    }
    ~Maps() { lua_close(state); }

    int64_t ScriptSum() const
    {
        int64_t sum = 0;
        for (const String& key : keys)
            sum += int32_t(uint32_t(map.Find(key)));
        return sum;
    }
    int64_t LuaSum()
    {
        int64_t sum = 0;
        for (const std::string& text : texts) {
            lua_getfield(state, -1, text.c_str());
            sum += lua_tointeger(state, -1);
            lua_pop(state, 1);
        }
        return sum;
    }
    void ScriptIncrement()
    {
        for (const String& key : keys) {
            ScriptWord* value = map.GetOrCreate(key);
            *value = ScriptWord(uint32_t(*value) + 1);
        }
    }
    void LuaIncrement()
    {
        for (const std::string& text : texts) {
            lua_getfield(state, -1, text.c_str());
            const lua_Integer value = lua_tointeger(state, -1);
            lua_pop(state, 1);
            lua_pushinteger(state, value + 1);
            lua_setfield(state, -2, text.c_str());
        }
    }

    std::vector<std::string> texts;
    std::vector<String> keys;
    ScriptMap map;
    lua_State* state;
};

// Both sides must hold the same values before and after the writes.
void MapOfInts(benchmark::State& state, bool write, bool lua)
{
    Maps maps;
    maps.ScriptIncrement();
    maps.LuaIncrement();
    if (maps.ScriptSum() != maps.LuaSum()) {
        fprintf(stderr, "script_calls: the map sums %lld, the table %lld\n", (long long)maps.ScriptSum(),
                (long long)maps.LuaSum());
        exit(1);
    }
    for (auto _ : state) {
        if (!write)
            benchmark::DoNotOptimize(lua ? maps.LuaSum() : maps.ScriptSum());
        else if (lua)
            maps.LuaIncrement();
        else
            maps.ScriptIncrement();
    }
    state.SetItemsProcessed(state.iterations() * kMapKeys);
}

BENCHMARK_CAPTURE(MapOfInts, Script_Find, false, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MapOfInts, Lua_Getfield, false, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MapOfInts, Script_GetOrCreate, true, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MapOfInts, Lua_GetfieldSetfield, true, true)->Unit(benchmark::kMicrosecond);

constexpr int32_t kIdlers = 1000;

// A frame of kIdlers sleeping objects; both sides must keep them all running.
void FrameOfIdlers(benchmark::State& state, bool lua)
{
    ScriptWorld script;
    LuaWorld other;
    script.StartIdlers(kIdlers);
    other.StartIdlers(kIdlers);
    int32_t ours = 0, theirs = 0;
    for (int frame = 0; frame < 3; ++frame) {
        ours = script.Frame();
        theirs = other.Frame();
    }
    if (ours != kIdlers || theirs != kIdlers) {
        fprintf(stderr, "script_calls: %d sequences and %d coroutines of %d still run\n", ours, theirs, kIdlers);
        exit(1);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(lua ? other.Frame() : script.Frame());
    state.SetItemsProcessed(state.iterations() * kIdlers);
}

BENCHMARK_CAPTURE(FrameOfIdlers, Script_ManagerUpdate, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameOfIdlers, Lua_Resume, true)->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(Script, CallMethodAdd, false);
BENCHMARK_CAPTURE(Lua, PcallAdd, false);
BENCHMARK_CAPTURE(Script, StartMethodSleepOnce, true);
BENCHMARK_CAPTURE(Lua, ResumeSleepOnce, true);

} // namespace
