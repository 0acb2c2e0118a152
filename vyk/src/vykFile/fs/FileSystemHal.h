#pragma once

#include "vykFile/fs/File.h"

#include <cstdint>

namespace vyk {

class AudioFile;
class StreamIn;
class String;

// The back end of a file system: the platform work behind the FileSystem facade. A back end without a
// medium of its own answers with the base behaviour: no time, no delete, no audio files, and streams that
// read the opened file on the caller's thread (PseudoStreamIn).
class FileSystemHal {
public:
    // What a back end's medium is (MediumKind).
    enum Medium { kMediumOther = 0, kMediumRemovable = 1, kMediumFixed = 3 };

    virtual ~FileSystemHal() = default;

    virtual int MediumKind() { return kMediumOther; }
    virtual bool GetFileTime(const String& path, FileTime* time);
    // mode is a File::Mode; null when the file cannot be opened in it.
    virtual File* Open(const String& path, int32_t mode) = 0;
    virtual bool Delete(const String& path);
    // Gives the file at from the name to, replacing a file of that name; the base cannot.
    virtual bool Rename(const String& from, const String& to);
    // Replaces the file at path by the bytes so that it is at every moment all old or all new; failure
    // (never null) receives the reason of a false. The base cannot.
    virtual bool WriteWholeFile(const String& path, const void* data, uint32_t size, String* failure);
    // The host file an existing name stands for, for tools that work on host files; false for back ends
    // whose files are not host files.
    virtual bool HostPath(const String& path, String* hostPath);
    virtual StreamIn* OpenStream(const String& path);
    virtual AudioFile* OpenAudioFile(const String& path);
};

} // namespace vyk
