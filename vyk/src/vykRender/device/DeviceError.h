#pragma once

namespace vyk {

// The two ways the graphics device reports trouble: a line of device trace, or the fatal error box.

// Formats into a 512-byte line and prints it through the debug log.
void DeviceDebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Called by ShowDeviceError before the box is shown, so that the device can close itself and release
// what it holds; null for none. The program's device installs it while it exists.
using DeviceErrorCleanup = void (*)(void* context);
void SetDeviceErrorCleanup(DeviceErrorCleanup cleanup, void* context);

// The caption of the fatal box.
constexpr const char* kDeviceErrorCaption = "Direct3D Error";

// Formats the message into 256 bytes, runs the cleanup, then ends the process through the fatal door:
// the message is shown in the fatal box under kDeviceErrorCaption and printed.
[[noreturn]] void ShowDeviceError(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace vyk
