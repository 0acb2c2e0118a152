#include "vykRender/device/DeviceError.h"

#include "platform/window/MessageBox.h"
#include "vykSys/log/DebugLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace vyk {

namespace {

DeviceErrorCleanup g_cleanup = nullptr;
void* g_cleanupContext = nullptr;

} // namespace

void DeviceDebugPrint(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    DebugPrint("%s", line);
}

void SetDeviceErrorCleanup(DeviceErrorCleanup cleanup, void* context)
{
    g_cleanup = cleanup;
    g_cleanupContext = context;
}

void ShowDeviceError(const char* format, ...)
{
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (DeviceErrorCleanup cleanup = g_cleanup) {
        g_cleanup = nullptr;
        cleanup(g_cleanupContext);
    }
    DebugPrint("%s: %s\n", kDeviceErrorCaption, message);
    ShowErrorBox(kDeviceErrorCaption, message);
    std::exit(1);
}

} // namespace vyk
