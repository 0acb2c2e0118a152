// Reads arbitrary bytes as a compiled animation resource: a symbol list chunk, then the "animatio"
// payload (version, kind, body) through the animation system's reader with the standard animation's
// reader installed. Damaged payloads must be refused with a message, never read outside their bytes nor
// leave a reference pointing outside its table; every symbol and object taken must be released again.
// Accepted data is read once more without linking, written back, and the written form must be read
// again and write itself unchanged; the unlinked tables must then link, and be released.
//
// The seed corpus (corpus/CompiledAnimFuzz) is written by this target: run it with the environment
// variable VYK_COMPILED_ANIM_SEEDS naming a folder, and it writes the seeds there and exits.

#include "fuzz/FuzzSupport.h"
#include "vykAnim/anim/Anim.h"
#include "vykAnim/anim/AnimRecords.h"
#include "vykAnim/reel/AnimBlendCurve.h"
#include "vykAnim/system/AnimLite.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>
#include <memory>
#include <string>

namespace CompiledAnimFuzz {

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

// The resource an animation writes: the symbol list, then the payload.
std::string Resource(const vyk::Animation& animation)
{
    vyk::SymbolTable symbols;
    vyk::MemChunkOutput payload(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::Animation);
    vyk::ResourceOutput out(&payload, &symbols);
    animation.Write(out);
    payload.CloseAll();
    vyk::MemChunkOutput file(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::Animation);
    symbols.Write(file);
    const vyk::DataBuffer list = file.Written();
    const vyk::DataBuffer body = payload.Written();
    std::string bytes(reinterpret_cast<const char*>(list.Data()), list.Size());
    bytes.append(reinterpret_cast<const char*>(body.Data()), body.Size());
    return bytes;
}

// What was read is linked: every pointer lies inside its table, a clip's reel among the reels.
void CheckLinked(const vyk::AnimTables& d)
{
    for (const vyk::AnimSeq& seq : d.seqs) {
        if (seq.first && (seq.first < d.seqEntries.begin() || seq.first >= d.seqEntries.end()))
            abort();
    }
    for (const vyk::AnimClip& clip : d.clips) {
        bool known = !clip.reel;
        for (const auto* reels : {&d.reels, &d.UniqueAnimReels}) {
            for (const vyk::RefCountPtr<vyk::AnimReel>& reel : *reels)
                known = known || reel.Get() == clip.reel;
        }
        if (!known)
            abort();
    }
    for (const vyk::AnimPriority& priority : d.priorities) {
        if (priority.count == 0 ? priority.bytes != nullptr
                                : priority.bytes < d.priorityValues.begin()
                                      || priority.bytes + priority.count > d.priorityValues.end())
            abort();
    }
}

// The resource that accepted bytes write back: a standard animation's tables read again without
// linking (written forms hold references as numbers), a light animation as it was read. The unlinked
// tables must link, as they did when read; the animation is released before returning.
std::string WrittenBack(const uint8_t* data, size_t size, vyk::AnimationSystem& system, vyk::Animation& read)
{
    if (!dynamic_cast<vyk::Anim*>(&read))
        return Resource(read);
    vyk::MemResourceInput input(data, int32_t(size));
    fuzz::ReadSymbolList(input);
    input.ReadInt32();
    input.ReadInt32();
    auto* tables = new (vyk::AllocKind::Animation) vyk::AnimTables;
    vyk::RefCountPtr<vyk::Anim> unlinked(new vyk::Anim(tables));
    if (!vyk::AnimRecords::Read(input, system, *tables))
        abort();
    const std::string bytes = Resource(*unlinked);
    if (!unlinked->Relocate())
        abort();
    CheckLinked(*unlinked->GetData());
    return bytes;
}

// The resource read through the system, checked, and written back; null when it was refused.
std::unique_ptr<std::string> ReadAndWriteBack(const uint8_t* data, size_t size, vyk::AnimationSystem& system)
{
    vyk::MemResourceInput input(data, int32_t(size));
    fuzz::ReadSymbolList(input);
    vyk::RefCountPtr<vyk::Animation> animation(system.ReadAnimation(input, "fuzz"));
    if (!animation)
        return nullptr;
    if (auto* anim = dynamic_cast<vyk::Anim*>(animation.Get()))
        CheckLinked(*anim->GetData());
    return std::make_unique<std::string>(WrittenBack(data, size, system, *animation));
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
    for (int i = 0; i < 2; ++i)
        fuzz::WriteSeed(folder, (std::string(names[i]) + ".animatio").c_str(), Resource(*animations[i]));
    for (auto& animation : animations)
        animation = vyk::RefCountPtr<vyk::Animation>();
    vyk::AnimationSystem::Destroy();
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    fuzz::WriteSeedsWhenAsked("VYK_COMPILED_ANIM_SEEDS", WriteSeeds);
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    {
        vyk::AnimationSystem::Create(nullptr);
        vyk::AnimationSystem& system = *vyk::AnimationSystem::Instance();
        system.SetAnimationReader(vyk::Anim::ReadStandard);
        const std::unique_ptr<std::string> written = ReadAndWriteBack(data, size, system);
        if (written) {
            // What the writer wrote is accepted and writes itself again unchanged.
            const auto* bytes = reinterpret_cast<const uint8_t*>(written->data());
            const std::unique_ptr<std::string> again = ReadAndWriteBack(bytes, written->size(), system);
            if (!again || *again != *written)
                abort();
        }
        vyk::AnimationSystem::Destroy();
    }
    fuzz::CheckSymbolsReleased();
    return 0;
}

} // namespace CompiledAnimFuzz
