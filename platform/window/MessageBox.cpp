/*
 * Shows modal SDL message boxes and falls back to standard error when SDL reports a failure, so
 * the text is not lost without a display.
 */
#include "platform/window/MessageBox.h"

#include <SDL.h>

#include <cstdio>

namespace vyk {

void ShowErrorBox(const char* caption, const char* text)
{
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr) != 0)
        std::fprintf(stderr, "%s: %s\n", caption, text);
}

BoxAnswer AskYesNo(const char* caption, const char* text)
{
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, int(BoxAnswer::Yes), "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, int(BoxAnswer::No), "No"},
    };
    // The 2 must match the length of buttons. The null pointers mean no owner window and SDL's
    // default colours.
    const SDL_MessageBoxData box = {SDL_MESSAGEBOX_WARNING, nullptr, caption, text, 2, buttons, nullptr};
    int pressed = int(BoxAnswer::No);
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return BoxAnswer::NotShown;
    }
    // -1: the box was closed without a button.
    return pressed == int(BoxAnswer::Yes) ? BoxAnswer::Yes : BoxAnswer::No;
}

} // namespace vyk
