/*
 * Answers through system calls what the process's working directory is, and whether a path is a
 * directory, a file or read-only.
 */
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/PathName.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using vyk::String;

PathName PathName::CurrentDirectory()
{
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) {
        DebugPrint("PathName::CurrentDirectory: cannot read the working directory: %s\n", strerror(errno));
        return PathName();
    }
    return FromDirectory(String::FromText(buffer));
}

void PathName::QueryAttributes()
{
    m_attributes = 0;
    struct stat status;
    // stat follows symbolic links, so a link reads as its target; a failure leaves the attributes
    // 0.
    if (stat(GetFullPath().CText(), &status) != 0)
        return;
    m_attributes = S_ISDIR(status.st_mode) ? kDirectory : kFile;
    // Read-only is a property of the file, as the owner's write permission, whoever asks.
    if ((status.st_mode & S_IWUSR) == 0)
        m_attributes |= kReadOnly;
}
