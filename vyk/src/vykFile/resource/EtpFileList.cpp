/*
 * Reads the text list of entity-template files below the data root and cuts it into path parts,
 * one entry per accepted line. ReadEtpListFile finds and loads the file, then hands its bytes to
 * SplitEtpList, which works on a plain range of text and needs no file system.
 */
#include "vykFile/resource/EtpFileList.h"

#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykSys/log/DebugLog.h"

namespace vyk {

void SplitEtpList(const char* text, size_t length, Array<FileListEntry>& entries)
{
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != '\n')
            continue;
        FileListEntry entry;
        SplitPath(String::FromTextLen(text + start, uint32_t(i - start)), entry);
        // Moved on before the '+' test, so that a skipped line does not run into the next one.
        start = i + 1;
        if (!entry.file.IsEmpty() && entry.file[0] == '+')
            continue;
        entries.Add(entry);
    }
}

void ReadEtpListFile(Array<FileListEntry>& entries)
{
    entries.Clear();
    ResourceManager* resources = ResourceManager::Instance();
    if (!resources)
        return;
    String path = resources->GetRootPath() + resources->GetTypeDirectory(kResourceEntityTemplate);
    path.AppendCText("list.txt");
    FileSystem* fileSystem = FileSystem::Default();
    Array<uint8_t> bytes;
    if (!fileSystem || !fileSystem->ReadFile(path, bytes)) {
        DebugPrint("ETP list file '%s' could not be found.", path.CText());
        return;
    }
    SplitEtpList(reinterpret_cast<const char*>(bytes.begin()), size_t(bytes.Count()), entries);
}

} // namespace vyk
