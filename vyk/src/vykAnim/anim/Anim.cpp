#include "vykAnim/anim/Anim.h"

#include "vykAnim/compiler/AnimScriptBuild.h"
#include "vykAnim/lookup/AnimFuncLookup.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/reel/MultiAnimReel.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/log/DebugLog.h"

#include <cstdio>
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

// Reading: every count is checked against what the input still holds, every function number against
// the lookup, so that damage stops the read rather than an allocation or a read past the data.
class Reader {
public:
    Reader(ResourceInput& input, const AnimFuncLookup& lookup) : m_input(input), m_lookup(lookup) {}

    bool Ok() const { return !m_input.Failed() && !m_bad; }
    void Damaged() { m_bad = true; }
    int32_t Int() { return m_input.ReadInt32(); }
    uint32_t UInt() { return m_input.ReadUInt32(); }
    float Float() { return m_input.ReadFloat(); }
    // A count of items of at least itemBytes each: a count beyond the rest of the input is damage.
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

// Writing.

template <typename F>
int32_t FunctionIndex(F function, int32_t (AnimFuncLookup::*index)(F) const, const AnimFuncLookup& lookup)
{
    return function ? (lookup.*index)(function) : -1;
}
int32_t FactoryIndex(const AnimFuncStateFactory* factory, const AnimFuncLookup& lookup)
{
    return factory ? lookup.FuncStateFactoryIndex(factory) : -1;
}

// An array's count, with the text form's comment naming the element type and its label.
void WriteCount(ChunkOutput& out, const char* elementType, int32_t count, const char* label = "count")
{
    if (!out.IsBinary()) {
        char line[64];
        snprintf(line, sizeof(line), "# Array<%s>", elementType);
        out.WriteTextLine(line);
    }
    out.SetLabel(label).WriteInt32(count);
}

// Whether the type's value is a float in the written form.
bool IsFloatArg(uint8_t type)
{
    return type == ArgData::kFloat || type == 4 || type == 5;
}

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

void DeleteUserData(AnimTransData& data)
{
    for (AnimData*& object : data.userData) {
        delete object;
        object = nullptr;
    }
}

} // namespace

Anim::Anim(AnimTransData* data) : m_data(data) {}

Anim::~Anim()
{
    DeleteUserData(*m_data);
    delete m_data;
}

