#pragma once

#include "game/script/classes/PooledList.h"
#include "game/script/classes/_Sbasescript.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/time/Sequence.h"

// The root of the game's script classes' engine side: a script object with the natives every script
// has, that keeps references to the objects made in its scope, newest first, until it goes or deletes
// them, and that can be run as a sequence.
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

    // Waits on a script object: it runs while the object lives and has a thread. It holds the object's
    // weak handle, so an object deleted meanwhile ends it.
    class JoinSequence final : public vyk::Sequence {
    public:
        explicit JoinSequence(vyk::ScriptObject* joined);

        void Stop() override { delete this; }
        bool IsRunning() override;
        void Update(uintptr_t) override {}

    private:
        vyk::RefCountPtr<vyk::ScriptHandle> m_joined;
    };

    using ScopeList = PooledList<vyk::RefCountPtr<vyk::ScriptObject>>;

    static constexpr const char* kNotInScope = "scope.Del(object): object was not created within given scope";

    explicit Sbasescript(vyk::ScriptType* type);
    // Lets go of the scope's objects, newest first.
    ~Sbasescript() override;

    // The object's sequence, with a reference for whoever holds it until it is stopped.
    vyk::Sequence* TakeSequence();
    // Keeps a reference to an object a native made on this object's behalf (null is passed by).
    void AddToScope(vyk::ScriptObject* object);
    const ScopeList& Scope() const { return m_scope; }

    // The natives of "basescript".
    Sbasescript* Self() { return this; }
    int32_t GetState() { return CurrentState(); }
    bool IsNull(Sbasescript* o) { return o == nullptr; }
    bool IsSame(Sbasescript* a, Sbasescript* b) { return a == b; }
    // Removes the newest scope entry of the object and lets go of it; a message when there is none.
    void Del(Sbasescript* o);
    bool IsRunning() { return Thread() != nullptr; }
    vyk::Sequence* Join(vyk::ScriptObject* owner);
    scriptwords::Owned<vyk::Vec3> MakePosition(float x, float y, float z) { return {{x, y, z}}; }
    scriptwords::Owned<vyk::Vec3> MakeRotation(float x, float y, float z);
    scriptwords::Owned<vyk::Vec4> MakeColor(float r, float g, float b, float a) { return {{r, g, b, a}}; }
    void Print(const vyk::String& text);
    void PrintFloat(float value);
    void Trace(const vyk::String&) {}
    void TraceValue(int32_t) {}
    float RandomFloat(float low, float high);
    int32_t RandomInt(int32_t low, int32_t high);
    float Distance(scriptwords::NativeSlot<vyk::Vec3> a, scriptwords::NativeSlot<vyk::Vec3> b);
    float DegToRad(float degrees) { return degrees * NTrotation::kDegreesToRadians; }
    float RadToDeg(float radians) { return radians * NTrotation::kRadiansToDegrees; }
    // Queues an event code for the object's script to take up (0: the blocked-attack hint). The base keeps
    // none; the classes whose scripts answer such events keep a list of them.
    virtual void PushSignal(int32_t /*code*/) {}

private:
    ScriptSequence m_sequence{this};
    ScopeList m_scope;
};
