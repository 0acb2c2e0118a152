#pragma once

#include <cstdint>

// What the follow camera reads of the player's controls each frame. The base answers from the game's
// devices: the game's input map (its play group and its look channels), the PC's virtual gamepad (its
// current device and the look modifier, virtual button 11) and the game UI (whether the HUD holds the look
// input); another implementation stands in for them where there are no devices.
class CameraControls {
public:
    // Virtual button 11, which turns the movement controls into look controls while held.
    static constexpr int32_t kLookButton = 11;

    virtual ~CameraControls() = default;

    // Whether the play group of the game's input is on.
    virtual bool PlayEnabled() const;
    // Look channel 2 (horizontal) or 3 (vertical), in [-1, 1] for a stick. Read once a frame each: the
    // keyboard's look moves on every read.
    virtual float LookAxis(int32_t channel) const;
    // Whether the current input device is the mouse with the keyboard.
    virtual bool UsingMouse() const;
    // Whether the look modifier is held.
    virtual bool LookButtonDown() const;
    // Whether the HUD takes the look input for itself.
    virtual bool HudHoldsLook() const;

    // The game's controls.
    static CameraControls& Game();
};
