/*
 * Turns the tables of a compiled state-machine animation into playable data, and manages their
 * lifetime across building, reading, writing and recompiling. Tables come from the script build or
 * from a compiled input, with references held as numbers; Relocate resolves them in a copy and
 * swaps that copy in only if every check passed. Reading looks up sounds and effects by name
 * first, then relocates, while a freshly built animation stays unresolved until Link or Relocate
 * is called. Writing works only before that step, because the numbers are gone afterwards. The
 * linked flag records which of the two forms the current tables are in.
 */
#include "vykAnim/anim/Anim.h"

#include "vykAnim/anim/AnimRecords.h"
#include "vykAnim/compiler/AnimScriptBuild.h"
#include "vykAnim/lookup/AnimFuncLookup.h"
#include "vykAnim/runtime/AnimInst.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/log/DebugLog.h"

#include <cstring>
#include <memory>

namespace vyk {

namespace {

// Resolving: each reference becomes a pointer into its array, or the data is refused.
class Resolver {
public:
    explicit Resolver(AnimTables& data) : m_data(data) {}

    // A failure is sticky: later successes never clear it, so a caller can run the whole pass and
    // ask once at the end.
    bool Ok() const { return m_ok; }

    template <typename T>
    void In(const T*& reference, Array<T>& array)
    {
        // Until it is resolved the pointer holds a number, not an address, and must not be
        // dereferenced. Zero means no reference and stays null.
        const void* number = reference;
        if (!number)
            return;
        const int32_t index = RefIndex(number);
        // References are index * 2 + 1, so 1 is entry 0 and 7 is entry 3. A nonzero even number
        // cannot come from that rule and is refused.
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
        // After a failure the reference may still be a bare number, and subtracting the array's
        // start from it below would be meaningless. A null list is allowed and has nothing to
        // scan.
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
        // The pool is one run of characters, so the index is the position of a name's first
        // character, not the count of names before it.
        const int32_t index = RefIndex(number);
        // A name must end inside the pool.
        if (index < 0 || index >= m_data.names.Count() || !memchr(&m_data.names[index], 0,
                                                                       size_t(m_data.names.Count() - index))) {
            m_ok = false;
            return;
        }
        reference = &m_data.names[index];
    }
    // A clip's reel: its number names an entry of the reels, or from 2 * kUniqueReelBase up one of the
    // joined reels; the entry may be null for a reel that is missing.
    void Reel(const AnimReel*& reference)
    {
        const uint32_t number = uint32_t(RefNumber(reference));
        if (!number)
            return;
        const bool joined = number >= 2 * AnimClip::kUniqueReelBase;
        const Array<RefCountPtr<AnimReel>>& reels = joined ? m_data.UniqueAnimReels : m_data.reels;
        // With B for kUniqueReelBase, the number 2 * B + 5 halves to B + 2 and gives joined reel
        // 2, while 5 gives entry 2 of the plain reels.
        const int64_t index = int64_t(number >> 1) - (joined ? AnimClip::kUniqueReelBase : 0);
        if ((number & 1) == 0 || index >= reels.Count()) {
            m_ok = false;
            return;
        }
        // The clip gets a bare pointer; the counted reference in the tables' array is what keeps
        // the reel alive.
        reference = reels[int32_t(index)].Get();
    }
    void State(int32_t state)
    {
        // -1 passes as no state. Callers whose own range check has failed pass -2, which is always
        // refused, to mark the data as damaged.
        if (state < -1 || state >= m_data.stateDefs.Count())
            m_ok = false;
    }

private:
    // Resolved pointers lead into the arrays of these tables, so they hold only while those arrays
    // are neither resized nor freed.
    AnimTables& m_data;
    bool m_ok = true;
};

// Frees the objects but not the tables, which the caller deletes separately. Clearing each slot
// makes a second call harmless.
void DeleteUserData(AnimTables& data)
{
    for (AnimData*& object : data.userData) {
        delete object;
        object = nullptr;
    }
}

// The sounds and effects that the arguments of read data name, looked up once the records are read, as
// the references between records are resolved: sounds through the sound manager, effects through the
// animation system's finder. What is missing is reported and leaves the argument without one.
void FindNamedArgs(AnimTables& d, const AnimationSystem& system)
{
    SoundManager* sounds = SoundManager::Instance();
    // The reader records names only for sound and effect arguments, so whatever is not a sound
    // here is an effect.
    for (const auto& [index, name] : d.readArgNames) {
        ArgData& arg = d.args[index];
        if (arg.type == ArgData::kSound) {
            RefCountPtr<Sound> sound;
            if (name.IsEmpty())
                DebugPrint("Unable to load sound with no name");
            else if (sounds)
                sound = sounds->GetSound(name);
            // An empty name was already reported above, and a quiet load silences only this
            // message, not those for effects.
            if (!sound && !name.IsEmpty() && !system.IsQuietLoad())
                DebugPrint("Unable to find sound '%s'\n", name.CText());
            arg.value.pointer = sound.Get();
            // The argument holds a bare pointer and the local reference ends with this pass of the
            // loop, so the sound is also put in the tables' list.
            if (sound)
                d.sounds.Add(sound);
        } else {
            const AnimationSystem::EffectFinder finder = system.GetEffectFinder();
            RefCountPtr<RefCount> effect;
            if (name.IsEmpty()) {
                DebugPrint("Unable to load effect with no name");
            } else {
                if (finder)
                    effect = finder(name);
                if (!effect)
                    DebugPrint("Unable to find effect '%s' ", name.CText());
                // The name is kept even when no effect was found. The writer uses it only while
                // the argument has an effect pointer.
                d.effectNames[index] = name;
            }
            arg.value.pointer = effect.Get();
            if (effect)
                d.effects.Add(effect);
        }
    }
    d.readArgNames.Clear();
}

} // namespace

Anim::Anim(AnimTables* data) : m_data(data) {}

Anim::~Anim()
{
    // The current tables join the replaced ones so that one loop frees them all, user data first,
    // since the slots are part of the tables.
    m_retired.Add(m_data);
    for (AnimTables* data : m_retired) {
        DeleteUserData(*data);
        delete data;
    }
}

bool Anim::Write(ChunkOutput& out) const
{
    // Only the numbers of freshly compiled or freshly read data can be written.
    if (m_linked) {
        DebugPrint("Anim::Write: the animation's references are already pointers\n");
        return true;
    }
    const AnimationSystem* system = AnimationSystem::Instance();
    const AnimFuncLookup fallback;
    const AnimFuncLookup& lookup = system ? system->GetLookup() : fallback;

    WriteHeader(out, kKindStandard);
    AnimRecords::Write(out, lookup, *m_data);
    return false;
}

void Anim::Link()
{
    if (!Relocate())
        DebugPrint("Anim::Link: a reference points outside its records\n");
}

bool Anim::Relocate()
{
    // The references are already pointers, and reading them as numbers again would fail or corrupt
    // them, so a repeated call simply succeeds.
    if (m_linked)
        return true;
    // Resolved into a copy, so that damaged data leaves the animation as it was.
    std::unique_ptr<AnimTables> copy(new (AllocKind::Animation) AnimTables(*m_data));
    AnimTables& d = *copy;
    Resolver r(d);
    // In the order of the relocation pass: user data, arguments, priorities, transitions, events, tests,
    // clips, sequences, states, function states.
    for (AnimData* object : d.userData) {
        if (object)
            object->Link(d);
    }
    for (ArgData& arg : d.args) {
        if (arg.type == ArgData::kString) {
            r.Text(arg.value.text);
        } else if (arg.type == ArgData::kTransition) {
            // The argument's value is untyped, so it goes through a typed local that matches the
            // array it is checked against, and is then stored back.
            const AnimTransition* transition = static_cast<const AnimTransition*>(arg.value.pointer);
            r.In(transition, d.transitions);
            arg.value.pointer = transition;
        } else if (arg.type == ArgData::kTest) {
            r.In(arg.value.test, d.tTests);
        } else if (arg.type >= ArgData::kStructure) {
            // A structure argument points at the first word of its block.
            const int32_t* word = static_cast<const int32_t*>(arg.value.pointer);
            r.In(word, d.intValues);
            arg.value.pointer = word;
        }
    }
    for (AnimPriority& priority : d.priorities) {
        // The stored byte offset is no pointer: a set without values gets none.
        const int32_t offset = int32_t(RefNumber(priority.bytes));
        // The sum is widened so that a large offset cannot overflow. With 14 values, offset 10 and
        // count 4 fit exactly, while count 5 is refused. Offset 14 with count 0 also passes, and
        // must not be used as an index.
        if (offset < 0 || int64_t(offset) + priority.count > d.priorityValues.Count())
            r.State(-2);
        else
            priority.bytes = priority.count != 0 ? &d.priorityValues[offset] : nullptr;
    }
    for (AnimTransition& transition : d.transitions) {
        r.In(transition.motion, d.motions);
        r.In(transition.events, d.events);
    }
    for (AnimEvents& events : d.events) {
        for (EventChannel& event : events.events)
            r.Args(event.args);
    }
    for (AnimTTest& test : d.tTests)
        r.Args(test.args);
    for (AnimClip& clip : d.clips) {
        r.Reel(clip.reel);
        r.In(clip.events, d.events);
        r.In(clip.motion, d.motions);
        r.In(clip.transition, d.transitions);
        r.In(clip.priority, d.priorities);
        r.Text(clip.name);
    }
    for (AnimSeq& seq : d.seqs) {
        r.In(seq.first, d.seqEntries);
        r.In(seq.events, d.events);
        r.Text(seq.name);
    }
    for (AnimSeqEntry& entry : d.seqEntries) {
        // The clip is a plain index rather than a reference, and stays one; -1 is accepted.
        if (entry.clip < -1 || entry.clip >= d.clips.Count())
            r.State(-2);
        r.In(entry.transition, d.transitions);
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
                         && (target.index < 0 || target.index >= d.seqs.Count()))
                    r.State(-2);
                else if (target.kind == AnimStateEntry::kStartFuncState) {
                    // For this kind the integer field holds a reference number, so 5 becomes the
                    // address of function state 2. A run-action's field already holds a function,
                    // and is left alone.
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
            // The tables hold pointers to user data, so the state takes the pointer stored in the
            // slot rather than the slot's address, which is why the general lookup is not used.
            const int32_t index = RefIndex(def.userData);
            if (index < 0 || index >= d.userData.Count())
                r.State(-2);
            else
                def.userData = d.userData[index];
        }
        r.Text(def.name);
    }
    for (AnimFuncState& state : d.funcStates)
        r.In(state.priority, d.priorities);
    // Returning here discards the copy, and the current tables with their numbers stay in place.
    if (!r.Ok())
        return false;
    // The copy's pointers point into the copy: it becomes the data.
    delete m_data;
    m_data = copy.release();
    m_linked = true;
    return true;
}

