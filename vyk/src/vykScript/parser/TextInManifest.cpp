/*
 * Reads a package manifest, a list of words in which each keyword takes its arguments from its own
 * line, and builds the package from it. ParseManifest collects flags, package name ids and script
 * file indexes; LoadPackage copies the first two into the package and opens a new reader for each
 * script file. Manifest errors are logged and reading goes on, so the entries that were accepted
 * still reach the package.
 */
#include "vykFile/fs/InstallPath.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/source/PackageSource.h"
#include "vykSys/text/PathName.h"

#include <cstring>

namespace vyk {

namespace {

// The data folder as an absolute directory path text, ending with '/'.
String AbsoluteDataFolder()
{
    PathName folder = PathName::FromDirectory(DataFolder());
    folder.MakeAbsolute();
    return folder.GetFullPath();
}

// Compares bytes, so case matters. The '/' that ends the data folder text keeps a sibling out:
// "/data2/a" does not start with "/data/".
bool StartsWith(const String& text, const String& prefix)
{
    return text.Length() >= prefix.Length() && std::memcmp(text.CText(), prefix.CText(), prefix.Length()) == 0;
}

} // namespace

// Returns false if anything was reported or refused, yet reads to the end and keeps the good
// entries. At the top of each round, word holds the next keyword candidate, so every branch must
// leave with a fresh word read.
bool TextIn::ParseManifest(PackageManifest& manifest)
{
    if (m_pathIndex < 0)
        return false;
    ScriptManager* manager = ScriptManager::Instance();
    const PathName manifestPath = manager->GetFile(m_pathIndex);
    // A manifest kept in the data folder may only name script files inside it.
    const String dataFolder = AbsoluteDataFolder();
    const bool confined = StartsWith(manifestPath.GetFullPath(), dataFolder);
    bool ok = true;
    int32_t line = m_line;
    // Messages carry the line of the keyword they are about, not the line the reader has gone on to.
    const auto report = [&](const char* text) {
        ScriptManager::Instance()->Messages().Add(text, kScriptError, m_sourceFile, line);
        ok = false;
    };
    String word;
    ReadWord(word);
    while (!word.IsEmpty()) {
        line = m_line;
        if (word == String::FromText("flags")) {
            for (;;) {
                ReadWord(word);
                // The word that ends the flags is already the first one of a later line, so it
                // stays in place as the next keyword.
                if (word.IsEmpty() || m_line != line)
                    break;
                if (word == String::FromText("noedit")) {
                    manifest.flags |= kPackageNoEdit;
                } else if (word == String::FromText("sourcecontrol")) {
                    manifest.flags |= kPackageSourceControl;
                } else {
                    String message = String::FromText("Invalid flag '");
                    message += word;
                    message.AppendCText("'.");
                    report(message.CText());
                }
            }
        } else if (word == String::FromText("package")) {
            ReadWord(word);
            if (word.IsEmpty() || m_line != line) {
                report("Package name expected.");
                continue;
            }
            const int32_t package = Intern(word.CText(), word.Length());
            if (TakeRefusedName())
                ok = false;
            else
                manifest.packages.Add(package);
            ReadWord(word);
        } else if (word == String::FromText("script")) {
            ReadWord(word);
            if (word.IsEmpty() || m_line != line) {
                report("Script file name expected.");
                continue;
            }
            PathName file;
            file.Parse(word);
            // A relative name is resolved against the manifest's own path, not the working
            // directory, and this must come before the prefix test, which needs a full path.
            if (file.IsRelative())
                file.MakeAbsoluteFrom(manifestPath);
            if (confined && !StartsWith(file.GetFullPath(), dataFolder)) {
                String message = String::FromText("Script file '");
                message += word;
                message.AppendCText("' lies outside the data folder.");
                report(message.CText());
            } else {
                manifest.scripts.Add(manager->RegisterFile(file));
            }
            ReadWord(word);
        } else {
            // Not a keyword: passed over with a message, so that the reader always moves on.
            String message = String::FromText("Unknown manifest word '");
            message += word;
            message.AppendCText("'.");
            report(message.CText());
            ReadWord(word);
        }
    }
    return ok;
}

// Returns a package even when the manifest or a script file fails to parse. A reader without a
// file looks in the working directory: for the name "core" in "/work/" it takes "/work/core.pkg".
RefCountPtr<PackageSource> TextIn::LoadPackage(int32_t packageNameId)
{
    ScriptManager* manager = ScriptManager::Instance();
    if (m_pathIndex < 0) {
        String path = PathName::CurrentDirectory().GetFullPath();
        path += manager->GetName(packageNameId);
        path.AppendCText(".pkg");
        m_pathIndex = manager->RegisterFile(path);
    }
    RefCountPtr<PackageSource> source(new PackageSource(packageNameId));
    source->SetManifestFile(m_pathIndex);
    PackageManifest manifest;
    ParseManifest(manifest);
    source->SetFlags(manifest.flags);
    for (int32_t name : manifest.packages)
        source->AddReference(name);
    for (int32_t file : manifest.scripts) {
        TextIn reader(file);
        reader.ParseScripts(source.Get());
    }
    return source;
}

} // namespace vyk
