#include "vykAnim/anim/AnimRecords.h"

#include "vykAnim/lookup/AnimFuncLookup.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/reel/AnimBlendCurve.h"
#include "vykAnim/reel/MultiAnimReel.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"

#include <climits>
#include <cstdio>

namespace vyk {

namespace {

// A kind of record of the written form: the element name its array's comment gives it in the text form
// (none for the state names), the label of its count, and the fewest bytes one record takes, which
// bounds a count before anything is allocated for it.
struct RecordKind {
    const char* name;
    const char* label;
    uint32_t minBytes;
};

// The record kinds, in the order of the written form; a kind held by another follows it.
constexpr RecordKind kStateDefs = {"AnimStateDef", "count", 28};       // its test count and six words
constexpr RecordKind kTransTests = {"AnimTransTest", "count", 12};     // two words and its target count
constexpr RecordKind kStateEntries = {"AnimStateEntry", "count", 16};  // four words, a fifth by kind
constexpr RecordKind kTTests = {"AnimTTest", "count", 8};
constexpr RecordKind kSequences = {"AnimSeq", "count", 12};
constexpr RecordKind kSequenceEntries = {"AnimSeqEntry", "count", 8};
constexpr RecordKind kClips = {"AnimClip", "count", 36};               // three floats and six words
constexpr RecordKind kUniqueReels = {"AnimReel*", "UniqueAnimReels", 4}; // a flag, two reels after 0
constexpr RecordKind kReels = {"AnimReel*", "count", 4};
constexpr RecordKind kPriorities = {"AnimPriority", "count", 8};       // two bytes, a short and a word
constexpr RecordKind kPriorityBytes = {"int8", "count", 1};
constexpr RecordKind kFuncStates = {"AnimFuncState", "count", 8};
constexpr RecordKind kStateNames = {nullptr, "StateIDMap", 6};         // a symbol and a word
constexpr RecordKind kStructWords = {"int32", "count", 4};
constexpr RecordKind kPoolChars = {"char", "count", 1};
constexpr RecordKind kUserData = {"AnimData*", "count", 4};            // a reader number, or -1
constexpr RecordKind kTransitions = {"AnimTransition", "count", 16};
constexpr RecordKind kMotions = {"AnimMotion", "count", 36};           // three vectors
constexpr RecordKind kEventLists = {"AnimEvents", "count", 4};         // its event count
constexpr RecordKind kEvents = {"EventChannel", "count", 16};
constexpr RecordKind kArgs = {"ArgData", "count", 6};                  // its type and at least a symbol

// Whether the type's value is a float in the written form.
bool IsFloatArg(uint8_t type)
{
    return type == ArgData::kFloat || type == 4 || type == 5;
}

// How the lookup numbers each kind of function.
template <typename F>
struct FunctionKind;
template <>
struct FunctionKind<AnimActionFunc> {
    static constexpr auto kGet = &AnimFuncLookup::GetAction;
    static constexpr auto kIndex = &AnimFuncLookup::ActionIndex;
};
template <>
struct FunctionKind<AnimFuncStateFactory*> {
    static constexpr auto kGet = &AnimFuncLookup::GetFuncStateFactory;
    static constexpr auto kIndex = &AnimFuncLookup::FuncStateFactoryIndex;
};
template <>
struct FunctionKind<AnimEventFunc> {
    static constexpr auto kGet = &AnimFuncLookup::GetEvent;
    static constexpr auto kIndex = &AnimFuncLookup::EventIndex;
};
template <>
struct FunctionKind<AnimTestFunc> {
    static constexpr auto kGet = &AnimFuncLookup::GetTest;
    static constexpr auto kIndex = &AnimFuncLookup::TestIndex;
};

// The fields of each record, in written order: the one description that both the reader and the writer
// follow. Io is RecordReader or RecordWriter; the writer only reads the fields it is given.
struct RecordFields {
    template <class Io, class Record>
    void operator()(Io& io, Record& record, int32_t) const
    {
        Of(io, record);
    }

