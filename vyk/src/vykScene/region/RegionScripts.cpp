// The region database's script package: its creation, the script types of its actors, what they keep
// loaded, and its export and import as text.

#include "vykScene/region/RegionScripts.h"

#include "platform/files/HostFiles.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykScene/bigfile/BigFile.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/template/EtpFile.h"
#include "vykScript/compiler/Compiler.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptToken.h"
#include "vykScript/package/PackageSourceLoader.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/parser/SourceTextOut.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/source/Expression.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/source/ScriptSource.h"
#include "vykScript/source/StatementIterator.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/TextTools.h"

namespace {

constexpr char kExportExtension[] = ".gos";
// The line end of exported script files.
constexpr char kExportLineEnd[] = "\r\n";

// Null while no script manager exists; the region operations below then mostly do nothing, and
// ScriptsUpToDate answers true.
vyk::ScriptManager* Scripts() { return vyk::ScriptManager::Instance(); }

// The package source's own script of the canonical id, not one of the packages it imports.
vyk::ScriptSource* OwnScript(const vyk::PackageSource& source, uint16_t canonicalId)
{
    // The table is keyed by the id of the lower-cased name, so a caller must pass the lowerId of a
    // ScriptIds, not its casedId.
    auto found = source.Scripts().Find(canonicalId);
    return found == source.Scripts().end() ? nullptr : found->second.Get();
}

// Whether the data member or constant names the old script, and makes it name the new one.
bool RenameInMember(vyk::DataSrc& data, uint16_t oldCanonical, vyk::ScriptName newName, int32_t oldId,
                    int32_t newId)
{
    // Two forms can carry the name: the member's type, compared by the lower-cased id, and a
    // string member's initial value, compared by the id of the exact spelling. A string holding
    // the name in another case is therefore left as it is.
    vyk::ScriptTypeDesc& type = data.Type();
    // A script type named in source stays a name until the compiler resolves it to a reference.
    if ((type.Kind() == vyk::kTypeScriptRef || type.Kind() == vyk::kTypeScriptName) &&
        type.Name().canonical == oldCanonical) {
        if (type.Kind() == vyk::kTypeScriptRef)
            type.SetScriptReference(newName);
        else
            type.SetScriptName(newName);
        return true;
    }
    // A string member's initial value is the word kTokenStringConst followed by a word whose low
    // 16 bits are the name id, so at least two words must be there before the second is read.
    vyk::Array<int32_t>& words = data.InitWords();
    if (type.Kind() == vyk::kTypeString && words.Count() > 1 && words[0] == vyk::kTokenStringConst &&
        (words[1] & 0xFFFF) == oldId) {
        words[1] = newId;
        return true;
    }
    return false;
}

// Walks the nodes of a function body and changes string constants in place. A constant's value is
// the id of its text, so integer constants that happen to have the same number must be kept out by
// the type test.
bool RenameInBody(vyk::Statement* body, int32_t oldId, int32_t newId)
{
    bool changed = false;
    for (vyk::StatementIterator node(body); node.Current(); node.NextNode()) {
        if (node.Current()->Kind() != vyk::kExConstant)
            continue;
        auto* constant = static_cast<vyk::ExConstant*>(node.Current());
        if (constant->GetType().Kind() == vyk::kTypeString && constant->Value() == uint32_t(oldId)) {
            constant->SetValue(uint32_t(newId));
            changed = true;
        }
    }
    return changed;
}

} // namespace

// For "creatures/Gate_Keeper" the slash is at 9 and the length is 21, so the 11 characters from 10
// on are taken. A value without a slash comes back whole, and one ending in a slash gives an empty
// string.
vyk::String LastScriptComponent(const vyk::String& value)
{
    const uint32_t slash = value.ReverseFindChar('/', vyk::String::kNotFound);
    if (slash == vyk::String::kNotFound)
        return value;
    return vyk::String::Substring(value, slash + 1, value.Length() - slash - 1);
}

