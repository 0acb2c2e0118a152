// Compiling speed of the animation-script compiler (scanner, parser and linking) over a generated
// script of about 1 MB, held in memory: blocks of an animation, two clips with events, blends and
// motion, a sequence and two states with joined tests, each block on a reel of its own. The time covers
// the whole compile into the animation's data and releasing it again.

#include "vykAnim/compiler/AnimScriptBuild.h"
#include "vykAnim/lookup/AnimFuncLookup.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykSys/text/String.h"
#include "vykSys/text/SymbolManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr size_t kTextSize = 1024 * 1024;

// A reel of a name and no channels.
class NamedReel : public vyk::AnimReel {
public:
    explicit NamedReel(const char* name) : AnimReel(vyk::Symbol::FromText(name), nullptr) {}
};

class EventLookup : public vyk::AnimFuncLookup {
public:
    static void Step(const vyk::ArgData*, void*) {}
    vyk::AnimEventFunc GetEvent(int32_t index) const override { return index == 0 ? Step : nullptr; }
};

std::string MakeScript(int* blocks)
{
    std::string text = "eventfncs fncdef \"step\"(float)\n"
                       "statefncs fncdef \"always\"() fncdef \"instate\"(stateid) fncdef \"playingclip\"(clipid)\n"
                       "fncdef \"playingseq\"(seqid) fncdef \"chance\"(float) fncdef \"other\"(int, stateid)\n"
                       "fncdef \"statenamed\"(string) fncdef \"clipatend\"()\n";
    int i = 0;
    for (; text.size() < kTextSize; ++i) {
        const std::string n = std::to_string(i);
        text += "animations an_a" + n + "\n";
        text += "cl_a" + n + " animation = an_a" + n + " speed = 1.5 events = at 0.0 step(1.0) by 0.1 step(2.0)\n";
        text += "cl_b" + n + " animation = an_a" + n + " in = 0.0 { > 0.2 translation = [1.0, 0.0, 2.5 * 2.0] }\n";
        text += "sq_a" + n + " cl_a" + n + " { > 0.1 } cl_b" + n + ";\n";
        text += "states st_a" + n + ", st_b" + n + "\n";
        text += "st_a" + n + " clipatend() & chance(0.5) { > 0.3 } sq_a" + n + ", st_b" + n + " always() sq_a" + n +
                ";\n";
        text += "st_b" + n + " clipatend() | ~instate(st_a" + n + ") st_a" + n + "; // back\n";
    }
    *blocks = i;
    return text;
}

void BM_CompileScript(benchmark::State& state)
{
    if (!vyk::SymbolManager::Instance())
        vyk::SymbolManager::Create();
    int blocks = 0;
    const std::string text = MakeScript(&blocks);
    vyk::Array<vyk::RefCountPtr<vyk::AnimReel>> reels;
    for (int i = 0; i < blocks; ++i)
        reels.Add(vyk::RefCountPtr<vyk::AnimReel>(new NamedReel(("reel" + std::to_string(i)).c_str())));
    EventLookup lookup;
    const vyk::String file = vyk::String::FromText("bench.aniscr");
    for (auto _ : state) {
        std::unique_ptr<vyk::AnimTables> data(
            vyk::yyBuildAnimTransFromText(text.data(), text.size(), file, reels, nullptr, nullptr, &lookup, false));
        if (!data || data->stateDefs.Count() != blocks * 2) {
            state.SkipWithError("the script did not compile");
            break;
        }
        benchmark::DoNotOptimize(data.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

} // namespace

BENCHMARK(BM_CompileScript)->Unit(benchmark::kMillisecond);