    template <class Io>
    static void Of(Io& io, AnimStateEntry& target)
    {
        io.Label("Type").UInt(target.kind);
        io.UInt(target.index);
        io.Ref(target.transition);
        io.Ref(target.args);
        if (target.kind >= AnimStateEntry::kPlaySequence && target.kind <= AnimStateEntry::kStartFuncState)
            io.UInt(target.last);
        else if (target.kind == AnimStateEntry::kRunAction)
            io.Action(target.last);
    }
    template <class Io>
    static void Of(Io& io, AnimTransTest& test)
    {
        io.Ref(test.args);
        io.Function(test.test);
        io.Records(test.targets, kStateEntries, RecordFields());
    }
    template <class Io>
    static void Of(Io& io, AnimStateDef& def)
    {
        io.Records(def.transitions, kTransTests, RecordFields());
        io.Ref(def.continueArgs);
        io.Function(def.continueTest);
        io.UInt(def.continueState);
        io.Ref(def.defaultTransition);
        io.Ref(def.userData);
        io.Ref(def.name);
    }
    template <class Io>
    static void Of(Io& io, AnimTTest& test)
    {
        io.Ref(test.args);
        io.Function(test.test);
    }
    template <class Io>
    static void Of(Io& io, AnimSeq& seq)
    {
        io.Ref(seq.first);
        io.Ref(seq.events);
        io.Ref(seq.name);
    }
    template <class Io>
    static void Of(Io& io, AnimSeqEntry& entry)
    {
        io.UInt(entry.clip);
        io.Ref(entry.transition);
    }
    template <class Io>
    static void Of(Io& io, AnimClip& clip)
    {
        io.Float(clip.in);
        io.Float(clip.out);
        io.Float(clip.speed);
        io.Ref(clip.reel);
        io.Ref(clip.events);
        io.Ref(clip.motion);
        io.Ref(clip.transition);
        io.Ref(clip.priority);
        io.Ref(clip.name);
    }
    template <class Io>
    static void Of(Io& io, AnimPriority& priority)
    {
        io.Byte(priority.useAnimReel);
        io.Byte(priority.defaultValue);
        io.Short(priority.count);
        io.Ref(priority.bytes);
    }
    template <class Io>
    static void Of(Io& io, AnimFuncState& state)
    {
        io.Function(state.factory);
        io.Ref(state.priority);
    }
    template <class Io>
    static void Of(Io& io, AnimTransition& transition)
    {
        io.Float(transition.blendTime);
        io.Ref(transition.motion);
        io.Ref(transition.events);
        io.Curve(transition.blendCurve);
    }
    template <class Io>
    static void Of(Io& io, AnimMotion& motion)
    {
        io.Vector(motion.translation);
        io.Vector(motion.rotation);
        io.Vector(motion.scale);
    }
    template <class Io>
    static void Of(Io& io, EventChannel& event)
    {
        io.Float(event.time);
        io.Int(event.flags);
        io.Function(event.function);
        io.Ref(event.args);
    }
    template <class Io>
    static void Of(Io& io, AnimEvents& events)
    {
        io.Records(events.events, kEvents, RecordFields());
    }
};

// The whole body, table by table.
template <class Io>
void Describe(Io& io, AnimTables& d)
{
    io.Label("startState").Int(d.startState);
    io.Label("LODTests");
    for (float& distance : d.LODTests)
        io.Float(distance);
    io.Label("CheapLinkDistSqr").Float(d.CheapLinkDistSqr);
    io.Records(d.stateDefs, kStateDefs, RecordFields());
    io.Records(d.tTests, kTTests, RecordFields());
    io.Records(d.seqs, kSequences, RecordFields());
    io.Records(d.seqEntries, kSequenceEntries, RecordFields());
    io.Records(d.clips, kClips, RecordFields());
    io.Records(d.UniqueAnimReels, kUniqueReels, [](Io& io, RefCountPtr<AnimReel>& reel, int32_t) { io.JoinedReel(reel); });
    io.Records(d.reels, kReels, [](Io& io, RefCountPtr<AnimReel>& reel, int32_t) { io.Reel(reel); });
    io.Records(d.priorities, kPriorities, RecordFields());
    io.Records(d.priorityValues, kPriorityBytes, [](Io& io, int8_t& value, int32_t) { io.Byte(value); });
    io.Records(d.funcStates, kFuncStates, RecordFields());
    io.StateNames(d.StateIDMap, kStateNames);
    io.Records(d.intValues, kStructWords, [](Io& io, int32_t& word, int32_t) { io.Int(word); });
    io.Records(d.names, kPoolChars, [](Io& io, char& c, int32_t) { io.Char(c); });
    // At most one user-data object per state.
    io.Records(d.userData, kUserData, [](Io& io, AnimData*& object, int32_t) { io.UserData(object); },
               d.stateDefs.Count());
    io.Records(d.transitions, kTransitions, RecordFields());
    io.Records(d.motions, kMotions, RecordFields());
    io.Records(d.events, kEventLists, RecordFields());
    io.Records(d.args, kArgs, [&d](Io& io, ArgData& arg, int32_t index) {
        io.Int(arg.type, 0, UINT8_MAX);
        if (IsFloatArg(arg.type))
            io.Float(arg.value.real);
        else if (arg.type == ArgData::kInteger)
            io.Int(arg.value.integer);
        else if (arg.type == ArgData::kSound || arg.type == ArgData::kEffect)
            io.ArgName(d, index);
        else
            io.Ref(arg.value.pointer);
    });
    io.Label("numBones").Int(d.numBones);
}

// Reading: every count is checked against what the input still holds, every number of a function,
// reader or blend curve against what has one, so that damage stops the read rather than an allocation
// or a read past the data.
class RecordReader {
public:
    RecordReader(ResourceInput& input, AnimationSystem& system)
        : m_input(input), m_system(system), m_lookup(system.GetLookup())
    {
    }

