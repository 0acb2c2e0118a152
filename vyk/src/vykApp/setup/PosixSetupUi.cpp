/*
 * Shows the setup step's boxes and dialogs by forwarding each call to the platform's message box
 * and dialog window functions.
 */
#include "vykApp/setup/PosixSetupUi.h"

#include "platform/dialog/DialogWindow.h"
#include "platform/window/MessageBox.h"
#include "vykSys/memory/Allocator.h"

namespace vyk {

void PosixSetupUi::ShowError(const char* caption, const char* text)
{
    ShowErrorBox(caption, text);
}

bool PosixSetupUi::AskYesNo(const char* caption, const char* text)
{
    // Qualified because the member of the same name hides the free function.
    return vyk::AskYesNo(caption, text) == BoxAnswer::Yes;
}

int32_t PosixSetupUi::RunDialog(DialogForm& form)
{
    return RunDialogWindow(form);
}

std::unique_ptr<SetupUi> MakePlatformSetupUi()
{
    return std::unique_ptr<SetupUi>(new (AllocKind::VykApp) PosixSetupUi);
}

} // namespace vyk
