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

// Resolves the "./" and "../" components of a directory (it ends with '/' when not empty): "./" goes,
// "../" takes the component before it with it, and at the root it is dropped. Names that only end with
// dots ("a./", "...") are names. The kept components are written once into a
// new text, with the start of each kept so that "../" can go back over it: removing the components
// from the text one at a time would copy the rest of it each time, in time square to its length.
void ResolveDotComponents(String& directory)
{
    const uint32_t length = directory.Length();
    if (length == 0 || directory.FindCText("./", 0) == kNotFound)
        return;
    vyk::Array<char> kept(vyk::AllocKind::VykSys);
    vyk::Array<int32_t> starts(vyk::AllocKind::VykSys);
    kept.Reserve(static_cast<int32_t>(length));
    const bool rooted = directory[0] == '/';
    if (rooted)
        kept.Add('/');
    for (uint32_t at = rooted ? 1 : 0; at < length;) {
        uint32_t slash = directory.FindCText("/", at);
        if (slash == kNotFound)
            slash = length;
        const uint32_t size = slash - at;
        const char* name = directory.CText() + at;
        if (size == 2 && name[0] == '.' && name[1] == '.') {
            if (!starts.IsEmpty()) {
                while (kept.Count() > starts.Last())
                    kept.RemoveLast();
                starts.RemoveLast();
            }
        } else if (!(size == 1 && name[0] == '.')) {
            starts.Add(kept.Count());
            for (uint32_t i = at; i < slash; ++i)
                kept.Add(name[i - at]);
            if (slash < length)
                kept.Add('/');
        }
        at = slash + 1;
    }
    directory = String::FromTextLen(kept.begin(), static_cast<uint32_t>(kept.Count()));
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
    m_attributes = -1;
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
    ResolveDotComponents(m_directory);
    return true;
}

void PathName::MakeAbsolute()
{
    if (m_relative)
        MakeAbsoluteFrom(CurrentDirectory());
}

bool PathName::MakeRelative()
{
    return m_relative || MakeRelativeTo(CurrentDirectory());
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

int32_t PathName::GetAttributes()
{
    if (m_attributes == -1)
        QueryAttributes();
    return m_attributes;
}

bool PathName::operator==(const PathName& other) const
{
    if (m_relative != other.m_relative) {
        PathName absolute = m_relative ? *this : other;
        absolute.MakeAbsolute();
        return !absolute.m_relative && absolute == (m_relative ? other : *this);
    }
    return m_drive == other.m_drive && m_directory == other.m_directory && m_file == other.m_file;
}

bool PathName::operator<(const PathName& other) const
{
    return GetFullPath().Compare(other.GetFullPath().CText()) < 0;
}