    bool Ok() const { return !m_input.Failed() && !m_bad; }

    RecordReader& Label(const char*) { return *this; }
    template <typename T>
    void Int(T& value, int64_t low = INT32_MIN, int64_t high = INT32_MAX)
    {
        const int32_t read = m_input.ReadInt32();
        if (read < low || read > high)
            m_bad = true;
        value = T(read);
    }
    template <typename T>
    void UInt(T& value)
    {
        value = T(m_input.ReadUInt32());
    }
    template <typename T>
    void Byte(T& value)
    {
        value = T(m_input.ReadUInt8());
    }
    void Short(uint16_t& value) { value = uint16_t(m_input.ReadInt16()); }
    void Char(char& value) { value = char(m_input.ReadUInt8()); }
    void Float(float& value) { value = m_input.ReadFloat(); }
    void Vector(Vec3& value) { m_input.ReadVec3(value); }
    template <typename T>
    void Ref(const T*& reference)
    {
        reference = RefOfNumber<const T>(int32_t(m_input.ReadUInt32()));
    }
    // A function of a number that must name one (-1: none).
    template <typename F>
    void Function(F& function)
    {
        const int32_t index = m_input.ReadInt32();
        function = index == -1 ? nullptr : (m_lookup.*FunctionKind<F>::kGet)(index);
        if (index != -1 && !function)
            m_bad = true;
    }
    void Action(uintptr_t& last)
    {
        AnimActionFunc action = nullptr;
        Function(action);
        last = reinterpret_cast<uintptr_t>(action);
    }
    void ArgName(AnimTables& d, int32_t index) { d.readArgNames[index] = m_input.ReadSymbolRef(); }
    // Only the seven blend curves have numbers.
    void Curve(const AnimChan*& curve)
    {
        int32_t number = 0;
        Int(number, 0, kBlendCurveCount);
        curve = CurveFromNumber(number);
    }

    void Reel(RefCountPtr<AnimReel>& reel)
    {
        const AnimationSystem::ReelRef ref = m_system.ReadReelRef(m_input);
        if (!ref.reel && !ref.name.IsEmpty())
            DebugPrint("Anim::Read: reel '%s' is missing\n", ref.name.CText());
        reel = ref.reel;
    }
    // The two halves, joined again unless a reel of the joined name is registered.
    void JoinedReel(RefCountPtr<AnimReel>& reel)
    {
        if (m_input.ReadInt32() != 0)
            return;
        const AnimationSystem::ReelRef base = m_system.ReadReelRef(m_input);
        const AnimationSystem::ReelRef layered = m_system.ReadReelRef(m_input);
        const Symbol joined = Symbol::FromString(String::FromSymbol(base.name) + "+" + layered.name.CText());
        reel = m_system.FindReel(joined);
        if (!reel && base.reel && layered.reel)
            reel = RefCountPtr<AnimReel>(new MultiAnimReel(base.reel.Get(), layered.reel.Get(), &m_system));
        if (!reel && Ok() && !(base.name.IsEmpty() && layered.name.IsEmpty()))
            DebugPrint("Anim::Read: joined reel '%s' cannot be made\n", joined.CText());
    }
    void UserData(AnimData*& object)
    {
        const int32_t index = m_input.ReadInt32();
        if (index < 0 || !Ok())
            return;
        const AnimUserDataReader reader = m_lookup.GetUserDataReader(index);
        if (reader)
            object = reader(m_input);
        else
            m_bad = true;
    }

    template <typename R, typename Fields>
    void Records(Array<R>& records, const RecordKind& kind, Fields fields, int32_t most = INT32_MAX)
    {
        const int32_t count = Count(kind);
        if (count > most)
            m_bad = true;
        for (int32_t i = 0; i < count && Ok(); ++i) {
            R record{};
            fields(*this, record, i);
            records.Add(std::move(record));
        }
    }
    void StateNames(Map<Symbol, int32_t>& names, const RecordKind& kind)
    {
        const int32_t count = Count(kind);
        for (int32_t i = 0; i < count && Ok(); ++i) {
            const Symbol name = m_input.ReadSymbolRef();
            Int(names[name]);
        }
    }

private:
    // A count beyond what the rest of the input can hold is damage.
    int32_t Count(const RecordKind& kind)
    {
        const int32_t count = m_input.ReadInt32();
        if (m_input.Failed() || count < 0 || uint64_t(count) * kind.minBytes > m_input.BytesLeft()) {
            m_bad = true;
            return 0;
        }
        return count;
    }

