/*
 * Counts script timers down and raises the timer event of the script object listening to them. The
 * natives reach a counted TimerObject through the variable's slot, and arming it gives it a
 * TimerSequence whose Update takes the frame time off. Run puts a new sequence into the script
 * manager's free-running set, while Wait hands it to the calling thread. Object and sequence point
 * at each other without owning, so each destructor, and Stop, clears the other side's pointer.
 */
#include "game/script/natives/TimerType.h"

#include "game/script/binding/NativeAdapter.h"
#include "game/script/classes/Screaturescript.h"
#include "vykScript/core/ScriptManager.h"

#include <bit>

using scriptbind::Native;
using vyk::ScriptWord;

namespace {

// Raised before use, so the first timer gets 1 and 0 stays free as the answer of Id for an empty
// variable.
int32_t g_lastTimerId = 0;

} // namespace

// TimerObject

TimerObject::TimerObject() : m_id(++g_lastTimerId) {}

TimerObject::~TimerObject()
{
    if (m_sequence)
        m_sequence->m_timer = nullptr;
}

bool TimerObject::Arm(float seconds, bool repeat)
{
    // Run adds the sequence to the script manager only when this is true; arming a timer that
    // already has one must not register it a second time.
    const bool made = m_sequence == nullptr;
    if (made)
        m_sequence = new TimerSequence;
    m_sequence->m_timer = this;
    m_sequence->m_period = repeat ? seconds : 0.0f;
    remaining = seconds;
    return made;
}

void TimerObject::Stop()
{
    // The sequence is not deleted here because its owner may be inside its Update right now.
    // Without a timer it reports itself as not running, and the next Arm makes a fresh one.
    remaining = 0.0f;
    if (m_sequence)
        m_sequence->m_timer = nullptr;
    m_sequence = nullptr;
}

void TimerObject::SetListener(vyk::ScriptObject* listener)
{
    // Null leaves the earlier listener in place. Only the script object's handle is kept.
    if (listener)
        m_listener = vyk::RefCountPtr<vyk::ScriptHandle>(listener->GetHandle());
}

// TimerSequence

TimerSequence::~TimerSequence()
{
    if (m_timer)
        m_timer->m_sequence = nullptr;
}

void TimerSequence::Update(uintptr_t argument)
{
    if (!m_timer)
        return;
    m_timer->remaining -= std::bit_cast<float>(uint32_t(argument));
    if (m_timer->remaining <= 0.0f) {
        m_timer->remaining = 0.0f;
        // The event may stop, re-arm or drop the timer: the variable's reference keeps it while it runs,
        // and this sequence reads its own pointer again afterwards.
        vyk::RefCountPtr<TimerObject> timer(m_timer);
        if (auto* listener = dynamic_cast<Screaturescript*>(timer->Listener())) {
            ScriptWord value = ScriptWord(timer.Get());
            listener->InvokeOnTimerExpired({&value});
        }
    }
    // Covers a timer stopped or destroyed by the event, one not yet run out and one the event
    // armed again; none of them may be reset here.
    if (!m_timer || m_timer->remaining != 0.0f)
        return;
    // The time past the end is dropped: with period 1, 0.25 left and a frame of 0.5, the next
    // round starts at 1, not 0.75.
    if (m_period > 0.0f)
        m_timer->remaining = m_period;
    else
        m_timer->Stop();
}

// NTtimer

void NTtimer::CreateValue(ScriptWord* slot, ScriptWord /*source*/)
{
    TimerObject* timer = new TimerObject;
    timer->AddRef();
    vyk::StoreScriptWord(slot, ScriptWord(timer));
}

void NTtimer::DestroyValue(ScriptWord* slot)
{
    if (TimerObject* timer = vyk::LoadScriptPointer<TimerObject>(slot))
        timer->ReleaseRef();
    vyk::StoreScriptWord(slot, 0);
}

void NTtimer::AssignValue(ScriptWord* slot, ScriptWord source)
{
    TimerObject* held = vyk::LoadScriptPointer<TimerObject>(slot);
    TimerObject* from = reinterpret_cast<TimerObject*>(source);
    if (held == from)
        return;
    if (from)
        from->AddRef();
    // The slot takes the new pointer before the old timer loses its reference, so it never names a
    // timer that is already gone.
    vyk::StoreScriptWord(slot, source);
    if (held)
        held->ReleaseRef();
}

void NTtimer::SetListener(Slot self, vyk::ScriptObject* listener)
{
    if (TimerObject* timer = self.Value())
        timer->SetListener(listener);
}

void NTtimer::Run(Slot self, float seconds, bool repeat)
{
    TimerObject* timer = self.Value();
    if (!timer || !timer->Arm(seconds, repeat))
        return;
    if (vyk::ScriptManager* scripts = vyk::ScriptManager::Instance())
        scripts->AddSequence(timer->Sequence());
}

void NTtimer::Stop(Slot self)
{
    if (TimerObject* timer = self.Value())
        timer->Stop();
}

bool NTtimer::IsRunning(Slot self)
{
    const TimerObject* timer = self.Value();
    return timer && timer->remaining != 0.0f;
}

int32_t NTtimer::Id(Slot self)
{
    const TimerObject* timer = self.Value();
    return timer ? timer->Id() : 0;
}

vyk::Sequence* NTtimer::Wait(Slot self, float seconds, bool repeat)
{
    TimerObject* timer = self.Value();
    if (!timer)
        return nullptr;
    // The result is not needed: new or reused, the sequence goes to the thread.
    timer->Arm(seconds, repeat);
    // A sequence that ran free until now is the thread's alone from here: two owners would both update
    // and end it.
    if (vyk::ScriptManager* scripts = vyk::ScriptManager::Instance())
        scripts->RemoveSequence(timer->Sequence());
    return timer->Sequence();
}

bool NTtimer::BindNatives(vyk::ScriptType* type)
{
    static constexpr ClassNative kNatives[] = {
        Native<&SetListener>(0), Native<&Run>(1), Native<&Stop>(2),
        Native<&IsRunning>(3),   Native<&Id>(4),  Native<&Wait>(5),
    };
    return BindTypeNatives(type, kNatives);
}
