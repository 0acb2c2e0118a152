#pragma once

#include "vykFile/async/AsyncRead.h"

#include <cstdint>

namespace vyk {

// A file of streamed audio, read in pieces through the asynchronous reader: an entry of the audio
// archive or, when no archive is open, a loose file. Whoever opened it deletes it; deleting it cancels
// its reads, and no callback of a cancelled read is made.
class AudioFile {
public:
    virtual ~AudioFile() = default;

    virtual int32_t Size() = 0;
    // Reads count bytes from offset into a block of the request's own, which the callback receives.
    // A read is cut at the end of the file.
    virtual void Read(int32_t offset, int32_t count, AsyncReadCallback callback, void* context) = 0;
    virtual void Cancel() = 0;
    // Lets the reader complete requests.
    virtual void Service() {}
};

} // namespace vyk