    ResourceInput& m_input;
    AnimationSystem& m_system;
    const AnimFuncLookup& m_lookup;
    bool m_bad = false;
};

class RecordWriter {
public:
    RecordWriter(ChunkOutput& out, const AnimFuncLookup& lookup) : m_out(out), m_lookup(lookup) {}

    RecordWriter& Label(const char* label)
    {
        m_out.SetLabel(label);
        return *this;
    }
    template <typename T>
    void Int(T value, int64_t = 0, int64_t = 0)
    {
        m_out.WriteInt32(int32_t(value));
    }
    template <typename T>
    void UInt(T value)
    {
        m_out.WriteUInt32(uint32_t(value));
    }
    template <typename T>
    void Byte(T value)
    {
        m_out.WriteUInt8(uint8_t(value));
    }
    void Short(uint16_t value) { m_out.WriteInt16(int16_t(value)); }
    void Char(char value) { m_out.WriteChar(value); }
    void Float(float value) { m_out.WriteFloat(value); }
    void Vector(const Vec3& value) { m_out.WriteVec3(value); }
    void Ref(const void* reference) { m_out.WriteUInt32(uint32_t(RefNumber(reference))); }
    template <typename F>
    void Function(F function)
    {
        m_out.WriteInt32(function ? (m_lookup.*FunctionKind<F>::kIndex)(function) : -1);
    }
    void Action(uintptr_t last) { Function(reinterpret_cast<AnimActionFunc>(last)); }
    void Curve(const AnimChan* curve) { m_out.WriteInt32(CurveNumber(curve)); }
    // The name the argument was read under; else the sound's own name, or the effect's name while there
    // is an effect; else the empty name.
    void ArgName(const AnimTables& d, int32_t index)
    {
        const ArgData& arg = d.args[index];
        Symbol name;
        if (auto read = d.readArgNames.Find(index); read != d.readArgNames.end())
            name = read->second;
        else if (arg.type == ArgData::kSound && arg.value.pointer)
            name = static_cast<const Sound*>(arg.value.pointer)->Name();
        else if (auto effect = d.effectNames.Find(index); arg.value.pointer && effect != d.effectNames.end())
            name = effect->second;
        m_out.WriteSymbol(name);
    }

    void Reel(const RefCountPtr<AnimReel>& reel) { AnimationSystem::WriteReelRef(m_out, reel.Get()); }
    // A joined reel is written as its two halves (flag 0), and joined again when read.
    void JoinedReel(const RefCountPtr<AnimReel>& reel)
    {
        const MultiAnimReel* joined = dynamic_cast<const MultiAnimReel*>(reel.Get());
        m_out.WriteInt32(0);
        AnimationSystem::WriteReelRef(m_out, joined ? joined->GetBase() : nullptr);
        AnimationSystem::WriteReelRef(m_out, joined ? joined->GetLayered() : nullptr);
    }
    void UserData(const AnimData* object)
    {
        if (object)
            object->Write(m_out);
        else
            m_out.WriteInt32(-1);
    }

    template <typename R, typename Fields>
    void Records(Array<R>& records, const RecordKind& kind, Fields fields, int32_t = INT32_MAX)
    {
        WriteCount(kind, records.Count());
        for (int32_t i = 0; i < records.Count(); ++i)
            fields(*this, records[i], i);
    }
    // In ascending order of the names.
    void StateNames(const Map<Symbol, int32_t>& names, const RecordKind& kind)
    {
        WriteCount(kind, names.Count());
        for (const auto& [name, state] : names) {
            m_out.WriteSymbol(name);
            m_out.WriteInt32(state);
        }
    }

private:
    // The count, after the text form's comment naming the element type.
    void WriteCount(const RecordKind& kind, int32_t count)
    {
        if (!m_out.IsBinary() && kind.name) {
            char line[64];
            snprintf(line, sizeof(line), "# Array<%s>", kind.name);
            m_out.WriteTextLine(line);
        }
        m_out.SetLabel(kind.label).WriteInt32(count);
    }

    ChunkOutput& m_out;
    const AnimFuncLookup& m_lookup;
};

} // namespace

bool AnimRecords::Read(ResourceInput& input, AnimationSystem& system, AnimTables& data)
{
    RecordReader reader(input, system);
    Describe(reader, data);
    return reader.Ok();
}

void AnimRecords::Write(ChunkOutput& out, const AnimFuncLookup& lookup, const AnimTables& data)
{
    RecordWriter writer(out, lookup);
    // The writer follows the same description as the reader and only reads what it is handed.
    Describe(writer, const_cast<AnimTables&>(data));
}

} // namespace vyk
