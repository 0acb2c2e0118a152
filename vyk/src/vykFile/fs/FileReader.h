#pragma once

#include <cstdint>

namespace vyk {
class File;
class FileSystem;
class String;
} // namespace vyk

// Reads the source text of a scanner (an include file of the react-rule or animation-script language)
// from the default file system, in pieces, without carriage returns: the scanners see "\n" line ends
// whatever the file holds.
class FileReader {
public:
    explicit FileReader(const vyk::String& path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool Failed() const { return m_file == nullptr; }
    // True when there is no file, at its size, or once a read came up short (a file that shrank while
    // open ends there too, rather than never).
    bool AtEnd() const;
    // Reads up to capacity bytes into buffer and removes the carriage returns among them; BytesRead
    // then tells how many remain (0 for a piece of carriage returns alone, though the file goes on).
    // Nothing happens when the file could not be opened.
    void Read(char* buffer, int32_t capacity);
    int32_t BytesRead() const { return m_bytesRead; }

private:
    vyk::FileSystem* m_fileSystem;
    vyk::File* m_file = nullptr;
    int32_t m_bytesRead = 0;
    // The file's size at opening; 0 when it could not be opened.
    int64_t m_size = 0;
    bool m_endSeen = false;
};
