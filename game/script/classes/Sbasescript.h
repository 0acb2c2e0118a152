#pragma once

#include "game/script/classes/_Sbasescript.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/time/Sequence.h"

// The root of the game's script classes' engine side: a script object that keeps references to the
// objects made in its scope, newest first, until it goes, and that can be run as a sequence.
class Sbasescript : public _Sbasescript {
public:
    // The object as a sequence: updating it resumes the object, it runs while the object has a thread or
    // a state change pending, and stopping it gives back the reference its holder took. A script object
    // handed out as a sequence thus lives as long as the sequence is held, and no longer when it was the
    // only holder.
    class ScriptSequence final : public vyk::Sequence {
    public:
        explicit ScriptSequence(Sbasescript* owner) : m_owner(owner) {}

        void Stop() override;
        bool IsRunning() override;
        void Update(uintptr_t argument) override;

    private:
        Sbasescript* m_owner;
    };

    explicit Sbasescript(vyk::ScriptType* type);

    // The object's sequence, with a reference for whoever holds it until it is stopped.
    vyk::Sequence* TakeSequence();
    // Keeps a reference to an object made in this object's scope (null is passed by).
    void Hold(vyk::ScriptObject* object);
    // Newest first; let go, in that order, with the object.
    const vyk::Array<vyk::RefCountPtr<vyk::ScriptObject>>& Held() const { return m_held; }
    // Queues an event code for the object's script to take up (0: the blocked-attack hint). The base keeps
    // none; the classes whose scripts answer such events keep a list of them.
    virtual void PushSignal(int32_t /*code*/) {}

private:
    ScriptSequence m_sequence{this};
    vyk::Array<vyk::RefCountPtr<vyk::ScriptObject>> m_held;
};

