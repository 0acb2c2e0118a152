// Feeds arbitrary bytes to the reader of archive directories, as a file of those bytes, and looks a
// few names up in what it read. The reader must stay inside the file and inside a version 1
// directory's declared size, and accept or refuse every input without a crash.

#include "fuzz/FuzzSupport.h"
#include "vykFile/fs/ArchiveFile.h"
#include "vykFile/fs/File.h"
#include "vykSys/debug/DebugLog.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/SymbolManager.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// A read-only file over the fuzzer's bytes.
class BytesFile : public vyk::File {
public:
    BytesFile(const uint8_t* data, size_t size) : m_data(data), m_size(int32_t(std::min<size_t>(size, INT32_MAX))) {}

    int32_t Tell() override { return m_position; }
    int32_t Size() override { return m_size; }
    int32_t Read(int32_t count, void* destination) override
    {
        int32_t n = std::max(0, std::min(count, m_size - m_position));
        if (n > 0)
            memcpy(destination, m_data + m_position, size_t(n));
        m_position += n;
        return n;
    }
    int32_t Write(int32_t, const void*) override { return 0; }
    int32_t Seek(int32_t, int32_t) override { return -1; }

private:
    const uint8_t* m_data;
    int32_t m_size;
    int32_t m_position = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    if (!vyk::SymbolManager::Get())
        vyk::SymbolManager::Create();
    BytesFile file(data, size);
    ArchiveFile archive;
    if (archive.ReadDirectory(file, "fuzz")) {
        int32_t start = 0;
        int32_t bytes = 0;
        for (const ArchiveEntry& entry : archive.Entries()) {
            if (!archive.Find(entry.name, entry.tag, &start, &bytes))
                abort();
        }
        archive.Find(vyk::Symbol::FromText("A\\b"), ArchiveTag::FromText(ArchiveFile::kStreamTag), &start, &bytes);
    }
    return 0;
}
