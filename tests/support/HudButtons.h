#pragma once

#include "game/input/Input.h"
#include "tests/support/FakeInput.h"

#include <cstdint>

// The game's Input (made for the test, over no gamepad) with its HUD channels 115 to 122 read from a
// source the test presses by hand. Press makes a channel pressed this frame and held after it; Release
// makes it released this frame and up after it. Frame updates every source: what Input reads until the
// next Frame.
class HudButtons {
public:
    static constexpr int32_t kFirstChannel = 115;
    static constexpr int32_t kLastChannel = 122;
    // The channels' buttons: the arrow keys or the d-pad, then back and choose.
    static constexpr int32_t kPause = 116;
    static constexpr int32_t kLeft = 117;
    static constexpr int32_t kRight = 118;
    static constexpr int32_t kUp = 119;
    static constexpr int32_t kDown = 120;
    static constexpr int32_t kBack = 121;
    static constexpr int32_t kChoose = 122;

    HudButtons()
    {
        Input::Create();
        for (int32_t channel = kFirstChannel; channel <= kLastChannel; ++channel)
            Input::Instance()->SetDigital(channel, &source, channel);
    }
    ~HudButtons() { Input::Destroy(); }
    HudButtons(const HudButtons&) = delete;
    HudButtons& operator=(const HudButtons&) = delete;

    void Press(int32_t channel) { source.digital[channel] = vyk::DigitalDown | vyk::DigitalPressed; }
    void Release(int32_t channel) { source.digital[channel] = vyk::DigitalUp | vyk::DigitalReleased; }
    void Frame()
    {
        vyk::ChannelSource::UpdateAll();
        for (auto& [channel, state] : source.digital)
            state = (state & vyk::DigitalDown) ? vyk::DigitalDown : vyk::DigitalUp;
    }

    FakeChannelSource source;
};
