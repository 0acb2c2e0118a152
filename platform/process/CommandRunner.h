#pragma once

#include "vykSys/text/String.h"

namespace vyk {

// How a command run by RunCommandCaptured went. A command that could not be started names the call that
// failed and its error number; one that ran tells how it ended.
struct CommandStatus {
    bool started = false;
    // The system call that failed ("pipe2", "posix_spawnp", "waitpid"...), or null.
    const char* failedCall = nullptr;
    int error = 0;       // errno of the failed call
    bool exited = false; // the program ended by itself, with exitCode
    int exitCode = -1;
    int signal = 0;      // the signal that ended it, when it did not end by itself

    bool Succeeded() const { return exited && exitCode == 0; }
};

// Runs a program and captures what it writes. arguments[0] is the program, found on PATH as a shell
// would find it, but no shell is involved: every argument reaches the program exactly as given, and
// the list ends with a null. The program reads nothing (its standard input is /dev/null); its standard
// output and standard error go into one pipe, which is read to its end, and then its end is waited for.
// The pipe is made close-on-exec, so it stays private to this process: no other program started
// meanwhile keeps it open, which would hold the read off its end.
//
// Appends everything read to output. False, with the failed call in status, when the pipe or the
// process could not be made or the program's end could not be waited for. Blocks until then.
bool RunCommandCaptured(const char* const* arguments, String& output, CommandStatus& status);

// Prints "<call>: <the system's text for the last error>" (errno) to the debug log, for a system call
// that failed; errno is left as it was. RunCommandCaptured reports every call that fails it so.
void ReportSystemError(const char* call);

} // namespace vyk
