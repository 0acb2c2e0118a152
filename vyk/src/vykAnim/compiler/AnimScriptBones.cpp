// The compiler's joints, bones, groups, priorities, function states and level-of-detail settings.

#include "vykAnim/compiler/AnimScriptCompiler.h"

#include "vykAnim/lookup/AnimFuncLookup.h"
#include "vykRender/renderdata/AnimationInst.h"

namespace vyk {

namespace {

// Joint and bone numbers are the skeleton's 16-bit joint ids.
constexpr int32_t kMaxJointNumber = 0xFFFF;

// Gives the label its own number, or the running counter when it has none, and moves the counter
// just past it. After a label numbered 10 the next unnumbered one gets 11. A label given twice
// takes the later number without a message.
bool AddNumbered(Map<Symbol, int32_t>& map, int32_t& counter, const Symbol& label, bool numbered, int32_t number)
{
    const int32_t value = numbered ? number : counter;
    // The range is tested before anything is written, so a refused label leaves map and counter as
    // they were and the callers can still print the counter as the number that failed. Number
    // 65535 is accepted and moves the counter to 65536, so an unnumbered label right after it is
    // refused.
    if (value < 0 || value > kMaxJointNumber)
        return false;
    map[label] = value;
    counter = value + 1;
    return true;
}

} // namespace

void AnimScriptCompiler::AddJoint(const char* label, bool numbered, int32_t number)
{
    if (!AddNumbered(m_jointMap, m_jointCounter, Name(label), numbered, number))
        Fail("Joint %s number %d is not 0 to %d in file %s at line %d\n", label, numbered ? number : m_jointCounter,
             kMaxJointNumber, FileText(), m_line);
}

void AnimScriptCompiler::AddBone(const char* label, bool numbered, int32_t number)
{
    if (!AddNumbered(m_boneMap, m_boneCounter, Name(label), numbered, number))
        Fail("Bone %s number %d is not 0 to %d in file %s at line %d\n", label, numbered ? number : m_boneCounter,
             kMaxJointNumber, FileText(), m_line);
}

int32_t AnimScriptCompiler::JointNumber(const char* label) const
{
    return m_jointMap.FindValue(Symbol::FromText(label), kUndefined);
}

int32_t AnimScriptCompiler::BoneNumber(const char* label) const
{
    return m_boneMap.FindValue(Symbol::FromText(label), kUndefined);
}

// Groups.

void AnimScriptCompiler::BeginGroup(const char* label)
{
    const Symbol key = Name(label);
    // A group begun again keeps the bones it has; after the warning, what follows is appended to
    // the old list.
    if (m_groupMap.Contains(key))
        Report("Warning:: Group %s already defined in file %s at line %d\n", label, FileText(), m_line);
    else
        m_groupMap.Insert(key, Array<int32_t>(AllocKind::Animation));
    m_currentGroup = key;
}

bool AnimScriptCompiler::GroupCanTake(const Array<int32_t>& group, int32_t more)
{
    // Exactly kMaxListLength bones are still allowed, and the sum is taken in 64 bits so that it
    // cannot overflow. The failure is reported here, so callers just skip the addition.
    if (int64_t(group.Count()) + more <= kMaxListLength)
        return true;
    Fail("Group %s longer than %d bones in file %s at line %d\n", m_currentGroup.CText(), kMaxListLength, FileText(),
         m_line);
    return false;
}

void AnimScriptCompiler::AddGroupBone(const char* label)
{
    auto group = m_groupMap.Find(m_currentGroup);
    const int32_t bone = BoneNumber(label);
    if (bone == kUndefined) {
        Report("Bone %s not defined when used in file %s at line %d\n", label, FileText(), m_line);
        return;
    }
    // A bone named twice is stored twice here, unlike in AddGroupBoneTree, which skips bones the
    // group already has.
    if (group != m_groupMap.end() && GroupCanTake(group->second, 1))
        group->second.Add(bone);
}

void AnimScriptCompiler::AddGroupGroup(const char* label)
{
    const Symbol key = Name(label);
    // A group copied into itself would be read while it grows.
    if (key == m_currentGroup) {
        Fail("Group %s names itself in file %s at line %d\n", label, FileText(), m_line);
        return;
    }
    auto source = m_groupMap.Find(key);
    if (source == m_groupMap.end()) {
        Report("Group %s not defined when used in file %s at line %d\n", label, FileText(), m_line);
        return;
    }
    auto group = m_groupMap.Find(m_currentGroup);
    // The whole source has to fit before the first bone is copied, so a group never receives just
    // part of another.
    if (group == m_groupMap.end() || !GroupCanTake(group->second, source->second.Count()))
        return;
    for (int32_t bone : source->second)
        group->second.Add(bone);
}

void AnimScriptCompiler::AddGroupBoneTree(const char* label)
{
    if (CurrentExternName()) {
        Fail("Bone %s + not allowed when using externname in file %s at line %d\n", label, FileText(), m_line);
        return;
    }
    const int32_t bone = BoneNumber(label);
    if (bone == kUndefined) {
        Report("Bone %s not defined when used in file %s at line %d\n", label, FileText(), m_line);
        return;
    }
    // The cast loses nothing, as AddNumbered accepts only 0 to 65535.
    const SkeletonJoint* joint = m_skeleton ? m_skeleton->FindJoint(uint16_t(bone)) : nullptr;
    if (!joint) {
        Report("BoneLabel %s not in bones in file %s at line %d\n", label, FileText(), m_line);
        return;
    }
    auto group = m_groupMap.Find(m_currentGroup);
    if (group == m_groupMap.end())
        return;
    // The root is added here because AddChildBones starts from a first child and follows siblings;
    // started at the root itself it would also take in the root's siblings.
    if (!GroupHasBone(group->second, bone) && GroupCanTake(group->second, 1))
        group->second.Add(bone);
    AddChildBones(group->second, joint->firstChild);
}

void AnimScriptCompiler::AddGroupBoneRange(const char* first, const char* last)
{
    if (CurrentExternName()) {
        Fail("Bone %s - %s not allowed when using externname in file %s at line %d\n", first, last, FileText(), m_line);
        return;
    }
    Report("BoneLabel Range not available yet when used in file %s at line %d\n", FileText(), m_line);
}

void AnimScriptCompiler::EndGroup()
{
    m_currentGroup = Symbol();
}

bool AnimScriptCompiler::GroupHasBone(const Array<int32_t>& group, int32_t bone) const
{
    for (int32_t member : group) {
        if (member == bone)
            return true;
    }
    return false;
}

void AnimScriptCompiler::AddChildBones(Array<int32_t>& group, const SkeletonJoint* firstChild)
{
    // Depth first, a joint before its children and its children before its next sibling. The siblings
    // still to visit wait on a stack; a tree that loops back on itself stops at the visit limit.
    Array<const SkeletonJoint*> siblings(AllocKind::Animation);
    // Say B and C are siblings and D is the child of B. Taking B off the stack adds it, pushes C
    // and goes down to D; C comes off last, so the order is B, D, C. A null first child adds
    // nothing.
    siblings.Add(firstChild);
    for (int32_t visits = 0; !siblings.IsEmpty();) {
        const SkeletonJoint* joint = siblings.Last();
        siblings.RemoveLast();
        for (; joint; joint = joint->firstChild) {
            // Counts joints visited, not joints added. In a tree that loops, every joint is in the
            // group after the first pass, so only a count of visits can end the walk.
            if (++visits > kMaxListLength) {
                Fail("Skeleton tree below a group's bone has more than %d joints in file %s at line %d\n",
                     kMaxListLength, FileText(), m_line);
                return;
            }
            if (!GroupHasBone(group, joint->Id()) && GroupCanTake(group, 1))
                group.Add(joint->Id());
            if (joint->nextSibling)
                siblings.Add(joint->nextSibling);
        }
    }
}

const Array<int32_t>* AnimScriptCompiler::Group(const char* label) const
{
    auto found = m_groupMap.Find(Symbol::FromText(label));
    return found == m_groupMap.end() ? nullptr : &found->second;
}

// Priorities.

void AnimScriptCompiler::BeginPriority(const char* label)
{
    const Symbol key = Name(label);
    if (m_priorityMap.Contains(key))
        Report("Warning::Priority %s already defined in file %s at line %d\n", label, FileText(), m_line);
    // A priority defined again gets a new record and the label moves to it; references already
    // handed out still mean the earlier record.
    m_currentPriority = m_priorities.Count();
    m_priorities.Add(AnimPriority{0, 0, 0, nullptr});
    // The reference is index * 2 + 1: record 0 has 1 and record 3 has 7. That leaves 0 free as
    // PriorityRef's answer for an unknown label.
    m_priorityMap[key] = m_currentPriority * 2 + 1;
    m_priorityDefault = 0;
    m_priorityPairs.Clear();
}

void AnimScriptCompiler::SetPriorityDefault(int32_t value)
{
    // Held until EndPriority, which fills the gaps with the final value, so a default given after
    // the bones works as well as one given before them.
    m_priorityDefault = value;
}

void AnimScriptCompiler::AddPriorityPair(int32_t bone, int32_t value)
{
    // The bone becomes an offset into the run EndPriority writes, and the highest one sets the
    // run's length, so it has to be bounded here.
    if (bone < 0 || bone > kMaxPriorityBone) {
        Fail("Priority bone %d is not 0 to %d in file %s at line %d\n", bone, kMaxPriorityBone, FileText(), m_line);
        return;
    }
    if (m_priorityPairs.Count() >= kMaxListLength) {
        Fail("Priority with more than %d bones in file %s at line %d\n", kMaxListLength, FileText(), m_line);
        return;
    }
    m_priorityPairs.Add(PriorityPair{bone, value});
}

void AnimScriptCompiler::AddPriorityBone(const char* label, int32_t value)
{
    const int32_t bone = BoneNumber(label);
    if (bone == kUndefined) {
        Report("Error:: Bone %s not defined in file %s at line %d\n", label, FileText(), m_line);
        return;
    }
    AddPriorityPair(bone, value);
}

void AnimScriptCompiler::AddPriorityGroup(const char* label, int32_t value)
{
    const Array<int32_t>* group = Group(label);
    if (!group) {
        Report("Error::Group %s not defined in file %s at line %d\n", label, FileText(), m_line);
        return;
    }
    for (int32_t bone : *group)
        AddPriorityPair(bone, value);
}

void AnimScriptCompiler::AddPriorityCopy(const char* label)
{
    const int32_t reference = PriorityRef(label);
    if (!reference) {
        Report("Error::Priority %s not defined in file %s at line %d\n", label, FileText(), m_line);
        return;
    }
    // Undoes the encoding: reference 7 is record 3. Only m_priorityPairs grows below, so the
    // source record stays in place while it is read.
    const AnimPriority& source = m_priorities[(reference - 1) / 2];
    m_priorityDefault = source.defaultValue;
    const int32_t offset = RefNumber(source.bytes);
    // Each byte of the source's run becomes a pair of its own, gaps included. Bones the source
    // left at its default therefore keep that value even if this block sets another default later;
    // a later pair for the same bone still overrides the copied one.
    for (int32_t i = 0; i < source.count; ++i)
        AddPriorityPair(i, m_priorityBytes[offset + i]);
}

void AnimScriptCompiler::SetPriorityUseAnimReel()
{
    if (m_currentPriority >= 0)
        m_priorities[m_currentPriority].useAnimReel = 1;
}

void AnimScriptCompiler::EndPriority()
{
    if (m_currentPriority < 0)
        return;
    AnimPriority& priority = m_priorities[m_currentPriority];
    priority.defaultValue = int8_t(m_priorityDefault);
    // The run covers bone 0 up to the highest bone named. With default 5 and the pairs 2 = 10 and
    // 0 = 7 the bytes are 7, 5, 10 and the count is 3. With no pairs there is no run, only the
    // default.
    int32_t highest = -1;
    for (const PriorityPair& pair : m_priorityPairs)
        highest = pair.bone > highest ? pair.bone : highest;
    priority.count = 0;
    priority.bytes = nullptr;
    if (highest >= 0) {
        const int32_t offset = m_priorityBytes.Count();
        const int8_t fill = int8_t(m_priorityDefault);
        m_priorityBytes.AddEach(highest + 1, [fill](int32_t) { return fill; });
        // Pairs are written in the order they were given, so a bone named twice ends with its last
        // value.
        for (const PriorityPair& pair : m_priorityPairs)
            m_priorityBytes[offset + pair.bone] = int8_t(pair.value);
        priority.count = uint16_t(highest + 1);
        // The run's offset, not a reference: the reader adds it to the bytes' base.
        priority.bytes = reinterpret_cast<const int8_t*>(uintptr_t(uint32_t(offset)));
    }
    m_priorityPairs.Clear();
    m_currentPriority = -1;
}

int32_t AnimScriptCompiler::PriorityRef(const char* label) const
{
    return m_priorityMap.FindValue(Symbol::FromText(label), 0);
}

// Function states.

void AnimScriptCompiler::DefineFuncState(const char* label)
{
    const Symbol key = Name(label);
    // Unlike a priority, a function state defined twice keeps its first record and its label stays
    // there.
    if (m_funcStateMap.Contains(key)) {
        Report("Error::fslabel %s already defined in file %s at line %d\n", label, FileText(), m_line);
        // Its parameters then have no record to go to.
        m_currentFuncState = -1;
        return;
    }
    m_currentFuncState = m_funcStates.Count();
    m_funcStates.Add(AnimFuncState{});
    m_funcStateMap[key] = m_currentFuncState * 2 + 1;
}

void AnimScriptCompiler::SetFuncStateFunction(const char* name)
{
    // The name alone picks the function: a function state takes no call arguments here.
    const FuncTable& table = m_tables[m_currentTable];
    // The table is the one selected when the name is read; the overload called below then switches
    // tables. Starting from a fresh call means that a name the table lacks cannot pick up the
    // function of an earlier call.
    auto found = table.functions.Find(Name(name));
    m_call = FuncCall{};
    if (found != table.functions.end())
        m_call.function = found->second.index;
    SetFuncStateFunction();
}

void AnimScriptCompiler::SetFuncStateFunction()
{
    SelectTable(kExprFncs);
    AnimFuncStateFactory* factory =
        m_lookup && m_call.function >= 0 ? m_lookup->GetFuncStateFactory(m_call.function) : nullptr;
    if (!factory)
        Error("FncState fncIdx out of range of vyk and game");
    if (m_currentFuncState >= 0)
        m_funcStates[m_currentFuncState].factory = factory;
}

void AnimScriptCompiler::SetFuncStatePriority(const char* label)
{
    // An unknown label only warns: reference number 0 is still stored, over any priority the
    // function state had.
    const int32_t priority = PriorityRef(label);
    if (!priority)
        Report("Warning::Priority %s not defined in file %s at line %d\n", label, FileText(), m_line);
    if (m_currentFuncState >= 0)
        m_funcStates[m_currentFuncState].priority =
            RefOfNumber<const AnimPriority>(priority);
}

int32_t AnimScriptCompiler::FuncStateRef(const char* label) const
{
    return m_funcStateMap.FindValue(Symbol::FromText(label), 0);
}

// Level of detail.

void AnimScriptCompiler::BeginLod()
{
    m_lodCount = 0;
}

void AnimScriptCompiler::AddLod(float distance)
{
    if (m_lodCount >= kMaxLods) {
        Report("Error::Only 8 LODs supported in file %s at line %d\n", FileText(), m_line);
        return;
    }
    // Distances are kept squared, so 20 is stored as 400.
    m_lodTests[m_lodCount++] = distance * distance;
}

void AnimScriptCompiler::SetCheapLinkDist(float distance)
{
    m_cheapLinkDistSqr = distance * distance;
}

} // namespace vyk
