#pragma once

#include "vykSys/containers/Array.h"

#include <cstdint>

namespace vyk {

template <typename S>
class GenericEntity;

// One state of a GenericEntity's machine. A state belongs to one entity from its construction to its
// destruction: it joins the entity's list of states as it is made and leaves it as it goes.
template <typename E>
class GenericState {
public:
    explicit GenericState(E* entity) : m_entity(entity)
    {
        if (m_entity)
            m_entity->JoinStates(this);
        SetEntity(entity);
        OnEntityAttached();
    }
    virtual ~GenericState()
    {
        if (m_entity)
            m_entity->LeaveStates(this);
        SetEntity(nullptr);
        OnEntityDetached();
    }
    GenericState(const GenericState&) = delete;
    GenericState& operator=(const GenericState&) = delete;

    virtual void SetEntity(E* entity) { m_entity = entity; }
    virtual void OnEntityAttached() {}
    virtual void OnEntityDetached() {}
    // Called instead of Enter when the state was pending and another pending state replaced it.
    virtual void Discard() {}
    virtual void Enter() {}
    virtual void Exit() {}

    E* Entity() const { return m_entity; }

private:
    E* m_entity;
};

// The owner of a state machine of S states: a current state and a pending one, which becomes current
// when it is applied (the owner chooses when: a machine never changes state in the middle of a state's
// own call). An owned pending state that is replaced before it was applied is discarded and deleted.
template <typename S>
class GenericEntity {
public:
    GenericEntity() = default;
    virtual ~GenericEntity()
    {
        if (m_ownsPending)
            delete m_pending;
    }
    GenericEntity(const GenericEntity&) = delete;
    GenericEntity& operator=(const GenericEntity&) = delete;

    S* CurrentState() const { return m_current; }
    S* PendingState() const { return m_pending; }
    bool HasPendingState() const { return m_hasPending; }
    // Null asks for no state at all; owns: the entity deletes the state if it never becomes current.
    void SetPendingState(S* state, bool owns)
    {
        if (m_hasPending && m_pending && m_pending != state) {
            m_pending->Discard();
            if (m_ownsPending)
                delete m_pending;
        }
        m_pending = state;
        m_ownsPending = owns;
        m_hasPending = true;
    }
    // The pending state becomes current: the old one exits, the new one enters.
    void ApplyPendingState()
    {
        if (!m_hasPending)
            return;
        if (!m_current && !m_pending)
            OnStatesStart();
        S* next = m_pending;
        m_pending = nullptr;
        m_ownsPending = false;
        m_hasPending = false;
        if (m_current)
            m_current->Exit();
        m_current = next;
        if (m_current)
            m_current->Enter();
        if (!m_current)
            OnStatesStop();
    }
    int32_t StateCount() const { return m_states.Count(); }

protected:
    // Empty hooks: start when a machine with no state at all applies one, stop when it is left without.
    virtual void OnStatesStart() {}
    virtual void OnStatesStop() {}

private:
    template <typename E>
    friend class GenericState;

    // States join from their base's constructor, before they are of their full type, so the list keeps
    // them by identity only.
    void JoinStates(const void* state) { m_states.Add(state); }
    void LeaveStates(const void* state)
    {
        m_states.RemoveFirst(state);
        if (m_current == state)
            m_current = nullptr;
        if (m_pending == state) {
            m_pending = nullptr;
            m_ownsPending = false;
        }
    }

    S* m_current = nullptr;
    S* m_pending = nullptr;
    bool m_ownsPending = false;
    bool m_hasPending = false;
    Array<const void*> m_states{AllocKind::VykSys};
};

} // namespace vyk
