#pragma once

#include "vykFile/async/AsyncRead.h"
#include "vykFile/async/AudioFile.h"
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
    int64_t Size() override { return reportedSize >= 0 ? reportedSize : int64_t(m_bytes->size()); }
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
    int64_t reportedSize = -1;
    int32_t largestRead = INT32_MAX;

private:
    std::string* m_bytes;
    int32_t m_writeLimit;
    int32_t m_position = 0;
};

// How the audio files of a memory file system deliver their reads: each read waits for delay calls of
// Service and brings at most piece bytes (the rest of the range is read again by the caller).
struct MemoryAudioPace {
    int32_t delay = 0;
    int32_t piece = INT32_MAX;
};

// An audio file over a byte string, read at the pace given: a stand-in for a slow disc or a busy reader.
class MemoryAudioFile : public vyk::AudioFile {
public:
    MemoryAudioFile(const std::string* bytes, const MemoryAudioPace* pace) : m_bytes(bytes), m_pace(pace) {}

    int32_t Size() override { return int32_t(m_bytes->size()); }
    void Read(int32_t offset, int32_t count, vyk::AsyncReadCallback callback, void* context) override
    {
        m_reads.push_back({offset, count, callback, context, m_pace->delay});
    }
    void Cancel() override { m_reads.clear(); }
    void Service() override
    {
        if (m_reads.empty() || m_reads.front().wait-- > 0)
            return;
        const Request read = m_reads.front();
        m_reads.erase(m_reads.begin());
        const int32_t size = Size();
        const int32_t start = std::clamp(read.offset, 0, size);
        const int32_t count = std::min({read.count, size - start, m_pace->piece});
        std::string block = m_bytes->substr(size_t(start), size_t(std::max(count, 0)));
        read.callback(block.data(), int32_t(block.size()), read.context, vyk::AsyncLoadRequest::kDone);
    }

private:
    struct Request {
        int32_t offset;
        int32_t count;
        vyk::AsyncReadCallback callback;
        void* context;
        int32_t wait;
    };

    const std::string* m_bytes;
    const MemoryAudioPace* m_pace;
    std::vector<Request> m_reads;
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

    vyk::AudioFile* OpenAudioFile(const vyk::String& path) override
    {
        auto found = files.find(path.CText());
        return found == files.end() ? nullptr : new MemoryAudioFile(&found->second, &audioPace);
    }

    std::map<std::string, std::string> files;
    MemoryAudioPace audioPace;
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
