/*
 * Stores the install path in one static buffer and builds the data folder's path from it.
 * SetInstallPath normalises the text once, so readers take it as it is.
 */
#include "vykFile/fs/InstallPath.h"

#include "vykSys/log/DebugLog.h"

#include <climits>
#include <cstring>

namespace vyk {

namespace {

char g_installPath[PATH_MAX] = "";

} // namespace

bool SetInstallPath(const char* path)
{
    size_t length = strlen(path);
    // A length equal to the buffer size is refused too, since the terminator needs a byte.
    if (length >= sizeof g_installPath) {
        DebugPrint("SetInstallPath: the path '%s' is too long\n", path);
        return false;
    }
    memcpy(g_installPath, path, length + 1);
    for (char* c = g_installPath; *c; ++c)
        if (*c == '\\')
            *c = '/';
    // The length test keeps a lone "/" from becoming empty.
    if (length > 1 && g_installPath[length - 1] == '/')
        g_installPath[length - 1] = '\0';
    return true;
}

const char* InstallPath()
{
    return g_installPath;
}

String DataFolder()
{
    if (g_installPath[0] == '\0')
        return String::FromText("data");
    return String::FromText(g_installPath) + "/data";
}

} // namespace vyk
