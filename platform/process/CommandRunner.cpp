#include "platform/process/CommandRunner.h"

#include "vykSys/log/DebugLog.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vyk {

namespace {

constexpr int kReadSize = 4096;

void Fail(CommandStatus& status, const char* call, int error)
{
    status.failedCall = call;
    status.error = error;
    errno = error;
    ReportSystemError(call);
}

// The child's standard handles are made by dup2 onto 0, 1 and 2; a pipe end that is itself one of
// them (when this process runs with a standard handle closed) would be lost on the way.
bool MoveAboveStandardHandles(int& fd)
{
    if (fd > STDERR_FILENO)
        return true;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0)
        return false;
    close(fd);
    fd = moved;
    return true;
}

void ReadToEnd(int fd, String& output)
{
    char buffer[kReadSize];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            output.AppendText(buffer, static_cast<uint32_t>(n));
        else if (n == 0 || errno != EINTR)
            return;
    }
}

// Standard input from /dev/null, standard output and error into the pipe, the signal mask empty and
// SIGPIPE back to its default, whatever this process does with them.
bool PrepareSpawn(posix_spawn_file_actions_t& actions, posix_spawnattr_t& attributes, int pipeWrite)
{
    if (posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0
        || posix_spawn_file_actions_adddup2(&actions, pipeWrite, STDOUT_FILENO) != 0
        || posix_spawn_file_actions_adddup2(&actions, pipeWrite, STDERR_FILENO) != 0)
        return false;
    sigset_t noSignals;
    sigset_t pipeSignal;
    sigemptyset(&noSignals);
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    return posix_spawnattr_setsigmask(&attributes, &noSignals) == 0
        && posix_spawnattr_setsigdefault(&attributes, &pipeSignal) == 0
        && posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
}

bool Spawn(const char* const* arguments, int pipeWrite, pid_t& pid, CommandStatus& status)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        Fail(status, "posix_spawn_file_actions_init", ENOMEM);
        return false;
    }
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        Fail(status, "posix_spawnattr_init", ENOMEM);
        return false;
    }
    int result = PrepareSpawn(actions, attributes, pipeWrite) ? 0 : -1;
    if (result != 0)
        Fail(status, "posix_spawn_file_actions", ENOMEM);
    else if ((result = posix_spawnp(&pid, arguments[0], &actions, &attributes,
                                    const_cast<char* const*>(arguments), environ)) != 0)
        Fail(status, "posix_spawnp", result);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0;
}

void WaitForEnd(pid_t pid, CommandStatus& status)
{
    int waitStatus = 0;
    while (waitpid(pid, &waitStatus, 0) < 0) {
        if (errno != EINTR) {
            Fail(status, "waitpid", errno);
            return;
        }
    }
    if (WIFEXITED(waitStatus)) {
        status.exited = true;
        status.exitCode = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        status.signal = WTERMSIG(waitStatus);
    }
}

} // namespace

void ReportSystemError(const char* call)
{
    const int error = errno;
    DebugPrint("%s: %s\n", call, strerror(error));
    errno = error;
}

bool RunCommandCaptured(const char* const* arguments, String& output, CommandStatus& status)
{
    status = CommandStatus();
    if (!arguments || !arguments[0]) {
        Fail(status, "posix_spawnp", EINVAL);
        return false;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        Fail(status, "pipe2", errno);
        return false;
    }
    if (!MoveAboveStandardHandles(ends[0]) || !MoveAboveStandardHandles(ends[1])) {
        Fail(status, "fcntl", errno);
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    pid_t pid = 0;
    bool spawned = Spawn(arguments, ends[1], pid, status);
    // Only the child may hold the write end now, so the read sees the end when the child is done.
    close(ends[1]);
    if (spawned) {
        status.started = true;
        ReadToEnd(ends[0], output);
        WaitForEnd(pid, status);
    }
    close(ends[0]);
    return spawned && status.failedCall == nullptr;
}

} // namespace vyk
