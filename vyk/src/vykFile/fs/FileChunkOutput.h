#pragma once

#include "vykFile/chunk/ChunkOutput.h"
#include "vykSys/containers/Array.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class File;

// An output into a file of the default file system, in either mode (the text dump's lines end with "\n",
// as text files do on this platform). Bytes reach the file in pieces of kBufferSize; the size of an entry
// that closes while its size field is still in the buffer is stored there, the others are collected and
// written in one pass by Finish, so that writing never seeks. The file is complete only after Finish,
// which the destructor runs when nobody did. A file that cannot be opened, or a write that fails, makes
// the output fail: IsOk and Finish say so, and the writes after it are dropped (the position still
// counts them, so that the layout stays that of the calls).
class FileChunkOutput : public ChunkSink {
public:
    static constexpr int32_t kBufferSize = 65536;

    // opened, when given, receives whether the file could be opened.
    FileChunkOutput(const String& path, Mode mode, bool* opened = nullptr);
    ~FileChunkOutput() override;

    int32_t WriteBytes(const void* bytes, int32_t count) override;
    int32_t Tell() const override { return m_position; }
    const char* Name() const override { return m_path.CText(); }

    // Closes the open entries, writes the sizes and closes the file. True when the file was opened and
    // every write, the sizes included, succeeded; later calls answer the same.
    bool Finish();
    bool IsOk() const { return m_opened && !m_failed; }

protected:
    void StoreSize(int32_t offset, uint32_t value) override;

private:
    struct Patch {
        int32_t offset;
        uint32_t value;
    };

    void Fail(const char* what);
    // Writes the buffered bytes to the file.
    void Flush();

    String m_path;
    // Open from the constructor to Finish.
    File* m_file = nullptr;
    bool m_opened = false;
    int32_t m_position = 0;
    // kBufferSize bytes while the file is open; the first m_buffered of them follow the file position
    // m_bufferStart.
    uint8_t* m_buffer = nullptr;
    int32_t m_bufferStart = 0;
    int32_t m_buffered = 0;
    Array<Patch> m_patches;
    bool m_failed = false;
    bool m_finished = false;
};

} // namespace vyk
