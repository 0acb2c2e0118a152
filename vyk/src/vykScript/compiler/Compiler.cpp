/*
 * Drives a compile from loaded package sources to ordered script types, and holds the error
 * reporting and undo steps. A run first brings each package's types in line with its scripts and
 * invalidates those to be compiled again; a second sync follows the invalidation. Compiling then
 * gives each uncompiled type its own copy of its declaration and puts it on the work list, links
 * super types, cuts inheritance cycles, sorts supers first and numbers enumerations. Later passes
 * depend on that order. The scope index is shared by the passes and cleared at both ends of a
 * compile, since it points into type records.
 */
#include "vykScript/compiler/Compiler.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/parser/TextOut.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/source/LookupSteps.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/source/ScriptSource.h"

#include <algorithm>
#include <utility>

namespace vyk {

namespace {

// The packages that still have their source, in the manager's order.
Array<Package*> SourcePackages()
{
    Array<Package*> packages(AllocKind::VykScript);
    // Without a manager the list stays empty, and the passes that loop over it do nothing.
    if (const ScriptManager* manager = ScriptManager::Instance()) {
        for (const auto& entry : manager->Packages()) {
            if (entry.second->GetSource())
                packages.Add(entry.second);
        }
    }
    return packages;
}

// The type held under the key by the package itself, not by its imports.
ScriptType* OwnType(const Package& package, uint16_t key)
{
    auto found = package.Types().Find(key);
    return found != package.Types().end() ? found->second.Get() : nullptr;
}

// The named kinds a declaration refers to, once arrays and maps are stripped.
void AddReferencedType(const ScriptTypeDesc& type, Map<uint16_t, ScriptName>& names)
{
    const ScriptTypeDesc* inner = &type;
    while (inner->Element())
        inner = inner->Element();
    const int32_t kind = inner->Kind();
    // Keyed by canonical id, so two spellings of one name leave a single entry, with the spelling
    // met last.
    if (kind == kTypeScriptName || kind == kTypeNative || kind == kTypeScriptRef)
        names[inner->Name().canonical] = inner->Name();
}

} // namespace

Compiler::Compiler(uint32_t options)
    : m_options(options), m_locals(AllocKind::ScriptType), m_emitters(AllocKind::VykScript),
      m_links(AllocKind::ScriptType), m_work(AllocKind::VykScript), m_restart(AllocKind::VykScript)
{
}

Compiler::~Compiler() = default;

// Invalidates just the types whose script is marked parsed, but a type still uncompiled from
// before is picked up as well. Sources are released last because the compile clones them from the
// packages.
bool Compiler::Run()
{
    PrepareTypes(false);
    Compile();
    ReleaseSources();
    return true;
}

bool Compiler::RunAll()
{
    PrepareTypes(true);
    Compile();
    ReleaseSources();
    return true;
}

// Unlike Run and RunAll this leaves the sources in place. The package is looked up by the name of
// the source's owner, so a null source, one without an owner or one whose package is not loaded
// ends in false.
bool Compiler::CompileScript(ScriptSource* source)
{
    ScriptManager* manager = ScriptManager::Instance();
    Package* package = manager && source && source->Owner() ? manager->FindPackage(source->Owner()->Name()) : nullptr;
    if (!package) {
        if (source)
            ReportDeclError(source, "Script is in no loaded package.");
        return false;
    }
    ScriptType* type = OwnType(*package, source->Name().canonical);
    if (!type) {
        type = new ScriptType(source->Name());
        package->AddType(type);
    }
    // SyncTypes can take a type out of its package, which may drop the last other reference while
    // the raw pointer is still used below.
    RefCountPtr<ScriptType> held(type);
    SyncTypes();
    type->Invalidate();
    SyncTypes();
    Compile();
    return true;
}

// The source must not be null. A source without a file index is reported under its script name
// instead of a file and line.
void Compiler::ReportDeclError(const ScriptSource* source, const char* text)
{
    ScriptMessageLog& log = ScriptManager::Instance()->Messages();
    if (source->SrcFile() >= 0)
        log.Add(text, kScriptError, source->SrcFile(), source->SrcLine());
    else
        log.AddForName(text, kScriptError, source->Name().spelled);
}

// The member may be null. A member with a file position gets the plain text; otherwise the name is
// put in front, so a member Color gives "Color": followed by the text, filed under the type's
// name.
void Compiler::ReportMemberError(const ScriptType* type, const MemberSrc* member, const char* text)
{
    ScriptMessageLog& log = ScriptManager::Instance()->Messages();
    if (member && member->SrcFile() >= 0) {
        log.Add(text, kScriptError, member->SrcFile(), member->SrcLine());
        return;
    }
    String quoted = String::FromText("\"");
    if (member)
        quoted += ScriptManager::NameText(member->GetName().spelled);
    quoted.AppendCText("\": ");
    quoted.AppendCText(text);
    log.AddForName(quoted.CText(), kScriptError, type->Name().spelled);
}

void Compiler::ReportNodeError(Statement* node, const char* text)
{
    ScriptMessageLog& log = ScriptManager::Instance()->Messages();
    if (!node) {
        log.AddForName(text, kScriptError, m_type ? m_type->Name().spelled : 0);
        return;
    }
    if (node->SrcFile() >= 0) {
        log.Add(text, kScriptError, node->SrcFile(), node->SrcLine());
        return;
    }
    // A node without a position is printed back to script text so that the message can quote it;
    // the trailing newlines would otherwise end up inside the quotes.
    String printed;
    TextOut(printed).WriteNode(node);
    printed.TrimRight("\n");
    String quoted = String::FromText("\"");
    quoted += printed;
    quoted.AppendCText("\": ");
    quoted.AppendCText(text);
    log.AddForName(quoted.CText(), kScriptError, m_type ? m_type->Name().spelled : 0);
}

// Leaves the context and the emitted code as they are; a caller that has to undo its work uses
// FailBack.
void Compiler::Fail(Statement* node, const char* text)
{
    ReportNodeError(node, text);
    m_ok = false;
}

// The position must be the code length noted together with the snapshot, or the operand depth in
// the context no longer matches the words left in the code.
void Compiler::Restore(const CompileContext& snapshot, int32_t position)
{
    *m_context = snapshot;
    CutCode(position);
}

// A null text skips the message but still undoes the work and clears m_ok.
void Compiler::FailBack(Statement* node, const char* text, const CompileContext& snapshot, int32_t position)
{
    if (text)
        ReportNodeError(node, text);
    Restore(snapshot, position);
    m_ok = false;
}

// Looks at declarations alone: a type named just inside a function's statements is not collected.
void Compiler::CollectReferencedTypes(const ScriptSource& source, Map<uint16_t, ScriptName>& names) const
{
    if (source.Super().canonical != 0)
        names[source.Super().canonical] = source.Super();
    for (const RefCountPtr<DataSrc>& data : source.Data())
        AddReferencedType(*data->GetType(), names);
    for (const RefCountPtr<PrototypeSrc>& prototype : source.Prototypes()) {
        AddReferencedType(*prototype->GetType(), names);
        for (const RefCountPtr<DataSrc>& parameter : prototype->Parameters())
            AddReferencedType(*parameter->GetType(), names);
    }
    // Functions add their locals here; return and parameter types were already taken from the
    // prototypes.
    for (const RefCountPtr<FunctionSrc>& function : source.Functions()) {
        for (const RefCountPtr<DataSrc>& local : function->Locals())
            AddReferencedType(*local->GetType(), names);
    }
}

void Compiler::SyncTypes()
{
    const Array<Package*> packages = SourcePackages();
    // Types whose source is gone, or is another package's, leave their package.
    for (Package* package : packages) {
        const PackageSource* packageSource = package->GetSource();
        // The types are listed first because RemoveType changes the map being walked, and the
        // references keep each type alive through its removal.
        Array<RefCountPtr<ScriptType>> types(AllocKind::VykScript);
        for (const auto& entry : package->Types())
            types.Add(entry.second);
        for (const RefCountPtr<ScriptType>& type : types) {
            const ScriptSource* source = packageSource->FindScript(type->Name().canonical);
            if (!source || source->Owner() != packageSource)
                package->RemoveType(type.Get());
        }
    }
    for (Package* package : packages) {
        PackageSource* packageSource = package->GetSource();
        for (const auto& entry : packageSource->Scripts()) {
            ScriptSource* source = entry.second.Get();
            ScriptType* type = package->FindType(source->Name().canonical);
            // FindType also searches imports, so a type belonging to another package means the
            // name is already taken there.
            if (type && type->GetPackage() != package) {
                // Packs both ids into one key: package 3 and script 7 give 0x00030007, so the same
                // script name in another package is still told separately.
                const uint32_t told = uint32_t(package->Name()) << 16 | source->Name().canonical;
                if (m_toldConflicts.Insert(told).second) {
                    String text = String::FromText("Script '");
                    text += ScriptManager::NameText(source->Name().spelled);
                    text.AppendCText("' in package '");
                    text += ScriptManager::NameText(package->Name());
                    text.AppendCText("' conflicts with script of the same name in package '");
                    text += ScriptManager::NameText(type->GetPackage() ? type->GetPackage()->Name() : 0);
                    text.AppendCText("'.");
                    ReportDeclError(source, text.CText());
                }
                // The script is passed over: it gets no type here and no dependencies are recorded
                // for it.
                continue;
            }
            if (!type) {
                type = new ScriptType(source->Name());
                package->AddType(type);
            }
            // Must come before the collection below, which reads the prototypes.
            source->NormalizePrototypes();
            Map<uint16_t, ScriptName> names;
            CollectReferencedTypes(*source, names);
            for (const auto& name : names) {
                // A script can be referred to before its own turn. If A extends B and A comes
                // first, B's type is created here so the dependency has a target, and B's turn
                // then finds it instead of making a second one. A name that is neither a type nor
                // a script is skipped without a message.
                if (ScriptType* used = package->FindType(name.first)) {
                    type->AddDependency(used);
                } else if (packageSource->FindScript(name.first)) {
                    ScriptType* created = new ScriptType(name.second);
                    package->AddType(created);
                    type->AddDependency(created);
                }
            }
        }
    }
}

void Compiler::PrepareTypes(bool all)
{
    // Gives new scripts their types first, so that the loop below finds them.
    SyncTypes();
    for (Package* package : SourcePackages()) {
        for (const auto& entry : package->GetSource()->Scripts()) {
            if (!all && !entry.second->Parsed())
                continue;
            // Looks in the package alone: for a script that conflicts with an imported one,
            // FindType would answer the other package's type and invalidate that instead.
            if (ScriptType* type = OwnType(*package, entry.first))
                type->Invalidate();
        }
    }
    SyncTypes();
}

// The order matters: CollectTypes fills and sorts the work list, and layout needs the declared
// members. Without kGenerateCode the types are declared and laid out but no bodies are compiled.
bool Compiler::Compile()
{
    CollectTypes();
    DeclareMembers();
    LayoutData();
    if (m_options & kGenerateCode)
        Generate();
    // The indexes point into records that may change once the compile is over.
    m_scopes.Clear();
    return true;
}

void Compiler::CollectTypes()
{
    m_work.Clear();
    m_failed.Clear();
    m_scopes.Clear();
    for (Package* package : SourcePackages()) {
        const PackageSource* packageSource = package->GetSource();
        for (const auto& entry : package->Types()) {
            ScriptType* type = entry.second.Get();
            if (type->IsCompiled())
                continue;
            const ScriptSource* source = packageSource->FindScript(entry.first);
            if (!source)
                continue;
            // The compile reads a copy of its own: the package's declaration may be swapped meanwhile.
            RefCountPtr<ScriptSource> copy(source->Clone());
            // Errors found later are reported through the copy, so it must carry the file and line
            // of the original.
            copy->SetSourcePos(source->SrcFile(), source->SrcLine());
            copy->SetParsed(source->Parsed());
            type->ClearRecords();
            type->SetSource(copy.Get());
            m_work.Add(type);
        }
    }
    // Each step relies on the one before: links must be set before cycles can be found, the depth
    // walk would not end on a cycle, and an enumeration can extend one of a super type only if
    // that type was declared earlier.
    ResolveSupers();
    BreakCycles();
    OrderByDepth();
    for (const RefCountPtr<ScriptType>& type : m_work)
        DeclareEnums(type.Get());
}

void Compiler::ResolveSupers()
{
    for (const RefCountPtr<ScriptType>& type : m_work) {
        const ScriptName superName = type->Source()->Super();
        // Cleared first so that no link of an earlier compile survives. A type whose super is
        // undefined is reported and goes on as one without a super.
        type->SetSuper(nullptr);
        if (superName.canonical == 0)
            continue;
        if (ScriptType* super = FindPackageType(type.Get(), superName.canonical)) {
            type->SetSuper(super);
            continue;
        }
        String text = String::FromText("Undefined super script '");
        text += ScriptManager::NameText(superName.spelled);
        text.AppendCText("'");
        ReportDeclError(type->Source(), text.CText());
    }
}

// With A extending B, B extending C and C extending B, the walk from A marks A, B and C, then
// meets B again on its own path. B is reported and loses its super, leaving A and C both under B.
void Compiler::BreakCycles()
{
    // Each type is walked up once: a walk stops at a type an earlier walk went through, which is known
    // to lead to no cycle, or at a type of its own path, where the cycle closes.
    enum Mark : uint8_t { kOnPath = 1, kDone = 2 };
    Map<const ScriptType*, uint8_t> marks;
    Array<const ScriptType*> path(AllocKind::VykScript);
    for (const RefCountPtr<ScriptType>& type : m_work) {
        path.Clear();
        ScriptType* walk = type.Get();
        for (; walk; walk = walk->Super()) {
            LookupSteps::Add();
            uint8_t& mark = marks[walk];
            if (mark != 0)
                break;
            mark = kOnPath;
            path.Add(walk);
        }
        // A null walk reached a root and a kDone mark joins a chain already checked; neither is a
        // cycle.
        if (walk && marks[walk] == kOnPath) {
            // The walk can leave the work list and reach a type that holds no source; its link is
            // cut even though nothing is reported.
            if (walk->Source())
                ReportDeclError(walk->Source(), "Inherits from itself.");
            walk->SetSuper(nullptr);
        }
        // Done after the check, since marking the path earlier would hide the cycle just found.
        for (const ScriptType* done : path)
            marks[done] = kDone;
    }
}

void Compiler::OrderByDepth()
{
    // Depths by the nearest super type whose depth is known, each type counted once.
    Map<const ScriptType*, int32_t> depths;
    Array<const ScriptType*> chain(AllocKind::VykScript);
    const auto depthOf = [&](const ScriptType* type) {
        chain.Clear();
        // Starts at -1 so that a root gets 0. For C under B under A the chain is numbered from its
        // far end: A 0, B 1, C 2. A later D under B stops at B's known 1 and gets 2.
        int32_t depth = -1;
        for (const ScriptType* walk = type; walk; walk = walk->Super()) {
            LookupSteps::Add();
            auto known = depths.Find(walk);
            if (known != depths.end()) {
                depth = known->second;
                break;
            }
            chain.Add(walk);
        }
        for (int32_t i = chain.Count() - 1; i >= 0; --i)
            depths[chain[i]] = ++depth;
        return depths[type];
    };
    Array<std::pair<int32_t, RefCountPtr<ScriptType>>> ordered(AllocKind::VykScript);
    // Of types of one depth the later comes first.
    for (int32_t i = m_work.Count() - 1; i >= 0; --i)
        ordered.Add({depthOf(m_work[i].Get()), m_work[i]});
    // The sort must be stable to keep the reversed order within a depth: X and Y of depth 0
    // followed by Z of depth 1 become Y, X, Z.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The pairs in ordered hold references too, so clearing the list frees no type.
    m_work.Clear();
    for (const auto& entry : ordered)
        m_work.Add(entry.second);
}

void Compiler::DeclareEnums(ScriptType* type)
{
    const ScriptSource* source = type->Source();
    type->Enums().Allocate(source->Enums().Count());
    for (int32_t i = 0; i < source->Enums().Count(); ++i) {
        EnumSrc* enumSource = source->Enums()[i].Get();
        ScriptEnum& scriptEnum = type->Enums()[i];
        scriptEnum.name = enumSource->GetName();
        scriptEnum.source = enumSource;
        // Collected in a growing array first, because refused items make the final count unknown
        // until the loop ends.
        Array<ScriptEnumValue> values(AllocKind::VykScript);
        Set<uint16_t> names;
        // An enumeration of the same name in a super type is extended: its values come first.
        const ScopeEntry* inheritedEntry = m_scopes.FindEnum(type->Super(), scriptEnum.name.canonical);
        if (const ScriptEnum* inherited = ExtendedEnum(inheritedEntry)) {
            for (const ScriptEnumValue& value : inherited->values) {
                values.Add(value);
                names.Insert(value.name.canonical);
            }
        }
        // The value after the largest int wraps round, as the 32-bit values of the packages do.
        const auto after = [](int32_t value) { return int32_t(uint32_t(value) + 1u); };
        // If the inherited values end at 4, an implicit item gets 5, an explicit 10 stays 10, and
        // the implicit one after it gets 11.
        int32_t next = values.IsEmpty() ? 0 : after(values.Last().value);
        for (const EnumEntry& entry : enumSource->Entries()) {
            LookupSteps::Add();
            const int32_t value = entry.implicit ? next : entry.value;
            // A repeated item is refused, yet it still takes its number.
            next = after(value);
            // The set also holds the inherited names, so repeating an item of the super type is
            // refused too. For Red, Red, Blue the result is Red 0 and Blue 2.
            if (!names.Insert(entry.name.canonical).second) {
                ReportMemberError(type, enumSource, "Enumeration already defined.");
                continue;
            }
            values.Add({entry.name, value});
        }
        scriptEnum.values.Allocate(values.Count());
        for (int32_t v = 0; v < values.Count(); ++v)
            scriptEnum.values[v] = values[v];
    }
    // Indexed once the records are filled. The lookups above start at the super type, so two
    // enumerations of one name in this type both extend the inherited one, not each other.
    m_scopes.AddEnums(type);
}

const ScriptEnum* Compiler::ExtendedEnum(const ScopeEntry* inherited)
{
    // The last enumeration of the name in the nearest super type that has one.
    const ScriptEnum* found = nullptr;
    const ScriptType* scope = nullptr;
    for (const ScopeItem* item = inherited ? inherited->items : nullptr; item; item = item->next) {
        LookupSteps::Add();
        // Relies on items of one scope standing together, nearest first. The scope stays null
        // until the first enumeration, so other kinds in nearer types are passed over; then later
        // enumerations of that same type replace the find, and the next type ends the walk.
        if (scope && item->scope != scope)
            break;
        if (item->kind == ScopeItem::kEnum) {
            scope = item->scope;
            found = item->scriptEnum;
        }
    }
    return found;
}

// Null for a null context or a type in no package, which ResolveSupers treats like an unknown
// name.
ScriptType* Compiler::FindPackageType(const ScriptType* context, uint16_t key)
{
    const Package* package = context ? context->GetPackage() : nullptr;
    return package ? package->FindType(key) : nullptr;
}

void Compiler::ReleaseSources()
{
    const ScriptManager* manager = ScriptManager::Instance();
    if (!manager || (manager->Options() & ScriptManager::kKeepSources))
        return;
    // The package list is built before the loop, so letting a source go does not disturb the walk.
    // Both the copies held by the types and the package's own source are released.
    for (Package* package : SourcePackages()) {
        for (const auto& entry : package->Types())
            entry.second->ReleaseSources();
        package->ReleaseSource();
    }
}

} // namespace vyk
