/*
 * Gathers written bytes in a buffer and passes them to a file, filling in entry sizes that become
 * known only later. WriteBytes and Flush keep m_bufferStart and m_buffered in step with the file,
 * which lets StoreSize tell whether a size field can still be changed in memory. Finish has to run
 * last, as it writes the remaining bytes and then the collected sizes.
 */
#include "vykFile/fs/FileChunkOutput.h"

#include "vykFile/chunk/ByteOrder.h"
#include "vykFile/fs/File.h"
#include "vykFile/fs/FileSystem.h"
#include "vykSys/log/DebugLog.h"

#include <cstring>

namespace vyk {

FileChunkOutput::FileChunkOutput(const String& path, Mode mode, bool* opened)
    : ChunkSink(mode), m_path(path), m_patches(AllocKind::VykFile)
{
    FileSystem* fileSystem = FileSystem::Default();
    if (fileSystem)
        m_file = fileSystem->Open(path, File::kWrite);
    m_opened = m_file != nullptr;
    if (m_opened)
        m_buffer = static_cast<uint8_t*>(Alloc(kBufferSize, AllocKind::VykFile));
    if (!m_opened)
        DebugPrint("FileChunkOutput::FileChunkOutput: cannot open '%s' for writing\n", path.CText());
    if (opened)
        *opened = m_opened;
}

FileChunkOutput::~FileChunkOutput()
{
    Finish();
    Free(m_buffer);
}

void FileChunkOutput::Fail(const char* what)
{
    if (!m_failed)
        DebugPrint("FileChunkOutput::%s: writing failed for '%s'\n", what, m_path.CText());
    m_failed = true;
}

int32_t FileChunkOutput::WriteBytes(const void* bytes, int32_t count)
{
    if (count <= 0)
        return 0;
    m_position += count;
    if (m_finished)
        Fail("WriteBytes");
    if (!m_file || m_failed)
        return 0;
    // With 65000 bytes buffered, 1000 more would make 66000, over 65536, so the 65000 go out
    // first. A piece of kBufferSize or more therefore always finds the buffer empty and can bypass
    // it without breaking the order.
    if (m_buffered + count > kBufferSize)
        Flush();
    if (count >= kBufferSize) {
        if (m_file->Write(count, bytes) != count)
            Fail("WriteBytes");
        m_bufferStart += count;
        return count;
    }
    std::memcpy(m_buffer + m_buffered, bytes, size_t(count));
    m_buffered += count;
    return count;
}

void FileChunkOutput::Flush()
{
    if (m_buffered > 0 && !m_failed && m_file->Write(m_buffered, m_buffer) != m_buffered)
        Fail("Flush");
    m_bufferStart += m_buffered;
    m_buffered = 0;
}

void FileChunkOutput::StoreSize(int32_t offset, uint32_t value)
{
    // With m_bufferStart at 65536 and 100 bytes buffered, a field at 65540 is changed at buffer
    // index 4, while one at 65000 has already left and becomes a patch.
    if (offset >= m_bufferStart && offset + 4 <= m_bufferStart + m_buffered)
        StoreLE32(m_buffer + (offset - m_bufferStart), value);
    else
        m_patches.Add({offset, value});
}

bool FileChunkOutput::Finish()
{
    if (m_finished)
        return IsOk();
    // This comes before m_finished is set, because WriteBytes counts any write after that as a
    // failure.
    CloseAll();
    m_finished = true;
    if (!m_file)
        return false;
    Flush();
    for (const Patch& patch : m_patches) {
        if (m_failed)
            break;
        uint8_t bytes[4];
        StoreLE32(bytes, patch.value);
        if (m_file->Seek(File::kFromStart, patch.offset) != 0 || m_file->Write(4, bytes) != 4)
            Fail("Finish");
    }
    m_patches.FreeStorage();
    // Seeking back to the end also writes out what the file still buffers, so that its errors show here.
    if (m_file->Seek(File::kFromStart, m_position) != 0)
        Fail("Finish");
    delete m_file;
    // IsOk relies on m_opened rather than on this pointer, so its answer survives the closing.
    m_file = nullptr;
    return IsOk();
}

} // namespace vyk
