#include "vykSys/time/Runnable.h"

namespace vyk {

void RunnableContainer::Run(uintptr_t argument)
{
    // A member may run this container again; the outer run then goes on from where it was, though a
    // removal inside the inner run may make it skip or repeat one member.
    const int32_t outer = m_next;
    for (m_next = 0; m_next < m_runnables.Count();)
        m_runnables[m_next++]->Run(argument);
    m_next = outer;
}

void RunnableContainer::Add(Runnable* runnable)
{
    if (runnable && !Contains(runnable))
        m_runnables.Add(runnable);
}

void RunnableContainer::Remove(Runnable* runnable)
{
    const int32_t index = IndexOf(runnable);
    if (index < 0)
        return;
    m_runnables.RemoveAt(index);
    if (index < m_next)
        --m_next;
}

int32_t RunnableContainer::IndexOf(const Runnable* runnable) const
{
    for (int32_t i = 0; i < m_runnables.Count(); ++i)
        if (m_runnables[i] == runnable)
            return i;
    return -1;
}

} // namespace vyk
