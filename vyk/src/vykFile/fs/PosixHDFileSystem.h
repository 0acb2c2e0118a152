#pragma once

#include "vykFile/fs/File.h"
#include "vykFile/fs/FileSystemHal.h"
#include "vykFile/fs/HDFileSystem.h"
#include "vykSys/containers/Array.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <cstdio>

namespace vyk {

class FileSystem;

// A file of the hard disk, over a C stream.
class PosixHDFile : public File {
public:
    explicit PosixHDFile(FILE* file) : m_file(file) {}
    ~PosixHDFile() override;

    int32_t Tell() override;
    int64_t Size() override;
    int32_t Read(int32_t count, void* destination) override;
    int32_t Write(int32_t count, const void* source) override;
    int32_t Seek(int32_t origin, int32_t offset) override;

private:
    FILE* m_file;
};

// The hard-disk back end. Names use '/' or '\' and are matched whatever their case (DirectoryCache);
// directories are kept, so equal file names in different folders stay apart. A name is always taken
// below its folder: a drive letter or leading separator is dropped, a data name that starts with the
// data folder's own path is taken below it, and a name that climbs out with ".." is refused with a
// message. Writes and deletes are refused on a read-only medium, so that an installation on one is
// never changed.
class PosixHDFileSystem : public FileSystemHal {
public:
    enum DriveClass { kFixedDisk = 0, kReadOnlyDisk = 1, kNetworkDrive = 2, kOtherDrive = 4 };

    // The drive class is that of the medium holding the root (the working directory's when empty).
    explicit PosixHDFileSystem(const String& root);
    PosixHDFileSystem(const String& root, int32_t driveClass);

    int MediumKind() override;
    bool GetFileTime(const String& path, FileTime* time) override;
    File* Open(const String& path, int32_t mode) override;
    bool Delete(const String& path) override;
    // Both names in the current path mode.
    bool Rename(const String& from, const String& to) override;
    // In the current path mode, through the host's safe whole-file write; the folder must exist.
    bool WriteWholeFile(const String& path, const void* data, uint32_t size, String* failure) override;
    // In the current path mode, which it leaves as it is: a question does not use up the mode.
    bool HostPath(const String& path, String* hostPath) override;
    StreamIn* OpenStream(const String& path) override;
    // The entry of the program's archive while one is open, else the file in the current path mode.
    AudioFile* OpenAudioFile(const String& path) override;

    // The host path of an existing file (or, with forWriting, of one that may be made) in the current
    // path mode, which goes back to the data folder. False with a message for a refused name.
    bool SystemPath(const String& path, bool forWriting, String* hostPath);

    const String& Root() const { return m_root; }
    int32_t DriveClass() const { return m_driveClass; }

private:
    // The folder the mode takes names below, and the name's parts below it.
    bool SplitName(const String& path, int32_t pathMode, String* base, Array<String>& parts) const;
    bool Resolve(const String& path, int32_t pathMode, bool forWriting, String* hostPath) const;
    File* OpenHost(const String& hostPath, int32_t mode) const;

    String m_root;
    int32_t m_driveClass;
};

} // namespace vyk