// The declaration is written as source text and parsed, so the new type takes the same way as one
// read from a file. Without a script manager or a source for the package nothing happens.
void RebuildRegionScript(vyk::ScriptIds ids, int32_t baseNameId, int32_t packageNameId)
{
    vyk::ScriptManager* scripts = Scripts();
    vyk::PackageSource* source = scripts ? scripts->FindPackageSource(packageNameId) : nullptr;
    if (!source)
        return;
    // For the cased name Gate_Keeper and the base Guard the text is "nodelete script Gate_Keeper :
    // Guard { }".
    vyk::String text = vyk::String::FromText("nodelete script ");
    text += scripts->GetName(uint16_t(ids.casedId));
    text.AppendCText(" : ");
    text += scripts->GetName(baseNameId);
    text.AppendCText(" { }");
    // Declared outside the block so that the parsed script outlives the reader, which is gone
    // before compiling starts.
    vyk::RefCountPtr<vyk::ScriptSource> script;
    {
        vyk::TextIn in(text.CText(), -1, 1);
        script = in.ParseFile();
    }
    if (!script)
        return;
    // The script joins the package's source before it is compiled, so a failure below leaves it
    // there, marked as parsed.
    source->AddScript(script.Get());
    // The log may still hold messages of earlier work. The count taken here lets the loop below
    // judge only what this compilation adds.
    vyk::ScriptMessageLog& messages = scripts->Messages();
    const int32_t queued = messages.Count();
    vyk::Compiler compiler(vyk::Compiler::kGenerateCode);
    // The compiler goes on past errors: a type it could not finish keeps its declaration marked parsed,
    // and one it finished with errors has them queued.
    bool compiled = compiler.CompileScript(script.Get()) && !script->Parsed();
    // One message of severity kScriptError or above is enough to count the script as failed;
    // milder messages leave it compiled.
    for (int32_t i = queued; i < messages.Count(); ++i)
        compiled = compiled && messages.Message(i).severity < vyk::kScriptError;
    if (!compiled) {
        // Counted as not compiled, so that the region's scripts are not taken as up to date.
        script->SetParsed(true);
        messages.Flush();
        DebugPrint("Inconceivable error rebuilding new script -- see log!");
    }
}

void RemoveRegionScript(uint16_t scriptId, int32_t packageNameId)
{
    vyk::ScriptManager* scripts = Scripts();
    if (vyk::PackageSource* source = scripts ? scripts->FindPackageSource(packageNameId) : nullptr)
        source->RemoveScript(scriptId);
}

// Changes only the references; the script itself is moved to its new name by RenameActorScript,
// which calls this afterwards.
void RenameScriptReferences(const vyk::String& oldName, const vyk::String& newName, int32_t packageNameId)
{
    vyk::ScriptManager* scripts = Scripts();
    vyk::PackageSource* source = scripts ? scripts->FindPackageSource(packageNameId) : nullptr;
    if (!source)
        return;
    vyk::ScriptNameTable& names = scripts->Names();
    // Both spellings of the old name are needed: for Gate_Keeper, oldId finds string values with
    // exactly that text, while oldCanonical, the id of "gate_keeper", finds the script types,
    // whose names compare without case.
    const int32_t oldId = names.Intern(oldName);
    const int32_t newId = names.Intern(newName);
    const uint16_t oldCanonical = uint16_t(names.Intern(LowerCased(oldName)));
    const vyk::ScriptName newScript{uint16_t(names.Intern(LowerCased(newName))), uint16_t(newId)};
    for (const auto& entry : source->Scripts()) {
        vyk::ScriptSource& script = *entry.second;
        bool changed = false;
        // The call stands left of "||" on purpose: with changed on the left, the first hit would
        // short-circuit the rest and leave later members with the old name.
        for (const vyk::RefCountPtr<vyk::DataSrc>& data : script.Data())
            changed = RenameInMember(*data, oldCanonical, newScript, oldId, newId) || changed;
        for (const vyk::RefCountPtr<vyk::FunctionSrc>& function : script.Functions())
            changed = RenameInBody(function->Body(), oldId, newId) || changed;
        // The parsed mark means declared but not compiled since, which is what ScriptsUpToDate
        // looks for.
        if (changed)
            script.SetParsed(true);
    }
}

// Works in two passes: the whole text is parsed into a map first, and only then is the source
// touched. A parse error in the last script thus leaves the definitions of the earlier ones
// unchanged too.
bool ImportScriptText(vyk::PackageSource& source, const char* text, int32_t fileIndex)
{
    vyk::Map<uint16_t, vyk::RefCountPtr<vyk::ScriptSource>> imported;
    {
        vyk::TextIn in(text, fileIndex, 1);
        // Run before each test for the end, so that whatever it skips after the last script is not
        // handed to ParseFile as one more script. A text with no script at all imports nothing and
        // succeeds.
        in.SkipTrailing();
        while (!in.AtEnd()) {
            vyk::RefCountPtr<vyk::ScriptSource> script = in.ParseFile();
            if (!script) {
                Scripts()->Messages().Flush();
                DebugPrint("Error parsing script file!");
                return false;
            }
            // Assigning through the index lets a later script of the same name replace the earlier
            // one.
            imported[script->Name().canonical] = script;
            in.SkipTrailing();
        }
    }
    for (const auto& entry : source.Scripts()) {
        auto found = imported.Find(entry.first);
        if (found == imported.end())
            continue;
        // The definition is taken into the existing entry instead of replacing the entry, so
        // pointers to the source's ScriptSource stay good.
        entry.second->TakeDefinition(*found->second);
        entry.second->SetParsed(true);
    }
    return true;
}

