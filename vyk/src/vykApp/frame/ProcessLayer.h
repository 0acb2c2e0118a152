#pragma once

namespace vyk {

// One layer of the main loop: the loop hands it each frame's time step, asks whether it is finished,
// and has it draw the frame. The in-game layer runs the whole simulation frame.
class ProcessLayer {
public:
    virtual ~ProcessLayer() = default;

    // Deletes a layer; nothing for null.
    static void Delete(ProcessLayer* layer) { delete layer; }

    // Runs one frame of dt seconds.
    virtual void Update(float dt) = 0;
    // True ends the main loop after this frame's update, before the frame is drawn.
    virtual bool IsFinished() = 0;
    // Seconds of the last frame to leave out of its measured time (time spent stopped in a debugger).
    virtual float ExcludedTime() { return 0.0f; }
    virtual void Draw() {}
    // Draws the frame again when the window asks for it.
    virtual void Paint() {}
};

} // namespace vyk
