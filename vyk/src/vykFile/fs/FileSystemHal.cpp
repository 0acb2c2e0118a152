/*
 * Gives the fallback answers for a back end that implements little more than Open: optional
 * operations report failure, and streams are made from ordinary files.
 */
#include "vykFile/fs/FileSystemHal.h"

#include "vykFile/fs/PseudoStreamIn.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/String.h"

namespace vyk {

bool FileSystemHal::GetFileTime(const String&, FileTime*)
{
    return false;
}

bool FileSystemHal::Delete(const String&)
{
    return false;
}

bool FileSystemHal::Rename(const String&, const String&)
{
    return false;
}

bool FileSystemHal::WriteWholeFile(const String& path, const void*, uint32_t, String* failure)
{
    // The text goes through failure unchecked, so callers must supply a string;
    // FileSystem::WriteWholeFile does so even when its own caller gave none.
    failure->Format(8192, "cannot write '%s': this file system cannot replace a file whole", path.CText());
    return false;
}

bool FileSystemHal::HostPath(const String&, String*)
{
    return false;
}

StreamIn* FileSystemHal::OpenStream(const String& path)
{
    File* file = Open(path, File::kRead);
    return file ? new (AllocKind::VykFile) PseudoStreamIn(file) : nullptr;
}

AudioFile* FileSystemHal::OpenAudioFile(const String&)
{
    return nullptr;
}

} // namespace vyk
