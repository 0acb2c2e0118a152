#include "vykScript/compiler/Compiler.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/parser/TextOut.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/source/ScriptSource.h"

namespace vyk {

namespace {

// The packages that still have their source, in the manager's order.
Array<Package*> SourcePackages()
{
    Array<Package*> packages(AllocKind::VykScript);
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

String NameText(int32_t id)
{
    const ScriptManager* manager = ScriptManager::Instance();
    return manager ? manager->GetName(id) : String();
}

// The named kinds a declaration refers to, once arrays and maps are stripped.
void AddReferencedType(const ScriptTypeDesc& type, Map<uint16_t, ScriptName>& names)
{
    const ScriptTypeDesc* inner = &type;
    while (inner->Element())
        inner = inner->Element();
    const int32_t kind = inner->Kind();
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
    RefCountPtr<ScriptType> held(type);
    SyncTypes();
    type->Invalidate();
    SyncTypes();
    Compile();
    return true;
}

void Compiler::ReportDeclError(const ScriptSource* source, const char* text)
{
    ScriptMessageLog& log = ScriptMessageLog::Instance();
    if (source->SrcFile() >= 0)
        log.Add(text, kScriptError, source->SrcFile(), source->SrcLine());
    else
        log.AddForName(text, kScriptError, source->Name().spelled);
}

void Compiler::ReportMemberError(const ScriptType* type, const MemberSrc* member, const char* text)
{
    ScriptMessageLog& log = ScriptMessageLog::Instance();
    if (member && member->SrcFile() >= 0) {
        log.Add(text, kScriptError, member->SrcFile(), member->SrcLine());
        return;
    }
    String quoted = String::FromText("\"");
    if (member)
        quoted += NameText(member->GetName().spelled);
    quoted.AppendCText("\": ");
    quoted.AppendCText(text);
    log.AddForName(quoted.CText(), kScriptError, type->Name().spelled);
}

void Compiler::ReportNodeError(Statement* node, const char* text)
{
    ScriptMessageLog& log = ScriptMessageLog::Instance();
    if (!node) {
        log.AddForName(text, kScriptError, m_type ? m_type->Name().spelled : 0);
        return;
    }
    if (node->SrcFile() >= 0) {
        log.Add(text, kScriptError, node->SrcFile(), node->SrcLine());
        return;
    }
    String printed;
    TextOut out(printed);
    if (node->IsExpression())
        out.WriteExpression(node);
    else
        out.WriteStatement(node);
    out.Flush();
    printed.TrimRight("\n");
    String quoted = String::FromText("\"");
    quoted += printed;
    quoted.AppendCText("\": ");
    quoted.AppendCText(text);
    log.AddForName(quoted.CText(), kScriptError, m_type ? m_type->Name().spelled : 0);
}

void Compiler::Fail(Statement* node, const char* text)
{
    ReportNodeError(node, text);
    m_ok = false;
}

void Compiler::Restore(const CompileContext& snapshot, int32_t position)
{
    *m_context = snapshot;
    CutCode(position);
}

void Compiler::FailBack(Statement* node, const char* text, const CompileContext& snapshot, int32_t position)
{
    if (text)
        ReportNodeError(node, text);
    Restore(snapshot, position);
    m_ok = false;
}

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
            if (type && type->GetPackage() != package) {
                const uint32_t told = uint32_t(package->Name()) << 16 | source->Name().canonical;
                if (m_toldConflicts.Insert(told).second) {
                    String text = String::FromText("Script '");
                    text += NameText(source->Name().spelled);
                    text.AppendCText("' in package '");
                    text += NameText(package->Name());
                    text.AppendCText("' conflicts with script of the same name in package '");
                    text += NameText(type->GetPackage() ? type->GetPackage()->Name() : 0);
                    text.AppendCText("'.");
                    ReportDeclError(source, text.CText());
                }
                continue;
            }
            if (!type) {
                type = new ScriptType(source->Name());
                package->AddType(type);
            }
            source->NormalizePrototypes();
            Map<uint16_t, ScriptName> names;
            CollectReferencedTypes(*source, names);
            for (const auto& name : names) {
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
    SyncTypes();
    for (Package* package : SourcePackages()) {
        for (const auto& entry : package->GetSource()->Scripts()) {
            if (!all && !entry.second->Parsed())
                continue;
            if (ScriptType* type = OwnType(*package, entry.first))
                type->Invalidate();
        }
    }
    SyncTypes();
}

bool Compiler::Compile()
{
    CollectTypes();
    DeclareMembers();
    LayoutData();
    if (m_options & kGenerateCode)
        Generate();
    return true;
}

void Compiler::CollectTypes()
{
    m_work.Clear();
    m_failed.Clear();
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
            copy->SetSourcePos(source->SrcFile(), source->SrcLine());
            copy->SetParsed(source->Parsed());
            type->ClearRecords();
            type->SetSource(copy.Get());
            m_work.Add(type);
        }
    }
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
        type->SetSuper(nullptr);
        if (superName.canonical == 0)
            continue;
        if (ScriptType* super = FindPackageType(type.Get(), superName.canonical)) {
            type->SetSuper(super);
            continue;
        }
        String text = String::FromText("Undefined super script '");
        text += NameText(superName.spelled);
        text.AppendCText("'");
        ReportDeclError(type->Source(), text.CText());
    }
}

