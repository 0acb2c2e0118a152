#pragma once

#include "vykFile/async/AudioFile.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class PosixHDFileSystem;

// An audio file of the hard disk: the entry of that name (of the streamed-audio tag) in the program's
// archive while one is open, read through the archive's shared handle; otherwise the loose file.
class PosixHDAudioFile : public AudioFile {
public:
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // The entry of the name in the open archive, or the loose file of the file system when no archive
    // is open; null when there is no such entry or file.
    static PosixHDAudioFile* Open(const String& name, PosixHDFileSystem& fileSystem);
    ~PosixHDAudioFile() override;

    int32_t Size() override { return m_size; }
    void Read(int32_t offset, int32_t count, AsyncReadCallback callback, void* context) override;
    void Cancel() override;
    void Service() override;

    // The first byte of the file's data in the file read from (0 for a loose file).
    int64_t DataStart() const { return int64_t(m_startSector) * 2048; }

private:
    PosixHDAudioFile(const String& name, PosixHDFileSystem& fileSystem, bool* ok);

    int m_file = -1;
    bool m_sharedFile = false; // the archive's handle, which the file does not close
    String m_name;
    int32_t m_startSector = 0;
    int32_t m_size = 0;
    int32_t m_group;
};

} // namespace vyk
