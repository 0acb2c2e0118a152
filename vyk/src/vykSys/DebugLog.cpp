/*
 * Formats messages into a fixed stack buffer and writes them to stderr; text beyond the buffer is
 * cut, and the fatal variant prints through DebugPrint before exiting.
 */
#include "vykSys/DebugLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr size_t kLineSize = 1024;
}

void DebugPrint(const char* format, ...)
{
    char line[kLineSize];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    fputs(line, stderr);
}

void FatalError(const char* format, ...)
{
    char message[kLineSize];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    DebugPrint("*****ERRROR**** %s", message);
    exit(-1);
}
