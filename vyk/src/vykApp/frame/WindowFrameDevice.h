#pragma once

#include "vykApp/frame/FrameDevice.h"
#include "vykApp/frame/FramePacer.h"

namespace vyk {

// The frame device of a game that draws nothing: the end of each frame pumps the window's messages
// and then waits out the rest of a 1/60 s frame, since there is no picture whose presentation would
// hold the loop to the display's pace.
class WindowFrameDevice : public FrameDevice {
public:
    static constexpr double kFramesPerSecond = 60.0;

    void EndFrame() override;

private:
    FramePacer m_pacer{kFramesPerSecond};
};

} // namespace vyk
