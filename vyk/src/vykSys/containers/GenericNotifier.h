#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/List.h"

#include <cstdint>

namespace vyk {

// The listeners of an object that tells them of its events: a list of plain listener pointers, in the
// order they were added, each at most once. The notifier owns none of them; a listener removes itself
// before it goes. Notify walks a copy of the list taken when it starts, so a listener may add or remove
// listeners (itself included) while it is told; a listener removed during the walk is not told.
template <typename L>
class GenericNotifier {
public:
    GenericNotifier() = default;
    virtual ~GenericNotifier() = default;
    GenericNotifier(const GenericNotifier&) = delete;
    GenericNotifier& operator=(const GenericNotifier&) = delete;

    // Appends the listener; false, with the list unchanged, for null or one already there.
    bool AddListener(L* listener)
    {
        if (!listener || HasListener(listener))
            return false;
        m_listeners.PushBack(listener);
        return true;
    }
    // Takes the listener out; false when it was not there.
    bool RemoveListener(L* listener)
    {
        for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it)
            if (*it == listener) {
                m_listeners.Erase(it);
                return true;
            }
        return false;
    }
    bool HasListener(const L* listener) const
    {
        for (L* held : m_listeners)
            if (held == listener)
                return true;
        return false;
    }
    void RemoveAllListeners() { m_listeners.Clear(); }
    int32_t ListenerCount() const { return m_listeners.Count(); }
    const List<L*>& Listeners() const { return m_listeners; }

    // Calls the member function with the arguments on every listener, in list order.
    template <typename... Params, typename... Args>
    void Notify(void (L::*notification)(Params...), Args&&... arguments)
    {
        if (m_listeners.IsEmpty())
            return;
        Array<L*> walk;
        for (L* listener : m_listeners)
            walk.Add(listener);
        for (L* listener : walk)
            if (HasListener(listener))
                (listener->*notification)(arguments...);
    }

private:
    List<L*> m_listeners;
};

} // namespace vyk
