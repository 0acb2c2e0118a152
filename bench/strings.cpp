// The engine's strings and symbols beside their peers from the standard library, in one program: copying,
// appending, finding and comparing strings, and interning and looking up names. Each engine case is
// followed by its peer (the same name with "Std", or the hash map for symbols) on the same texts. The peers'
// strings and map allocate through a memory resource over malloc (bench/PeerMemory.h), never through the
// engine's global operator new. Run by hand on a Release build (scripts/bench).

#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/SymbolManager.h"

#include "bench/BenchText.h"
#include "bench/PeerMemory.h"

#include <benchmark/benchmark.h>

#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using bench::Names;
using bench::PeerMemory;
using bench::Sample;

using PeerString = std::pmr::string;

PeerString PeerText(const std::string& text)
{
    return PeerString(text, PeerMemory());
}

std::pmr::vector<PeerString> PeerNames(int64_t set)
{
    std::pmr::vector<PeerString> names(PeerMemory());
    for (const std::string& name : Names(set))
        names.emplace_back(name);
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

void CopyStdString(benchmark::State& state)
{
    const PeerString source = PeerText(Sample(state.range(0)));
    for (auto _ : state) {
        PeerString copy(source, PeerMemory());
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(CopyString)->Arg(8)->Arg(16)->Arg(32)->Arg(57)->Arg(200);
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

void AppendStdString(benchmark::State& state)
{
    const PeerString base = PeerText(Sample(state.range(0)));
    for (auto _ : state) {
        PeerString text(base, PeerMemory());
        text.append(".suffix");
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(AppendString)->Arg(8)->Arg(32)->Arg(200);
BENCHMARK(AppendStdString)->Arg(8)->Arg(32)->Arg(200);

void FindString(benchmark::State& state)
{
    const vyk::String text = vyk::String::FromText((Sample(state.range(0)) + "needle").c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(text.FindCText("needle", 0));
}

void FindStdString(benchmark::State& state)
{
    const PeerString text = PeerText(Sample(state.range(0)) + "needle");
    for (auto _ : state)
        benchmark::DoNotOptimize(text.find("needle"));
}
BENCHMARK(FindString)->Arg(32)->Arg(200);
BENCHMARK(FindStdString)->Arg(32)->Arg(200);

void CompareString(benchmark::State& state)
{
    const std::string sample = Sample(state.range(0));
    const vyk::String text = vyk::String::FromText(sample.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(text.Compare(sample.c_str()));
}

void CompareStdString(benchmark::State& state)
{
    const std::string sample = Sample(state.range(0));
    const PeerString text = PeerText(sample);
    for (auto _ : state)
        benchmark::DoNotOptimize(text.compare(sample.c_str()));
}
BENCHMARK(CompareString)->Arg(16)->Arg(64);
BENCHMARK(CompareStdString)->Arg(16)->Arg(64);

// Looking up names that are interned already: a symbol made and dropped per name. The symbol is made from
// the C text, so its side also measures the text's length, which the map's strings carry, and it takes a
// reference on the name's entry and drops it, which the map's find does not: LookUpCountedHashMap is the
// map doing that work too.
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

void LookUpHashMap(benchmark::State& state)
{
    const std::pmr::vector<PeerString> names = PeerNames(state.range(0));
    std::pmr::unordered_map<PeerString, int> map(PeerMemory());
    for (const PeerString& name : names)
        map.emplace(name, static_cast<int>(map.size()));
    for (auto _ : state) {
        for (const PeerString& name : names)
            benchmark::DoNotOptimize(map.find(name));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}

// The map's find with the symbol's work besides: the C text's length measured (the map is looked up by a
// view of it), and a count in the node taken and dropped per name, as a symbol made and dropped does.
void LookUpCountedHashMap(benchmark::State& state)
{
    struct ViewHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    const std::pmr::vector<PeerString> names = PeerNames(state.range(0));
    std::pmr::unordered_map<PeerString, int, ViewHash, std::equal_to<>> map(PeerMemory());
    for (const PeerString& name : names)
        map.emplace(name, 1);
    for (auto _ : state) {
        for (const PeerString& name : names) {
            auto found = map.find(std::string_view(name.c_str()));
            ++found->second;
            benchmark::DoNotOptimize(found);
            --found->second;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}
BENCHMARK(LookUpSymbols)->Arg(0)->Arg(1);
BENCHMARK(LookUpHashMap)->Arg(0)->Arg(1);
BENCHMARK(LookUpCountedHashMap)->Arg(0)->Arg(1);

// Interning new names: each round adds every name and then lets them all go. The map's side copies each
// name into its node; the symbols' side also hands out a counted reference per name.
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

void InternHashMap(benchmark::State& state)
{
    const std::pmr::vector<PeerString> names = PeerNames(state.range(0));
    std::pmr::unordered_map<PeerString, int> map(PeerMemory());
    for (auto _ : state) {
        for (const PeerString& name : names)
            map.emplace(name, static_cast<int>(map.size()));
        map.clear();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}
BENCHMARK(InternSymbols)->Arg(0)->Arg(1);
BENCHMARK(InternHashMap)->Arg(0)->Arg(1);

} // namespace
