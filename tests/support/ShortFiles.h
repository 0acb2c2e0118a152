#pragma once

#include "vykFile/fs/File.h"
#include "vykFile/fs/FileSystemHal.h"
#include "vykSys/text/String.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vyktest {

// A file that says it holds size bytes but gives at most perRead of them (all 'x') on any read, so that
// reading it whole comes up short.
class ShortFile final : public vyk::File {
public:
    ShortFile(int32_t size, int32_t perRead) : m_size(size), m_perRead(perRead) {}

    int32_t Tell() override { return 0; }
    int64_t Size() override { return m_size; }
    int32_t Read(int32_t count, void* destination) override
    {
        const int32_t n = std::min(count, m_perRead);
        std::memset(destination, 'x', size_t(n));
        return n;
    }
    int32_t Write(int32_t, const void*) override { return 0; }
    int32_t Seek(int32_t, int32_t) override { return 0; }

private:
    int32_t m_size;
    int32_t m_perRead;
};

// A file-system back end whose every file opens for reading as a short file of that size and read, and
// opens for nothing else.
class ShortFiles final : public vyk::FileSystemHal {
public:
    ShortFiles(int32_t size, int32_t perRead) : m_size(size), m_perRead(perRead) {}

    vyk::File* Open(const vyk::String&, int32_t mode) override
    {
        return mode == vyk::File::kRead ? new ShortFile(m_size, m_perRead) : nullptr;
    }

private:
    int32_t m_size;
    int32_t m_perRead;
};

} // namespace vyktest
