/*
 * Gives text scanners a way to fill their buffer, a test for include names and memory blocks that
 * know their size. It keeps no state between calls. A pointer from Allocate or Reallocate lies
 * behind a header, so it has to go back through Reallocate or Release, not straight to Free.
 */
#include "vykFile/fs/ScannerInput.h"

#include "vykFile/fs/FileReader.h"

#include <cstring>

namespace vyk {

namespace {

// The size header of a block, which keeps the block behind it aligned.
constexpr size_t kBlockHeader = 16;

} // namespace

int32_t ScannerInput::Fill(FileReader& reader, char* buffer, size_t size)
{
    // The reader and the result count in int32_t, so a larger buffer is filled only up to
    // INT32_MAX.
    const size_t room = size < size_t(INT32_MAX) ? size : size_t(INT32_MAX);
    size_t filled = 0;
    while (filled < room && !reader.AtEnd()) {
        reader.Read(buffer + filled, int32_t(room - filled));
        filled += size_t(reader.BytesRead());
    }
    return int32_t(filled);
}

bool ScannerInput::IsContainedName(const char* name)
{
    if (name[0] == '/' || strchr(name, '\\') || strchr(name, ':'))
        return false;
    for (const char* part = name; *part;) {
        const char* end = strchr(part, '/');
        const size_t length = end ? size_t(end - part) : strlen(part);
        // Only a part that is exactly ".." is refused: "a/../b" fails, while "a/..b" passes.
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return false;
        part += end ? length + 1 : length;
    }
    return true;
}

void* ScannerInput::Allocate(size_t size, AllocKind kind)
{
    auto* block = static_cast<char*>(Alloc(size + kBlockHeader, kind));
    memcpy(block, &size, sizeof(size));
    return block + kBlockHeader;
}

void* ScannerInput::Reallocate(void* block, size_t size, AllocKind kind)
{
    if (!block)
        return Allocate(size, kind);
    size_t old;
    memcpy(&old, static_cast<char*>(block) - kBlockHeader, sizeof(old));
    void* grown = Allocate(size, kind);
    // The smaller size is copied, so a shrinking block does not overrun the new one.
    memcpy(grown, block, old < size ? old : size);
    Release(block);
    return grown;
}

void ScannerInput::Release(void* block)
{
    if (block)
        Free(static_cast<char*>(block) - kBlockHeader);
}

} // namespace vyk
