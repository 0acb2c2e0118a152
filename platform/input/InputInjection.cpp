/*
 * Builds SDL events by hand and queues them, so that simulated keys, mouse input and focus changes
 * travel the same road as real ones. Each public function starts from a zeroed event, fills in the
 * fields that matter and hands it to one helper that stamps and queues it.
 */
#include "platform/input/InputInjection.h"

#include "platform/input/SdlInputBackend.h"

#include <SDL.h>

namespace vyk::InputInjection {

namespace {

// The engine's mouse buttons (left, right, middle, then the side buttons) as SDL numbers them.
constexpr uint8_t kSdlMouseButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1,
                                        SDL_BUTTON_X2};

// SDL_PushEvent answers 0 when an event filter drops the event and a negative number on failure,
// so only 1 counts as queued.
bool Push(SDL_Event& event)
{
    event.common.timestamp = SDL_GetTicks();
    return SDL_PushEvent(&event) == 1;
}

} // namespace

bool PushKey(int32_t keyCode, bool down)
{
    const int32_t scancode = SdlInputBackend::ScancodeOf(keyCode);
    if (scancode == SDL_SCANCODE_UNKNOWN)
        return false;
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    return Push(event);
}

bool PushMouseMotion(int32_t dx, int32_t dy)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    return Push(event);
}

bool PushMouseButton(int32_t button, bool down)
{
    // The sizeof counts buttons because a table entry is one byte: 0 to 4 pass, and button 1
    // becomes SDL_BUTTON_RIGHT.
    if (button < 0 || button >= static_cast<int32_t>(sizeof(kSdlMouseButtons)))
        return false;
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = kSdlMouseButtons[button];
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    return Push(event);
}

bool PushWheel(int32_t notches)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = notches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return Push(event);
}

bool PushFocus(bool focused)
{
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    return Push(event);
}

} // namespace vyk::InputInjection
