#pragma once

// The script value type "Timer": a countdown of game time that, run out, raises the timer event of the
// script object listening to it and may start again with its period. A timer runs on its own in the
// script manager's free-running set, or as the sequence a script thread waits on.

#include "game/script/binding/ScriptWords.h"
#include "game/script/natives/ValueTypes.h"
#include "vykScript/runtime/NativeType.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/time/Sequence.h"

#include <cstdint>

class TimerSequence;

// A Timer variable's value, counted: its variable holds one reference. Remaining is 0 while it is not
// running. It and its sequence point at each other; whichever goes first clears the other's pointer.
class TimerObject final : public vyk::TaggedRefCount<vyk::AllocKind::Game> {
public:
    TimerObject();
    ~TimerObject() override;

    // Arms the timer for s seconds, again every s seconds when it repeats: its sequence is set up again,
    // or made when it has none. True when the sequence is new.
    bool Arm(float seconds, bool repeat);
    // Remaining 0, and the sequence let go (it stops running and its owner ends it).
    void Stop();
    void SetListener(vyk::ScriptObject* listener);
    // The script object told when the timer runs out; null when none or when it has gone.
    vyk::ScriptObject* Listener() const { return m_listener ? m_listener->Get() : nullptr; }
    TimerSequence* Sequence() const { return m_sequence; }
    // A number no other timer of this run has.
    int32_t Id() const { return m_id; }

    float remaining = 0.0f;

private:
    friend class TimerSequence;

    TimerSequence* m_sequence = nullptr;
    vyk::RefCountPtr<vyk::ScriptHandle> m_listener;
    int32_t m_id;
};

// Counts its timer down by the frame time. Below 0 the timer lands on 0 and tells its listener; on 0 it
// starts again with its period, or stops. Landing exactly on 0 tells the listener too: a timer whose time
// the frames divide evenly would otherwise never tell it.
class TimerSequence final : public vyk::Sequence {
public:
    static void* operator new(size_t size) { return vyk::Alloc(size, vyk::AllocKind::Game); }
    static void operator delete(void* block) { vyk::Free(block); }

    ~TimerSequence() override;

    void Stop() override { delete this; }
    bool IsRunning() override { return m_timer && m_timer->remaining != 0.0f; }
    // The argument is the frame time in seconds, as float bits.
    void Update(uintptr_t argument) override;

    TimerObject* Timer() const { return m_timer; }
    float Period() const { return m_period; }

private:
    friend class TimerObject;

    TimerObject* m_timer = nullptr;
    float m_period = 0.0f;
};

// Timer constants are not kept.
class NTtimer final : public UnkeptConstantsType {
public:
    using Slot = scriptwords::NativeSlot<TimerObject>;

    NTtimer() : UnkeptConstantsType("Timer") {}

    // A new stopped timer; the initial value is not used.
    void CreateValue(vyk::ScriptWord* slot, vyk::ScriptWord source) override;
    void DestroyValue(vyk::ScriptWord* slot) override;
    void AssignValue(vyk::ScriptWord* slot, vyk::ScriptWord source) override;
    bool BindNatives(vyk::ScriptType* type) override;

    static void SetListener(Slot self, vyk::ScriptObject* listener);
    // Declared Run: "start" is a word of the language. A new sequence runs in the free-running set.
    static void Run(Slot self, float seconds, bool repeat);
    static void Stop(Slot self);
    static bool IsRunning(Slot self);
    // 0 for an empty variable.
    static int32_t Id(Slot self);
    // Arms the timer and hands its sequence to the waiting thread.
    static vyk::Sequence* Wait(Slot self, float seconds, bool repeat);
};
