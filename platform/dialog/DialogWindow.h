#pragma once

#include "platform/dialog/DialogForm.h"

namespace vyk {

// Shows the form in a small window of its own, drawn with the immediate-mode toolkit over OpenGL, until
// the form has a result or the window is closed (closing answers 0, as a cancel button does). Answers
// the result, or DialogForm::kOpen when no window can be shown (no display, no OpenGL); the form is then
// untouched.
//
// For unattended runs the environment variable VYK_DIALOG_PRESS names a button text (any case): once the
// form has been drawn, a button of that text is pressed as if clicked.
int32_t RunDialogWindow(DialogForm& form);

} // namespace vyk
