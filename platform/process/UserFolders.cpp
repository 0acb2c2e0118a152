#include "platform/process/UserFolders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyk::UserFolders {

namespace {

String Absolute(const char* variable)
{
    const char* value = getenv(variable);
    if (!value || value[0] != '/')
        return String();
    String path = String::FromText(value);
    path.TrimRight("/");
    return path.IsEmpty() ? String::FromText("/") : path;
}

String UnderVariableOrHome(const char* variable, const char* belowHome)
{
    String path = Absolute(variable);
    if (!path.IsEmpty())
        return path;
    const char* home = getenv("HOME");
    if (!home || home[0] == '\0')
        return String();
    path = String::FromText(home);
    path.TrimRight("/");
    return path + belowHome;
}

bool IsFolder(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

String ConfigHome()
{
    return UnderVariableOrHome("XDG_CONFIG_HOME", "/.config");
}

String DataHome()
{
    return UnderVariableOrHome("XDG_DATA_HOME", "/.local/share");
}

String TempFolder()
{
    String path = Absolute("TMPDIR");
    return path.IsEmpty() ? String::FromText("/tmp") : path;
}

String RuntimeFolder()
{
    return Absolute("XDG_RUNTIME_DIR");
}

bool MakeFolders(const String& path)
{
    if (path.IsEmpty())
        return false;
    // Every prefix that ends before a '/', from the root down, then the whole path.
    for (uint32_t end = 1; end <= path.Length(); ++end) {
        if (end < path.Length() && path[end] != '/')
            continue;
        String prefix = String::Substring(path, 0, end);
        if (mkdir(prefix.CText(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return IsFolder(path.CText());
}

bool CanWriteIn(const String& folder)
{
    String probe = folder + "/dirtest.dat";
    int file = open(probe.CText(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0)
        return false;
    close(file);
    unlink(probe.CText());
    return true;
}

bool RemoveFile(const String& path)
{
    return unlink(path.CText()) == 0 || errno == ENOENT;
}

} // namespace vyk::UserFolders
