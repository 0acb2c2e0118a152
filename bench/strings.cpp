// The engine's strings and symbols: copying, appending, finding and comparing strings, and interning
// and looking up names. Their peers from the standard library run in bench_std_strings, on the C
// library's allocator. Run by hand on a Release build.

#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/SymbolManager.h"

#include "bench/BenchText.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using bench::Names;
using bench::Sample;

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

void FindString(benchmark::State& state)
{
    const vyk::String text = vyk::String::FromText((Sample(state.range(0)) + "needle").c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(text.FindCText("needle", 0));
}
BENCHMARK(FindString)->Arg(32)->Arg(200);

void CompareString(benchmark::State& state)
{
    const std::string sample = Sample(state.range(0));
    const vyk::String text = vyk::String::FromText(sample.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(text.Compare(sample.c_str()));
}
BENCHMARK(CompareString)->Arg(16)->Arg(64);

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

} // namespace
