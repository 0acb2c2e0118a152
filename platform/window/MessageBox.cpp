#include "platform/window/MessageBox.h"

#include <SDL.h>

#include <cstdio>

namespace vyk {

void ShowErrorBox(const char* caption, const char* text)
{
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr) != 0)
        std::fprintf(stderr, "%s: %s\n", caption, text);
}

} // namespace vyk
