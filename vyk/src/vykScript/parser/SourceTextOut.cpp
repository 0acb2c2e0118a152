#include "vykScript/parser/SourceTextOut.h"

#include "platform/files/HostFiles.h"
#include "vykFile/fs/File.h"
#include "vykFile/fs/FileSystem.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/source/Expression.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/source/ScriptSource.h"
#include "vykSys/containers/Map.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/PathName.h"

#include <memory>

namespace vyk {

namespace {

// Writes a text and one zero byte as a whole file through the default file system; false when the
// file cannot be created or written.
bool WriteTextFile(const String& path, const String& text)
{
    FileSystem* fileSystem = FileSystem::Default();
    std::unique_ptr<File> file(fileSystem ? fileSystem->Open(path, File::kWrite) : nullptr);
    if (!file)
        return false;
    const int32_t length = static_cast<int32_t>(text.Length()) + 1;
    return file->Write(length, text.CText()) == length;
}

} // namespace

void SourceTextOut::VisitAssignment(StAssignment* node) { WriteAssignment(node, "set "); }

void SourceTextOut::VisitUnknown(ExUnknown* node)
{
    const bool statement = BeginExpression();
    Append("?<");
    // The type is written whole: array sizes after it would not read back.
    WriteType(node->GetType(), nullptr);
    if (node->NameId() != 0) {
        Append(",");
        WriteString(ScriptManager::Instance()->GetName(node->NameId()));
    }
    Append(">?");
    EndExpression(statement, true);
}

void SourceTextOut::WritePackage(const PackageSource& package, bool writeFiles)
{
    const WriteScope scope(*this);
    ScriptManager* manager = ScriptManager::Instance();
    PathName manifest;
    if (package.ManifestFile() >= 0) {
        manifest = manager->GetFile(package.ManifestFile());
    } else {
        String path = PathName::FromDirectory(HostFiles::CurrentDirectory()).GetFullPath();
        path += manager->GetName(package.Name());
        path.AppendCText(".pkg");
        manifest.Parse(path);
    }

    if (package.Flags() != 0) {
        Append("flags");
        if (package.Flags() & kPackageNoEdit)
            Append(" noedit");
        if (package.Flags() & kPackageSourceControl)
            Append(" sourcecontrol");
        WriteLineEnd();
    }
    for (int32_t reference : package.References()) {
        Append("package ");
        AppendName(reference);
        WriteLineEnd();
    }

    // The scripts by file, each file named once in the manifest.
    Map<int32_t, Array<ScriptSource*>> files;
    for (const auto& entry : package.Scripts()) {
        ScriptSource* script = entry.second.Get();
        int32_t file = script->SrcFile();
        if (file < 0) {
            String name = manager->GetName(script->Name().canonical);
            name.AppendCText(".vys");
            PathName path;
            path.Parse(name);
            path.MakeAbsoluteFrom(manifest);
            file = manager->RegisterFile(path);
        }
        auto found = files.Find(file);
        if (found == files.end()) {
            PathName relative = manager->GetFile(file);
            relative.MakeRelativeTo(manifest);
            Append("script ");
            Append(relative.GetFullPath());
            WriteLineEnd();
            found = files.Insert(file, Array<ScriptSource*>(AllocKind::VykScript)).first;
        }
        found->second.Add(script);
    }
    if (!writeFiles)
        return;
    for (const auto& entry : files) {
        String text;
        {
            // One flush for the whole file: the String copies itself at every append.
            SourceTextOut out(text, 0, "\r\n");
            const WriteScope file(out);
            for (ScriptSource* script : entry.second)
                out.WriteScript(*script);
        }
        // The manifest still names the file: a designer's edits must not vanish without a word.
        const String path = manager->GetFilePath(entry.first);
        if (!WriteTextFile(path, text))
            DebugPrint("SourceTextOut::WritePackage: could not write \"%s\"; its scripts are not saved\n",
                       path.CText());
    }
}

} // namespace vyk
