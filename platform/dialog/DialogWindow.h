#pragma once

#include "platform/dialog/DialogForm.h"

namespace vyk {

// Where a drawn control sits in the dialog's window, in window pixels.
struct DialogControlPlace {
    int32_t id = 0;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// Told of every frame a dialog window has drawn, after the window took the form's size: tools and tests
// that drive the window with the video system's events.
class DialogWindowWatcher {
public:
    virtual ~DialogWindowWatcher() = default;
    // windowId is the video system's id of the window; places holds the visible controls in form order.
    virtual void OnFrame(uint32_t windowId, int32_t width, int32_t height,
                         const Array<DialogControlPlace>& places) = 0;
};

// Puts on the video system's queue what a player's hand would do to a dialog window: for tools and tests
// that drive a dialog through its watcher.
namespace DialogWindowEvents {
// A left click in the middle of the control's place.
void Click(uint32_t windowId, const DialogControlPlace& place);
void PressReturn();
void PressEscape();
// The window's close button.
void Close(uint32_t windowId);
} // namespace DialogWindowEvents

// Shows the form in a window of its own at the form's size, drawn with the immediate-mode toolkit over
// OpenGL, until the form has a result. Return presses the form's default button, Escape its cancel button,
// and closing the window is the cancel button too (answering 0 when the form has none or stays open).
// Answers the result, or DialogForm::kOpen when no window can be shown (no display, no OpenGL); the form
// is then untouched. Without a display the video system would fall back to windows nobody sees: unless
// the environment asks for such a driver by name (SDL_VIDEODRIVER), that counts as no display.
//
// For unattended runs the environment variable VYK_DIALOG_PRESS names a button text (any case): once the
// form has been drawn, a button of that text is pressed as if clicked. A text that names no button of
// the form is reported and the form's cancel button is pressed at once, before any window opens.
int32_t RunDialogWindow(DialogForm& form, DialogWindowWatcher* watcher = nullptr);

} // namespace vyk