// Reads from the path that ExportScriptPackage writes to, so an edited export finds its way back
// into the same region.
void ImportScriptPackage(RegionDBase& region)
{
    vyk::ScriptManager* scripts = Scripts();
    if (!scripts)
        return;
    const vyk::String path = region.ScriptExportPath();
    char* text = nullptr;
    if (vyk::TextIn::ReadWholeFile(path, text) != vyk::TextIn::ReadResult::Ok) {
        DebugPrint("ImportScriptPackage: can't find file '%s'", path.CText());
        return;
    }
    // The result is not needed here, since ImportScriptText prints its own parse errors. The text
    // must be freed below whether or not the region has a package source.
    if (vyk::PackageSource* source = region.PackageSource())
        ImportScriptText(*source, text, scripts->RegisterFile(path));
    vyk::Free(text);
}

// A packageNameId of 0 means the region has no package of its own. Callers must expect null, also
// when the manager knows no source for the id.
vyk::PackageSource* RegionDBase::PackageSource() const
{
    vyk::ScriptManager* scripts = Scripts();
    return scripts && packageNameId != 0 ? scripts->FindPackageSource(int32_t(packageNameId)) : nullptr;
}

// A package that already has this name is returned instead of a second one being made, so the
// result is not necessarily empty. Null without a script manager.
vyk::RefCountPtr<vyk::Package> RegionDBase::CreateScriptPackage(int32_t nameId)
{
    vyk::ScriptManager* scripts = Scripts();
    if (!scripts)
        return nullptr;
    if (vyk::Package* existing = scripts->FindPackage(nameId)) {
        DebugPrint("Script package for this region already exists!");
        return existing;
    }
    vyk::RefCountPtr<vyk::PackageSource> source(new vyk::PackageSource(nameId));
    // The import has to be in place before the source is compiled. It lets the region's script
    // types derive from classes of the creatures package.
    source->AddReference(scripts->Names().Intern(vyk::String::FromText(kCreaturesPackage)));
    return vyk::PackageSourceLoader::CompileSource(source.Get());
}

// Brings the actor's script value and the region's package into line with the script class its
// template names. No class: the actor's script and its type are removed. A class but no script: a
// type named after the actor is made. A script given as a path: it is cut to its last piece. A
// plain script name stays as it is.
void RegionDBase::AttachActorScript(const vyk::String& type, const vyk::String& name)
{
    // Regions from bigfiles come with their packages compiled: their scripts are as they were recorded.
    vyk::ScriptManager* scripts = Scripts();
    // The template file is loaded by the last operand of the condition, so nothing is read when an
    // earlier one already ends the call.
    vyk::EtpFile etp;
    if (vyk::BigFile::LoadingEnabled() || !scripts || type.IsEmpty() || !vyk::EtpFile::Load(type, etp))
        return;
    vyk::ActorData* data = FindActorData(type, name);
    vyk::PackageSource* source = PackageSource();
    // Empty also when the actor has no data. A script that is not empty therefore implies data,
    // which the branches below rely on when they use it without a test.
    const vyk::String script = data ? data->GetScript() : vyk::String();
    if (etp.goScript.IsEmpty()) {
        if (script.IsEmpty())
            return;
        data->RemoveScript();
        if (source) {
            // The script value may be a path in any case, while the source is keyed by the
            // lower-cased name: "creatures/Gate_Keeper" removes the entry of "gate_keeper".
            source->RemoveScript(uint16_t(vyk::ScriptIdentifier(LastScriptComponent(script), scripts->Names()).lowerId));
            modified = true;
        }
        return;
    }
    if (script.IsEmpty()) {
        // Without a package of the region's own there is no instance script to hold: the creature takes the
        // class's script as the class names it, whatever the instance is called.
        if (!source)
            return;
        // Here the type's name comes from the actor's name and its base from the template, so two
        // actors of one template get a type each.
        const vyk::ScriptIds ids = vyk::ScriptIdentifier(name, scripts->Names());
        // A type already declared under this name is kept, since rebuilding it would replace its
        // contents with an empty body.
        if (!OwnScript(*source, uint16_t(ids.lowerId)))
            RebuildRegionScript(ids, scripts->Names().Intern(etp.goScript), int32_t(packageNameId));
        // The actor may have no data yet; its type is made all the same. The cased id keeps the
        // actor's own spelling in the stored value.
        if (data)
            data->SetScript(scripts->GetName(uint16_t(ids.casedId)));
    } else if (script.FindCText("/", 0) != vyk::String::kNotFound) {
        data->SetScript(LastScriptComponent(script));
    }
}

