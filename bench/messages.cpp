// Speed of a message's way to its handler beside the calls it stands for: a ProcessMsg through
// CreatureBehavior::HandleMsg and the common handler table, and a game message through
// ZR2CreatureBehavior::HandleMsg and the game handler table, each to a handler that adds to a counter;
// beside them the same handler called as a plain virtual function and through a std::function. The
// behaviour is reached through a pointer the compiler cannot see through, as a creature reaches its
// behaviours; each way's count is checked before anything is timed.

#include "game/messages/GameMsgTypes.h"
#include "game/messages/ZR2CreatureBehavior.h"
#include "vykScene/message/MsgTypeRegistry.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// An engine behaviour that counts its per-frame messages.
class CountingEngineBehavior : public vyk::CreatureBehavior {
public:
    void HandleProcess(vyk::ProcessMsg&) override { ++processed; }

    int64_t processed = 0;
};

// A game behaviour that counts the hits it is sent.
class CountingGameBehavior : public ZR2CreatureBehavior {
public:
    bool HandleGetHit(GetHitMsg&) override
    {
        ++hits;
        return true;
    }

    int64_t hits = 0;
};

// The ids as the game's start-up takes them, once for the whole program.
void RegisterOnce()
{
    static const bool registered = [] {
        RegisterGameMsgTypes();
        vyk::RegisterCommonMsgTypes();
        return true;
    }();
    (void)registered;
}

// The behaviour as a creature holds it: the compiler must not know its class.
template <class Base, class Counting>
Base* Hidden(Counting& behavior)
{
    Base* pointer = &behavior;
    benchmark::DoNotOptimize(pointer);
    return pointer;
}

// Runs the loop; the counter the handler adds to must show every call.
template <class Call>
void Measure(benchmark::State& state, const int64_t& counter, Call call)
{
    RegisterOnce();
    const int64_t before = counter;
    call();
    if (counter != before + 1) {
        fprintf(stderr, "messages: the call did not reach its handler\n");
        exit(1);
    }
    for (auto _ : state)
        call();
    state.SetItemsProcessed(state.iterations());
}

void ProcessThroughCommonTable(benchmark::State& state)
{
    CountingEngineBehavior counting;
    auto* behavior = Hidden<vyk::CreatureBehavior>(counting);
    vyk::ProcessMsg msg(0.016f, 1.0f);
    Measure(state, counting.processed, [&] { benchmark::DoNotOptimize(behavior->HandleMsg(msg)); });
}

void ProcessThroughVirtualCall(benchmark::State& state)
{
    CountingEngineBehavior counting;
    auto* behavior = Hidden<vyk::CreatureBehavior>(counting);
    vyk::ProcessMsg msg(0.016f, 1.0f);
    Measure(state, counting.processed, [&] { behavior->HandleProcess(msg); });
}

void ProcessThroughStdFunction(benchmark::State& state)
{
    CountingEngineBehavior counting;
    auto* behavior = Hidden<vyk::CreatureBehavior>(counting);
    vyk::ProcessMsg msg(0.016f, 1.0f);
    std::function<void(vyk::CreatureBehavior&, vyk::ProcessMsg&)> handler = &vyk::CreatureBehavior::HandleProcess;
    benchmark::DoNotOptimize(handler);
    Measure(state, counting.processed, [&] { handler(*behavior, msg); });
}

void GameMsgThroughGameTable(benchmark::State& state)
{
    CountingGameBehavior counting;
    auto* behavior = Hidden<ZR2CreatureBehavior>(counting);
    GetHitMsg msg;
    Measure(state, counting.hits, [&] { benchmark::DoNotOptimize(behavior->HandleMsg(msg)); });
}

void GameMsgThroughVirtualCall(benchmark::State& state)
{
    CountingGameBehavior counting;
    auto* behavior = Hidden<ZR2CreatureBehavior>(counting);
    GetHitMsg msg;
    Measure(state, counting.hits, [&] { benchmark::DoNotOptimize(behavior->HandleGetHit(msg)); });
}

void GameMsgThroughStdFunction(benchmark::State& state)
{
    CountingGameBehavior counting;
    auto* behavior = Hidden<ZR2CreatureBehavior>(counting);
    GetHitMsg msg;
    std::function<bool(ZR2CreatureBehavior&, GetHitMsg&)> handler = &ZR2CreatureBehavior::HandleGetHit;
    benchmark::DoNotOptimize(handler);
    Measure(state, counting.hits, [&] { benchmark::DoNotOptimize(handler(*behavior, msg)); });
}

BENCHMARK(ProcessThroughCommonTable);
BENCHMARK(ProcessThroughVirtualCall);
BENCHMARK(ProcessThroughStdFunction);
BENCHMARK(GameMsgThroughGameTable);
BENCHMARK(GameMsgThroughVirtualCall);
BENCHMARK(GameMsgThroughStdFunction);

} // namespace
