#pragma once

#include "vykSys/containers/Array.h"

#include <cstdint>

namespace vyk {

// Something run once per step with one value that its owner passes down (a message, a time step). The
// value is pointer-sized because owners pass pointers through it.
class Runnable {
public:
    virtual void Run(uintptr_t argument) = 0;
    virtual ~Runnable() = default;
};

// A runnable that runs a list of others in order with the same value. The members are not owned: their
// owners add and remove them. A member may remove itself, or any other member, while it runs; members
// added during a run are run in that same run.
class RunnableContainer : public Runnable {
public:
    RunnableContainer() : m_runnables(AllocKind::VykSys) {}

    void Run(uintptr_t argument) override;

    // Appends the runnable unless it is null or in the list already.
    void Add(Runnable* runnable);
    // Unlinks the runnable when it is in the list (it is not deleted).
    void Remove(Runnable* runnable);
    bool Contains(const Runnable* runnable) const { return IndexOf(runnable) >= 0; }
    int32_t Count() const { return m_runnables.Count(); }

private:
    int32_t IndexOf(const Runnable* runnable) const;

    Array<Runnable*> m_runnables;
    int32_t m_next = 0; // the member Run calls next; Remove keeps it on the same member
};

} // namespace vyk
