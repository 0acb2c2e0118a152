// Reads arbitrary bytes as a compiled animation resource: a symbol list chunk, then the "animatio"
// payload (version, kind, body) through the animation system's reader with the standard animation's
// reader installed. Damaged payloads must be refused with a message, never read outside their bytes nor
// leave a reference pointing outside its table; every symbol and object taken must be released again.
//
// The seed corpus (corpus/CompiledAnimFuzz) is written by this target: run it with the environment
// variable VYK_COMPILED_ANIM_SEEDS naming a folder, and it writes the seeds there and exits.

#include "fuzz/FuzzSupport.h"
#include "vykAnim/anim/Anim.h"
#include "vykAnim/reel/AnimBlendCurve.h"
#include "vykAnim/system/AnimLite.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>
#include <string>

namespace {

// A small standard animation with a record of most tables: a state whose test runs an action and plays
// a sequence of one clip, a priority set, a name pool, a transition with a blend curve, an event list
// and arguments of several types.
vyk::AnimTables* SmallTables(const vyk::AnimFuncLookup& lookup)
{
    auto* d = new (vyk::AllocKind::Animation) vyk::AnimTables;
    vyk::AnimStateDef def{};
    vyk::AnimTransTest test{vyk::EncodeRef<const vyk::ArgData>(0), lookup.GetTest(0), {}};
    test.targets.Add({vyk::AnimStateEntry::kRunAction, 0, nullptr, nullptr,
                      reinterpret_cast<uintptr_t>(lookup.GetAction(1))});
    test.targets.Add({vyk::AnimStateEntry::kPlaySequence, 0, vyk::EncodeRef<const vyk::AnimTransition>(0), nullptr, 0});
    def.transitions.Add(std::move(test));
    def.continueState = -1;
    def.name = vyk::EncodeRef<const char>(0);
    d->stateDefs.Add(std::move(def));
    d->seqs.Add({vyk::EncodeRef<const vyk::AnimSeqEntry>(0), vyk::EncodeRef<const vyk::AnimEvents>(0),
                      vyk::EncodeRef<const char>(0)});
    d->seqEntries.Add({0, nullptr});
    d->seqEntries.Add({-1, nullptr});
    vyk::AnimClip clip{};
    clip.out = 1.0f;
    clip.speed = 1.0f;
    clip.priority = vyk::EncodeRef<const vyk::AnimPriority>(0);
    d->clips.Add(clip);
    d->priorities.Add({1, -2, 2, nullptr});
    d->priorityValues.Add(5);
    d->priorityValues.Add(-1);
    d->StateIDMap.Insert(vyk::Symbol::FromText("st"), 0);
    for (char c : {'s', 't', '\0'})
        d->names.Add(c);
    d->intValues.Add(7);
    d->userData.Add(nullptr);
    d->transitions.Add({0.25f, nullptr, vyk::EncodeRef<const vyk::AnimEvents>(0), vyk::CurveFromNumber(3)});
    d->motions.Add(vyk::AnimMotion{});
    vyk::AnimEvents events;
    events.events.Add({0.5f, 0, nullptr, vyk::EncodeRef<const vyk::ArgData>(0)});
    d->events.Add(std::move(events));
    d->args.Add({{}, vyk::ArgData::kFloat});
    d->args[0].value.real = 1.5f;
    d->args.Add({{}, vyk::ArgData::kEffect});
    d->args.Add({{}, vyk::ArgData::kStructure});
    d->args[2].value.pointer = vyk::EncodeRef<const void>(0);
    d->args.Add({{}, vyk::ArgData::kEnd});
    d->numBones = 4;
    return d;
}

void WriteSeeds(const char* folder)
{
    vyk::AnimationSystem::Create(nullptr);
    vyk::AnimationSystem& system = *vyk::AnimationSystem::Instance();
    vyk::AnimLite::ReelList none(vyk::AllocKind::Animation);
    vyk::RefCountPtr<vyk::Animation> animations[] = {
        vyk::RefCountPtr<vyk::Animation>(new vyk::Anim(SmallTables(system.GetLookup()))),
        vyk::RefCountPtr<vyk::Animation>(new vyk::AnimLite(none)),
    };
    const char* names[] = {"standard", "lite"};
    for (int i = 0; i < 2; ++i) {
        vyk::SymbolTable symbols;
        vyk::MemChunkOutput payload(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::Animation);
        vyk::ResourceOutput out(&payload, &symbols);
        animations[i]->Write(out);
        payload.CloseAll();
        vyk::MemChunkOutput file(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::Animation);
        symbols.Write(file);
        const vyk::DataBuffer list = file.Written();
        const vyk::DataBuffer body = payload.Written();
        std::string bytes(reinterpret_cast<const char*>(list.Data()), list.Size());
        bytes.append(reinterpret_cast<const char*>(body.Data()), body.Size());
        fuzz::WriteSeed(folder, (std::string(names[i]) + ".animatio").c_str(), bytes);
    }
    for (auto& animation : animations)
        animation = vyk::RefCountPtr<vyk::Animation>();
    vyk::AnimationSystem::Destroy();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    fuzz::WriteSeedsWhenAsked("VYK_COMPILED_ANIM_SEEDS", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        vyk::AnimationSystem::Create(nullptr);
        vyk::AnimationSystem& system = *vyk::AnimationSystem::Instance();
        system.SetAnimationReader(vyk::Anim::ReadStandard);
        vyk::MemResourceInput input(data, int32_t(size));
        fuzz::ReadSymbolList(input);
        vyk::RefCountPtr<vyk::Animation> animation(system.ReadAnimation(input, "fuzz"));
        if (auto* anim = dynamic_cast<vyk::Anim*>(animation.Get())) {
            // What was read is resolved: every pointer lies inside its table.
            const vyk::AnimTables& d = *anim->GetData();
            for (const vyk::AnimSeq& seq : d.seqs) {
                if (seq.first && (seq.first < d.seqEntries.begin() || seq.first >= d.seqEntries.end()))
                    abort();
            }
        }
        animation = vyk::RefCountPtr<vyk::Animation>();
        vyk::AnimationSystem::Destroy();
    }
    fuzz::CheckSymbolsReleased();
    return 0;
}
