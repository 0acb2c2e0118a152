#include "platform/process/UserFolders.h"

#include <cstdlib>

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

} // namespace vyk::UserFolders
