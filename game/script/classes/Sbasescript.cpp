#include "game/script/classes/Sbasescript.h"

void Sbasescript::ScriptSequence::Stop()
{
    m_owner->ReleaseRef();
}

bool Sbasescript::ScriptSequence::IsRunning()
{
    return m_owner->Thread() != nullptr || m_owner->HasPendingState();
}

void Sbasescript::ScriptSequence::Update(uintptr_t argument)
{
    m_owner->Resume(argument);
}

Sbasescript::Sbasescript(vyk::ScriptType* type) : _Sbasescript(type), m_held(vyk::AllocKind::ScriptInst) {}

vyk::Sequence* Sbasescript::TakeSequence()
{
    AddRef();
    return &m_sequence;
}

void Sbasescript::Hold(vyk::ScriptObject* object)
{
    if (object)
        m_held.Insert(0, vyk::RefCountPtr<vyk::ScriptObject>(object));
}
