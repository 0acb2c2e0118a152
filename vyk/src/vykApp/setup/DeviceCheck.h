#pragma once

#include "vykApp/setup/SetupAdapters.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <memory>

class PcSettings;

namespace vyk {

class DialogForm;

// The boxes and dialogs the setup step shows the player. The program's own shows windows; tests answer
// in their place.
class SetupUi {
public:
    virtual ~SetupUi() = default;
    // A modal box with the error icon and an OK button.
    virtual void ShowError(const char* caption, const char* text) = 0;
    // A modal box with the warning icon and Yes and No; false for No, and where no box can be shown.
    virtual bool AskYesNo(const char* caption, const char* text) = 0;
    // Runs the dialog until it closes; answers its result, or DialogForm::kOpen when it cannot be shown.
    virtual int32_t RunDialog(DialogForm& form) = 0;
};

// The program's own boxes and dialogs, as windows on the machine's display; the platform's setup UI
// implements it. The setup step makes one for each run.
std::unique_ptr<SetupUi> MakePlatformSetupUi();

// The texts the setup step shows.
namespace SetupText {
// The game's name, and the game's name followed by " Error".
String GameCaption();
String ErrorCaption();
constexpr const char* kNoCapableAdapter =
    "This game requires a DirectX 8.1 capable graphics card. Your card or driver does not support DirectX 8.1 "
    "3D Acceleration.";
constexpr const char* kConfigurationChanged =
    "Your graphics configuration has changed. You will be taken to the setup screen to verify the new settings.";
} // namespace SetupText

// What the start-up check found.
enum class DeviceCheckAnswer : int32_t {
    Unchanged = 0, // the stored choice holds, or this is the first run
    Changed = 1,   // a choice made before had to be made again: the player is to see it
    EndProgram,    // no capable adapter, or the player cancelled the warning: the program ends (code 0)
};

// Makes sure that the PC settings name a capable adapter that is still there and a display mode it
// offers, choosing again where they do not, and clears the options the adapter or mode cannot have. On
// the first run (no adapter chosen yet) and while ProgramsWarnings is set it first shows the warning
// about other running applications. Works on the PcSettings service's record, which must exist and which
// it saves when the warning was shown. Runs before the graphics device is opened.
DeviceCheckAnswer CheckGraphicsDevice(const SetupAdapterTable& adapters, SetupUi& ui);

// The modes of an adapter, and how the settings name one of them.
namespace SetupModes {
// The first mode equal to the stored width, height, format and refresh rate; -1 when none is.
int32_t FindStored(const PcSettings& settings, const SetupAdapterTable& adapters, int32_t adapter);
// The start-up check's choice of a mode within the stored width and height: the largest size, then the
// deeper colours up to 32 bits; -1 when no mode fits.
int32_t ChooseWithin(const PcSettings& settings, const SetupAdapterTable& adapters, int32_t adapter);
// The mode of the fewest pixels, the first of them in list order; -1 for an adapter without modes.
int32_t Smallest(const SetupAdapterTable& adapters, int32_t adapter);
// ModeID, ScreenWidth, ScreenHeight, ScreenDepth and RefreshRate from the mode.
void Store(PcSettings& settings, const SetupAdapterTable& adapters, int32_t adapter, int32_t mode);
// The line of the mode list: "Width: 800,  Height: 600,  Bit depth: 32 (60Hz)".
String Line(const SetupMode& mode);
} // namespace SetupModes

// The capable adapter of the lowest index; -1 when none is.
int32_t FirstCapableAdapter(const SetupAdapterTable& adapters);

} // namespace vyk
