#pragma once

#include <cstdint>

namespace vyk {

class SetupAdapterSource;
class SetupUi;

// The setup step that runs before the main window exists (PosixSystem's SetupFunction): loads the PC
// settings, enumerates the adapters, forces windowed play off and then, with the standard dialog, checks
// the graphics choice (the dialog is shown when it changed, and always when setupOnly), or, when the
// settings ask for the extended dialog, shows that one. A confirmed dialog saves the settings. Answers
// 0 to end the program: in set-up-only mode always, else when the check or the dialog says so.
int RunSetup(int unused, bool setupOnly);

// The program's adapters, and the boxes and dialogs the step shows (the platform's windows by default);
// not owned, null for none.
void SetSetupAdapterSource(SetupAdapterSource* source);
void SetSetupUi(SetupUi* ui);

// Deletes the input bindings file the game uses, in the save folder the configuration found (after any
// fallback); a read-only file too. True when no such file is left.
bool DeleteInputSettingsFile();

} // namespace vyk
