#pragma once

#include "vykFile/async/StreamIn.h"
#include "vykFile/fs/File.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/FileSystemHal.h"
#include "vykSys/text/String.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Files in memory for the tests of the chunk writers and readers, with the faults of real files on call:
// reads that bring fewer bytes than asked, a file that ends before the size it reports, and a medium
// that fills up.
class MemoryFile : public vyk::File {
public:
    explicit MemoryFile(std::string* bytes, int32_t writeLimit = INT32_MAX) : m_bytes(bytes), m_writeLimit(writeLimit) {}

    int32_t Tell() override { return m_position; }
    int32_t Size() override { return reportedSize >= 0 ? reportedSize : int32_t(m_bytes->size()); }
    int32_t Read(int32_t count, void* destination) override
    {
        int32_t n = std::min({count, int32_t(m_bytes->size()) - m_position, largestRead});
        if (n <= 0)
            return 0;
        std::memcpy(destination, m_bytes->data() + m_position, size_t(n));
        m_position += n;
        return n;
    }
    int32_t Write(int32_t count, const void* source) override
    {
        int32_t n = std::min(count, m_writeLimit - m_position);
        if (n <= 0)
            return 0;
        if (m_bytes->size() < size_t(m_position + n))
            m_bytes->resize(size_t(m_position + n));
        std::memcpy(m_bytes->data() + m_position, source, size_t(n));
        m_position += n;
        return n;
    }
    int32_t Seek(int32_t origin, int32_t offset) override
    {
        if (origin < kFromStart || origin > kFromEnd)
            return -1;
        int32_t base = origin == kFromStart ? 0 : origin == kFromCurrent ? m_position : int32_t(m_bytes->size());
        if (base + offset < 0 || base + offset > m_writeLimit)
            return -1;
        m_position = base + offset;
        return 0;
    }

    // A size to report instead of the true one (below 0: the true one).
    int32_t reportedSize = -1;
    int32_t largestRead = INT32_MAX;

private:
    std::string* m_bytes;
    int32_t m_writeLimit;
    int32_t m_position = 0;
};

// A file-system back end over named byte strings. Opening for writing empties the file; a medium that
// holds writeLimit bytes per file makes every write beyond them fail; names in refused cannot be opened.
class MemoryFileSystem : public vyk::FileSystemHal {
public:
    vyk::File* Open(const vyk::String& path, int32_t mode) override
    {
        std::string name = path.CText();
        if (name == refused)
            return nullptr;
        if (mode == vyk::File::kRead && !files.count(name))
            return nullptr;
        if (mode == vyk::File::kWrite)
            files[name].clear();
        return new MemoryFile(&files[name], writeLimit);
    }
    bool Delete(const vyk::String& path) override { return files.erase(path.CText()) > 0; }
    bool Rename(const vyk::String& from, const vyk::String& to) override
    {
        auto found = files.find(from.CText());
        if (found == files.end() || to.CText() == refused)
            return false;
        std::string bytes = std::move(found->second);
        files.erase(found);
        files[to.CText()] = std::move(bytes);
        return true;
    }

    std::map<std::string, std::string> files;
    std::string refused;
    int32_t writeLimit = INT32_MAX;
};

// Installs a memory file system as the default one for the life of the scope.
class ScopedMemoryFileSystem {
public:
    ScopedMemoryFileSystem()
        : backEnd(new MemoryFileSystem), m_fileSystem(new vyk::FileSystem(backEnd, vyk::String(), 0)),
          m_previous(vyk::FileSystem::Default())
    {
        vyk::FileSystem::SetDefault(m_fileSystem);
    }
    ~ScopedMemoryFileSystem()
    {
        vyk::FileSystem::SetDefault(m_previous);
        delete m_fileSystem;
    }
    ScopedMemoryFileSystem(const ScopedMemoryFileSystem&) = delete;
    ScopedMemoryFileSystem& operator=(const ScopedMemoryFileSystem&) = delete;

    vyk::FileSystem* Get() const { return m_fileSystem; }

    MemoryFileSystem* backEnd;

private:
    vyk::FileSystem* m_fileSystem;
    vyk::FileSystem* m_previous;
};
