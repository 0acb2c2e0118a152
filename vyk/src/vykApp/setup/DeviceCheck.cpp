#include "vykApp/setup/DeviceCheck.h"

#include "platform/dialog/DialogForm.h"
#include "vykApp/setup/SetupDialogs.h"
#include "vykApp/system/PcSettings.h"
#include "vykApp/system/System.h"

#include <cstring>

namespace vyk {

namespace {

// The choice of a mode starts from a candidate of no size whose refresh rate any mode undercuts.
constexpr int32_t kNoRefreshYet = 500;
constexpr int32_t kDeepestBpp = 32;

// Shows the warning while ProgramsWarnings is set; false when the player cancelled it.
bool WarnAboutOtherApplications(PcSettings& settings, bool firstRun, SetupUi& ui)
{
    if (!settings.ProgramsWarnings)
        return true;
    // The first time the box comes up with "Don't show me again" already ticked.
    if (firstRun)
        settings.ProgramsWarnings = 0;
    CloseAppsWarningDialog warning(settings);
    // Where no dialog can be shown there is no one to warn: start-up goes on as if it was accepted.
    const int32_t answer = ui.RunDialog(warning);
    settings.Save();
    return answer != 0;
}

} // namespace

String SetupText::GameCaption()
{
    return GameName();
}

String SetupText::ErrorCaption()
{
    return GameName() + " Error";
}

int32_t FirstCapableAdapter(const SetupAdapterTable& adapters)
{
    for (int32_t a = 0; a < adapters.AdapterCount(); ++a)
        if (!adapters.Adapter(a).NotCapable)
            return a;
    return -1;
}

namespace SetupModes {

int32_t FindStored(const PcSettings& settings, const SetupAdapterTable& adapters, int32_t adapter)
{
    if (!adapters.HasAdapter(adapter))
        return -1;
    for (int32_t m = 0; m < adapters.Adapter(adapter).ModeCount; ++m) {
        const SetupMode& mode = adapters.Mode(adapter, m);
        if (mode.Width == settings.ScreenWidth && mode.Height == settings.ScreenHeight &&
            mode.Format == settings.ScreenDepth && mode.RefreshRate == settings.RefreshRate)
            return m;
    }
    return -1;
}

int32_t ChooseWithin(const PcSettings& settings, const SetupAdapterTable& adapters, int32_t adapter)
{
    if (!adapters.HasAdapter(adapter))
        return -1;
    int32_t chosen = -1;
    SetupMode candidate;
    candidate.RefreshRate = kNoRefreshYet;
    for (int32_t m = 0; m < adapters.Adapter(adapter).ModeCount; ++m) {
        const SetupMode& mode = adapters.Mode(adapter, m);
        if (mode.Width < candidate.Width || mode.Height < candidate.Height || mode.Width > settings.ScreenWidth ||
            mode.Height > settings.ScreenHeight)
            continue;
        const bool larger = mode.Width != candidate.Width && mode.Height != candidate.Height;
        const bool deeper = mode.Bpp > candidate.Bpp && mode.Bpp <= kDeepestBpp;
        if (larger || deeper || mode.RefreshRate <= candidate.RefreshRate) {
            candidate = mode;
            chosen = m;
        }
    }
    return chosen;
}

int32_t Smallest(const SetupAdapterTable& adapters, int32_t adapter)
{
    if (!adapters.HasAdapter(adapter))
        return -1;
    int32_t smallest = -1;
    int64_t fewest = 0;
    for (int32_t m = 0; m < adapters.Adapter(adapter).ModeCount; ++m) {
        const SetupMode& mode = adapters.Mode(adapter, m);
        const int64_t pixels = int64_t(mode.Width) * mode.Height;
        if (smallest < 0 || pixels < fewest) {
            smallest = m;
            fewest = pixels;
        }
    }
    return smallest;
}

void Store(PcSettings& settings, const SetupAdapterTable& adapters, int32_t adapter, int32_t mode)
{
    const SetupMode& chosen = adapters.Mode(adapter, mode);
    settings.ModeID = mode;
    settings.ScreenWidth = chosen.Width;
    settings.ScreenHeight = chosen.Height;
    settings.ScreenDepth = chosen.Format;
    settings.RefreshRate = chosen.RefreshRate;
}

String Line(const SetupMode& mode)
{
    constexpr uint32_t kLongestLine = 128;
    String line;
    if (mode.RefreshRate != 0)
        line.Format(kLongestLine, "%s: %d,  %s: %d,  %s: %d (%dHz)", "Width", mode.Width, "Height", mode.Height,
                    "Bit depth", mode.Bpp, mode.RefreshRate);
    else
        line.Format(kLongestLine, "%s: %d,  %s: %d,  %s: %d", "Width", mode.Width, "Height", mode.Height,
                    "Bit depth", mode.Bpp);
    return line;
}

} // namespace SetupModes

DeviceCheckAnswer CheckGraphicsDevice(const SetupAdapterTable& adapters, SetupUi& ui)
{
    PcSettings& settings = *PcSettings::Instance();
    if (settings.Windowed)
        return DeviceCheckAnswer::Changed;
    const bool firstRun = settings.RenderDeviceID == -1;
    if (!WarnAboutOtherApplications(settings, firstRun, ui))
        return DeviceCheckAnswer::EndProgram;

    bool changed = false;
    const int32_t stored = settings.RenderDeviceID;
    if (!adapters.HasAdapter(stored) || adapters.Adapter(stored).NotCapable ||
        std::memcmp(adapters.Adapter(stored).Identifier, settings.GraphicsDevice, sizeof settings.GraphicsDevice) != 0) {
        const int32_t adapter = FirstCapableAdapter(adapters);
        if (adapter < 0) {
            ui.ShowError(SetupText::ErrorCaption().CText(), SetupText::kNoCapableAdapter);
            return DeviceCheckAnswer::EndProgram;
        }
        settings.RenderDeviceID = adapter;
        std::memcpy(settings.GraphicsDevice, adapters.Adapter(adapter).Identifier, sizeof settings.GraphicsDevice);
        changed = true;
    }
    const int32_t adapterIndex = settings.RenderDeviceID;
    const SetupAdapter& adapter = adapters.Adapter(adapterIndex);

    int32_t mode = SetupModes::FindStored(settings, adapters, adapterIndex);
    if (mode >= 0) {
        settings.ModeID = mode;
    } else if (adapter.ModeCount > 0) {
        mode = SetupModes::ChooseWithin(settings, adapters, adapterIndex);
        // Nothing fits within the stored size: the smallest mode is the one most likely to be shown, and a
        // size the adapter does not offer is never kept.
        if (mode < 0)
            mode = SetupModes::Smallest(adapters, adapterIndex);
        SetupModes::Store(settings, adapters, adapterIndex, mode);
        changed = true;
    }
    // An adapter that lists no modes (a display that gives none) leaves the stored size as it is: there
    // is nothing to choose from, and nothing changed since the last start.

    if (mode < 0 || !adapters.Mode(adapterIndex, mode).CanAntialias)
        settings.Antialias = 0;
    if (!adapter.HasFullScreenEffects || settings.Antialias)
        settings.MotionBlur = 0;
    if (adapter.NoWindowed)
        settings.Windowed = 0;
    settings.MipMap = adapter.HasMipmaps ? 1 : 0;
    if (adapter.NeedsReducedTextures)
        settings.ReducedTextures = 1;
    if (!adapter.HasNPatches)
        settings.UseNPatches = 0;
    if (!adapter.HasGamma)
        settings.GammaLevel = 10;

    if (firstRun || !changed)
        return DeviceCheckAnswer::Unchanged;
    return DeviceCheckAnswer::Changed;
}

} // namespace vyk
