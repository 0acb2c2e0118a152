/*
 * Runs script methods as threads that keep their place between updates. An update first steps the
 * top frame's children and then, unless that frame still waits for them, hands control to Run.
 * Threads started from inside a run go through StartChild, which uses the depth in the manager's
 * run state to bound the nesting. The ScriptObject members are the way in from outside: they call
 * a native method directly, or give a scripted one a thread.
 */
#include "vykScript/vm/ScriptExec.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/ScriptMethod.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/vm/ScriptOpcode.h"
#include "vykSys/log/DebugLog.h"

#include <new>

namespace vyk {

ScriptExec::ScriptExec(ScriptObject* owner, ScriptObject* object, const ScriptMethod* method, int32_t count,
                       const ScriptWord* arguments, void* result)
    : m_owner(owner)
{
    // If a check fails, m_top stays null and the thread counts as finished from the start. The
    // kind test is >= 0 because kSequence is 0: declared kind 2 gives 0 and passes, while 3 gives
    // -1.
    if (object && method && !method->IsNative() && method->declaration &&
        ScriptFrame::KindOf(method->declaration->kind) >= 0)
        PushFrame(object, method, count, arguments, result);
}

ScriptExec::ScriptExec(ScriptObject* owner, const ScriptFrame& parent) : m_owner(owner)
{
    auto* frame = new (m_frames.Push(sizeof(ScriptFrame))) ScriptFrame;
    frame->kind = ScriptFrame::kSpawned;
    frame->object = parent.object;
    // The position is copied, so block and parent advance separately from here, while stack and
    // locals point into the parent's storage.
    frame->ip = parent.ip;
    frame->stack = parent.stack;
    frame->locals = parent.locals;
    frame->method = parent.method;
    m_top = frame;
    m_frameCount = 1;
}

ScriptExec::~ScriptExec()
{
    // Frames go from the top down, since the frame stack takes its blocks back in last-in
    // first-out order.
    while (m_top)
        PopFrame();
}

void ScriptExec::Update(ScriptWord argument)
{
    ScriptManager* manager = ScriptManager::Instance();
    if (!m_top || !manager)
        return;
    ScriptRunState& run = manager->RunState();
    UpdateScope update(run);
    ScriptFrame* frame = m_top;
    for (int32_t i = 0; i < frame->children.Count();) {
        Sequence* child = frame->children[i];
        child->Update(argument);
        if (!child->IsRunning()) {
            // The child leaves the list before Stop, which may delete it. The index stays: when
            // slot 1 is emptied, the child that takes its place is updated next.
            frame->children.RemoveAt(i);
            child->Stop();
        } else {
            ++i;
        }
        // A child's step can leave the owner with a state change pending; the remaining children
        // are then not updated.
        if (OwnerPending())
            return;
    }
    if (frame->waiting) {
        if (!frame->children.IsEmpty())
            return;
        frame->waiting = false;
    }
    while (m_top && !OwnerPending()) {
        RunScope scope(run);
        // The scope above has already counted this run, so a depth of 1 means that no other run is
        // active.
        if (!Run(run.runDepth == 1))
            return;
    }
}

bool ScriptExec::StartChild(Sequence* child, ScriptFrame& frame)
{
    // Children start inside a run, which only runs while there is a manager.
    if (ScriptManager::Instance()->RunState().runDepth >= kMaxNesting) {
        // The child was handed over to this function, so a refusal must dispose of it. A depth of
        // 255 still admits a child, 256 does not.
        child->Stop();
        Warn(Runaway::kNesting, frame);
        return false;
    }
    // A child that finishes in this first step stays listed until the thread's next update removes
    // it.
    frame.children.Add(child);
    child->Update(0);
    return true;
}

ScriptExec* ScriptExec::NewThread(ScriptObject* object, const ScriptMethod* method, int32_t count,
                                  const ScriptWord* arguments)
{
    return new ScriptExec(m_owner, object, method, count, arguments, nullptr);
}

ScriptExec* ScriptExec::NewBlockThread(const ScriptFrame& parent) { return new ScriptExec(m_owner, parent); }

void ScriptExec::Warn(Runaway runaway, const ScriptFrame& frame)
{
    const ScriptManager* manager = ScriptManager::Instance();
    const ScriptType* type = frame.object ? frame.object->Type() : nullptr;
    const ScriptMethodDecl* declaration = frame.method ? frame.method->declaration : nullptr;
    const char* typeName = manager && type ? manager->GetName(type->Name().spelled).CText() : "";
    const char* methodName = manager && declaration ? manager->GetName(declaration->name.spelled).CText() : "";
    switch (runaway) {
    case Runaway::kLoop: DebugPrint("WARNING: Scripted loop ran too long: %s, %s\n", typeName, methodName); break;
    case Runaway::kFrames: DebugPrint("WARNING: Script calls nested too deeply: %s, %s\n", typeName, methodName); break;
    case Runaway::kNesting: DebugPrint("WARNING: Script threads nested too deeply: %s, %s\n", typeName, methodName); break;
    }
}

// A script object's methods start on threads of the interpreter: these members of ScriptObject are
// defined here, above the objects, with the threads they make.

void ScriptObject::StartStateThread()
{
    // This comes first because the assignments below overwrite m_thread without stopping what it
    // held.
    EndThread();
    ScriptMethod* start = GetMethod(CurrentState(), 0);
    if (!start)
        return;
    if (start->IsNative()) {
        if (start->nativeSequence)
            m_thread = start->nativeSequence(this, this, 0, nullptr);
        return;
    }
    m_thread = new ScriptExec(this, this, start, 0, nullptr, nullptr);
}

ScriptWord ScriptObject::CallMethod(const ScriptMethod* method, int32_t count, const ScriptWord* arguments,
                                    void* result)
{
    if (!method)
        return 0;
    if (method->IsNative())
        return method->nativeFunction ? method->nativeFunction(this, count, arguments, result) : 0;
    // The thread lives for this call alone: it runs to the method's end or its first yield, and what
    // would come after the yield never runs.
    ScriptExec thread(Running(), this, method, count, arguments, result);
    // A scripted method delivers its value through result; the returned word is 0 either way.
    thread.Update(0);
    return 0;
}

Sequence* ScriptObject::StartMethod(const ScriptMethod* method, ScriptObject* owner, int32_t count,
                                    const ScriptWord* arguments)
{
    if (!method)
        return nullptr;
    if (method->IsNative())
        return method->nativeSequence ? method->nativeSequence(this, owner, count, arguments) : nullptr;
    auto* thread = new ScriptExec(owner, this, method, count, arguments, nullptr);
    // The first step runs before the caller has the pointer, so the thread returned may already
    // have finished.
    thread->Update(0);
    return thread;
}

} // namespace vyk
