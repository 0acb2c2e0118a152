/*
 * Serves audio data through the global asynchronous reader, from either an archive entry or a
 * loose file. The constructor picks the source and records its handle, start sector and size; Read
 * then turns offsets within the audio file into offsets in the file behind it. Each object has its
 * own read group, so Cancel leaves the requests of other groups alone.
 */
#include "vykFile/fs/PosixHDAudioFile.h"

#include "vykFile/fs/ArchiveFile.h"
#include "vykFile/fs/PosixHDFileSystem.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"

#include <algorithm>

namespace vyk {

void* PosixHDAudioFile::operator new(size_t size)
{
    return Alloc(size, AllocKind::VykFile);
}

void PosixHDAudioFile::operator delete(void* block)
{
    Free(block);
}

PosixHDAudioFile* PosixHDAudioFile::Open(const String& name, PosixHDFileSystem& fileSystem)
{
    bool ok = false;
    PosixHDAudioFile* file = new PosixHDAudioFile(name, fileSystem, &ok);
    if (ok)
        return file;
    // The constructor reports failure through ok, so the object exists by now and its destructor
    // releases whatever was opened.
    delete file;
    return nullptr;
}

PosixHDAudioFile::PosixHDAudioFile(const String& name, PosixHDFileSystem& fileSystem, bool* ok)
    : m_name(name), m_group(AsyncRead::NewGroup())
{
    ArchiveFile* archive = TheArchive();
    // With a usable archive open, a name it lacks is a failure; the loose file is not tried.
    if (archive && archive->IsOpen() && ArchiveData() >= 0) {
        m_file = ArchiveData();
        m_sharedFile = true;
        *ok = archive->Find(Symbol::FromString(name), ArchiveTag::FromText(ArchiveFile::kStreamTag), &m_startSector,
                            &m_size);
        return;
    }
    String hostPath;
    m_file = fileSystem.SystemPath(name, false, &hostPath) ? AsyncRead::Open(hostPath.CText()) : -1;
    m_size = m_file >= 0 ? AsyncRead::FileLength(m_file) : -1;
    *ok = m_file >= 0 && m_size >= 0;
}

PosixHDAudioFile::~PosixHDAudioFile()
{
    // Requests are cancelled before the handle they read from is closed.
    Cancel();
    if (m_file >= 0 && !m_sharedFile)
        AsyncRead::Close(m_file);
}

void PosixHDAudioFile::Read(int32_t offset, int32_t count, AsyncReadCallback callback, void* context)
{
    AsyncRead* reader = AsyncRead::Global();
    if (!reader) {
        DebugPrint("PosixHDAudioFile::Read: no reader to read '%s'\n", m_name.CText());
        return;
    }
    // An entry's neighbours in the archive are no part of it.
    if (offset >= 0 && count > m_size - offset)
        count = std::max(0, m_size - offset);
    // The count was cut to what is left: with a size of 5000, a read of 2048 at 4096 becomes 904.
    // The start is summed in 64 bits, and one above INT32_MAX is passed as -1 instead of being
    // wrapped by the cast.
    int64_t start = DataStart() + offset;
    reader->Read(m_group, m_file, start > INT32_MAX ? -1 : int32_t(start), count, callback, context, nullptr);
}

void PosixHDAudioFile::Cancel()
{
    if (AsyncRead* reader = AsyncRead::Global())
        reader->Cancel(m_group);
}

void PosixHDAudioFile::Service()
{
    // This services the reader that all files share, not just this file's group.
    if (AsyncRead* reader = AsyncRead::Global())
        reader->Service();
}

} // namespace vyk
