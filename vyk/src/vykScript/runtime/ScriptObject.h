#pragma once

#include "vykScript/core/ScriptRunState.h"
#include "vykScript/core/ScriptSlot.h"
#include "vykSys/containers/Handle.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/debug/DebugTable.h"

#include <cstdint>

namespace vyk {

class ScriptMethod;
class ScriptObject;
class ScriptType;
class Sequence;

using ScriptHandle = Handle<ScriptObject>;

// An instance of a script type: its instance data (byte 0 the current state) and its root thread, the
// start method of the current state. A state change asked for while the object's own code runs is only
// recorded as pending; the running thread notices it, stops, and the change happens when control is
// back in RunThread. The objects whose code runs now stand on the running-object stack, which holds at
// most kMaxRunning of them. References to an object go through its handle, which reads null once the
// object is gone.
class ScriptObject : public TaggedRefCount<AllocKind::ScriptInst> {
public:
    static constexpr int32_t kMaxRunning = ScriptRunState::kMaxRunning;

    // Not started; instance data when the type is compiled.
    explicit ScriptObject(ScriptType* type);
    ~ScriptObject() override;

    ScriptObject(const ScriptObject&) = delete;
    ScriptObject& operator=(const ScriptObject&) = delete;

    // Runs the start method of state 0; nothing (with a trace) in any other state.
    virtual void StartObject();
    // Stops the thread; the object is back in state 0 with no pending state.
    virtual void StopObject();
    // Runs the thread one step, when there is one. Engine classes may skip it while paused.
    virtual void Resume(ScriptWord argument);
    // Asks for a state change: ignored unless 0 < state < the number of states; left pending while the
    // object is running, else done at once.
    virtual void GotoState(int32_t state);
    // Called after every state change.
    virtual void OnStateChanged() {}

    ScriptHandle* GetHandle() const { return m_handle.Get().Get(); }
    ScriptType* Type() const { return m_type.Get(); }
    // Null while the type is not compiled.
    uint8_t* Data() const { return m_data; }
    int32_t CurrentState() const { return m_data ? m_data[0] : 0; }
    int32_t PendingState() const { return m_pendingState; }
    bool HasPendingState() const { return m_pendingState != 0; }
    Sequence* Thread() const { return m_thread; }

    // Instance data with every data member at its initial value (a member redeclared by a subtype gets
    // the subtype's); and its destruction.
    void InitData();
    void FreeData();

    // Takes a new root thread, stopping the old one; refused (false) while the object is running.
    bool SetThread(Sequence* thread);
    void StartStateThread();
    // Updates the thread with the object on the running-object stack, drops a finished thread and
    // carries out a pending state change.
    void RunThread(ScriptWord argument);
    // Ends the thread and all it started, switches to the pending state and makes its start thread,
    // which first runs at the next Resume.
    void ChangeState();

    // The method for a dispatch index in a state of the object's type, or null.
    ScriptMethod* GetMethod(int32_t state, int32_t index) const;
    bool IsA(uint16_t key) const;

    // Calls from the engine (defined with the interpreter's threads, vm/ScriptExec.cpp, as is
    // StartStateThread). Arguments are words in parameter order: script references as object
    // pointers, strings as String pointers, floats as their bits, native values as the addresses of
    // their slots. Null methods give null.
    // Runs a method on the object at once. A native one is called and its answer returned. A script one
    // runs on a thread of its own whose owner is the object running now (null when none): it runs until
    // it ends or first yields, and the rest never runs; nothing runs at all while that owner has a state
    // change pending. Its result arrives at result (null when none wanted); the answer means nothing.
    ScriptWord CallMethod(const ScriptMethod* method, int32_t count, const ScriptWord* arguments, void* result);
    // Starts a sequence method for the owner: a native one's sequence as the native made it, not yet
    // updated; a script one as a new thread already updated once, perhaps finished. The caller holds the
    // answer and stops it.
    Sequence* StartMethod(const ScriptMethod* method, ScriptObject* owner, int32_t count,
                          const ScriptWord* arguments);
    // Lookups by name key; false when there is no such name. The index of a state of the type; the
    // dispatch index of the first declaration of the name in the type, then its super types; the offset
    // of the first data member of the name, the same way.
    bool FindState(uint16_t key, int32_t& index) const;
    bool FindMethodIndex(uint16_t key, int32_t& index) const;
    bool FindDataOffset(uint16_t key, uint32_t& offset) const;

    // The "Script Objects" view: its columns, and this object's row under them.
    static void GetTableColumns(Array<Debug::TableColumn>& columns);
    void GetTableRow(Array<Debug::TableCell>& cells) const;

    // The running-object stack of the script manager's run state. A push beyond kMaxRunning objects
    // prints a message and is refused (false), as is every push while there is no manager; only a push
    // that succeeded is popped.
    static bool PushThread(ScriptObject* object);
    static void PopThread();
    // The object whose code runs now, or null.
    static ScriptObject* Running();
    static int32_t RunningDepth();
    bool IsOnRunningStack() const;

private:
    // Stops and clears the root thread.
    void EndThread();

    HandleOwner<ScriptObject> m_handle;
    RefCountPtr<ScriptType> m_type;
    uint8_t* m_data = nullptr;
    int32_t m_pendingState = 0;
    Sequence* m_thread = nullptr;
};

// Keeps an object on the running-object stack for a scope; a refused push leaves it off.
class RunningObjectScope {
public:
    explicit RunningObjectScope(ScriptObject* object) : m_pushed(ScriptObject::PushThread(object)) {}
    ~RunningObjectScope()
    {
        if (m_pushed)
            ScriptObject::PopThread();
    }
    RunningObjectScope(const RunningObjectScope&) = delete;
    RunningObjectScope& operator=(const RunningObjectScope&) = delete;

    bool Pushed() const { return m_pushed; }

private:
    bool m_pushed;
};

} // namespace vyk