bool Anim::Write(ChunkOutput& out) const
{
    // Only the numbers of freshly compiled or freshly read data can be written.
    if (m_resolved) {
        DebugPrint("Anim::Write: the animation's references are already pointers\n");
        return true;
    }
    const AnimationSystem* system = AnimationSystem::Instance();
    const AnimFuncLookup fallback;
    const AnimFuncLookup& lookup = system ? system->GetLookup() : fallback;
    const AnimTransData& d = *m_data;

    WriteHeader(out, kKindStandard);
    out.SetLabel("startState").WriteInt32(d.startState);
    out.SetLabel("LODTests");
    for (float distance : d.lodTests)
        out.WriteFloat(distance);
    out.SetLabel("CheapLinkDistSqr").WriteFloat(d.cheapLinkDistSqr);

    WriteCount(out, "AnimStateDef", d.stateDefs.Count());
    for (const AnimStateDef& def : d.stateDefs) {
        WriteCount(out, "AnimTransTest", def.transitions.Count());
        for (const AnimTransTest& test : def.transitions) {
            out.WriteUInt32(uint32_t(Number(test.args)));
            out.WriteInt32(FunctionIndex(test.test, &AnimFuncLookup::TestIndex, lookup));
            WriteCount(out, "AnimStateEntry", test.targets.Count());
            for (const AnimStateEntry& target : test.targets) {
                out.SetLabel("Type").WriteUInt32(uint32_t(target.kind));
                out.WriteUInt32(uint32_t(target.index));
                out.WriteUInt32(uint32_t(Number(target.transition)));
                out.WriteUInt32(uint32_t(Number(target.args)));
                if (target.kind >= AnimStateEntry::kPlaySequence && target.kind <= AnimStateEntry::kStartFuncState)
                    out.WriteUInt32(uint32_t(target.last));
                else if (target.kind == AnimStateEntry::kRunAction)
                    out.WriteInt32(FunctionIndex(reinterpret_cast<AnimActionFunc>(target.last),
                                                 &AnimFuncLookup::ActionIndex, lookup));
            }
        }
        out.WriteUInt32(uint32_t(Number(def.continueArgs)));
        out.WriteInt32(FunctionIndex(def.continueTest, &AnimFuncLookup::TestIndex, lookup));
        out.WriteUInt32(uint32_t(def.continueState));
        out.WriteUInt32(uint32_t(Number(def.defaultTransition)));
        out.WriteUInt32(uint32_t(Number(def.userData)));
        out.WriteUInt32(uint32_t(Number(def.name)));
    }
    WriteCount(out, "AnimTTest", d.tests.Count());
    for (const AnimTTest& test : d.tests) {
        out.WriteUInt32(uint32_t(Number(test.args)));
        out.WriteInt32(FunctionIndex(test.test, &AnimFuncLookup::TestIndex, lookup));
    }
    WriteCount(out, "AnimSeq", d.sequences.Count());
    for (const AnimSeq& seq : d.sequences) {
        out.WriteUInt32(uint32_t(Number(seq.first))).WriteUInt32(uint32_t(Number(seq.events)));
        out.WriteUInt32(uint32_t(Number(seq.name)));
    }
    WriteCount(out, "AnimSeqEntry", d.sequenceEntries.Count());
    for (const AnimSeqEntry& entry : d.sequenceEntries)
        out.WriteUInt32(uint32_t(entry.clip)).WriteUInt32(uint32_t(Number(entry.transition)));
    WriteCount(out, "AnimClip", d.clips.Count());
    for (const AnimClip& clip : d.clips) {
        out.WriteFloat(clip.in).WriteFloat(clip.out).WriteFloat(clip.speed).WriteUInt32(clip.reel);
        out.WriteUInt32(uint32_t(Number(clip.events))).WriteUInt32(uint32_t(Number(clip.motion)));
        out.WriteUInt32(uint32_t(Number(clip.transition))).WriteUInt32(uint32_t(Number(clip.priority)));
        out.WriteUInt32(uint32_t(Number(clip.name)));
    }
    // A joined reel is written as its two halves (flag 0), and joined again when read.
    WriteCount(out, "MultiAnimReel", d.uniqueReels.Count(), "UniqueAnimReels");
    for (const RefCountPtr<AnimReel>& reel : d.uniqueReels) {
        const MultiAnimReel* joined = dynamic_cast<const MultiAnimReel*>(reel.Get());
        out.WriteInt32(0);
        AnimationSystem::WriteReelRef(out, joined ? joined->GetBase() : nullptr);
        AnimationSystem::WriteReelRef(out, joined ? joined->GetLayered() : nullptr);
    }
    WriteCount(out, "AnimReel", d.reels.Count());
    for (const RefCountPtr<AnimReel>& reel : d.reels)
        AnimationSystem::WriteReelRef(out, reel.Get());
    WriteCount(out, "AnimPriority", d.priorities.Count());
    for (const AnimPriority& priority : d.priorities) {
        out.WriteUInt8(priority.useAnimReel).WriteUInt8(uint8_t(priority.defaultValue));
        out.WriteInt16(int16_t(priority.count)).WriteUInt32(uint32_t(Number(priority.bytes)));
    }
    WriteCount(out, "int8", d.priorityBytes.Count());
    for (int8_t value : d.priorityBytes)
        out.WriteUInt8(uint8_t(value));
    WriteCount(out, "AnimFuncState", d.funcStates.Count());
    for (const AnimFuncState& state : d.funcStates)
        out.WriteInt32(FactoryIndex(state.factory, lookup)).WriteUInt32(uint32_t(Number(state.priority)));
    out.SetLabel("StateIDMap").WriteInt32(d.stateIDMap.Count());
    for (const auto& [name, state] : d.stateIDMap) {
        out.WriteSymbol(name);
        out.WriteInt32(state);
    }
    WriteCount(out, "int32", d.structData.Count());
    for (int32_t word : d.structData)
        out.WriteInt32(word);
    WriteCount(out, "char", d.stringPool.Count());
    for (char c : d.stringPool)
        out.WriteChar(c);
    WriteCount(out, "AnimData*", d.userData.Count());
    for (const AnimData* object : d.userData) {
        if (object)
            object->Write(out);
        else
            out.WriteInt32(-1);
    }
    WriteCount(out, "AnimTransition", d.transitions.Count());
    for (const AnimTransition& transition : d.transitions) {
        out.WriteFloat(transition.blendTime).WriteUInt32(uint32_t(Number(transition.motion)));
        out.WriteUInt32(uint32_t(Number(transition.events))).WriteInt32(transition.blendCurve);
    }
    WriteCount(out, "AnimMotion", d.motions.Count());
    for (const AnimMotion& motion : d.motions)
        out.WriteVec3(motion.translation).WriteVec3(motion.rotation).WriteVec3(motion.scale);
    WriteCount(out, "AnimEvents", d.events.Count());
    for (const AnimEvents& events : d.events) {
        WriteCount(out, "EventChannel", events.events.Count());
        for (const EventChannel& event : events.events) {
            out.WriteFloat(event.time).WriteInt32(int32_t(event.flags));
            out.WriteInt32(FunctionIndex(event.function, &AnimFuncLookup::EventIndex, lookup));
            out.WriteUInt32(uint32_t(Number(event.args)));
        }
    }
    WriteCount(out, "ArgData", d.args.Count());
    for (int32_t i = 0; i < d.args.Count(); ++i) {
        const ArgData& arg = d.args[i];
        out.WriteInt32(arg.type);
        if (IsFloatArg(arg.type)) {
            out.WriteFloat(arg.value.real);
        } else if (arg.type == ArgData::kInteger) {
            out.WriteInt32(arg.value.integer);
        } else if (arg.type == ArgData::kSound) {
            const Sound* sound = static_cast<const Sound*>(arg.value.pointer);
            out.WriteSymbol(sound ? sound->Name() : Symbol());
        } else if (arg.type == ArgData::kEffect) {
            auto name = d.effectNames.Find(i);
            out.WriteSymbol(arg.value.pointer && name != d.effectNames.end() ? name->second : Symbol());
        } else {
            out.WriteUInt32(uint32_t(Number(arg.value.pointer)));
        }
    }
    out.SetLabel("numBones").WriteInt32(d.numBones);
    return false;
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
    for (AnimData* object : d.userData) {
        if (object)
            object->Link(d);
    }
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
                else if (target.kind == AnimStateEntry::kStartFuncState) {
                    const AnimFuncState* state = RefOfNumber<const AnimFuncState>(int32_t(target.last));
                    r.In(state, d.funcStates);
                    target.last = reinterpret_cast<uintptr_t>(state);
                }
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
        // The reel number stays a number: it names an entry of the reels or of the joined reels.
        const uint32_t reel = clip.reel;
        const int64_t reelIndex = int64_t(reel >> 1) - (reel >= 2 * AnimClip::kUniqueReelBase ? AnimClip::kUniqueReelBase : 0);
        const int32_t reelCount = reel >= 2 * AnimClip::kUniqueReelBase ? d.uniqueReels.Count() : d.reels.Count();
        if (reel != 0 && ((reel & 1) == 0 || reelIndex >= reelCount))
            r.State(-2);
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
            // A structure argument points at the first word of its block.
            const int32_t* word = static_cast<const int32_t*>(arg.value.pointer);
            r.In(word, d.structData);
            arg.value.pointer = word;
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
    const AnimFuncLookup& lookup = system.GetLookup();
    Reader in(input, lookup);
    std::unique_ptr<AnimTransData> data(new (AllocKind::Animation) AnimTransData);
    AnimTransData& d = *data;
    // User data read so far belongs to no animation until the read succeeds.
    struct UserDataGuard {
        AnimTransData* data;
        ~UserDataGuard()
        {
            if (data)
                DeleteUserData(*data);
        }
    } guard{data.get()};

    d.startState = in.Int();
    for (float& distance : d.lodTests)
        distance = in.Float();
    d.cheapLinkDistSqr = in.Float();

    const int32_t states = in.Count(28);
    for (int32_t i = 0; i < states && in.Ok(); ++i) {
        AnimStateDef def{};
        const int32_t tests = in.Count(12);
        for (int32_t t = 0; t < tests && in.Ok(); ++t) {
            AnimTransTest test{};
            test.args = Ref<ArgData>(int32_t(in.UInt()));
            test.test = in.Function(&AnimFuncLookup::GetTest);
            const int32_t targets = in.Count(16);
            for (int32_t k = 0; k < targets && in.Ok(); ++k) {
                AnimStateEntry target{};
                target.kind = int32_t(in.UInt());
                target.index = int32_t(in.UInt());
                target.transition = Ref<AnimTransition>(int32_t(in.UInt()));
                target.args = Ref<ArgData>(int32_t(in.UInt()));
                if (target.kind >= AnimStateEntry::kPlaySequence && target.kind <= AnimStateEntry::kStartFuncState)
                    target.last = uintptr_t(in.UInt());
                else if (target.kind == AnimStateEntry::kRunAction)
                    target.last = reinterpret_cast<uintptr_t>(in.Function(&AnimFuncLookup::GetAction));
                test.targets.Add(target);
            }
            def.transitions.Add(std::move(test));
        }
        def.continueArgs = Ref<ArgData>(int32_t(in.UInt()));
        def.continueTest = in.Function(&AnimFuncLookup::GetTest);
        def.continueState = int32_t(in.UInt());
        def.defaultTransition = Ref<AnimTransition>(int32_t(in.UInt()));
        def.userData = Ref<AnimData>(int32_t(in.UInt()));
        def.name = Ref<char>(int32_t(in.UInt()));
        d.stateDefs.Add(std::move(def));
    }
    const int32_t tTests = in.Count(8);
    for (int32_t i = 0; i < tTests && in.Ok(); ++i) {
        AnimTTest test{};
        test.args = Ref<ArgData>(int32_t(in.UInt()));
        test.test = in.Function(&AnimFuncLookup::GetTest);
        d.tests.Add(test);
    }
    const int32_t sequences = in.Count(12);
    for (int32_t i = 0; i < sequences && in.Ok(); ++i) {
        AnimSeq seq{};
        seq.first = Ref<AnimSeqEntry>(int32_t(in.UInt()));
        seq.events = Ref<AnimEvents>(int32_t(in.UInt()));
        seq.name = Ref<char>(int32_t(in.UInt()));
        d.sequences.Add(seq);
    }
    const int32_t entries = in.Count(8);
    for (int32_t i = 0; i < entries && in.Ok(); ++i) {
        AnimSeqEntry entry{};
        entry.clip = int32_t(in.UInt());
        entry.transition = Ref<AnimTransition>(int32_t(in.UInt()));
        d.sequenceEntries.Add(entry);
    }
    const int32_t clips = in.Count(36);
    for (int32_t i = 0; i < clips && in.Ok(); ++i) {
        AnimClip clip{};
        clip.in = in.Float();
        clip.out = in.Float();
        clip.speed = in.Float();
        clip.reel = in.UInt();
        clip.events = Ref<AnimEvents>(int32_t(in.UInt()));
        clip.motion = Ref<AnimMotion>(int32_t(in.UInt()));
        clip.transition = Ref<AnimTransition>(int32_t(in.UInt()));
        clip.priority = Ref<AnimPriority>(int32_t(in.UInt()));
        clip.name = Ref<char>(int32_t(in.UInt()));
        d.clips.Add(clip);
    }
    // Joined reels: the two halves, joined again unless a reel of the joined name is registered.
    const int32_t unique = in.Count(4);
    for (int32_t i = 0; i < unique && in.Ok(); ++i) {
        RefCountPtr<AnimReel> reel;
        if (in.Int() == 0) {
            const AnimationSystem::ReelRef base = system.ReadReelRef(input);
            const AnimationSystem::ReelRef layered = system.ReadReelRef(input);
            const Symbol joined = Symbol::FromString(String::FromSymbol(base.name) + "+" + layered.name.CText());
            reel = system.FindReel(joined);
            if (!reel && base.reel && layered.reel)
                reel = RefCountPtr<AnimReel>(new MultiAnimReel(base.reel.Get(), layered.reel.Get(), &system));
            if (!reel && in.Ok() && !(base.name.IsEmpty() && layered.name.IsEmpty()))
                DebugPrint("Anim::Read: joined reel '%s' cannot be made\n", joined.CText());
        }
        d.uniqueReels.Add(reel);
    }
    const int32_t reels = in.Count(4);
    for (int32_t i = 0; i < reels && in.Ok(); ++i) {
        const AnimationSystem::ReelRef ref = system.ReadReelRef(input);
        if (!ref.reel && !ref.name.IsEmpty())
            DebugPrint("Anim::Read: reel '%s' is missing\n", ref.name.CText());
        d.reels.Add(ref.reel);
    }
    const int32_t priorities = in.Count(8);
    for (int32_t i = 0; i < priorities && in.Ok(); ++i) {
        AnimPriority priority{};
        priority.useAnimReel = input.ReadUInt8();
        priority.defaultValue = int8_t(input.ReadUInt8());
        priority.count = uint16_t(input.ReadInt16());
        priority.bytes = Ref<int8_t>(int32_t(in.UInt()));
        d.priorities.Add(priority);
    }
    const int32_t bytes = in.Count(1);
    for (int32_t i = 0; i < bytes && in.Ok(); ++i)
        d.priorityBytes.Add(int8_t(input.ReadUInt8()));
    const int32_t funcStates = in.Count(8);
    for (int32_t i = 0; i < funcStates && in.Ok(); ++i) {
        AnimFuncState state;
        state.factory = in.Function(&AnimFuncLookup::GetFuncStateFactory);
        state.priority = Ref<AnimPriority>(int32_t(in.UInt()));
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
    // At most one user-data object per state.
    const int32_t userData = in.Count(4);
    if (userData > d.stateDefs.Count())
        in.Damaged();
    for (int32_t i = 0; i < userData && in.Ok(); ++i) {
        const int32_t index = in.Int();
        AnimData* object = nullptr;
        if (index >= 0 && in.Ok()) {
            const AnimUserDataReader reader = lookup.GetUserDataReader(index);
            if (reader)
                object = reader(input);
            else
                in.Damaged();
        }
        d.userData.Add(object);
    }
    const int32_t transitions = in.Count(16);
    for (int32_t i = 0; i < transitions && in.Ok(); ++i) {
        AnimTransition transition{};
        transition.blendTime = in.Float();
        transition.motion = Ref<AnimMotion>(int32_t(in.UInt()));
        transition.events = Ref<AnimEvents>(int32_t(in.UInt()));
        transition.blendCurve = in.Int();
        // Only the seven blend curves have numbers.
        if (transition.blendCurve < 0 || transition.blendCurve > AnimTransition::kBlendCurveCount)
            in.Damaged();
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
            event.args = Ref<ArgData>(int32_t(in.UInt()));
            events.events.Add(event);
        }
        d.events.Add(std::move(events));
    }
    const int32_t args = in.Count(6);
    SoundManager* sounds = SoundManager::Instance();
    for (int32_t i = 0; i < args && in.Ok(); ++i) {
        ArgData arg{};
        const int32_t type = in.Int();
        if (type < 0 || type > UINT8_MAX) {
            in.Damaged();
            break;
        }
        arg.type = uint8_t(type);
        if (IsFloatArg(arg.type)) {
            arg.value.real = in.Float();
        } else if (arg.type == ArgData::kInteger) {
            arg.value.integer = in.Int();
        } else if (arg.type == ArgData::kSound) {
            const Symbol name = input.ReadSymbolRef();
            RefCountPtr<Sound> sound;
            if (name.IsEmpty())
                DebugPrint("Unable to load sound with no name");
            else if (sounds)
                sound = sounds->GetSound(name);
            if (!sound && !name.IsEmpty() && !system.IsQuietLoad())
                DebugPrint("Unable to find sound '%s'\n", name.CText());
            arg.value.pointer = sound.Get();
            if (sound)
                d.sounds.Add(sound);
        } else if (arg.type == ArgData::kEffect) {
            const Symbol name = input.ReadSymbolRef();
            const AnimationSystem::EffectFinder finder = system.GetEffectFinder();
            const void* effect = nullptr;
            if (name.IsEmpty()) {
                DebugPrint("Unable to load effect with no name");
            } else {
                effect = finder ? finder(name) : nullptr;
                if (!effect)
                    DebugPrint("Unable to find effect '%s' ", name.CText());
                d.effectNames[i] = name;
            }
            arg.value.pointer = effect;
        } else {
            arg.value.pointer = Ref<void>(int32_t(in.UInt()));
        }
        d.args.Add(arg);
    }
    d.numBones = in.Int();
    if (!in.Ok()) {
        DebugPrint("Anim::Read: damaged compiled animation\n");
        return nullptr;
    }
    guard.data = nullptr;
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
