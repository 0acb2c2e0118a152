#pragma once

#include <cstdint>

namespace vyk {

class ConsoleUIStack;

// The state of an input channel in one frame: a set of these bits.
enum InputChannelState : uint32_t {
    kChannelUp = 0x1,
    kChannelDown = 0x2,
    kChannelReleased = 0x4, // released this frame
    kChannelPressed = 0x8,  // pressed this frame
};

// The input channels as their readers see them in a frame. The input system implements it over its
// devices and bindings.
class InputChannels {
public:
    virtual ~InputChannels() = default;

    // The channel's InputChannelState bits this frame.
    virtual uint32_t ChannelState(int32_t channel) const = 0;
    // Marks the channel's press as used, so that no later reader sees it this frame.
    virtual void ConsumeChannel(int32_t channel) = 0;
};

// The debug console's keys, read once per frame by the main layer: the open keys make a closed console
// active, and while it is active the channels below drive the console stack. The four stepping
// operations repeat while their channel is held, at most once per kRepeatMicroseconds between them.
class ConsoleKeys {
public:
    enum Channel : int32_t {
        kPadOpenHold = 0,  // with kPadOpenPress, opens the console while the debug flag below is set
        kPadOpenPress = 2,
        kOpenHold = 45,    // held, with kOpenPress pressed: opens the console
        kOpenPress = 46,
        kActivateChannel = 47,
        kPreviousChannel = 48,
        kNextChannel = 49,
        kIncreaseChannel = 50,
        kDecreaseChannel = 51,
        kBackChannel = 52,
    };
    static constexpr uint32_t kRepeatMicroseconds = 250000;
    // "Debug Common" flag 27 lets the pad open the console.
    static constexpr uint32_t kPadOpenGroup = 5;
    static constexpr uint32_t kPadOpenFlag = 27;

    virtual ~ConsoleKeys() = default;

    // Runs this frame's console keys on the console stack. Answers true while the console is (or was
    // during this frame) active: the caller then keeps the input from everything else.
    bool Update(InputChannels& channels);

protected:
    // The pad opened the console: the game pauses through its own switches, which the owner clears.
    virtual void OnOpenedFromPad() {}
    // The console closed: the owner sets every creature time scale back to 1.
    virtual void OnClosed() {}

private:
    using StackOperation = bool (ConsoleUIStack::*)();

    void Repeat(ConsoleUIStack& stack, StackOperation operation);

    bool m_stepped = false;  // whether a step has been taken yet
    uint64_t m_lastStep = 0; // cycle stamp of the last step
};

} // namespace vyk