Anim* Anim::Read(ResourceInput& input, AnimationSystem& system)
{
    std::unique_ptr<AnimTables> data(new (AllocKind::Animation) AnimTables);
    // User data read so far belongs to no animation until the read succeeds.
    struct UserDataGuard {
        // Declared after the owning pointer, the guard is destroyed before it, while the tables it
        // walks still exist.
        AnimTables* data;
        ~UserDataGuard()
        {
            if (data)
                DeleteUserData(*data);
        }
    } guard{data.get()};
    if (!AnimRecords::Read(input, system, *data)) {
        DebugPrint("Anim::Read: damaged compiled animation\n");
        return nullptr;
    }
    FindNamedArgs(*data, system);
    // From here the animation's destructor deletes the user data; a guard still armed would delete
    // it a second time.
    guard.data = nullptr;
    Anim* anim = new Anim(data.release());
    if (!anim->Relocate()) {
        DebugPrint("Anim::Read: a reference of the compiled animation points outside its records\n");
        delete anim;
        return nullptr;
    }
    return anim;
}

Animation* Anim::Compile(const String& path, const AnimationSystem::ReelList& reels, const Skeleton* skeleton,
                         EventFuncNameMap* names)
{
    // The result is left unresolved, so it can still be written before it is linked.
    AnimTables* data = yyBuildAnimTrans(path, reels, skeleton, names);
    return data ? new Anim(data) : nullptr;
}

