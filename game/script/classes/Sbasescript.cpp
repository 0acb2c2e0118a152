/*
 * Gives script objects their scope, their use as a sequence and the basic natives. An object is
 * handed out as a sequence by TakeSequence, whose reference is paid back when the holder calls
 * Stop, while Join makes a separate sequence that only watches the object. The scope list owns
 * references to objects made for the script and releases them on Del or at destruction.
 */
#include "game/script/classes/Sbasescript.h"

#include "vykScene/creature/DebugMessages.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Random.h"

#include <cmath>
#include <cstdio>

void Sbasescript::ScriptSequence::Stop()
{
    // This may be the last reference, and the sequence is a member of its owner, so nothing of
    // either may be touched afterwards.
    m_owner->ReleaseRef();
}

bool Sbasescript::ScriptSequence::IsRunning()
{
    // The pending state counts too, or an object between two states, without a thread for the
    // moment, would look finished to its holder.
    return m_owner->Thread() != nullptr || m_owner->HasPendingState();
}

void Sbasescript::ScriptSequence::Update(uintptr_t argument)
{
    m_owner->Resume(argument);
}

Sbasescript::JoinSequence::JoinSequence(vyk::ScriptObject* joined)
    : m_joined(joined ? joined->GetHandle() : nullptr)
{
}

bool Sbasescript::JoinSequence::IsRunning()
{
    const vyk::ScriptObject* joined = m_joined ? m_joined->Get() : nullptr;
    return joined && joined->Thread() != nullptr;
}

Sbasescript::Sbasescript(vyk::ScriptType* type) : _Sbasescript(type) {}

Sbasescript::~Sbasescript()
{
    m_scope.Clear();
}

vyk::Sequence* Sbasescript::TakeSequence()
{
    AddRef();
    return &m_sequence;
}

void Sbasescript::AddToScope(vyk::ScriptObject* object)
{
    if (object)
        m_scope.PushFront(vyk::RefCountPtr<vyk::ScriptObject>(object));
}

void Sbasescript::Del(Sbasescript* o)
{
    // The entry may hold the last reference: the object outlives the search.
    const vyk::RefCountPtr<vyk::ScriptObject> held(o);
    // A null object matches no entry and so ends in the message below.
    const bool removed =
        m_scope.RemoveFirst([o](const vyk::RefCountPtr<vyk::ScriptObject>& entry) { return o && entry.Get() == o; });
    if (!removed)
        DebugPrint("%s\n", kNotInScope);
}

vyk::Sequence* Sbasescript::Join(vyk::ScriptObject* /*owner*/)
{
    return new JoinSequence(this);
}

scriptwords::Owned<vyk::Vec3> Sbasescript::MakeRotation(float x, float y, float z)
{
    return {{x * NTrotation::kDegreesToRadians, y * NTrotation::kDegreesToRadians, z * NTrotation::kDegreesToRadians}};
}

void Sbasescript::Print(const vyk::String& text)
{
    vyk::DebugMessages::Add("%s", text.CText());
}

void Sbasescript::PrintFloat(float value)
{
    char text[512];
    std::snprintf(text, sizeof text, "%f", double(value));
    vyk::DebugMessages::Add("%s", text);
}

namespace {

// The next value of the global generator as a fraction of 2^32, in [0, 1] at single precision.
float NextFraction()
{
    // Exactly 1 does occur: a float has 24 significant bits, so integers from 4294967168 up round
    // to 2^32.
    return float(vyk::GlobalRandom.Next()) / 4294967296.0f;
}

} // namespace

float Sbasescript::RandomFloat(float low, float high)
{
    return low + NextFraction() * (high - low);
}

int32_t Sbasescript::RandomInt(int32_t low, int32_t high)
{
    const float fraction = NextFraction();
    // The span of the widest range does not fit in 32 bits.
    const int64_t span = int64_t(high) - int64_t(low) + 1;
    // A fraction of 1 would give low + span, one past high. Otherwise both ends can come up: for 1
    // to 6 the span is 6, and a fraction of 0.5 gives 1 + 3 = 4.
    if (fraction >= 1.0f)
        return high;
    return int32_t(int64_t(low) + int64_t(double(fraction) * double(span)));
}

float Sbasescript::Distance(scriptwords::NativeSlot<vyk::Vec3> a, scriptwords::NativeSlot<vyk::Vec3> b)
{
    const vyk::Vec3* from = a.Value();
    const vyk::Vec3* to = b.Value();
    // A missing point gives the same 0 as two equal points, so a script cannot tell the two cases
    // apart by the result.
    if (!from || !to)
        return 0.0f;
    const float dx = to->x - from->x;
    const float dy = to->y - from->y;
    const float dz = to->z - from->z;
    const float squared = dx * dx + dy * dy + dz * dz;
    return squared == 0.0f ? 0.0f : std::sqrt(squared);
}
