#include "vykAnim/anim/Anim.h"

#include "vykAnim/compiler/AnimScriptBuild.h"
#include "vykAnim/lookup/AnimFuncLookup.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/reel/MultiAnimReel.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/debug/DebugLog.h"

#include <cstring>
#include <memory>

namespace vyk {

namespace {

// Writes a reference as the number it is until resolved.
int32_t Number(const void* reference)
{
    return RefNumber(reference);
}

template <typename T>
const T* Ref(int32_t number)
{
    return RefOfNumber<const T>(number);
}

// Reading.

class Reader {
public:
    Reader(ResourceInput& input, const AnimFuncLookup& lookup) : m_input(input), m_lookup(lookup) {}

    bool Ok() const { return !m_input.Failed() && !m_bad; }
    int32_t Int() { return m_input.ReadInt32(); }
    float Float() { return m_input.ReadFloat(); }
    // A count of items of at least itemBytes each, checked against what the input still holds: a count
    // beyond it is damage.
    int32_t Count(uint32_t itemBytes)
    {
        const int32_t count = m_input.ReadInt32();
        if (m_input.Failed() || count < 0 || uint64_t(count) * itemBytes > m_input.BytesLeft()) {
            m_bad = true;
            return 0;
        }
        return count;
    }
    // A function of a number that must name one (-1: none).
    template <typename F>
    F Function(F (AnimFuncLookup::*get)(int32_t) const)
    {
        const int32_t index = Int();
        if (index == -1)
            return nullptr;
        F function = (m_lookup.*get)(index);
        if (!function)
            m_bad = true;
        return function;
    }
    ResourceInput& Input() { return m_input; }

private:
    ResourceInput& m_input;
    const AnimFuncLookup& m_lookup;
    bool m_bad = false;
};

// Resolving: each reference becomes a pointer into its array, or the data is refused.
class Resolver {
public:
    explicit Resolver(AnimTransData& data) : m_data(data) {}

    bool Ok() const { return m_ok; }

