#pragma once

#include "vykFile/fs/File.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class AudioFile;
class FileSystemHal;
class StreamIn;
class StreamResourceInput;

// The counted facade through which the engine reaches files: open, read whole, exists, size, time,
// delete, copy, open as a stream. Every operation asks the open filter first and fails when it refuses
// the path. The back end does the platform work and is owned: it goes with the file system.
class FileSystem : public TaggedRefCount<AllocKind::VykFile> {
public:
    // Answers whether the path may be opened. Recorders and loaders of bigfiles install their own.
    using OpenFilter = bool (*)(const String& path);

    // Takes ownership of the back end. driveClass is copied from it by the maker.
    FileSystem(FileSystemHal* backEnd, const String& root, int32_t driveClass);
    ~FileSystem() override;

    // The file system the engine uses when it names none; null before the manager sets it.
    static FileSystem* Default();
    static void SetDefault(FileSystem* fileSystem);

    // mode is a File::Mode. Null when refused or when the file cannot be opened in that mode.
    File* Open(const String& path, int32_t mode);
    bool FileExists(const String& path);
    // 0 when the file cannot be opened.
    int64_t FileSize(const String& path);
    bool GetFileTime(const String& path, FileTime* time);
    // The whole file into bytes, which are resized to the file's size. False when the file cannot be
    // opened, is 2 GB or more, or fewer bytes than its size could be read; bytes is then emptied.
    bool ReadFile(const String& path, Array<uint8_t>& bytes);
    // Deletes the file that Open would open for the same path.
    bool Delete(const String& path);
    // Gives the file at from the name to, replacing a file of that name: writers make a file complete
    // under a temporary name first. False when either path is refused or the back end cannot rename.
    bool Rename(const String& from, const String& to);
    // Replaces the file at path by the bytes in one step: afterwards it holds either all of them or, on a
    // failure, what it held before. False with the reason in failure ("cannot write '<path>': ...") when
    // the path is refused or the back end cannot replace files whole.
    bool WriteWholeFile(const String& path, const void* data, uint32_t size, String* failure);
    // The host file an existing name stands for; false when the back end's files are not host files.
    bool HostPath(const String& path, String* hostPath);
    // Copies the source's whole content into a new file at path; a copy that cannot be completed is
    // removed again.
    bool CopyFrom(const String& path, File* source);
    StreamIn* OpenStream(const String& path);
    // A chunk reader over the stream of the path, with a ring of at least ringSize bytes; null when the
    // stream cannot be opened or has already started.
    StreamResourceInput* OpenStreamInput(const String& path, uint32_t ringSize);
    // Not filtered: audio streams are never recorded into bigfiles.
    AudioFile* OpenAudioFile(const String& path);
    void SetOpenFilter(OpenFilter filter) { m_openFilter = filter; }
    OpenFilter GetOpenFilter() const { return m_openFilter; }

    int32_t DriveClass() const { return m_driveClass; }
    const String& Root() const { return m_root; }
    FileSystemHal* BackEnd() const { return m_backEnd; }

private:
    bool Allowed(const String& path) const { return !m_openFilter || m_openFilter(path); }

    OpenFilter m_openFilter = nullptr;
    int32_t m_driveClass;
    String m_root;
    FileSystemHal* m_backEnd;
};

} // namespace vyk
