/*
 * Formats device messages for the debug log or the fatal box, and keeps the one cleanup callback
 * that runs before that box.
 */
#include "vykRender/device/DeviceError.h"

#include "vykSys/chars/FormattedText.h"
#include "vykSys/log/DebugLog.h"

#include <cstdarg>
#include <cstdio>

namespace vyk {

namespace {

DeviceErrorCleanup g_cleanup = nullptr;
void* g_cleanupContext = nullptr;

} // namespace

void DeviceDebugPrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const FormattedText<512> line(format, args);
    va_end(args);
    DebugPrint("%s", line.CText());
}

void SetDeviceErrorCleanup(DeviceErrorCleanup cleanup, void* context)
{
    g_cleanup = cleanup;
    g_cleanupContext = context;
}

void ShowDeviceError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Formatted before the cleanup runs, since the arguments may point into memory that it
    // releases.
    const FormattedText<256> message(format, args);
    va_end(args);
    if (DeviceErrorCleanup cleanup = g_cleanup) {
        // Cleared before the call, so an error raised inside the cleanup cannot start it again.
        g_cleanup = nullptr;
        cleanup(g_cleanupContext);
    }
    FatalErrorShown(kDeviceErrorCaption, "%s", message.CText());
}

} // namespace vyk
