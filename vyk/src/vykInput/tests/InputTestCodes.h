#pragma once

#include "vykInput/channels/ChannelSource.h"

#include <cstdint>

// Keyboard key codes the input tests press, with what each drives in the default bindings.
inline constexpr int32_t kEscape = 0x01;
inline constexpr int32_t kX = 0x2D;            // virtual button 0, channel 5
inline constexpr int32_t kD = 0x20;            // right with the mouse configuration: virtual button 10, channel 3
inline constexpr int32_t kC = 0x2E;            // virtual button 6, channel 8
inline constexpr int32_t kSpace = 0x39;        // virtual button 3, channel 6
inline constexpr int32_t kLeftAlt = 0x38;      // virtual button 1, channel 4
inline constexpr int32_t kUp = 0xC8;           // virtual button 7, channel 0
inline constexpr int32_t kDown = 0xD0;         // virtual button 8, channel 1
inline constexpr int32_t kLeft = 0xCB;         // virtual button 9, channel 2
inline constexpr int32_t kRight = 0xCD;        // virtual button 10, channel 3
inline constexpr int32_t kRightControl = 0x9D; // virtual button 11, the look modifier

// Readings of a digital channel.
inline constexpr int32_t kIdle = vyk::DigitalUp;
inline constexpr int32_t kHeld = vyk::DigitalDown;
inline constexpr int32_t kPressed = vyk::DigitalDown | vyk::DigitalPressed;
inline constexpr int32_t kReleased = vyk::DigitalUp | vyk::DigitalReleased;
