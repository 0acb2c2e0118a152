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

// A relative HOME counts as unset, like a relative XDG variable: it would put the user's files wherever
// the program happens to be started.
String UnderVariableOrHome(const char* variable, const char* belowHome)
{
    String path = Absolute(variable);
    if (!path.IsEmpty())
        return path;
    path = Absolute("HOME");
    if (path.IsEmpty())
        return String();
    return path == "/" ? String::FromText(belowHome) : path + belowHome;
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
