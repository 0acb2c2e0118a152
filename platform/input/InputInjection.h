#pragma once

#include <cstdint>

namespace vyk {

// Input pushed through SDL's event queue as if the player gave it, for runs without a player: the
// input backend follows it like real input, and the window's queue delivers it like real input.
// Keys by the engine's key code, mouse buttons by the engine's numbering. False when the event could
// not be queued (or the key has no SDL scancode).
namespace InputInjection {
bool PushKey(int32_t keyCode, bool down);
bool PushMouseMotion(int32_t dx, int32_t dy);
bool PushMouseButton(int32_t button, bool down);
bool PushWheel(int32_t notches);
bool PushFocus(bool focused);
} // namespace InputInjection

} // namespace vyk
