#pragma once

#include "vykSys/text/String.h"

#include <cstdint>

// A path text cut into its parts by SplitPath. Separators are '/'; a '\' in the text counts as one.
struct PathParts {
    char drive = 0; // the drive letter, 0 when there is none
    vyk::String directory; // without a trailing slash
    vyk::String file; // the name after the last slash
    vyk::String base; // the file name before its last '.'
    vyk::String extension; // the file name after its last '.'

    bool operator==(const PathParts& other) const;
    bool operator!=(const PathParts& other) const { return !(*this == other); }
};

void SplitPath(const vyk::String& path, PathParts& parts);
// Drive, directory, base and extension put back together ("C:" "/dir" "/" "name" "." "ext"); the file
// field is not used.
void JoinPath(vyk::String& path, const PathParts& parts);

// A parsed file path: a drive (or a network prefix), a directory with forward slashes that ends with '/'
// when not empty and has no doubled slashes, and a file name. Paths can be made absolute from, or
// relative to, another path or the working directory, and asked about the file they name; the
// operating system is asked in PosixPathName.cpp.
class PathName {
public:
    // Attribute bits answered by GetAttributes; 0 means the file does not exist.
    static constexpr int32_t kFile = 1;
    static constexpr int32_t kDirectory = 2;
    static constexpr int32_t kReadOnly = 4;

    PathName() = default;

    // Accepts '/' and '\' as separators, "C:" drive letters and "\\server" network prefixes.
    void Parse(const vyk::String& text);
    // The path of a directory itself, with no file: the text with '/' added unless it ends with a
    // separator. An empty text gives an empty relative path, which no path can be made absolute from.
    static PathName FromDirectory(const vyk::String& directory);
    // The process's working directory, as an absolute path with no file; an empty relative path, with a
    // message, when the system cannot tell it.
    static PathName CurrentDirectory();

    // Made absolute from the working directory; an absolute path stays as it is.
    void MakeAbsolute();
    // Puts the base's drive and directory in front of this relative path and resolves "./" and "../".
    // False, with nothing changed, when the base is itself relative.
    bool MakeAbsoluteFrom(const PathName& base);
    // Made relative to the working directory; true at once for a relative path.
    bool MakeRelative();
    // The directory as seen from the base's directory ("../" where it must climb). False, with nothing
    // changed, when the base is relative or the two drives differ.
    bool MakeRelativeTo(const PathName& base);

    bool IsRelative() const { return m_relative; }
    const vyk::String& Drive() const { return m_drive; }
    const vyk::String& Directory() const { return m_directory; }
    const vyk::String& File() const { return m_file; }
    // Index of the last '.' in the file name, or its length.
    int32_t ExtensionPos() const { return m_extensionPos; }
    vyk::String GetFullPath() const;

    // kFile or kDirectory, plus kReadOnly, or 0 when the file does not exist. Asked from the system once
    // and then kept, until the path is parsed again.
    int32_t GetAttributes();
    // Asks the system again, whatever was kept.
    void QueryAttributes();

    // Same drive, directory and file; a relative path compared with an absolute one is first made
    // absolute from the working directory.
    bool operator==(const PathName& other) const;
    // Orders by the full path text.
    bool operator<(const PathName& other) const;

private:
    bool m_relative = true;
    vyk::String m_drive;
    vyk::String m_directory;
    vyk::String m_file;
    int32_t m_extensionPos = 0;
    int32_t m_attributes = -1; // -1 until asked
};
