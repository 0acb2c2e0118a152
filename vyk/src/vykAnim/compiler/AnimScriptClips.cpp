// The compiler's animations, clips, sequences, events and transition blocks.

#include "vykAnim/compiler/AnimScriptCompiler.h"

#include "vykAnim/lookup/AnimFuncLookup.h"
#include "vykAnim/reel/AnimBlendCurve.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/reel/MultiAnimReel.h"
#include "vykAnim/system/AnimationSystem.h"

#include <cstring>

namespace vyk {

namespace {

// The label with its three-character prefix replaced: "cl_walk" with "an_" gives "an_walk".
String Reprefixed(const char* prefix, const char* label)
{
    String name = String::FromText(prefix);
    // A label of three characters or fewer gives the prefix alone; without the length test, label
    // + 3 could pass the terminator.
    name.AppendCText(strlen(label) > 3 ? label + 3 : "");
    return name;
}

// In seconds. CheckClipRange corrects an overshoot up to this size without a message: 0.0005 is
// silent, 0.01 is reported.
constexpr float kRangeTolerance = 0.001f;

} // namespace

// Animations.

void AnimScriptCompiler::AddAnimation(const char* label)
{
    if (strcmp(label, "an_end") == 0)
        return;
    if (m_animationCounter >= m_reels->Count()) {
        Fail("anim %s index %d is not in etp in file %s at line %d\n", label, m_animationCounter, FileText(), m_line);
        return;
    }
    // Higher positions would read as unique reels once encoded in a clip.
    if (m_animationCounter >= kMaxListedReels) {
        Fail("anim %s index %d is beyond the %d reels a list may name in file %s at line %d\n", label,
             m_animationCounter, kMaxListedReels, FileText(), m_line);
        return;
    }
    m_animations[Name(label)] = AnimationEntry{(*m_reels)[m_animationCounter], m_animationCounter};
    ++m_animationCounter;
}

// Lays the next reel of the list over the reel the label already has and points the label at the
// result. As the entry then holds the joined reel, a second call for the same label stacks a
// further layer, with a name of the form a+b+c.
void AnimScriptCompiler::AddMultiAnimation(const char* label)
{
    if (m_animationCounter >= m_reels->Count()) {
        Fail("anim %s# index %d is not in etp in file %s at line %d\n", label, m_animationCounter, FileText(), m_line);
        return;
    }
    auto found = m_animations.Find(Name(label));
    if (found == m_animations.end() || !found->second.reel || !(*m_reels)[m_animationCounter]) {
        Fail("anim %s multi not defined %s at line %d\n", label, FileText(), m_line);
        return;
    }
    AnimationEntry& entry = found->second;
    AnimReel* layered = (*m_reels)[m_animationCounter].Get();
    String joinedName;
    entry.reel->GetName().ToString(joinedName);
    joinedName.AppendCText("+");
    joinedName.AppendCText(layered->GetName().CText());
    const Symbol joined = Symbol::FromString(joinedName);
    AnimationSystem* system = AnimationSystem::Instance();
    RefCountPtr<AnimReel> reel = system ? system->FindReel(joined) : nullptr;
    int32_t unique = -1;
    // The joined reel is looked for by name in the animation system first, then among the reels
    // this compile has made, and is built only when neither has it. The index stays -1 just when
    // the system supplied the reel.
    for (int32_t i = 0; !reel && i < m_uniqueReels.Count(); ++i) {
        if (m_uniqueReels[i]->GetName() == joined) {
            reel = m_uniqueReels[i];
            unique = i;
        }
    }
    if (!reel) {
        reel = RefCountPtr<AnimReel>(new MultiAnimReel(entry.reel.Get(), layered, system));
        unique = m_uniqueReels.Count();
        m_uniqueReels.Add(reel);
    }
    // Reels made here are numbered from kUniqueReelBase, so the second one is 0x4001. A reel the
    // system already had is appended to the reel list instead and takes the position it lands on.
    if (unique >= 0) {
        entry.number = int32_t(AnimClip::kUniqueReelBase) + unique;
    } else if (m_reels->Count() >= kMaxListedReels) {
        Fail("anim %s# makes the reel list longer than %d in file %s at line %d\n", label, kMaxListedReels, FileText(),
             m_line);
        return;
    } else {
        entry.number = m_reels->Count();
        m_reels->Add(reel);
    }
    entry.reel = reel;
    ++m_animationCounter;
}

int32_t AnimScriptCompiler::AnimReelNumber(const char* label) const
{
    auto found = m_animations.Find(Symbol::FromText(label));
    return found == m_animations.end() ? kUndefined : found->second.number;
}

// A null result alone is ambiguous: known is false for a label that was never entered, but true
// for one SetClipAnimation entered as a placeholder without a reel.
AnimReel* AnimScriptCompiler::AnimationReel(const char* label, bool* known) const
{
    auto found = m_animations.Find(Symbol::FromText(label));
    *known = found != m_animations.end();
    return *known ? found->second.reel.Get() : nullptr;
}

// Reverses the numbering of AddMultiAnimation: 0x4002 is unique reel 2, while 5 is entry 5 of the
// list. A number beyond either range gives null.
AnimReel* AnimScriptCompiler::ReelOfNumber(int32_t number) const
{
    if (number >= int32_t(AnimClip::kUniqueReelBase)) {
        const int32_t unique = number - int32_t(AnimClip::kUniqueReelBase);
        return unique < m_uniqueReels.Count() ? m_uniqueReels[unique].Get() : nullptr;
    }
    return number >= 0 && number < m_reels->Count() ? (*m_reels)[number].Get() : nullptr;
}

AnimReel* AnimScriptCompiler::ClipReel(const AnimClip& clip) const
{
    return clip.reel ? ReelOfNumber(RefIndex(clip.reel)) : nullptr;
}

// Clips.

void AnimScriptCompiler::ResetClip(AnimClip& clip, const char* label)
{
    // Both times start at -1, which marks them as not yet set.
    clip = AnimClip{-1.0f, -1.0f, 1.0f, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    // The name is kept as a reference into the pool, not as a pointer, because the pool still
    // grows while the script is read. CheckClipRange turns it into text when it needs it.
    clip.name = RefOfNumber<const char>(AddPoolString(label));
}

int32_t AnimScriptCompiler::NewClip(const char* label)
{
    const int32_t index = m_clips.Count();
    m_clips.Add(AnimClip{});
    ResetClip(m_clips[index], label);
    m_clipMap[Name(label)] = index;
    return index;
}

void AnimScriptCompiler::DefineClip(const char* label, bool redefine, bool append)
{
    // Cleared first so that appending to an unknown clip leaves none open; the setters that follow
    // then do nothing instead of changing the previous clip.
    m_currentClip = -1;
    m_currentReel = nullptr;
    auto found = m_clipMap.Find(Name(label));
    if (found == m_clipMap.end()) {
        if (append)
            Report("Clip %s not defined for %s + in file %s at line %d\n", label, label, FileText(), m_line);
        else
            m_currentClip = NewClip(label);
        return;
    }
    m_currentClip = found->second;
    AnimClip& clip = m_clips[m_currentClip];
    if (append) {
        m_currentReel = ClipReel(clip);
        return;
    }
    // A second definition reuses the index, so sequences that already hold it get the new clip.
    // Without redefine this is reported but takes effect all the same.
    if (!redefine)
        Report("Clip %s already defined in file %s at line %d\n", label, FileText(), m_line);
    ResetClip(clip, label);
}

// Makes clip cl_walk from animation an_walk when the script never defined the clip. On 0 the new
// clip is left open: callers read m_currentClip and then call EndClip. On -1, when there is no
// such animation, nothing has changed.
int32_t AnimScriptCompiler::AutoDefineClip(const char* label)
{
    const String animation = Reprefixed("an_", label);
    auto found = m_animations.Find(Symbol::FromString(animation));
    if (found == m_animations.end())
        return -1;
    const int32_t number = found->second.number;
    DefineClip(label, false, false);
    AnimClip& clip = m_clips[m_currentClip];
    clip.reel = EncodeRef<const AnimReel>(number);
    clip.transition = nullptr;
    m_currentReel = ReelOfNumber(number);
    return 0;
}

// Ignored when no clip is open, as are the other clip setters.
void AnimScriptCompiler::SetClipIn(float seconds)
{
    if (m_currentClip >= 0)
        m_clips[m_currentClip].in = seconds;
}

void AnimScriptCompiler::SetClipOut(float seconds)
{
    if (m_currentClip >= 0)
        m_clips[m_currentClip].out = seconds;
}

void AnimScriptCompiler::SetClipSpeed(float speed)
{
    if (m_currentClip >= 0)
        m_clips[m_currentClip].speed = speed;
}

void AnimScriptCompiler::SetClipAnimation(const char* label)
{
    const Symbol key = Name(label);
    auto found = m_animations.Find(key);
    if (found == m_animations.end()) {
        Report("Animation %s couldn't be found in file %s at line %d\n", label, FileText(), m_line);
        // The placeholder lets later uses of the label pass without another message. Its null reel
        // makes AddMultiAnimation refuse the label.
        found = m_animations.Insert(key, AnimationEntry{nullptr, 0}).first;
    }
    if (m_currentClip < 0)
        return;
    m_clips[m_currentClip].reel = EncodeRef<const AnimReel>(found->second.number);
    m_currentReel = found->second.reel.Get();
}

// Returns the record a clip or transition refers to. On first use it creates the record and stores
// the reference in the owner, so translation, rotation and scale set one after another meet in one
// record. The result holds only until the next motion is added, since m_motions may move as it
// grows.
AnimMotion& AnimScriptCompiler::MotionOf(const AnimMotion*& motion)
{
    if (!motion) {
        motion = EncodeRef<const AnimMotion>(m_motions.Count());
        m_motions.Add(AnimMotion{});
    }
    return m_motions[RefIndex(motion)];
}

namespace {

void SetMotionPart(AnimMotion& motion, AnimScriptCompiler::MotionPart part, const Vec3& value)
{
    if (part == AnimScriptCompiler::kTranslation)
        motion.translation = value;
    else if (part == AnimScriptCompiler::kRotation)
        motion.rotation = value;
    else
        motion.scale = value;
}

} // namespace

void AnimScriptCompiler::SetClipMotion(MotionPart part, const Vec3& value)
{
    if (m_currentClip >= 0)
        SetMotionPart(MotionOf(m_clips[m_currentClip].motion), part, value);
}

void AnimScriptCompiler::SetClipEvents(int32_t events)
{
    if (m_currentClip >= 0)
        m_clips[m_currentClip].events = RefOfNumber<const AnimEvents>(events);
}

void AnimScriptCompiler::SetClipTransition(int32_t transition)
{
    if (m_currentClip >= 0)
        m_clips[m_currentClip].transition = RefOfNumber<const AnimTransition>(transition);
}

void AnimScriptCompiler::SetClipPriority(const char* label)
{
    const int32_t priority = PriorityRef(label);
    if (!priority)
        Report("Warning::Priority %s not defined in file %s at line %d\n", label, FileText(), m_line);
    if (m_currentClip >= 0)
        m_clips[m_currentClip].priority = RefOfNumber<const AnimPriority>(priority);
}

void AnimScriptCompiler::EndClip()
{
    m_currentClip = -1;
    m_currentReel = nullptr;
}

int32_t AnimScriptCompiler::ClipIndex(const char* label) const
{
    return m_clipMap.FindValue(Symbol::FromText(label), kUndefined);
}

// Sequences.

void AnimScriptCompiler::DefineSeq(const char* label, bool redefine)
{
    const Symbol key = Name(label);
    if (m_seqMap.Contains(key) && !redefine)
        Report("Seq %s already defined in file %s at line %d\n", label, FileText(), m_line);
    // The counter has to match the index of the record added next, so these two lines belong
    // together. A label defined again moves to the new record; whoever holds the old index keeps
    // the old sequence.
    m_seqMap[key] = ++m_seqCounter;
    m_sequences.Add(SeqRecord{});
    m_seqEntryIndex = -1;
    m_seqLabel = key;
}

// Builds a whole sequence, end entry included, from a label alone: one ending in _walk uses clip
// cl_walk, or has it made from animation an_walk. With neither it returns -1 before any sequence
// is defined.
int32_t AnimScriptCompiler::AutoDefineSeq(const char* label)
{
    const String clipName = Reprefixed("cl_", label);
    int32_t clip = ClipIndex(clipName.CText());
    if (clip == kUndefined) {
        if (AutoDefineClip(clipName.CText()) != 0)
            return -1;
        clip = m_currentClip;
        EndClip();
    }
    DefineSeq(label, false);
    SeqRecord& seq = m_sequences.Last();
    seq.entries.Add(AnimSeqEntry{clip, RefOfNumber<const AnimTransition>(m_defaultTransition)});
    seq.entries.Add(AnimSeqEntry{-1, nullptr});
    m_seqEntryIndex = 1;
    m_seqLabel = Symbol();
    return 0;
}

void AnimScriptCompiler::SetSeqEvents(int32_t events)
{
    if (m_seqCounter < 0)
        return;
    SeqRecord& seq = m_sequences[m_seqCounter];
    if (seq.events)
        Report("Multiple EVENT= defined for sequence in file %s at line %d\n", FileText(), m_line);
    seq.events = events;
}

void AnimScriptCompiler::AddSeqClip(const char* label, bool hasBlock, int32_t transition)
{
    if (m_seqCounter < 0)
        return;
    int32_t clip = ClipIndex(label);
    if (clip == kUndefined) {
        if (AutoDefineClip(label) == 0) {
            clip = m_currentClip;
            EndClip();
        } else {
            Report("ClipLabel %s couldn't be defined in file %s at line %d\n", label, FileText(), m_line);
            clip = 0;
        }
    }
    Array<AnimSeqEntry>& entries = m_sequences[m_seqCounter].entries;
    if (entries.Count() >= kMaxListLength) {
        Fail("Sequence longer than %d entries in file %s at line %d\n", kMaxListLength, FileText(), m_line);
        return;
    }
    // A block's own transition wins, even when its number is 0. Without blocks only the first
    // entry takes the default transition: clips a, b and c get the default, 0 and 0.
    const int32_t blend = hasBlock ? transition : entries.IsEmpty() ? m_defaultTransition : 0;
    entries.Add(AnimSeqEntry{clip, RefOfNumber<const AnimTransition>(blend)});
    m_seqEntryIndex = entries.Count() - 1;
}

void AnimScriptCompiler::AddSeqSeq(const char* label, bool hasBlock, int32_t transition)
{
    if (m_seqCounter < 0)
        return;
    const Symbol key = Name(label);
    auto found = m_seqMap.Find(key);
    if (found == m_seqMap.end()) {
        Report("SeqLabel %s couldn't be found in file %s at line %d\n", label, FileText(), m_line);
        // Mapping the label to sequence 0 keeps later uses of it from being reported again; this
        // use adds no entries.
        m_seqMap.Insert(key, 0);
        return;
    }
    if (key == m_seqLabel) {
        Report("SeqLabel %s trying to use itself in definition %s at line %d\n", label, FileText(), m_line);
        return;
    }
    // A copy, not a reference: a label mapped to 0 above can lead past the label test to the open
    // sequence itself, and adding to the array being read would upset the loop.
    const Array<AnimSeqEntry> source = m_sequences[found->second].entries;
    Array<AnimSeqEntry>& entries = m_sequences[m_seqCounter].entries;
    if (int64_t(entries.Count()) + source.Count() > kMaxListLength) {
        Fail("Sequence longer than %d entries in file %s at line %d\n", kMaxListLength, FileText(), m_line);
        return;
    }
    // End entries are left out, as EndSeq adds the one the open sequence needs. Adding b and c
    // with a block to a sequence holding a gives a, b, c, where b takes the block's transition and
    // c keeps its own. A source without clips leaves the block unused.
    const int32_t first = entries.Count();
    for (const AnimSeqEntry& entry : source) {
        if (entry.clip != -1)
            entries.Add(entry);
    }
    if (hasBlock && entries.Count() > first)
        entries[first].transition = RefOfNumber<const AnimTransition>(transition);
    m_seqEntryIndex = entries.Count() - 1;
}

void AnimScriptCompiler::EndSeq()
{
    if (m_seqCounter < 0)
        return;
    m_sequences[m_seqCounter].entries.Add(AnimSeqEntry{-1, nullptr});
    m_seqLabel = Symbol();
}

int32_t AnimScriptCompiler::SeqIndex(const char* label) const
{
    return m_seqMap.FindValue(Symbol::FromText(label), kUndefined);
}

// Events.

void AnimScriptCompiler::BeginEvents()
{
    m_events.Clear();
    SelectTable(kEventFncs);
}

void AnimScriptCompiler::AddEvent(bool by, float seconds)
{
    // Works on m_call, so the event's function call has to be read before this runs.
    AnimEventFunc function = m_lookup && m_call.function >= 0 ? m_lookup->GetEvent(m_call.function) : nullptr;
    if (!function)
        Error("fncIdx out of range of vyk and game");
    if (m_events.Count() >= kMaxListLength) {
        Fail("Event list longer than %d events in file %s at line %d\n", kMaxListLength, FileText(), m_line);
        return;
    }
    m_events.Add(EventChannel{seconds, by ? uint32_t(EventChannel::kBy) : 0u, function,
                              RefOfNumber<const ArgData>(MakeArgData(m_call))});
}

int32_t AnimScriptCompiler::NewEvents(const Array<EventChannel>& events)
{
    AnimEvents list;
    list.events = events;
    m_eventLists.Add(list);
    // References are odd, 1 for the first list and 3 for the second, so 0 can mean no events.
    return (m_eventLists.Count() - 1) * 2 + 1;
}

int32_t AnimScriptCompiler::EndEvents(bool replace)
{
    SelectTable(kExprFncs);
    const AnimClip* clip = CurrentClip();
    // Events in a transition block get a list of their own even while a clip with events is open,
    // since they belong to the transition. Outside one, a clip's existing list is replaced or
    // extended in place and its reference is returned unchanged.
    if (!clip || !clip->events || m_inTransition)
        return NewEvents(m_events);
    Array<EventChannel>& existing = m_eventLists[RefIndex(clip->events)].events;
    if (replace)
        existing = m_events;
    else if (int64_t(existing.Count()) + m_events.Count() > kMaxListLength)
        Fail("Event list longer than %d events in file %s at line %d\n", kMaxListLength, FileText(), m_line);
    else
        for (const EventChannel& event : m_events)
            existing.Add(event);
    return RefNumber(clip->events);
}

// Transition blocks.

void AnimScriptCompiler::BeginTransition()
{
    // One working record serves every block, so a block has to be ended before the next begins. A
    // blend time of -1 marks one that was not given.
    m_transition = AnimTransition{-1.0f, nullptr, nullptr, nullptr};
    m_inTransition = true;
}

void AnimScriptCompiler::SetBlendTime(float seconds)
{
    m_transition.blendTime = seconds;
}

void AnimScriptCompiler::SetBlendCurve(int32_t curve, float seconds)
{
    m_transition.blendTime = seconds;
    if (curve < 0 || curve >= kBlendCurveCount) {
        Fail("Blend curve %d is not one of 0 to %d in file %s at line %d\n", curve, kBlendCurveCount - 1, FileText(),
             m_line);
        m_transition.blendCurve = nullptr;
        return;
    }
    // Curves are numbered from 1 here, so curve 0 goes in as 1; null stands for no curve.
    m_transition.blendCurve = CurveFromNumber(curve + 1);
}

void AnimScriptCompiler::SetTransitionMotion(MotionPart part, const Vec3& value)
{
    SetMotionPart(MotionOf(m_transition.motion), part, value);
}

void AnimScriptCompiler::SetTransitionEvents(int32_t events)
{
    if (m_transition.events)
        Report("Multiple EVENT= defined in transition in file %s at line %d\n", FileText(), m_line);
    m_transition.events = RefOfNumber<const AnimEvents>(events);
}

int32_t AnimScriptCompiler::EndTransition()
{
    m_inTransition = false;
    // Stored as a copy, so the next BeginTransition does not disturb it. The third block returns
    // reference 5.
    m_transitions.Add(m_transition);
    return (m_transitions.Count() - 1) * 2 + 1;
}

// The range check, once the unset times have been filled from the reels.

void AnimScriptCompiler::CheckClipRange()
{
    for (AnimClip& clip : m_clips) {
        const char* name = clip.name ? m_stringPool.begin() + RefIndex(clip.name) : "";
        const AnimReel* reel = ClipReel(clip);
        // A clip that never named an animation has no length to check against: the script is wrong.
        if (!reel)
            Fail("clip %s has no animation in file %s\n", name, FileText());
        // Without a reel the length is 0, so the steps below still run and bring both times to 0.
        const float d = reel ? reel->GetDuration() : 0.0f;
        // A time outside its bound is moved onto it, and reported when it lay beyond the tolerance.
        auto raise = [&](float& time, float floor, const char* message) {
            if (time < floor) {
                if (floor - time > kRangeTolerance)
                    Report("clip %s has %s in file %s\n", name, message, FileText());
                time = floor;
            }
        };
        auto lower = [&](float& time, float ceiling, const char* message) {
            if (time > ceiling) {
                if (time - ceiling > kRangeTolerance)
                    Report("clip %s has %s in file %s\n", name, message, FileText());
                time = ceiling;
            }
        };
        // The order matters: first in is brought within 0 to d, then out, and only then is out
        // raised to in, which can no longer push it past d. With d = 2, in = 3 and out = 1, in
        // becomes 2 and out ends at 2, both moves reported.
        raise(clip.in, 0.0f, "bad in");
        lower(clip.in, d, "in > out");
        raise(clip.out, 0.0f, "out < in");
        lower(clip.out, d, "bad out");
        raise(clip.out, clip.in, "out < in");
        // Events come last because they are clamped to the corrected times.
        if (clip.events)
            m_eventLists[RefIndex(clip.events)].ClampTimes(clip.in, clip.out);
    }
}

} // namespace vyk
