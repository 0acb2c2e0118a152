/*
 * Builds the path of a named lock file and holds an flock on that file. Take keeps the open
 * descriptor in m_file, because the lock lasts as long as that open file does; Release closes it,
 * which drops the lock. A negative m_file means that nothing is held.
 */
#include "platform/process/ProcessLock.h"

#include "platform/process/UserFolders.h"
#include "vykSys/log/DebugLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vyk {

String ProcessLock::PathFor(const char* name)
{
    String folder = UserFolders::RuntimeFolder();
    if (!folder.IsEmpty())
        return folder + "/" + name + ".lock";
    String path;
    // The temporary folder can be shared between users, so the user id keeps their locks apart.
    path.Format(32, "-%u.lock", static_cast<unsigned>(getuid()));
    return UserFolders::TempFolder() + "/" + name + path;
}

ProcessLock::Result ProcessLock::Take(const String& path)
{
    if (m_file >= 0)
        return kTaken;
    int file = open(path.CText(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0) {
        DebugPrint("ProcessLock::Take: cannot open the lock file '%s': %s\n", path.CText(), strerror(errno));
        return kFailed;
    }
    int result;
    do
        result = flock(file, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Kept before close, which may change errno.
        const int error = errno;
        close(file);
        if (error == EWOULDBLOCK)
            return kHeldElsewhere;
        DebugPrint("ProcessLock::Take: cannot lock '%s': %s\n", path.CText(), strerror(error));
        return kFailed;
    }
    m_file = file;
    return kTaken;
}

void ProcessLock::Release()
{
    if (m_file < 0)
        return;
    close(m_file);
    m_file = -1;
}

} // namespace vyk
