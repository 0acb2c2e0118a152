/*
 * Loads FFmpeg's shared libraries at run time and fills the function pointers the movie code calls
 * through. Get does this once for the whole process, with file names built from the compiled major
 * versions, and Load opens the four files before looking up each listed function in them. Success
 * is all or nothing to callers of Get: they receive the complete table or null.
 */
#include "platform/movie/FfmpegLibrary.h"

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

namespace vyk {

namespace {

#define VYK_TEXT(value) #value
// The major version goes through VYK_TEXT so that its macro is expanded before being quoted: a
// major of 60 gives "libavformat.so.60", not the macro's name.
#define VYK_SONAME(library, major) "lib" library ".so." VYK_TEXT(major)

const char* const kFfmpegFiles[4] = {
    VYK_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR), VYK_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    VYK_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR), VYK_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR)};

#undef VYK_SONAME
#undef VYK_TEXT

} // namespace

bool FfmpegLibrary::Load(const char* const (&files)[4], char* error, size_t errorSize)
{
    void* libraries[4] = {};
    for (int index = 0; index < 4; ++index) {
        // Local: FFmpeg's names stay out of the program's own, as they were when it was not linked in.
        libraries[index] = dlopen(files[index], RTLD_NOW | RTLD_LOCAL);
        if (!libraries[index]) {
            const char* why = dlerror();
            // dlerror may return null, and the file name then serves as the message.
            std::snprintf(error, errorSize, "%s", why ? why : files[index]);
            return false;
        }
    }
    // A lookup through a library also finds what the libraries it depends on (FFmpeg's utilities) define.
    auto find = [&](const char* name) -> void* {
        for (void* library : libraries)
            if (void* function = dlsym(library, name))
                return function;
        std::snprintf(error, errorSize, "no function %s in FFmpeg's libraries", name);
        return nullptr;
    };
// The returns leave Load itself at the first missing function, with members bound earlier still
// set, so Load's result decides, not a single pointer.
#define VYK_FFMPEG_BIND(name)                                                                                        \
    name = reinterpret_cast<decltype(name)>(find(#name));                                                            \
    if (!name)                                                                                                       \
        return false;
    VYK_FFMPEG_FUNCTIONS(VYK_FFMPEG_BIND)
#undef VYK_FFMPEG_BIND
    return true;
}

const FfmpegLibrary* FfmpegLibrary::Get(const char** whyNot)
{
    static FfmpegLibrary library;
    static char error[512] = {};
    static bool loaded = false;
    static std::once_flag once;
    // A failed load is not tried again: later calls find loaded false and hand out the same static
    // message.
    std::call_once(once, [] { loaded = library.Load(kFfmpegFiles, error, sizeof error); });
    if (!loaded && whyNot)
        *whyNot = error;
    return loaded ? &library : nullptr;
}

} // namespace vyk
