#pragma once

#include "platform/gfx/GfxFormat.h"
#include "vykApp/system/PcSettings.h"

// The PC settings the device tests start from: the defaults, on the first adapter, with a 32-bit screen.
inline PcSettings DeviceTestSettings()
{
    PcSettings settings = PcSettings::Defaults();
    settings.RenderDeviceID = 0;
    settings.ScreenDepth = int32_t(vyk::kFormatX8R8G8B8);
    return settings;
}

// The same with a screen of width by height pixels, motion blur on or off.
inline PcSettings DeviceTestSettings(int32_t width, int32_t height, bool motionBlur)
{
    PcSettings settings = DeviceTestSettings();
    settings.ScreenWidth = width;
    settings.ScreenHeight = height;
    settings.MotionBlur = motionBlur ? 1 : 0;
    return settings;
}
