/*
 * Puts an optional path filter in front of a back end that does the actual file work. Existence,
 * size, whole reads and copies are built on Open, so they share its filter check and close the
 * file themselves, while most other calls check the filter and pass straight on. One process-wide
 * pointer names the default file system.
 */
#include "vykFile/fs/FileSystem.h"

#include "vykFile/async/StreamIn.h"
#include "vykFile/chunk/StreamResourceInput.h"
#include "vykFile/fs/FileSystemHal.h"
#include "vykFile/fs/HDFileSystem.h"
#include "vykSys/log/DebugLog.h"

#include <algorithm>

namespace vyk {

namespace {

FileSystem* g_default = nullptr;

// Copies go through the stack in pieces of this size.
constexpr int32_t kFileCopyPiece = 65536;

} // namespace

FileSystem::FileSystem(FileSystemHal* backEnd, const String& root, int32_t driveClass)
    : m_driveClass(driveClass), m_root(root), m_backEnd(backEnd)
{
}

FileSystem::~FileSystem()
{
    // The default is a plain pointer that holds no reference, so it is cleared here lest Default
    // return a deleted object.
    if (g_default == this)
        g_default = nullptr;
    delete m_backEnd;
}

FileSystem* FileSystem::Default()
{
    return g_default;
}

void FileSystem::SetDefault(FileSystem* fileSystem)
{
    g_default = fileSystem;
}

File* FileSystem::Open(const String& path, int32_t mode)
{
    if (!Allowed(path))
        return nullptr;
    File* file = m_backEnd->Open(path, mode);
    if (!file)
        DebugTrace("Could Not Open File: \"%s\"\n", path.CText());
    return file;
}

bool FileSystem::FileExists(const String& path)
{
    File* file = Open(path, File::kRead);
    delete file;
    return file != nullptr;
}

int64_t FileSystem::FileSize(const String& path)
{
    File* file = Open(path, File::kRead);
    if (!file)
        return 0;
    const int64_t size = file->Size();
    delete file;
    // An empty file, an unknown size (-1) and a file that cannot be opened all give 0; FileExists
    // tells the last case apart.
    return size > 0 ? size : 0;
}

bool FileSystem::GetFileTime(const String& path, FileTime* time)
{
    return Allowed(path) && m_backEnd->GetFileTime(path, time);
}

bool FileSystem::ReadFile(const String& path, Array<uint8_t>& bytes)
{
    bytes.Clear();
    File* file = Open(path, File::kRead);
    if (!file)
        return false;
    const int32_t size = file->ReadableSize();
    // An empty file succeeds with bytes left empty; a size of -1 fails before anything is
    // allocated or read.
    bool ok = size >= 0;
    if (ok && size > 0) {
        Array<uint8_t> sized(size, 0, AllocKind::VykFile);
        bytes.Swap(sized);
        ok = file->Read(size, bytes.begin()) == size;
    }
    delete file;
    if (!ok) {
        DebugPrint("FileSystem::ReadFile: could not read all of '%s'\n", path.CText());
        bytes.Clear();
    }
    return ok;
}

bool FileSystem::Delete(const String& path)
{
    return Allowed(path) && m_backEnd->Delete(path);
}

bool FileSystem::Rename(const String& from, const String& to)
{
    return Allowed(from) && Allowed(to) && m_backEnd->Rename(from, to);
}

bool FileSystem::WriteWholeFile(const String& path, const void* data, uint32_t size, String* failure)
{
    String reason;
    // The back end writes its reason without testing the pointer, so a caller that passes null
    // gets a local string put in its place.
    String* out = failure ? failure : &reason;
    if (!Allowed(path)) {
        out->Format(8192, "cannot write '%s': the path is refused", path.CText());
        return false;
    }
    return m_backEnd->WriteWholeFile(path, data, size, out);
}

bool FileSystem::HostPath(const String& path, String* hostPath)
{
    return Allowed(path) && m_backEnd->HostPath(path, hostPath);
}

bool FileSystem::CopyFrom(const String& path, File* source)
{
    if (!source)
        return false;
    // The open uses up a rooted path mode; the clean-up must name the same file.
    const int32_t pathMode = HDPathMode;
    File* target = Open(path, File::kWrite);
    if (!target)
        return false;
    uint8_t piece[kFileCopyPiece];
    // This is the size of the whole source wherever its position is, so the source must stand at
    // its start; otherwise the last read comes up short and the copy fails. A source of 150000
    // bytes goes over in pieces of 65536, 65536 and 18928.
    int64_t left = source->Size();
    bool ok = left >= 0;
    while (ok && left > 0) {
        const int32_t n = int32_t(std::min<int64_t>(left, kFileCopyPiece));
        ok = source->Read(n, piece) == n && target->Write(n, piece) == n;
        left -= n;
    }
    // The target is closed before the clean-up, so that the file is not still open here when it is
    // deleted.
    delete target;
    if (!ok) {
        HDPathMode = pathMode;
        Delete(path);
    }
    return ok;
}

StreamIn* FileSystem::OpenStream(const String& path)
{
    return Allowed(path) ? m_backEnd->OpenStream(path) : nullptr;
}

StreamResourceInput* FileSystem::OpenStreamInput(const String& path, uint32_t ringSize)
{
    StreamIn* stream = OpenStream(path);
    // A stream that has left kCreated is deleted here, since the caller receives only null and
    // could not release it.
    if (stream && stream->State() != StreamIn::kCreated) {
        delete stream;
        stream = nullptr;
    }
    return stream ? new (AllocKind::VykFile) StreamResourceInput(stream, ringSize) : nullptr;
}

AudioFile* FileSystem::OpenAudioFile(const String& path)
{
    return m_backEnd->OpenAudioFile(path);
}

} // namespace vyk
