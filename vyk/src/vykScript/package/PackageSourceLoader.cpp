/*
 * Turns package sources into compiled packages and writes sources out again. Load takes the
 * sources from a payload and LoadSource from the manifest on disk; both answer a held package
 * first and otherwise end in CompileSource, which loads the imports before it makes the package.
 * Loading an import can lead back into CompileSource, so the script manager's list of loading
 * packages serves as a stack on which cycles are found. Load, Write and Build must agree on one
 * field order: version, counts, flags, manifest path, import names, then a path and a text per
 * script record.
 */
#include "vykScript/package/PackageSourceLoader.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/fs/FileChunkOutput.h"
#include "vykScript/compiler/Compiler.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/parser/SourceTextOut.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/source/ScriptSource.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"

namespace vyk {

namespace {

constexpr int16_t kSourcePackageVersion = 1;

// Reports a payload that cannot be read; always null.
Package* Refuse(const Symbol& name, const char* why)
{
    DebugPrint("Script package '%s' (spackage): %s\n", name.CText(), why);
    return nullptr;
}

// Registers a path text; -1 for the empty path.
int32_t RegisterPath(const String& path)
{
    return path.IsEmpty() ? -1 : ScriptManager::Instance()->RegisterFile(path);
}

// The reverse of RegisterPath: index -1 gives the empty path again, so a source without a manifest
// file stays without one through a write and a read.
String FilePathOf(int32_t fileIndex)
{
    return fileIndex >= 0 ? ScriptManager::Instance()->GetFilePath(fileIndex) : String();
}

// Whether the import closes a cycle of the packages being loaded; reports the cycle when it does.
bool ClosesCycle(ScriptManager& manager, const PackageSource& source, int32_t import)
{
    // The list runs from the outermost load to the innermost. With A, B and C loading, C importing
    // B starts at index 1 and reports "B -> C -> B"; A takes no part in the cycle and stays out of
    // the message.
    const Array<int32_t>& loading = manager.PackagesLoading();
    const int32_t start = loading.IndexOf(import);
    if (start < 0)
        return false;
    String message;
    // CompileSource has already put the source's own name on the list, so a self-import is found
    // too and just gets a plainer message.
    if (import == source.Name()) {
        message = String::FromText("Script package '");
        message += manager.GetName(import);
        message.AppendCText("' imports itself.");
    } else {
        // The chain from the import's level inwards, then back to the import.
        message = String::FromText("Script packages import each other in a cycle: ");
        message += manager.GetName(import);
        for (int32_t i = start + 1; i < loading.Count(); ++i) {
            message.AppendCText(" -> ");
            message += manager.GetName(loading[i]);
        }
        message.AppendCText(" -> ");
        message += manager.GetName(import);
        message.AppendCText(".");
    }
    manager.Messages().Add(message.CText(), kScriptError, source.ManifestFile(), 0);
    return true;
}

} // namespace

String PackageSourceLoader::PackageFolder(const String& name) const
{
    String folder = GetRoot();
    folder += name;
    folder.AppendCText("/");
    return folder;
}

String PackageSourceLoader::ManifestPath(const String& name) const
{
    String path = PackageFolder(name);
    path += name;
    path.AppendCText(".pkg");
    return path;
}

Package* PackageSourceLoader::Load(ResourceInput& input, const Symbol& name)
{
    ScriptManager* manager = ScriptManager::Instance();
    const int32_t nameId = NameId(name);
    // Answered before anything is read, so the input stays where it was.
    if (Package* held = manager->FindPackage(nameId))
        return held;
    const int16_t version = input.ReadInt16();
    // Version 0 has one more 16-bit word before the counts, read just to get past it.
    if (version == 0)
        input.ReadInt16();
    else if (version != kSourcePackageVersion)
        return Refuse(name, "unknown version");
    // Read as unsigned 16-bit values, so the doubled counts below add up to at most 262140 and
    // cannot overflow. Three imports and two files need at least 10 more bytes.
    const uint32_t importCount = input.ReadUInt16();
    const uint32_t fileCount = input.ReadUInt16();
    const int32_t flags = input.ReadInt32();
    String manifestPath;
    input.ReadString(manifestPath);
    // Every import takes two bytes, every file at least its two terminators.
    if (input.Failed() || importCount * 2 + fileCount * 2 > input.BytesLeft())
        return Refuse(name, "counts larger than the payload");

    // From here on a refusal can simply return: the pointer lets go of the half-filled source.
    RefCountPtr<PackageSource> source(new PackageSource(nameId));
    source->SetFlags(flags);
    source->SetManifestFile(RegisterPath(manifestPath));
    for (uint32_t i = 0; i < importCount; ++i) {
        const Symbol& import = input.ReadSymbolRef();
        if (import.IsEmpty())
            return Refuse(name, "an import names no symbol");
        source->AddReference(manager->Names().Intern(String::FromText(import.CText())));
    }
    String path;
    String text;
    for (uint32_t i = 0; i < fileCount; ++i) {
        // Both texts need at least their terminators.
        if (input.BytesLeft() < 2)
            return Refuse(name, "a script file is cut short");
        input.ReadString(path);
        input.ReadString(text);
        if (input.Failed())
            return Refuse(name, "a script file is cut short");
        // The script text comes from the payload; the path supplies the file index the reader is
        // given.
        TextIn reader(text.CText(), RegisterPath(path), 1);
        reader.ParseScripts(source.Get());
    }
    return CompileSource(source.Get());
}

void PackageSourceLoader::Write(Package* package, ChunkOutput& output)
{
    output.WriteInt16(kSourcePackageVersion);
    PackageSource* source = package->GetSource();
    if (!source) {
        // The empty form still has every header field, so Load can read it like any other payload.
        output.WriteInt16(0).WriteInt16(0).WriteInt32(0).WriteCString("");
        return;
    }
    ScriptManager* manager = ScriptManager::Instance();
    output.WriteInt16(int16_t(source->References().Count()));
    // Counts scripts, not files: two scripts from one file would give two records with the same
    // path. Each text is written anew from the parsed script, whereas Build copies whole files as
    // they stand on disk.
    output.WriteInt16(int16_t(source->Scripts().Count()));
    output.WriteInt32(source->Flags());
    output.WriteString(FilePathOf(source->ManifestFile()));
    for (int32_t import : source->References())
        output.WriteSymbol(Symbol::FromString(manager->GetName(import)));
    for (const auto& entry : source->Scripts()) {
        const ScriptSource& script = *entry.second;
        output.WriteString(FilePathOf(script.SrcFile()));
        String text;
        SourceTextOut writer(text, 0, "\r\n");
        writer.WriteScript(script);
        output.WriteString(text);
    }
}

bool PackageSourceLoader::Build(const Symbol& name, ChunkOutput& output)
{
    ScriptManager* manager = ScriptManager::Instance();
    const String packageName = String::FromText(name.CText());
    manager->Names().Intern(packageName);
    const int32_t manifestFile = manager->RegisterFile(ManifestPath(packageName));
    PackageManifest manifest;
    {
        TextIn reader(manifestFile);
        reader.SetPathIndex(manifestFile);
        reader.ParseManifest(manifest);
    }
    output.WriteInt16(kSourcePackageVersion);
    output.WriteInt16(int16_t(manifest.packages.Count()));
    output.WriteInt16(int16_t(manifest.scripts.Count()));
    output.WriteInt32(manifest.flags);
    output.WriteString(manager->GetFilePath(manifestFile));
    for (int32_t import : manifest.packages)
        output.WriteSymbol(Symbol::FromString(manager->GetName(import)));
    for (int32_t file : manifest.scripts) {
        const String path = manager->GetFilePath(file);
        output.WriteString(path);
        char* text = nullptr;
        if (TextIn::ReadWholeFile(path, text) != TextIn::ReadResult::Ok) {
            String message = String::FromText("Could not load script file \"");
            message += path;
            message.AppendCText("\".");
            ScriptManager::Instance()->Messages().Add(message.CText(), kScriptError, manifestFile, 0);
            // The path of this record is already out and the header's count includes it, so a text
            // must follow. Without the empty one, a reader would take the next path for this
            // record's text.
            output.WriteCString("");
            continue;
        }
        output.WriteCString(text);
        Free(text);
    }
    return true;
}

Package* PackageSourceLoader::LoadSource(int32_t nameId)
{
    ScriptManager* manager = ScriptManager::Instance();
    if (Package* held = manager->FindPackage(nameId))
        return held;
    const int32_t manifestFile = manager->RegisterFile(ManifestPath(manager->GetName(nameId)));
    TextIn reader(manifestFile);
    reader.SetPathIndex(manifestFile);
    RefCountPtr<PackageSource> source = reader.LoadPackage(nameId);
    return CompileSource(source.Get());
}

void PackageSourceLoader::SaveSource(Package* package)
{
    PackageSource* source = package->GetSource();
    if (!source)
        return;
    ScriptManager* manager = ScriptManager::Instance();
    // A negative index means no manifest file yet. The new index is kept in the source, so later
    // saves and writes use the same path.
    if (source->ManifestFile() < 0)
        source->SetManifestFile(manager->RegisterFile(ManifestPath(manager->GetName(source->Name()))));
    const String path = manager->GetFilePath(source->ManifestFile());
    String text;
    SourceTextOut writer(text, 0, "\r\n");
    writer.WritePackage(*source, true);
    bool opened = false;
    FileChunkOutput file(path, ChunkOutput::kBinary, &opened);
    if (opened)
        file.WriteString(text);
    if (!opened || !file.Finish())
        DebugPrint("Script package '%s': could not write its manifest \"%s\"\n", manager->GetName(source->Name()).CText(),
                   path.CText());
}

Package* PackageSourceLoader::CompileSource(PackageSource* source)
{
    ScriptManager* manager = ScriptManager::Instance();
    // Holds a reference to each import until AddImport, because loaders hand out packages without
    // one for the caller.
    Array<RefCountPtr<Package>> imports(AllocKind::VykScript);
    // Must be on the list before the first import is tried and come off after the last. The loop
    // between has no early return, so each Add is matched by its RemoveLast.
    manager->PackagesLoading().Add(source->Name());
    for (int32_t import : source->References()) {
        // An import that closes a cycle is left out, as a package that cannot be found is.
        if (ClosesCycle(*manager, *source, import))
            continue;
        if (RefCountPtr<Package> package = manager->LoadPackage(import))
            imports.Add(package);
    }
    manager->PackagesLoading().RemoveLast();
    // Null when a package of this name is held by now; the array then lets go of its references to
    // the imports.
    Package* package = CreatePackage(source->Name());
    if (!package)
        return nullptr;
    package->SetSource(source);
    for (const RefCountPtr<Package>& import : imports)
        AddImport(package, import.Get());
    // Runs last, once the package has its source and its imports.
    Compiler compiler(Compiler::kGenerateCode);
    compiler.Run();
    return package;
}

} // namespace vyk
