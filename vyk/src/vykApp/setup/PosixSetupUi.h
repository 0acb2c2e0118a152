#pragma once

#include "vykApp/setup/DeviceCheck.h"

namespace vyk {

// The setup step's boxes and dialogs as windows of their own on the machine's display.
class PosixSetupUi : public SetupUi {
public:
    void ShowError(const char* caption, const char* text) override;
    bool AskYesNo(const char* caption, const char* text) override;
    int32_t RunDialog(DialogForm& form) override;
};

} // namespace vyk
