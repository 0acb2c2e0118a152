#pragma once

#include <cstdint>

namespace vyk {

// The side of the render device that the main loop drives: the bracket around each frame's drawing, the
// debug-text lines of the statistics overlay and the device's own per-frame timings.
class FrameDevice {
public:
    static constexpr int kCounterCount = 5;

    virtual ~FrameDevice() = default;

    virtual void BeginFrame() {}
    // Presents the frame; this is also where the window's messages are pumped.
    virtual void EndFrame() = 0;
    // Told when the game is asked to quit.
    virtual void OnQuit(int32_t /*reason*/) {}
    // One line of debug text over the frame.
    virtual void PrintLine(const char* /*text*/) {}
    // The device's per-frame scene and draw timings in microseconds, cleared by the call.
    virtual void TakeFrameCounters(uint32_t counters[kCounterCount])
    {
        for (int i = 0; i < kCounterCount; ++i)
            counters[i] = 0;
    }
};

} // namespace vyk
