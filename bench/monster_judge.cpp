// Speed of the monster's fixed answer to sensed events: its table of rows walked for every event of the grid
// (every monster kind, sense kind, creature state, source type, distance, other creature and ignore flag),
// beside the chain of ifs its rules read as. Both ways' answers are checked to agree before anything is
// timed.

#include "game/scriptclasses/monster/MonsterResponseTable.h"
#include "tests/support/MonsterResponseChain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const std::vector<MonsterResponse::Facts>& Grid()
{
    static const std::vector<MonsterResponse::Facts> grid = monstertest::ResponseGrid();
    return grid;
}

// A sum of every answer's fields, so that no answer is left uncomputed.
float Sum(const MonsterResponse::Answer& a)
{
    return float(a.valid) + float(a.aiState) + float(int(a.target)) + a.priority + float(a.force) +
           float(int(a.remember));
}

void CheckAgreement()
{
    for (const MonsterResponse::Facts& facts : Grid())
        if (Sum(MonsterResponse::Respond(facts)) != Sum(monstertest::RespondByChain(facts))) {
            std::fprintf(stderr, "bench_monster_judge: the table and the chain disagree\n");
            std::exit(1);
        }
}

void BM_ResponseTable(benchmark::State& state)
{
    CheckAgreement();
    for (auto _ : state) {
        float sum = 0.0f;
        for (const MonsterResponse::Facts& facts : Grid())
            sum += Sum(MonsterResponse::Respond(facts));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Grid().size()));
}
BENCHMARK(BM_ResponseTable);

void BM_IfChain(benchmark::State& state)
{
    CheckAgreement();
    for (auto _ : state) {
        float sum = 0.0f;
        for (const MonsterResponse::Facts& facts : Grid())
            sum += Sum(monstertest::RespondByChain(facts));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Grid().size()));
}
BENCHMARK(BM_IfChain);

} // namespace
