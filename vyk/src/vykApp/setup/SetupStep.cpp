#include "vykApp/setup/SetupStep.h"

#include "platform/dialog/DialogForm.h"
#include "platform/files/HostFiles.h"
#include "vykApp/setup/DeviceCheck.h"
#include "vykApp/setup/PosixSetupUi.h"
#include "vykApp/setup/SetupDialogs.h"
#include "vykApp/system/PcSettings.h"
#include "vykApp/system/System.h"
#include "vykSys/log/DebugLog.h"

namespace vyk {

namespace {

SetupAdapterSource* g_source = nullptr;
SetupUi* g_ui = nullptr;

SetupUi& Ui()
{
    static PosixSetupUi windows;
    return g_ui ? *g_ui : windows;
}

// Runs a setup dialog; one that cannot be shown keeps the settings as they are and answers notShown.
int32_t ShowDialog(SetupDialogBase& dialog, int32_t notShown)
{
    const int32_t answer = Ui().RunDialog(dialog);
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
    PcSettings::Load();
    SetupAdapterTable adapters;
    if (g_source)
        g_source->EnumerateAdapters(&adapters);
    PcSettings& settings = PcSettings::Current();
    settings.Windowed = 0;

    int32_t result = 1;
    if (!settings.ExtendedDialog) {
        const DeviceCheckAnswer check = CheckGraphicsDevice(adapters, Ui());
        if (check == DeviceCheckAnswer::EndProgram)
            return 0;
        if (check == DeviceCheckAnswer::Changed) {
            Ui().ShowError(SetupText::kGameCaption, SetupText::kConfigurationChanged);
            StandardSetupDialog dialog(adapters, Ui());
            // Without a display the repaired choice is the best there is.
            result = ShowDialog(dialog, 1);
        }
        if (setupOnly) {
            StandardSetupDialog dialog(adapters, Ui());
            result = ShowDialog(dialog, 0);
        }
    } else {
        ExtendedSetupDialog dialog(adapters, Ui());
        result = ShowDialog(dialog, setupOnly ? 0 : 1);
    }
    if (result != 0)
        PcSettings::Save();
    return setupOnly || result == 0 ? 0 : result;
}

} // namespace vyk
