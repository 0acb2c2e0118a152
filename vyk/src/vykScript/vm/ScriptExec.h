#pragma once

#include "vykScript/core/ScriptSlot.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/vm/ScriptFrameStack.h"
#include "vykSys/containers/Array.h"
#include "vykSys/time/Sequence.h"

#include <cstdint>

namespace vyk {

class ScriptMethod;

// One activation of a script method in a thread. A spawned block's frame shares the storage of the
// frame that spawned it (its locals and its operand-stack words) and owns none; that frame stops it
// before its storage goes.
struct ScriptFrame {
    enum Kind : int32_t { kSequence = 0, kSpawned = 1, kFunction = 2, kEvent = 3 };

    // The kind of a frame for a method of a declared kind (ScriptMethodDecl::Kind); -1 for none.
    static int32_t KindOf(uint8_t methodKind)
    {
        constexpr int32_t kinds[] = {kFunction, kEvent, kSequence};
        return methodKind < 3 ? kinds[methodKind] : -1;
    }

    ScriptFrame* below = nullptr; // the caller's frame in the same thread
    int32_t kind = kFunction;
    bool waiting = false; // the thread yielded until the frame's children have finished
    ScriptObject* object = nullptr; // self
    const uint32_t* ip = nullptr;   // the next code word
    int32_t top = -1;               // index of the top operand
    ScriptWord* stack = nullptr;
    uint8_t* locals = nullptr;
    const ScriptMethod* method = nullptr;
    // Child threads and engine sequences, in the order they were started.
    Array<Sequence*> children{AllocKind::ScriptInst};
};

// A script thread: a stack of frames executing code words, updated once per step until its last frame
// ends. It yields at sleeps, latent calls and parallel blocks, and stops running as soon as its owner has
// a state change pending, which the owner then carries out. Frames and their storage come from the
// thread's own frame stack.
class ScriptExec : public Sequence {
public:
    // Frames above this depth end the calling frame with a warning instead of growing without end;
    // threads nested inside one another (latent calls and spawned blocks run their first step at once)
    // are bounded alike.
    static constexpr int32_t kMaxFrames = 1000;
    static constexpr int32_t kMaxNesting = 256;
    // Loop passes in one interpreter run, and in one update of a thread whatever it calls.
    static constexpr int32_t kLoopLimit = 10000;
    static constexpr int32_t kUpdateLoopLimit = 1000000;

    // One frame for the method on object as self, with count argument words and the caller's result
    // address (null when none); a thread without frames for a native method, no object, or an unknown
    // method kind. It runs first when updated. The owner's state changes stop the thread.
    ScriptExec(ScriptObject* owner, ScriptObject* object, const ScriptMethod* method, int32_t count,
               const ScriptWord* arguments, void* result);
    // A thread for a spawned block: one frame sharing the parent frame's self, code position and storage.
    ScriptExec(ScriptObject* owner, const ScriptFrame& parent);
    ~ScriptExec() override;

    ScriptExec(const ScriptExec&) = delete;
    ScriptExec& operator=(const ScriptExec&) = delete;

    static void* operator new(size_t size) { return Alloc(size, AllocKind::ScriptInst); }
    static void operator delete(void* block) { Free(block); }

    // Deletes the thread.
    void Stop() override { delete this; }
    bool IsRunning() override { return m_top != nullptr; }
    // Updates the top frame's children, then runs the thread until it yields, ends or its owner has a
    // state change pending. Without a script manager the thread waits.
    void Update(ScriptWord argument) override;

    ScriptObject* Owner() const { return m_owner; }
    ScriptFrame* TopFrame() const { return m_top; }
    int32_t FrameCount() const { return m_frameCount; }

private:
    // Runs the top frame, the frames it calls and those it returns to, until the thread yields (false),
    // or has no frame left or its owner has a state change pending (true). It counts in the script
    // manager's run state, inside a run scope; outermost: no other run is active on the native stack.
    bool Run(bool outermost);
    bool OwnerPending() const { return m_owner && m_owner->HasPendingState(); }

    void PushFrame(ScriptObject* object, const ScriptMethod* method, int32_t count, const ScriptWord* arguments,
                   void* result);
    void PopFrame();
    // The same, for the run loop's own calls and returns, where they are compiled in place.
    __attribute__((always_inline)) void PushFrameInline(ScriptObject* object, const ScriptMethod* method,
                                                        int32_t count, const ScriptWord* arguments, void* result);
    __attribute__((always_inline)) void PopFrameInline();
    // A call, wait or start word of one family (call 0, wait 1, start 2) and receiver form, with ip at its
    // next words; answers what the frame does next.
    enum class CallOutcome { kGoOn, kRunNewFrame, kEndFrame, kYield };
    template <int Family, int Form>
    CallOutcome Call(uint32_t word, ScriptFrame& frame);
    // Adds a child to the frame and updates it once; false (with a warning, the child stopped) when
    // threads are nested too deeply.
    bool StartChild(Sequence* child, ScriptFrame& frame);
    // Child threads of this thread's owner, for a latent call and for a spawned block. Made out of line:
    // the clean-up of a new-expression inside the run loop would take a register from it for a frame
    // pointer.
    [[gnu::noinline]] ScriptExec* NewThread(ScriptObject* object, const ScriptMethod* method, int32_t count,
                                            const ScriptWord* arguments);
    [[gnu::noinline]] ScriptExec* NewBlockThread(const ScriptFrame& parent);
    enum class Runaway { kLoop, kFrames, kNesting };
    // The runaway warning, naming the frame's type and method.
    static void Warn(Runaway runaway, const ScriptFrame& frame);


    ScriptObject* m_owner;
    ScriptFrame* m_top = nullptr;
    int32_t m_frameCount = 0;
    ScriptFrameStack m_frames;
};

} // namespace vyk
