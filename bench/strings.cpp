// Strings and symbols against the standard library: copying, appending, finding and comparing
// strings, and interning and looking up names. Run by hand on a Release build.

#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/SymbolManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::string Sample(int64_t length)
{
    std::string text;
    for (int64_t i = 0; i < length; ++i)
        text += static_cast<char>('a' + i % 26);
    return text;
}

// Two sets of 4096 names: "creature_%d_attack", which differ only in their digits, and pairs of
// common words, which differ all along.
std::vector<std::string> Names(int64_t set)
{
    static const char* const kWords[] = {
        "arm",   "leg",    "head",   "torso", "sword", "shield", "bow",    "arrow", "door",  "gate",  "lever",
        "chest", "torch",  "lamp",   "rope",  "ladder", "wolf",  "bat",    "rat",   "spider", "ghoul", "zombie",
        "priest", "knight", "guard", "archer", "mage",  "thief", "king",   "queen", "lord",  "lady",  "stone",
        "iron",  "gold",   "silver", "blood", "bone",  "skull", "crypt",  "tomb",  "altar", "bell",  "chain",
        "hook",  "blade",  "spear",  "axe",   "mace",  "staff", "orb",    "ring",  "amulet", "cloak", "boot",
        "glove", "helm",   "mask",   "idle",  "walk",  "run",   "jump",   "fall",  "climb",
    };
    std::vector<std::string> names;
    char name[64];
    for (int i = 0; i < 4096; ++i) {
        if (set == 0)
            snprintf(name, sizeof name, "creature_%d_attack", i);
        else
            snprintf(name, sizeof name, "%s_%s", kWords[i / 64], kWords[i % 64]);
        names.emplace_back(name);
    }
    return names;
}

void CopyString(benchmark::State& state)
{
    const std::string text = Sample(state.range(0));
    const vyk::String source = vyk::String::FromText(text.c_str());
    for (auto _ : state) {
        vyk::String copy(source);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(CopyString)->Arg(8)->Arg(16)->Arg(32)->Arg(57)->Arg(200);

void CopyStdString(benchmark::State& state)
{
    const std::string source = Sample(state.range(0));
    for (auto _ : state) {
        std::string copy(source);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(CopyStdString)->Arg(8)->Arg(16)->Arg(32)->Arg(57)->Arg(200);

void AppendString(benchmark::State& state)
{
    const vyk::String base = vyk::String::FromText(Sample(state.range(0)).c_str());
    for (auto _ : state) {
        vyk::String text = base;
        text.AppendCText(".suffix");
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(AppendString)->Arg(8)->Arg(32)->Arg(200);

void AppendStdString(benchmark::State& state)
{
    const std::string base = Sample(state.range(0));
    for (auto _ : state) {
        std::string text = base;
        text.append(".suffix");
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(AppendStdString)->Arg(8)->Arg(32)->Arg(200);

void FindString(benchmark::State& state)
{
    const vyk::String text = vyk::String::FromText((Sample(state.range(0)) + "needle").c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(text.FindCText("needle", 0));
}
BENCHMARK(FindString)->Arg(32)->Arg(200);

void FindStdString(benchmark::State& state)
{
    const std::string text = Sample(state.range(0)) + "needle";
    for (auto _ : state)
        benchmark::DoNotOptimize(text.find("needle"));
}
BENCHMARK(FindStdString)->Arg(32)->Arg(200);

void CompareString(benchmark::State& state)
{
    const std::string sample = Sample(state.range(0));
    const vyk::String text = vyk::String::FromText(sample.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(text.Compare(sample.c_str()));
}
BENCHMARK(CompareString)->Arg(16)->Arg(64);

void CompareStdString(benchmark::State& state)
{
    const std::string sample = Sample(state.range(0));
    const std::string text = sample;
    for (auto _ : state)
        benchmark::DoNotOptimize(text.compare(sample.c_str()));
}
BENCHMARK(CompareStdString)->Arg(16)->Arg(64);

// Looking up names that are interned already: a symbol made and dropped per name.
void LookUpSymbols(benchmark::State& state)
{
    vyk::SymbolManager::Create();
    const std::vector<std::string> names = Names(state.range(0));
    std::vector<vyk::Symbol> held;
    for (const std::string& name : names)
        held.push_back(vyk::Symbol::FromText(name.c_str()));
    for (auto _ : state) {
        for (const std::string& name : names)
            benchmark::DoNotOptimize(vyk::Symbol::FromText(name.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
    held.clear();
    vyk::SymbolManager::Shutdown();
}
BENCHMARK(LookUpSymbols)->Arg(0)->Arg(1);

void LookUpHashMap(benchmark::State& state)
{
    const std::vector<std::string> names = Names(state.range(0));
    std::unordered_map<std::string, int> map;
    for (const std::string& name : names)
        map.emplace(name, static_cast<int>(map.size()));
    for (auto _ : state) {
        for (const std::string& name : names)
            benchmark::DoNotOptimize(map.find(name));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}
BENCHMARK(LookUpHashMap)->Arg(0)->Arg(1);

// Interning new names: each round adds every name and then lets them all go.
void InternSymbols(benchmark::State& state)
{
    vyk::SymbolManager::Create();
    const std::vector<std::string> names = Names(state.range(0));
    std::vector<vyk::Symbol> symbols;
    symbols.reserve(names.size());
    for (auto _ : state) {
        for (const std::string& name : names)
            symbols.push_back(vyk::Symbol::FromText(name.c_str()));
        symbols.clear();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
    vyk::SymbolManager::Shutdown();
}
BENCHMARK(InternSymbols)->Arg(0)->Arg(1);

void InternHashMap(benchmark::State& state)
{
    const std::vector<std::string> names = Names(state.range(0));
    std::unordered_map<std::string, int> map;
    for (auto _ : state) {
        for (const std::string& name : names)
            map.emplace(name, static_cast<int>(map.size()));
        map.clear();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}
BENCHMARK(InternHashMap)->Arg(0)->Arg(1);

} // namespace
