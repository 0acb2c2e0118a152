#pragma once

#include <climits>
#include <cstdint>

namespace vyk {

// The modification time of a file, local time of its last write.
struct FileTime {
    uint16_t year = 0;   // full, e.g. 2003
    uint8_t month = 0;   // 0 to 11
    uint8_t day = 0;     // of the month, 1 to 31
    uint32_t seconds = 0; // since midnight
};

// An open file. Whoever opened it owns it and deletes it to close it. Its size is told in full; positions
// and counts are 32-bit, so a file of 2 GB or more is never read whole: its readers refuse it by its size.
class File {
public:
    enum Mode { kRead = 0, kWrite = 1, kAppend = 2 };
    enum Origin { kFromStart = 0, kFromCurrent = 1, kFromEnd = 2 };

    virtual ~File() = default;

    virtual int32_t Tell() = 0;
    // The size in bytes; leaves the position where it was. -1 when it cannot be told.
    virtual int64_t Size() = 0;
    // The size when 32-bit counts can read the whole file (below 2 GB); -1 for a larger file or one whose
    // size cannot be told.
    int32_t ReadableSize()
    {
        const int64_t size = Size();
        return size >= 0 && size <= INT32_MAX ? int32_t(size) : -1;
    }
    // Bytes actually read or written; fewer than asked at the end of the file or on an error.
    virtual int32_t Read(int32_t count, void* destination) = 0;
    virtual int32_t Write(int32_t count, const void* source) = 0;
    // 0 on success, -1 for a failed seek or an unknown origin (which seeks nothing). Never another
    // number: a caller that tests for -1, or for a negative answer, would take a positive one for success.
    virtual int32_t Seek(int32_t origin, int32_t offset) = 0;
};

} // namespace vyk
