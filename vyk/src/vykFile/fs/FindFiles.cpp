/*
 * Finds files by walking a folder tree and testing each name against a wildcard pattern. FindFiles
 * splits the pattern into a start folder and a file part, and FindIn calls itself for each
 * subfolder with the same file part.
 */
#include "vykFile/fs/FindFiles.h"

#include "platform/files/HostFiles.h"
#include "vykSys/chars/CharClass.h"

namespace vyk {

namespace {

void FindIn(Array<PathName>& files, const String& directory, const String& filePart)
{
    Array<String> names(AllocKind::VykFile);
    // An empty directory is listed as ".", yet the paths built below get no "./" in front.
    if (!HostFiles::ListDirectory(directory.IsEmpty() ? String::FromText(".") : directory, names))
        return;
    for (const String& name : names) {
        if (!MatchesWildcard(name.CText(), filePart.CText()))
            continue;
        PathName found;
        found.Parse(directory + name);
        files.Add(found);
    }
    // A second pass keeps a folder's own matches ahead of those below it. The added "/" matters
    // because names are joined to the directory directly.
    for (const String& name : names)
        if (name[0] != '.' && HostFiles::IsDirectory(directory + name))
            FindIn(files, directory + name + "/", filePart);
}

} // namespace

bool MatchesWildcard(const char* name, const char* pattern)
{
    // Greedy match with one backtrack point: the last '*' seen.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        // For "a.b.chn" against "*.chn", the '.' after "a" matches but 'b' fails against 'c', so
        // the star takes one more character and matching restarts at "b", then succeeds at ".chn".
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && LowerAscii(*pattern) == LowerAscii(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

void FindFiles(Array<PathName>& files, const PathName& pattern)
{
    FindIn(files, pattern.Drive() + pattern.Directory(), pattern.File());
}

} // namespace vyk
