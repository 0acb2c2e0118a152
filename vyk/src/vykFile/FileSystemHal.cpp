/*
 * The four calls here ignore the path and report failure, by false or null; GetFileTime leaves its
 * output untouched.
 */
#include "vykFile/FileSystemHal.h"

namespace vyk {

bool FileSystemHal::GetFileTime(const String&, FileTime*)
{
    return false;
}

bool FileSystemHal::Delete(const String&)
{
    return false;
}

StreamIn* FileSystemHal::OpenStream(const String&)
{
    return nullptr;
}

AudioFile* FileSystemHal::OpenAudioFile(const String&)
{
    return nullptr;
}

} // namespace vyk
