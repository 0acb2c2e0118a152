#pragma once

#include "vykSys/text/String.h"

namespace vyk {

// A lock that one process at a time can hold: an advisory lock on a file, which the system drops when
// the holder ends in any way, so a crashed instance never leaves a stale lock behind. The file itself
// stays; only the lock on it counts.
class ProcessLock {
public:
    enum Result { kTaken, kHeldElsewhere, kFailed };

    ProcessLock() = default;
    ~ProcessLock() { Release(); }
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    // The lock file of a name: "<name>.lock" in the user's runtime folder, or "<name>-<user id>.lock" in
    // the temporary folder when there is no runtime folder.
    static String PathFor(const char* name);

    // Takes the lock without waiting. kFailed (with a message naming the file) when the file cannot be
    // opened; a lock already taken by this object is kept and answers kTaken.
    Result Take(const String& path);
    void Release();
    bool IsHeld() const { return m_file >= 0; }

private:
    int m_file = -1;
};

} // namespace vyk