    template <typename T>
    void In(const T*& reference, Array<T>& array)
    {
        const void* number = reference;
        if (!number)
            return;
        const int32_t index = RefIndex(number);
        if ((RefNumber(number) & 1) == 0 || index < 0 || index >= array.Count()) {
            m_ok = false;
            return;
        }
        reference = &array[index];
    }
    // An argument list: its first entry, which must be followed by an end entry within the array.
    void Args(const ArgData*& reference)
    {
        const ArgData* before = reference;
        In(reference, m_data.args);
        if (!m_ok || !before)
            return;
        bool ended = false;
        for (int32_t i = int32_t(reference - m_data.args.begin()); i < m_data.args.Count() && !ended; ++i)
            ended = m_data.args[i].type == ArgData::kEnd;
        if (!ended)
            m_ok = false;
    }
    void Text(const char*& reference)
    {
        const void* number = reference;
        if (!number)
            return;
        const int32_t index = RefIndex(number);
        // A name must end inside the pool.
        if (index < 0 || index >= m_data.stringPool.Count() || !memchr(&m_data.stringPool[index], 0,
                                                                       size_t(m_data.stringPool.Count() - index))) {
            m_ok = false;
            return;
        }
        reference = &m_data.stringPool[index];
    }
    void State(int32_t state)
    {
        if (state < -1 || state >= m_data.stateDefs.Count())
            m_ok = false;
    }

private:
    AnimTransData& m_data;
    bool m_ok = true;
};

} // namespace

Anim::Anim(AnimTransData* data) : m_data(data) {}

Anim::~Anim()
{
    delete m_data;
}

bool Anim::Write(ChunkOutput& out) const
{
    if (m_resolved) {
        DebugPrint("Anim::Write: the animation's references are already pointers\n");
        return false;
    }
    const AnimationSystem* system = AnimationSystem::Instance();
    const AnimFuncLookup fallback;
    const AnimFuncLookup& lookup = system ? system->GetLookup() : fallback;
    const AnimTransData& d = *m_data;
    for (const AnimData* made : d.userData) {
        if (made) {
            DebugPrint("Anim::Write: user data made at compile time has no written form\n");
            return false;
        }
    }
    for (const ArgData& arg : d.args) {
        if (arg.type == ArgData::kEffect && arg.value.pointer) {
            DebugPrint("Anim::Write: an effect argument has no written form\n");
            return false;
        }
    }

    out.WriteCString(kStandardKind);
    out.WriteCString(kStandardVersion);
    out.WriteInt32(d.startState);
    for (float distance : d.lodTests)
        out.WriteFloat(distance);
    out.WriteFloat(d.cheapLinkDistSqr);

    out.WriteInt32(d.stateDefs.Count());
    for (const AnimStateDef& def : d.stateDefs) {
        out.WriteInt32(def.transitions.Count());
        for (const AnimTransTest& transition : def.transitions) {
            out.WriteInt32(Number(transition.args));
            out.WriteInt32(transition.test ? lookup.TestIndex(transition.test) : -1);
            out.WriteInt32(transition.targets.Count());
            for (const AnimStateEntry& target : transition.targets) {
                out.WriteInt32(target.kind);
                out.WriteInt32(target.index);
                out.WriteInt32(Number(target.transition));
                out.WriteInt32(Number(target.args));
                // An action is written as its number; the other kinds keep a plain number there.
                const AnimActionFunc action = target.kind == AnimStateEntry::kRunAction
                                                  ? reinterpret_cast<AnimActionFunc>(target.last)
                                                  : nullptr;
                out.WriteInt32(action ? lookup.ActionIndex(action) : int32_t(target.last));
            }
        }
        out.WriteInt32(Number(def.continueArgs));
        out.WriteInt32(def.continueTest ? lookup.TestIndex(def.continueTest) : -1);
        out.WriteInt32(def.continueState);
        out.WriteInt32(Number(def.defaultTransition));
        out.WriteInt32(Number(def.userData));
        out.WriteInt32(Number(def.name));
    }
    out.WriteInt32(d.tests.Count());
    for (const AnimTTest& test : d.tests) {
        out.WriteInt32(Number(test.args));
        out.WriteInt32(test.test ? lookup.TestIndex(test.test) : -1);
    }
    out.WriteInt32(d.sequences.Count());
    for (const AnimSeq& seq : d.sequences)
        out.WriteInt32(Number(seq.first)).WriteInt32(Number(seq.events)).WriteInt32(Number(seq.name));
    out.WriteInt32(d.sequenceEntries.Count());
    for (const AnimSeqEntry& entry : d.sequenceEntries)
        out.WriteInt32(entry.clip).WriteInt32(Number(entry.transition));
    out.WriteInt32(d.clips.Count());
    for (const AnimClip& clip : d.clips) {
        out.WriteFloat(clip.in).WriteFloat(clip.out).WriteFloat(clip.speed).WriteUInt32(clip.reel);
        out.WriteInt32(Number(clip.events)).WriteInt32(Number(clip.motion)).WriteInt32(Number(clip.transition));
        out.WriteInt32(Number(clip.priority)).WriteInt32(Number(clip.name));
    }
    out.WriteInt32(d.reels.Count());
    for (const RefCountPtr<AnimReel>& reel : d.reels)
        out.WriteSymbol(reel ? reel->GetName() : Symbol());
    out.WriteInt32(d.numBones);
    out.WriteInt32(d.priorities.Count());
    for (const AnimPriority& priority : d.priorities) {
        out.WriteUInt8(priority.useAnimReel).WriteUInt8(uint8_t(priority.defaultValue)).WriteUInt16(priority.count);
        out.WriteInt32(Number(priority.bytes));
    }
    out.WriteInt32(d.priorityBytes.Count());
    for (int8_t value : d.priorityBytes)
        out.WriteUInt8(uint8_t(value));
    out.WriteInt32(d.funcStates.Count());
    for (const AnimFuncState& state : d.funcStates) {
        out.WriteInt32(state.factory ? lookup.FuncStateFactoryIndex(state.factory) : -1);
        out.WriteInt32(Number(state.priority));
    }
    out.WriteInt32(d.stateIDMap.Count());
    for (const auto& [name, state] : d.stateIDMap) {
        out.WriteSymbol(name);
        out.WriteInt32(state);
    }
    out.WriteInt32(d.structData.Count());
    for (int32_t word : d.structData)
        out.WriteInt32(word);
    out.WriteInt32(d.stringPool.Count());
    out.WriteBytes(d.stringPool.begin(), d.stringPool.Count());
    out.WriteInt32(d.uniqueReels.Count());
    for (const RefCountPtr<AnimReel>& reel : d.uniqueReels)
        out.WriteSymbol(reel->GetName());
    // User data made at compile time cannot be written (above): each slot reads back empty.
    out.WriteInt32(d.userData.Count());
    out.WriteInt32(d.transitions.Count());
    for (const AnimTransition& transition : d.transitions) {
        out.WriteFloat(transition.blendTime).WriteInt32(Number(transition.motion));
        out.WriteInt32(Number(transition.events)).WriteInt32(transition.blendCurve);
    }
    out.WriteInt32(d.motions.Count());
    for (const AnimMotion& motion : d.motions)
        out.WriteVec3(motion.translation).WriteVec3(motion.rotation).WriteVec3(motion.scale);
    out.WriteInt32(d.events.Count());
    for (const AnimEvents& events : d.events) {
        out.WriteInt32(events.events.Count());
        for (const EventChannel& event : events.events) {
            out.WriteFloat(event.time).WriteUInt32(event.flags);
            out.WriteInt32(event.function ? lookup.EventIndex(event.function) : -1);
            out.WriteInt32(Number(event.args));
        }
    }
    out.WriteInt32(d.args.Count());
    for (const ArgData& arg : d.args) {
        out.WriteUInt8(arg.type);
        if (arg.type == ArgData::kSound) {
            const Sound* sound = static_cast<const Sound*>(arg.value.pointer);
            out.WriteSymbol(sound ? sound->Name() : Symbol());
        } else if (arg.type == ArgData::kEffect) {
            out.WriteInt32(0);
        } else {
            out.WriteInt32(arg.value.integer);
        }
    }
    return true;
}

void Anim::ResolveReferences()
{
    if (!Resolve())
        DebugPrint("Anim::ResolveReferences: a reference points outside its records\n");
}

bool Anim::Resolve()
{
    if (m_resolved)
        return true;
    // Resolved into a copy, so that damaged data leaves the animation as it was.
    std::unique_ptr<AnimTransData> copy(new (AllocKind::Animation) AnimTransData(*m_data));
    AnimTransData& d = *copy;
    Resolver r(d);
    r.State(d.startState);
    for (AnimStateDef& def : d.stateDefs) {
        for (AnimTransTest& transition : def.transitions) {
            r.Args(transition.args);
            for (AnimStateEntry& target : transition.targets) {
                r.In(target.transition, d.transitions);
                r.Args(target.args);
                if (target.kind == AnimStateEntry::kGoToState || target.kind == AnimStateEntry::kSpawnState)
                    r.State(target.index);
                else if ((target.kind == AnimStateEntry::kPlaySequence || target.kind == AnimStateEntry::kSpawnSequence)
                         && (target.index < 0 || target.index >= d.sequences.Count()))
                    r.State(-2);
            }
        }
        r.Args(def.continueArgs);
        r.State(def.continueState);
        r.In(def.defaultTransition, d.transitions);
        if (def.userData) {
            const int32_t index = RefIndex(def.userData);
            if (index < 0 || index >= d.userData.Count())
                r.State(-2);
            else
                def.userData = d.userData[index];
        }
        r.Text(def.name);
    }
    for (AnimTTest& test : d.tests)
        r.Args(test.args);
    for (AnimSeq& seq : d.sequences) {
        r.In(seq.first, d.sequenceEntries);
        r.In(seq.events, d.events);
        r.Text(seq.name);
    }
    for (AnimSeqEntry& entry : d.sequenceEntries) {
        if (entry.clip < -1 || entry.clip >= d.clips.Count())
            r.State(-2);
        r.In(entry.transition, d.transitions);
    }
    for (AnimClip& clip : d.clips) {
        r.In(clip.events, d.events);
        r.In(clip.motion, d.motions);
        r.In(clip.transition, d.transitions);
        r.In(clip.priority, d.priorities);
        r.Text(clip.name);
    }
    for (AnimPriority& priority : d.priorities) {
        const int32_t offset = int32_t(RefNumber(priority.bytes));
        if (offset < 0 || int64_t(offset) + priority.count > d.priorityBytes.Count())
            r.State(-2);
        else if (priority.count != 0)
            priority.bytes = &d.priorityBytes[offset];
    }
    for (AnimFuncState& state : d.funcStates)
        r.In(state.priority, d.priorities);
    for (AnimTransition& transition : d.transitions) {
        r.In(transition.motion, d.motions);
        r.In(transition.events, d.events);
    }
    for (AnimEvents& events : d.events) {
        for (EventChannel& event : events.events)
            r.Args(event.args);
    }
    for (ArgData& arg : d.args) {
        if (arg.type == ArgData::kString) {
            r.Text(arg.value.text);
        } else if (arg.type == ArgData::kTransition) {
            const AnimTransition* transition = static_cast<const AnimTransition*>(arg.value.pointer);
            r.In(transition, d.transitions);
            arg.value.pointer = transition;
        } else if (arg.type == ArgData::kTest) {
            r.In(arg.value.test, d.tests);
        } else if (arg.type >= ArgData::kStructure) {
            // A structure argument is the first word of its block.
            const int32_t word = arg.value.integer;
            if (word < 0 || word >= d.structData.Count())
                r.State(-2);
            else
                arg.value.pointer = &d.structData[word];
        }
    }
    if (!r.Ok())
        return false;
    // The copy's pointers point into the copy: it becomes the data.
    delete m_data;
    m_data = copy.release();
    m_resolved = true;
    return true;
}

Anim* Anim::Read(ResourceInput& input, AnimationSystem& system)
{
    String version;
    input.ReadString(version);
    if (!(version == kStandardVersion)) {
        DebugPrint("Anim::Read: unknown version \"%s\"\n", version.CText());
        return nullptr;
    }
    const AnimFuncLookup& lookup = system.GetLookup();
    Reader in(input, lookup);
    std::unique_ptr<AnimTransData> data(new (AllocKind::Animation) AnimTransData);
    AnimTransData& d = *data;
    d.startState = in.Int();
    for (float& distance : d.lodTests)
        distance = in.Float();
    d.cheapLinkDistSqr = in.Float();

    const int32_t states = in.Count(28);
    for (int32_t i = 0; i < states && in.Ok(); ++i) {
        AnimStateDef def{};
        const int32_t transitions = in.Count(12);
        for (int32_t t = 0; t < transitions && in.Ok(); ++t) {
            AnimTransTest transition{Ref<ArgData>(in.Int()), in.Function(&AnimFuncLookup::GetTest), {}};
            const int32_t targets = in.Count(20);
            for (int32_t k = 0; k < targets && in.Ok(); ++k) {
                AnimStateEntry target{};
                target.kind = in.Int();
                target.index = in.Int();
                target.transition = Ref<AnimTransition>(in.Int());
                target.args = Ref<ArgData>(in.Int());
                if (target.kind == AnimStateEntry::kRunAction)
                    target.last = reinterpret_cast<uintptr_t>(in.Function(&AnimFuncLookup::GetAction));
                else
                    target.last = uintptr_t(uint32_t(in.Int()));
                transition.targets.Add(target);
            }
            def.transitions.Add(std::move(transition));
        }
        def.continueArgs = Ref<ArgData>(in.Int());
        def.continueTest = in.Function(&AnimFuncLookup::GetTest);
        def.continueState = in.Int();
        def.defaultTransition = Ref<AnimTransition>(in.Int());
        def.userData = Ref<AnimData>(in.Int());
        def.name = Ref<char>(in.Int());
        d.stateDefs.Add(std::move(def));
    }
    const int32_t tests = in.Count(8);
    for (int32_t i = 0; i < tests && in.Ok(); ++i)
        d.tests.Add(AnimTTest{Ref<ArgData>(in.Int()), in.Function(&AnimFuncLookup::GetTest)});
    const int32_t sequences = in.Count(12);
    for (int32_t i = 0; i < sequences && in.Ok(); ++i) {
        AnimSeq seq{};
        seq.first = Ref<AnimSeqEntry>(in.Int());
        seq.events = Ref<AnimEvents>(in.Int());
        seq.name = Ref<char>(in.Int());
        d.sequences.Add(seq);
    }
    const int32_t entries = in.Count(8);
    for (int32_t i = 0; i < entries && in.Ok(); ++i) {
        AnimSeqEntry entry{};
        entry.clip = in.Int();
        entry.transition = Ref<AnimTransition>(in.Int());
        d.sequenceEntries.Add(entry);
    }
    const int32_t clips = in.Count(36);
    for (int32_t i = 0; i < clips && in.Ok(); ++i) {
        AnimClip clip{};
        clip.in = in.Float();
        clip.out = in.Float();
        clip.speed = in.Float();
        clip.reel = uint32_t(in.Int());
        clip.events = Ref<AnimEvents>(in.Int());
        clip.motion = Ref<AnimMotion>(in.Int());
        clip.transition = Ref<AnimTransition>(in.Int());
        clip.priority = Ref<AnimPriority>(in.Int());
        clip.name = Ref<char>(in.Int());
        d.clips.Add(clip);
    }
    const int32_t reels = in.Count(2);
    for (int32_t i = 0; i < reels && in.Ok(); ++i) {
        const Symbol name = input.ReadSymbolRef();
        RefCountPtr<AnimReel> reel = name.IsEmpty() ? RefCountPtr<AnimReel>() : system.LoadReel(name);
        if (!reel && !name.IsEmpty())
            DebugPrint("Anim::Read: reel '%s' is missing\n", name.CText());
        d.reels.Add(reel);
    }
    d.numBones = in.Int();
    const int32_t priorities = in.Count(8);
    for (int32_t i = 0; i < priorities && in.Ok(); ++i) {
        AnimPriority priority{};
        priority.useAnimReel = input.ReadUInt8();
        priority.defaultValue = int8_t(input.ReadUInt8());
        priority.count = input.ReadUInt16();
        priority.bytes = Ref<int8_t>(in.Int());
        d.priorities.Add(priority);
    }
    const int32_t bytes = in.Count(1);
    for (int32_t i = 0; i < bytes && in.Ok(); ++i)
        d.priorityBytes.Add(int8_t(input.ReadUInt8()));
    const int32_t funcStates = in.Count(8);
    for (int32_t i = 0; i < funcStates && in.Ok(); ++i) {
        AnimFuncState state;
        state.factory = in.Function(&AnimFuncLookup::GetFuncStateFactory);
        state.priority = Ref<AnimPriority>(in.Int());
        d.funcStates.Add(state);
    }
    const int32_t names = in.Count(6);
    for (int32_t i = 0; i < names && in.Ok(); ++i) {
        const Symbol name = input.ReadSymbolRef();
        d.stateIDMap[name] = in.Int();
    }
    const int32_t words = in.Count(4);
    for (int32_t i = 0; i < words && in.Ok(); ++i)
        d.structData.Add(in.Int());
    const int32_t poolSize = in.Count(1);
    if (in.Ok() && poolSize > 0) {
        d.stringPool.AddEach(poolSize, [](int32_t) { return char(0); });
        input.Read(d.stringPool.begin(), uint32_t(poolSize));
    }
    const int32_t unique = in.Count(2);
    for (int32_t i = 0; i < unique && in.Ok(); ++i) {
        const Symbol name = input.ReadSymbolRef();
        RefCountPtr<AnimReel> reel = system.FindReel(name);
        // A layered reel is named "<base>+<layered>" and made again from its two reels.
        const char* plus = strchr(name.CText(), '+');
        if (!reel && plus) {
            const String base = String::Substring(String::FromText(name.CText()), 0, uint32_t(plus - name.CText()));
            RefCountPtr<AnimReel> first = system.LoadReel(Symbol::FromString(base));
            RefCountPtr<AnimReel> second = system.LoadReel(Symbol::FromText(plus + 1));
            if (first && second)
                reel = RefCountPtr<AnimReel>(new MultiAnimReel(first.Get(), second.Get(), &system));
        }
        if (!reel) {
            DebugPrint("Anim::Read: layered reel '%s' cannot be made\n", name.CText());
            return nullptr;
        }
        d.uniqueReels.Add(reel);
    }
    // At most one user-data object per state; none has a written form, so each reads back empty.
    const int32_t userData = in.Count(0);
    if (userData > d.stateDefs.Count()) {
        DebugPrint("Anim::Read: more user data than states\n");
        return nullptr;
    }
    for (int32_t i = 0; i < userData; ++i)
        d.userData.Add(nullptr);
    const int32_t transitions = in.Count(16);
    for (int32_t i = 0; i < transitions && in.Ok(); ++i) {
        AnimTransition transition{};
        transition.blendTime = in.Float();
        transition.motion = Ref<AnimMotion>(in.Int());
        transition.events = Ref<AnimEvents>(in.Int());
        transition.blendCurve = in.Int();
        d.transitions.Add(transition);
    }
    const int32_t motions = in.Count(36);
    for (int32_t i = 0; i < motions && in.Ok(); ++i) {
        AnimMotion motion;
        input.ReadVec3(motion.translation);
        input.ReadVec3(motion.rotation);
        input.ReadVec3(motion.scale);
        d.motions.Add(motion);
    }
    const int32_t eventLists = in.Count(4);
    for (int32_t i = 0; i < eventLists && in.Ok(); ++i) {
        AnimEvents events;
        const int32_t count = in.Count(16);
        for (int32_t e = 0; e < count && in.Ok(); ++e) {
            EventChannel event{};
            event.time = in.Float();
            event.flags = uint32_t(in.Int());
            event.function = in.Function(&AnimFuncLookup::GetEvent);
            event.args = Ref<ArgData>(in.Int());
            events.events.Add(event);
        }
        d.events.Add(std::move(events));
    }
    const int32_t args = in.Count(3);
    SoundManager* sounds = SoundManager::Instance();
    for (int32_t i = 0; i < args && in.Ok(); ++i) {
        ArgData arg{};
        arg.type = input.ReadUInt8();
        if (arg.type == ArgData::kSound) {
            const Symbol name = input.ReadSymbolRef();
            RefCountPtr<Sound> sound = sounds && !name.IsEmpty() ? sounds->GetSound(name) : nullptr;
            arg.value.pointer = sound.Get();
            if (sound)
                d.sounds.Add(sound);
        } else {
            arg.value.integer = in.Int();
            if (arg.type == ArgData::kEffect)
                arg.value.pointer = nullptr;
        }
        d.args.Add(arg);
    }
    if (!in.Ok()) {
        DebugPrint("Anim::Read: damaged compiled animation\n");
        return nullptr;
    }
    Anim* anim = new Anim(data.release());
    if (!anim->Resolve()) {
        DebugPrint("Anim::Read: a reference of the compiled animation points outside its records\n");
        delete anim;
        return nullptr;
    }
    return anim;
}

Animation* Anim::Compile(const String& path, const AnimationSystem::ReelList& reels, const Skeleton* skeleton,
                         EventFuncNameMap* names)
{
    AnimTransData* data = yyBuildAnimTrans(path, reels, skeleton, names);
    return data ? new Anim(data) : nullptr;
}

Animation* Anim::ReadStandard(ResourceInput& input, int32_t)
{
    AnimationSystem* system = AnimationSystem::Instance();
    if (!system) {
        DebugPrint("Anim::Read: no animation system to find reels and functions in\n");
        return nullptr;
    }
    return Read(input, *system);
}

} // namespace vyk