// Moves the declaration to the new name and then redirects the references to it. False when there
// is no source or no script of the old name, in which case nothing has changed.
bool RegionDBase::RenameActorScript(vyk::ScriptIds oldIds, vyk::ScriptIds newIds, int32_t package)
{
    // Names that differ only in case share the lower-cased id: from gate_keeper to Gate_Keeper
    // there is no entry to move, and the rename counts as done.
    if (oldIds.lowerId == newIds.lowerId)
        return true;
    vyk::ScriptManager* scripts = Scripts();
    vyk::PackageSource* source = scripts ? scripts->FindPackageSource(package) : nullptr;
    // The counted pointer keeps the old script alive past RemoveScript, which drops the table's
    // hold on it, until its definition has been taken over.
    vyk::RefCountPtr<vyk::ScriptSource> old(source ? OwnScript(*source, uint16_t(oldIds.lowerId)) : nullptr);
    if (!old)
        return false;
    source->RemoveScript(uint16_t(oldIds.lowerId));
    vyk::ScriptSource* renamed = source->MakeScript({uint16_t(newIds.lowerId), uint16_t(newIds.casedId)});
    renamed->TakeDefinition(*old);
    renamed->SetParsed(true);
    // Done after the move, so that the renamed script is in the table again and references to
    // itself in its own body are changed too.
    RenameScriptReferences(scripts->GetName(uint16_t(oldIds.casedId)), scripts->GetName(uint16_t(newIds.casedId)),
                           package);
    return true;
}

// Adds what the type needs to the region's own resources list, which is shared by the types of its
// packages.
void RegionDBase::PreloadTypeResources(vyk::ScriptType* type)
{
    CollectScriptResources(type, ScriptResourceKey::NativeTypeName, resources);
}

void RegionDBase::PreloadScriptResources()
{
    for (const vyk::RefCountPtr<vyk::Package>& package : packages) {
        for (const auto& type : package->Types())
            PreloadTypeResources(type.second.Get());
    }
}

// Two checks: the script of each actor must be declared in the region's own package and compiled,
// and no type of the region's packages may have a declaration waiting to be compiled. Without a
// script manager the answer is true.
bool RegionDBase::ScriptsUpToDate() const
{
    vyk::ScriptManager* scripts = Scripts();
    if (!scripts)
        return true;
    const vyk::PackageSource* source = PackageSource();
    for (const auto& group : m_typeGroups) {
        // Without a package source the actors' scripts cannot be looked up and do not count
        // against the region.
        if (!group.second || !source)
            continue;
        for (const auto& actor : *group.second) {
            const vyk::String script = actor.second->GetScript();
            if (script.IsEmpty())
                continue;
            const vyk::String lower = LowerCased(LastScriptComponent(script));
            // A missing declaration counts as out of date here, because an actor names it. In the
            // package loop below a type without one is passed over.
            const vyk::ScriptSource* declaration = OwnScript(*source, uint16_t(scripts->Names().Intern(lower)));
            if (!declaration || declaration->Parsed())
                return false;
        }
    }
    for (const vyk::RefCountPtr<vyk::Package>& package : packages) {
        const vyk::PackageSource* packageSource = package->GetSource();
        if (!packageSource)
            continue;
        for (const auto& type : package->Types()) {
            const vyk::ScriptSource* declaration = OwnScript(*packageSource, type.first);
            if (declaration && declaration->Parsed())
                return false;
        }
    }
    return true;
}

// The region's resolved file path with its extension replaced by ".gos"; without a resource
// manager the region's name serves as the path.
vyk::String RegionDBase::ScriptExportPath() const
{
    vyk::ResourceManager* resources = vyk::ResourceManager::Instance();
    vyk::String path = resources ? resources->ResolvePath(vyk::kResourceRegion, m_name) : m_name;
    // A dot counts as the extension's only behind the last separator. In "regions/keep.rgn" the
    // dot at 12 follows the slash at 7, giving "regions/keep.gos"; in "data.v2/keep" the dot at 4
    // comes before the slash at 7, so nothing is cut and the result is "data.v2/keep.gos".
    const uint32_t dot = path.ReverseFindChar('.', vyk::String::kNotFound);
    const uint32_t separator = path.FindLastOfCText("/\\", vyk::String::kNotFound);
    if (dot != vyk::String::kNotFound && (separator == vyk::String::kNotFound || dot > separator))
        path.Resize(dot, '\0');
    path.AppendCText(kExportExtension);
    return path;
}

