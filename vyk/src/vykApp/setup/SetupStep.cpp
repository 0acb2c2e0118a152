#include "vykApp/setup/SetupStep.h"

#include "platform/dialog/DialogForm.h"
#include "platform/files/HostFiles.h"
#include "vykApp/setup/DeviceCheck.h"
#include "vykApp/setup/SetupDialogs.h"
#include "vykApp/system/PcSettings.h"
#include "vykApp/system/System.h"
#include "vykSys/log/DebugLog.h"

#include <memory>

namespace vyk {

namespace {

SetupAdapterSource* g_source = nullptr;
SetupUi* g_ui = nullptr;

// Runs a setup dialog; one that cannot be shown keeps the settings as they are and answers notShown.
int32_t ShowDialog(SetupUi& ui, SetupDialogBase& dialog, int32_t notShown)
{
    const int32_t answer = ui.RunDialog(dialog);
    if (answer != DialogForm::kOpen)
        return answer;
    DebugPrint("RunSetup: the setup dialog cannot be shown on this machine (no display)\n");
    return notShown;
}

} // namespace

void SetSetupAdapterSource(SetupAdapterSource* source)
{
    g_source = source;
}

void SetSetupUi(SetupUi* ui)
{
    g_ui = ui;
}

bool DeleteInputSettingsFile()
{
    // The save folder as the bindings use it, after any fallback the configuration made.
    const String& folder = SaveFolder();
    if (folder.IsEmpty())
        return true;
    const String path = folder + kInputBindingsFileName;
    // A file's own read-only mode does not keep it from being removed here; only its folder's would.
    if (HostFiles::RemoveFile(path))
        return true;
    DebugPrint("DeleteInputSettingsFile: could not delete '%s'\n", path.CText());
    return false;
}

int RunSetup(int, bool setupOnly)
{
    PcSettings* stored = PcSettings::Instance();
    if (!stored) {
        DebugPrint("RunSetup: there are no PC settings to set up; the program ends\n");
        return 0;
    }
    stored->Load();
    SetupAdapterTable adapters;
    if (g_source)
        g_source->EnumerateAdapters(&adapters);
    std::unique_ptr<SetupUi> platformUi = g_ui ? nullptr : MakePlatformSetupUi();
    SetupUi& ui = g_ui ? *g_ui : *platformUi;
    PcSettings& settings = *stored;
    settings.Windowed = 0;

    int32_t result = 1;
    if (!settings.ExtendedDialog) {
        const DeviceCheckAnswer check = CheckGraphicsDevice(adapters, ui);
        if (check == DeviceCheckAnswer::EndProgram)
            return 0;
        if (check == DeviceCheckAnswer::Changed) {
            ui.ShowError(SetupText::GameCaption().CText(), SetupText::kConfigurationChanged);
            StandardSetupDialog dialog(adapters, ui);
            // Without a display the repaired choice is the best there is.
            result = ShowDialog(ui, dialog, 1);
        }
        if (setupOnly) {
            StandardSetupDialog dialog(adapters, ui);
            result = ShowDialog(ui, dialog, 0);
        }
    } else {
        ExtendedSetupDialog dialog(adapters, ui);
        result = ShowDialog(ui, dialog, setupOnly ? 0 : 1);
    }
    if (result != 0)
        settings.Save();
    return setupOnly || result == 0 ? 0 : result;
}

} // namespace vyk
