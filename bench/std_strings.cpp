// The standard library's strings and hash map, the peers of the engine's strings and symbols in
// bench_strings, on an allocator of their own: built as bench_std_strings without the engine's global
// operator new (the C library's malloc; with LD_PRELOAD=libmimalloc.so, mimalloc's), and as
// bench_std_strings_vyknew with it, to show what the engine's new costs the same code.

#include "bench/BenchText.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

using bench::Names;
using bench::Sample;

void CopyStdString(benchmark::State& state)
{
    const std::string source = Sample(state.range(0));
    for (auto _ : state) {
        std::string copy(source);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(CopyStdString)->Arg(8)->Arg(16)->Arg(32)->Arg(57)->Arg(200);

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

void FindStdString(benchmark::State& state)
{
    const std::string text = Sample(state.range(0)) + "needle";
    for (auto _ : state)
        benchmark::DoNotOptimize(text.find("needle"));
}
BENCHMARK(FindStdString)->Arg(32)->Arg(200);

void CompareStdString(benchmark::State& state)
{
    const std::string sample = Sample(state.range(0));
    const std::string text = sample;
    for (auto _ : state)
        benchmark::DoNotOptimize(text.compare(sample.c_str()));
}
BENCHMARK(CompareStdString)->Arg(16)->Arg(64);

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