void Compiler::BreakCycles()
{
    for (const RefCountPtr<ScriptType>& type : m_work) {
        Set<const ScriptType*> seen;
        for (ScriptType* walk = type.Get(); walk; walk = walk->Super()) {
            if (seen.Insert(walk).second)
                continue;
            if (walk->Source())
                ReportDeclError(walk->Source(), "Inherits from itself.");
            walk->SetSuper(nullptr);
            break;
        }
    }
}

void Compiler::OrderByDepth()
{
    Array<RefCountPtr<ScriptType>> ordered(AllocKind::VykScript);
    Array<int32_t> depths(AllocKind::VykScript);
    for (const RefCountPtr<ScriptType>& type : m_work) {
        const int32_t depth = type->Depth();
        int32_t at = 0;
        while (at < ordered.Count() && depths[at] < depth)
            ++at;
        ordered.Insert(at, type);
        depths.Insert(at, depth);
    }
    m_work.Swap(ordered);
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
        Array<ScriptEnumValue> values(AllocKind::VykScript);
        // An enumeration of the same name in a super type is extended: its values come first.
        for (const ScriptType* super = type->Super(); super; super = super->Super()) {
            const ScriptEnum* inherited = nullptr;
            for (const ScriptEnum& candidate : super->Enums()) {
                if (candidate.name.SameAs(scriptEnum.name))
                    inherited = &candidate;
            }
            if (!inherited)
                continue;
            for (const ScriptEnumValue& value : inherited->values)
                values.Add(value);
            break;
        }
        // The value after the largest int wraps round, as the 32-bit values of the packages do.
        const auto after = [](int32_t value) { return int32_t(uint32_t(value) + 1u); };
        int32_t next = values.IsEmpty() ? 0 : after(values.Last().value);
        for (const EnumEntry& entry : enumSource->Entries()) {
            const int32_t value = entry.implicit ? next : entry.value;
            // A repeated item is refused, yet it still takes its number.
            next = after(value);
            bool repeated = false;
            for (const ScriptEnumValue& present : values)
                repeated = repeated || present.name.SameAs(entry.name);
            if (repeated) {
                ReportMemberError(type, enumSource, "Enumeration already defined.");
                continue;
            }
            values.Add({entry.name, value});
        }
        scriptEnum.values.Allocate(values.Count());
        for (int32_t v = 0; v < values.Count(); ++v)
            scriptEnum.values[v] = values[v];
    }
}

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
    for (Package* package : SourcePackages()) {
        for (const auto& entry : package->Types())
            entry.second->ReleaseSources();
        package->ReleaseSource();
    }
}

} // namespace vyk