bool Anim::Recompile(const String& path, const AnimationSystem::ReelList& reels, const Skeleton* skeleton)
{
    AnimTables* fresh = yyBuildAnimTrans(path, reels, skeleton, nullptr);
    if (!fresh)
        return false;
    AnimTables* old = m_data;
    const bool wasLinked = m_linked;
    // Relocate works on the member, so the fresh tables go in first. On success it replaces and
    // deletes them, and the local pointer must not be used afterwards.
    m_data = fresh;
    // Left set from the old tables, the flag would make Relocate succeed at once without resolving
    // anything.
    m_linked = false;
    if (Relocate()) {
        m_retired.Add(old);
        return true;
    }
    DebugPrint("Anim::Recompile: a reference of '%s' points outside its records\n", path.CText());
    // A failed Relocate leaves the fresh tables in the member, so they are freed here before the
    // old tables and their flag return.
    DeleteUserData(*m_data);
    delete m_data;
    m_data = old;
    m_linked = wasLinked;
    return false;
}

AnimationInst* Anim::CreateInstance(const Skeleton* skeleton)
{
    AnimInst* instance = new (AllocKind::Animation) AnimInst(this, skeleton);
    // The state is taken from the current tables, so an instance made after a successful recompile
    // starts where the new script says.
    instance->RequestState(m_data->startState, nullptr, 0);
    return instance;
}

Animation* Anim::ReadStandard(ResourceInput& input, int32_t)
{
    // Read takes the system by reference, so its absence has to be caught here. The version
    // argument is ignored.
    AnimationSystem* system = AnimationSystem::Instance();
    if (!system) {
        DebugPrint("Anim::Read: no animation system to find reels and functions in\n");
        return nullptr;
    }
    return Read(input, *system);
}

} // namespace vyk
