#include "vykSys/text/PathName.h"

#include "vykSys/containers/Array.h"
#include "vykSys/text/TextTools.h"

using vyk::String;

namespace {

constexpr uint32_t kNotFound = String::kNotFound;

String Slash()
{
    return String::FromText("/");
}

void RemoveAt(String& text, uint32_t position, uint32_t count)
{
    text.Replace(position, count, "", 0);
}

// Removes every "./" that is a whole path component ("/./" becomes "/"); a name that ends with a dot,
// as in "a./", is left alone.
void RemoveCurrentDirectories(String& directory)
{
    for (uint32_t at = 0; (at = directory.FindCText("./", at)) != kNotFound;) {
        if (at == 0 || directory[at - 1] == '/')
            RemoveAt(directory, at, 2);
        else
            ++at;
    }
}

// Resolves every "../" component against the component before it; at the root it is dropped.
void RemoveParentDirectories(String& directory)
{
    for (uint32_t at = 0; (at = directory.FindCText("../", at)) != kNotFound;) {
        if (at > 0 && directory[at - 1] != '/') {
            ++at;
            continue;
        }
        if (at <= 1) {
            RemoveAt(directory, at, 3);
            continue;
        }
        uint32_t parent = directory.ReverseFindChar('/', at - 2);
        if (parent == kNotFound)
            parent = 0;
        RemoveAt(directory, parent, at + 2 - parent);
        at = parent;
    }
}

// Doubled slashes become one, in one pass: removing them one at a time would copy the rest of the
// directory each time, in time square to its length.
void CollapseDoubledSlashes(String& directory)
{
    if (directory.FindCText("//", 0) == kNotFound)
        return;
    vyk::Array<char> kept(vyk::AllocKind::VykSys);
    kept.Reserve(static_cast<int32_t>(directory.Length()));
    for (uint32_t i = 0; i < directory.Length(); ++i) {
        if (directory[i] != '/' || kept.IsEmpty() || kept.Last() != '/')
            kept.Add(directory[i]);
    }
    directory = String::FromTextLen(kept.begin(), static_cast<uint32_t>(kept.Count()));
}

} // namespace

bool PathParts::operator==(const PathParts& other) const
{
    return drive == other.drive && directory == other.directory && file == other.file && base == other.base &&
           extension == other.extension;
}

void SplitPath(const String& path, PathParts& parts)
{
    parts = PathParts();
    String text = path;
    text.ReplaceChar('\\', '/');
    if (text.IsEmpty())
        return;
    TrimWhitespace(text);
    if (text.FindFirstOfCText(":", 0) == 1) {
        parts.drive = text[0];
        RemoveAt(text, 0, 2);
    }
    uint32_t slash = text.ReverseFindChar('/', text.Length());
    if (slash == kNotFound) {
        parts.file = text;
    } else {
        parts.directory = String::Substring(text, 0, slash);
        parts.file = String::Substring(text, slash + 1, kNotFound);
    }
    if (parts.file.IsEmpty())
        return;
    uint32_t dot = parts.file.ReverseFindChar('.', parts.file.Length());
    if (dot == kNotFound) {
        parts.base = parts.file;
    } else {
        parts.base = String::Substring(parts.file, 0, dot);
        parts.extension = String::Substring(parts.file, dot + 1, kNotFound);
    }
}

void JoinPath(String& path, const PathParts& parts)
{
    path = String();
    if (parts.drive != 0) {
        path.AppendFill(1, parts.drive);
        path.AppendCText(":");
    }
    if (!parts.directory.IsEmpty()) {
        path += parts.directory;
        path.AppendCText("/");
    }
    path += parts.base;
    if (!parts.extension.IsEmpty()) {
        path.AppendCText(".");
        path += parts.extension;
    }
}

void PathName::Parse(const String& text)
{
    uint32_t length = text.Length();
    if (length > 1 && text[0] == '\\' && text[1] == '\\') {
        // A network path: "\\server" is the drive. Without a server name, what follows is kept as the
        // directory.
        uint32_t end = text.FindFirstOfCText("\\/", 2);
        if (end == kNotFound)
            end = length;
        m_drive = end == 2 ? String() : String::Substring(text, 0, end);
        m_directory = Slash() + String::Substring(text, end, kNotFound);
        m_relative = false;
    } else if (length > 1 && text[1] == ':') {
        m_drive = String::Substring(text, 0, 2);
        m_directory = Slash() + String::Substring(text, 2, kNotFound);
        m_relative = false;
    } else {
        m_drive = String();
        m_directory = text;
        m_relative = !(length > 0 && (text[0] == '/' || text[0] == '\\'));
    }
    m_directory.ReplaceChar('\\', '/');

    uint32_t slash = m_directory.ReverseFindChar('/', m_directory.Length());
    if (slash == kNotFound) {
        m_file = m_directory;
        m_directory = String();
    } else {
        m_file = String::Substring(m_directory, slash + 1, kNotFound);
        m_directory.Resize(slash + 1, '\0');
    }
    CollapseDoubledSlashes(m_directory);

    uint32_t dot = m_file.ReverseFindChar('.', m_file.Length());
    m_extensionPos = static_cast<int32_t>(dot == kNotFound ? m_file.Length() : dot);
}

PathName PathName::FromDirectory(const String& directory)
{
    PathName path;
    if (directory.IsEmpty())
        return path;
    String text = directory;
    if (text[text.Length() - 1] != '/' && text[text.Length() - 1] != '\\')
        text.AppendCText("/");
    path.Parse(text);
    return path;
}

bool PathName::MakeAbsoluteFrom(const PathName& base)
{
    if (!m_relative)
        return true;
    if (base.m_relative)
        return false;
    m_relative = false;
    m_drive = base.m_drive;
    m_directory = base.m_directory + m_directory;
    // "./" first, so that "a/./../" climbs out of "a".
    RemoveCurrentDirectories(m_directory);
    RemoveParentDirectories(m_directory);
    return true;
}

bool PathName::MakeRelativeTo(const PathName& base)
{
    if (m_relative)
        return true;
    if (base.m_relative)
        return false;
    if (!m_drive.IsEmpty() && !base.m_drive.IsEmpty() && m_drive.Compare(base.m_drive.CText()) != 0)
        return false;

    const String& from = base.m_directory;
    uint32_t common = 1;
    while (common < m_directory.Length() && common < from.Length() && m_directory[common] == from[common])
        ++common;

    String relative;
    if (common < from.Length()) {
        // Back to the start of the component where the two part, then one step up for each component
        // of the base from there on.
        uint32_t slash = m_directory.ReverseFindChar('/', common);
        common = slash == kNotFound ? 0 : slash + 1;
        for (uint32_t i = common; i < from.Length(); ++i) {
            if (from[i] == '/')
                relative.AppendCText("../");
        }
    }
    relative.AppendSubstring(m_directory, common, kNotFound);
    m_directory = relative;
    m_drive = String();
    m_relative = true;
    return true;
}

String PathName::GetFullPath() const
{
    return m_drive + m_directory + m_file;
}

bool PathName::operator==(const PathName& other) const
{
    return m_relative == other.m_relative && m_drive == other.m_drive && m_directory == other.m_directory &&
           m_file == other.m_file;
}

bool PathName::operator<(const PathName& other) const
{
    return GetFullPath().Compare(other.GetFullPath().CText()) < 0;
}
