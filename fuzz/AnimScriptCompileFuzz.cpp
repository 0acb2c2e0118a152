// Compiles arbitrary bytes as a whole animation script (parse and link), with includes refused. Every
// input must end with compiled data or an error, never a crash or a hang, and data that comes back must
// hold together: its sequences start inside the entries and their entries name existing clips. Each
// input gets a fresh compile, so that every symbol it made is released afterwards.

#include "fuzz/FuzzSupport.h"
#include "vykAnim/compiler/AnimScriptBuild.h"
#include "vykAnim/lookup/AnimFuncLookup.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace AnimScriptCompileFuzz {

namespace {

// The engine's functions and two event functions, so that events are kept.
class FuzzLookup : public vyk::AnimFuncLookup {
public:
    static void Event(const vyk::ArgData*, void*) {}
    vyk::AnimEventFunc GetEvent(int32_t index) const override { return index >= 0 && index < 2 ? Event : nullptr; }
};

void Check(const vyk::AnimTables& data)
{
    for (const vyk::AnimSeq& seq : data.seqs) {
        if (seq.first && vyk::RefIndex(seq.first) >= data.seqEntries.Count())
            abort();
    }
    for (const vyk::AnimSeqEntry& entry : data.seqEntries) {
        if (entry.clip < -1 || entry.clip >= data.clips.Count())
            abort();
    }
    if (data.startState < 0 && data.startState != -1)
        abort();
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::UseSymbols();
    {
        vyk::Array<vyk::RefCountPtr<vyk::AnimReel>> reels;
        fuzz::AddNamedReels(reels, {"idle", "walk", "walk", "jump"});
        FuzzLookup lookup;
        const std::unique_ptr<char[]> text = fuzz::TextOf(data, size);
        std::unique_ptr<vyk::AnimTables> compiled(vyk::yyBuildAnimTransFromText(
            text.get(), size, vyk::String::FromText("fuzz.aniscr"), reels, nullptr, nullptr, &lookup, false));
        if (compiled)
            Check(*compiled);
    }
    fuzz::CheckSymbolsReleased();
    return 0;
}

} // namespace AnimScriptCompileFuzz
