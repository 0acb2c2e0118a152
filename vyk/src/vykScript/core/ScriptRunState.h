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

    // The outermost run starts the loop count again.
    void BeginRun()
    {
        if (runDepth++ == 0)
            loopPasses = 0;
    }
    void EndRun() { --runDepth; }
    // The outermost update outside any run starts the update's loop count again.
    void BeginUpdate()
    {
        if (updateDepth++ == 0 && runDepth == 0)
            updatePasses = 0;
    }
    void EndUpdate() { --updateDepth; }
};

// Counts a run or an update for the length of a scope.
template <void (ScriptRunState::*Begin)(), void (ScriptRunState::*End)()>
class ScriptRunScope {
public:
    explicit ScriptRunScope(ScriptRunState& state) : m_state(state) { (m_state.*Begin)(); }
    ~ScriptRunScope() { (m_state.*End)(); }
    ScriptRunScope(const ScriptRunScope&) = delete;
    ScriptRunScope& operator=(const ScriptRunScope&) = delete;

private:
    ScriptRunState& m_state;
};
using RunScope = ScriptRunScope<&ScriptRunState::BeginRun, &ScriptRunState::EndRun>;
using UpdateScope = ScriptRunScope<&ScriptRunState::BeginUpdate, &ScriptRunState::EndUpdate>;

} // namespace vyk
