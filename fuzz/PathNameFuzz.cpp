// Feeds arbitrary text to PathName::Parse, the reader of the paths that scripts and manifests name. A
// parsed path must have the shape the class promises (a directory that is empty or ends with '/' and
// has no doubled slash, a file without a separator), its full path must parse back to the same path
// (unless it reads as one with a drive),
// and making it absolute from a base and relative to that base again must leave a path that parses.

#include "vykSys/text/PathName.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <cstdlib>

namespace PathNameFuzz {

namespace {

void CheckShape(const PathName& path)
{
    const vyk::String& directory = path.Directory();
    if (!directory.IsEmpty() && directory[directory.Length() - 1] != '/')
        abort();
    if (directory.FindCText("//", 0) != vyk::String::kNotFound || directory.FindCText("\\", 0) != vyk::String::kNotFound)
        abort();
    if (path.File().FindFirstOfCText("/\\", 0) != vyk::String::kNotFound)
        abort();
    if (path.ExtensionPos() < 0 || uint32_t(path.ExtensionPos()) > path.File().Length())
        abort();
    if (!path.IsRelative() && path.Drive().IsEmpty() && (directory.IsEmpty() || directory[0] != '/'))
        abort();
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    const vyk::String text = vyk::String::FromTextLen(reinterpret_cast<const char*>(data), uint32_t(size));
    PathName path;
    path.Parse(text);
    CheckShape(path);

    // A path without a drive whose full text has ':' second ("/:", ":x" made absolute) reads back with
    // those two characters as its drive, as any text of that shape does.
    const vyk::String full = path.GetFullPath();
    if (!path.Drive().IsEmpty() || full.Length() < 2 || full[1] != ':') {
        PathName again;
        again.Parse(full);
        if (!(again == path))
            abort();
    }

    PathName base;
    base.Parse(vyk::String::FromText("C:/game/data/scripts/"));
    PathName absolute = path;
    if (!absolute.MakeAbsoluteFrom(base) || absolute.IsRelative())
        abort();
    PathName relative = absolute;
    if (relative.MakeRelativeTo(base) && !relative.IsRelative())
        abort();
    PathName reparsed;
    reparsed.Parse(relative.GetFullPath());
    CheckShape(reparsed);
    return 0;
}

} // namespace PathNameFuzz
