#pragma once

#include "vykApp/frame/FrameDevice.h"
#include "vykSys/time/Timer.h"

namespace vyk {

// The frame device of a game that draws nothing yet: the end of each frame pumps the window's messages
// and then waits out the rest of a 1/60 s frame, since there is no picture whose presentation would
// hold the loop to the display's pace.
class WindowFrameDevice : public FrameDevice {
public:
    static constexpr int64_t kFrameMicroseconds = 16667;

    void EndFrame() override;

private:
    PerfTicks m_lastEnd = 0;
};

} // namespace vyk
