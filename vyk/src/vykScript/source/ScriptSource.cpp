/*
 * Keeps a script's prototypes, their name index and its functions consistent while definitions are
 * built, copied and exchanged. The list holds the counted references and the index plain pointers
 * to the same objects, so AddPrototype and ClearPrototypes change both together. Clone and
 * NormalizePrototypes point each function that has a prototype at one in its own source's list,
 * through GetOrAddPrototype. Swap relies on NormalizePrototypes for both sources, and the flags
 * decide whether a Start prototype belongs in front. The remaining methods report size, kind and a
 * debug table row.
 */
#include "vykScript/source/ScriptSource.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptToken.h"
#include "vykScript/source/LookupSteps.h"
#include "vykScript/source/PackageSource.h"

#include <utility>

namespace vyk {

ScriptSource::ScriptSource(ScriptName name)
    : m_name(name),
      m_enums(AllocKind::ScriptSource),
      m_data(AllocKind::ScriptSource),
      m_prototypes(AllocKind::ScriptSource),
      m_functions(AllocKind::ScriptSource),
      m_states(AllocKind::ScriptSource)
{
    // The flags are still 0 here, so a source that later becomes a type also begins with Start
    // until its prototypes are cleared or normalized.
    AddPrototype(NewStartPrototype());
}

ScriptSource::~ScriptSource() = default;

PrototypeSrc* ScriptSource::NewStartPrototype()
{
    PrototypeSrc* start = new PrototypeSrc;
    start->SetKind(kPrototypeSequence);
    ScriptManager* manager = ScriptManager::Instance();
    // The canonical id is always the token, while the spelled id comes from the manager's name
    // table; 5 is the length of "Start". With no manager the token serves as both.
    const int32_t spelled = manager ? manager->Names().Intern("Start", 5) : kTokenStart;
    start->SetName({static_cast<uint16_t>(kTokenStart), static_cast<uint16_t>(spelled)});
    return start;
}

void ScriptSource::SetParsed(bool parsed)
{
    m_parsed = parsed;
    if (parsed)
        m_fromText = false;
}

void ScriptSource::AddPrototype(PrototypeSrc* prototype)
{
    m_prototypes.Add(prototype);
    // A second prototype of the same name still joins the list, but the index keeps pointing to
    // the first.
    m_prototypeIndex.Insert(prototype->GetName().canonical, prototype);
}

void ScriptSource::ClearPrototypes()
{
    m_prototypes.Clear();
    m_prototypeIndex.Clear();
}

PrototypeSrc* ScriptSource::FindPrototype(const PrototypeSrc* prototype) const
{
    LookupSteps::Add();
    auto found = m_prototypeIndex.Find(prototype->GetName().canonical);
    return found != m_prototypeIndex.end() ? found->second : nullptr;
}

PrototypeSrc* ScriptSource::GetOrAddPrototype(PrototypeSrc* prototype)
{
    if (PrototypeSrc* found = FindPrototype(prototype))
        return found;
    // The given prototype may belong to another source, as it does in Clone, so a copy is stored
    // and the two lists stay separate.
    PrototypeSrc* copy = new PrototypeSrc(*prototype);
    AddPrototype(copy);
    return copy;
}

void ScriptSource::NormalizePrototypes()
{
    // A type has no Start; its list is then rebuilt from its functions like a script's.
    // A script always begins with Start, also one that was a type until a swap, whose first prototype
    // is one of its former methods.
    RefCountPtr<PrototypeSrc> start;
    if (!(m_flags & kScriptType) && !m_prototypes.IsEmpty() && m_prototypes[0]->GetName().canonical == kTokenStart)
        start = m_prototypes[0];
    // The local start holds its own reference, so an existing Start outlives this clearing and
    // returns as the same object.
    ClearPrototypes();
    if (!(m_flags & kScriptType))
        AddPrototype(start ? start.Get() : NewStartPrototype());
    // Functions with prototypes Foo, Bar, Foo give a script the list Start, Foo, Bar, the first
    // and third functions sharing Foo. Prototypes that no function uses drop out, except a
    // script's Start.
    for (RefCountPtr<FunctionSrc>& function : m_functions) {
        if (PrototypeSrc* prototype = function->Prototype())
            function->SetPrototype(GetOrAddPrototype(prototype));
    }
}

ScriptSource* ScriptSource::Clone() const
{
    ScriptSource* copy = new ScriptSource(m_name);
    copy->m_flags = m_flags;
    // A type has no Start: its methods alone make its method table.
    if (m_flags & kScriptType)
        copy->ClearPrototypes();
    copy->m_super = m_super;
    copy->m_srcFile = m_srcFile;
    copy->m_srcLine = m_srcLine;
    for (const RefCountPtr<EnumSrc>& item : m_enums)
        copy->m_enums.Add(new EnumSrc(*item));
    for (const RefCountPtr<DataSrc>& item : m_data)
        copy->m_data.Add(new DataSrc(*item));
    // The same prototypes in the same order, which is the method order: those that only declare a
    // method too, and the modifiers of Start, which the copy's own Start takes over.
    for (const RefCountPtr<PrototypeSrc>& prototype : m_prototypes) {
        if (prototype)
            copy->GetOrAddPrototype(prototype.Get())->AssignBase(*prototype);
    }
    // This must follow the prototype loop: otherwise the order of first use in the functions would
    // set the method order. A copied function starts with the original's prototype and is
    // redirected to the one of that name in the copy.
    for (const RefCountPtr<FunctionSrc>& item : m_functions) {
        FunctionSrc* function = new FunctionSrc(*item);
        if (PrototypeSrc* prototype = function->Prototype())
            function->SetPrototype(copy->GetOrAddPrototype(prototype));
        copy->m_functions.Add(function);
    }
    // Only the references are copied, so a change to a state object shows in both sources.
    copy->m_states = m_states;
    return copy;
}

void ScriptSource::Swap(ScriptSource& other)
{
    // Swapping with itself would still normalize, and so lose the prototypes that no function
    // uses.
    if (&other == this)
        return;
    std::swap(m_super, other.m_super);
    std::swap(m_flags, other.m_flags);
    m_enums.Swap(other.m_enums);
    m_data.Swap(other.m_data);
    m_functions.Swap(other.m_functions);
    m_states.Swap(other.m_states);
    // Both calls need the exchanged flags and functions in place, since these determine the new
    // lists. The prototype lists themselves are not exchanged, and each source keeps its name,
    // owner, position and parse marks.
    NormalizePrototypes();
    other.NormalizePrototypes();
}

void ScriptSource::RemoveState(StateSrc* state)
{
    // The index advances only past a function that stays, because RemoveAt brings another one to
    // the same place. Prototypes of removed functions remain listed until the next
    // NormalizePrototypes.
    for (int32_t i = 0; i < m_functions.Count();) {
        if (m_functions[i]->State() == state)
            m_functions.RemoveAt(i);
        else
            ++i;
    }
    m_states.RemoveFirst(state);
}

int32_t ScriptSource::MemSize() const
{
    // States count at a flat size per entry, so a state shared with a clone is counted in both
    // sources.
    return static_cast<int32_t>(sizeof(*this)) + MemSizeOf(m_enums) + MemSizeOf(m_data) + MemSizeOf(m_prototypes) +
           MemSizeOf(m_functions) + m_states.Count() * static_cast<int32_t>(sizeof(StateSrc));
}

const char* ScriptSource::KindText() const
{
    // The first match wins: flags 0x3, native and type together, give "Native Type".
    if (m_flags & kScriptType)
        return "Native Type";
    if (m_flags & kScriptNative)
        return "Native Script";
    if (m_flags & kScriptFinal)
        return "Final Script";
    return "Script";
}

void ScriptSource::GetTableColumns(Array<Debug::TableColumn>& columns)
{
    // The order must match the cells added in GetTableRow: eight columns, eight cells.
    static const struct {
        const char* title;
        int32_t width;
    } kColumns[] = {{"Package", 16},   {"Kind", 14},  {"Type", 24}, {"Super", 24},
                    {"Mem.Total", 10}, {"States", 7}, {"Data", 6},  {"Methods", 8}};
    for (const auto& column : kColumns)
        columns.Add({String::FromText(column.title), column.width});
}

void ScriptSource::GetTableRow(Array<Debug::TableCell>& cells) const
{
    const ScriptManager* manager = ScriptManager::Instance();
    // Without a manager the names come out as empty strings, and the row still has all its cells.
    auto name = [manager](int32_t id) { return manager ? manager->GetName(id) : String(); };
    cells.Add(Debug::TableCell::FromString(m_owner ? name(m_owner->Name()) : String()));
    cells.Add(Debug::TableCell::FromText(KindText()));
    cells.Add(Debug::TableCell::FromString(name(m_name.spelled)));
    cells.Add(m_super.canonical != 0 ? Debug::TableCell::FromString(name(m_super.spelled))
                                     : Debug::TableCell::FromText("*none*"));
    cells.Add(Debug::TableCell::FromInt(MemSize()));
    cells.Add(Debug::TableCell::FromInt(m_states.Count()));
    cells.Add(Debug::TableCell::FromInt(m_data.Count()));
    cells.Add(Debug::TableCell::FromInt(m_functions.Count()));
}

} // namespace vyk