void RegionDBase::ExportScriptPackage() const
{
    vyk::ScriptManager* scripts = Scripts();
    const vyk::Package* package = scripts ? scripts->FindPackage(int32_t(packageNameId)) : nullptr;
    const vyk::PackageSource* source = package ? package->GetSource() : nullptr;
    if (!source)
        return;
    // The writer lives in a block of its own, so it is finished with the text before the text is
    // tested and written.
    vyk::String text;
    {
        vyk::SourceTextOut out(text, 0, kExportLineEnd);
        for (const auto& entry : source->Scripts())
            out.WriteScript(*entry.second);
    }
    // A package without scripts writes nothing, so a file from an earlier export stays as it was.
    if (text.IsEmpty())
        return;
    const vyk::String path = ScriptExportPath();
    vyk::String failure;
    if (!vyk::HostFiles::WriteWholeFile(path, text.CText(), text.Length(), &failure))
        DebugPrint("RegionDBase::ExportScriptPackage: %s\n", failure.CText());
}

// Drops the script value of each actor whose type the region's package does not declare, so that
// no actor goes on naming a script that is not there.
void RegionDBase::CleanMissingScripts()
{
    vyk::ScriptManager* scripts = Scripts();
    if (!scripts)
        return;
    const vyk::PackageSource* source = PackageSource();
    for (auto& group : m_typeGroups) {
        if (!group.second)
            continue;
        for (auto& actor : *group.second) {
            const vyk::String script = actor.second->GetScript();
            if (script.IsEmpty())
                continue;
            const vyk::String component = LastScriptComponent(script);
            scripts->Names().Intern(component);
            const uint16_t lowerId = uint16_t(scripts->Names().Intern(LowerCased(component)));
            // Without a package source nothing can be proved missing, and the actor keeps its
            // value.
            if (!source || OwnScript(*source, lowerId))
                continue;
            DebugPrint("'reserved.script' keyword found, but no script '%s' in package '%s' was found.  RegionDBase "
                       "is being cleaned.",
                       component.CText(), PackageName().CText());
            actor.second->RemoveScript();
            modified = true;
        }
    }
}

// Gives the region a package under the new name and carries over the types its actors use. The
// region counts as modified even when there is no script manager, since its name has changed.
void RegionDBase::RenameRegion(const vyk::String& name)
{
    vyk::ScriptManager* scripts = Scripts();
    m_name = name;
    // Held here because clearing the list may drop the last reference to the old package, whose
    // source is still read below.
    const vyk::RefCountPtr<vyk::Package> old = packages.IsEmpty() ? nullptr : packages[0];
    packages.Clear();
    modified = true;
    if (!scripts)
        return;
    // Set before the package is created, so that PackageSource looks under the new name from here
    // on.
    packageNameId = uint16_t(vyk::ScriptIdentifier(name, scripts->Names()).lowerId);
    vyk::RefCountPtr<vyk::Package> package = CreateScriptPackage(int32_t(packageNameId));
    if (!package)
        return;
    packages.Add(package);
    const vyk::PackageSource* oldSource = old ? old->GetSource() : nullptr;
    vyk::PackageSource* newSource = package->GetSource();
    if (!oldSource || !newSource)
        return;
    // Goes by the actors, not by the old source's table: a type that no actor names is not copied
    // into the new package.
    for (const auto& group : m_typeGroups) {
        if (!group.second)
            continue;
        for (const auto& actor : *group.second) {
            const vyk::String script = actor.second->GetScript();
            if (script.IsEmpty())
                continue;
            const uint16_t id = uint16_t(vyk::ScriptIdentifier(script, scripts->Names()).lowerId);
            if (const vyk::ScriptSource* type = OwnScript(*oldSource, id)) {
                // A copy, since the old package's source keeps its own declaration. The copy is
                // marked parsed because it has not been compiled in the new package.
                vyk::RefCountPtr<vyk::ScriptSource> copy(type->Clone());
                copy->SetParsed(true);
                newSource->AddScript(copy.Get());
            }
        }
    }
}
