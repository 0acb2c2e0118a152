#pragma once

#include <cstdint>

namespace vyk {

class ScriptObject;

// What the interpreter keeps across the threads it runs, all on the main thread: the stack of the
// objects whose code runs now, and the counts its runaway checks compare with their limits. The script
// manager owns the one run state; without a manager no script thread runs.
struct ScriptRunState {
    static constexpr int32_t kMaxRunning = 20;

    // Entry 0 stays null: the running object of an empty stack.
    ScriptObject* running[kMaxRunning + 1] = {};
    int32_t runningDepth = 0;
    // The runs active on the native stack and the loop passes since the outermost of them began; the
    // updates active and the loop passes since the outermost of them began.
    int32_t runDepth = 0;
    int32_t loopPasses = 0;
    int32_t updateDepth = 0;
    int32_t updatePasses = 0;
};

} // namespace vyk
