/*
 * Holds objects with their destroy functions in arrival order and destroys them either all at once
 * or within a time budget. Queue chooses between storing and destroying by the deferring flag,
 * which BeginDeferral raises and EndDeferral lowers. The static methods also work while no queue
 * exists.
 */
#include "vykSys/time/DeferredDeleter.h"

#include "vykSys/time/Timer.h"

DeferredDeleter::~DeferredDeleter()
{
    // The queue owns what is left. Deletions from their destructors happen at once from here on.
    m_deferring = false;
    DestroyAll();
}

void DeferredDeleter::Queue(void* object, DestroyFunction destroy)
{
    DeferredDeleter* queue = Instance();
    if (queue && queue->m_deferring)
        queue->m_objects.PushBack(Entry{object, destroy});
    else
        destroy(object);
}

void DeferredDeleter::BeginDeferral()
{
    if (DeferredDeleter* queue = Instance())
        queue->m_deferring = true;
}

void DeferredDeleter::EndDeferral()
{
    DeferredDeleter* queue = Instance();
    if (!queue)
        return;
    // Lowered first, so that objects deleted by the destructors run below are destroyed at once
    // rather than queued again.
    queue->m_deferring = false;
    queue->DestroyAll();
}

void DeferredDeleter::DestroyAll()
{
    while (!m_objects.IsEmpty()) {
        const Entry entry = m_objects.Front();
        m_objects.PopFront();
        entry.destroy(entry.object);
    }
}

void DeferredDeleter::Flush(uint32_t budgetMicroseconds)
{
    DeferredDeleter* queue = Instance();
    if (!queue)
        return;
    const uint32_t stamp = ReadCycleCounter();
    while (!queue->m_objects.IsEmpty() && ElapsedMicroseconds(stamp) < budgetMicroseconds) {
        // Copied and unlinked before the call, because the destructor may itself queue objects
        // while deferral is on; those join the end, and this loop reaches them if time remains.
        const Entry entry = queue->m_objects.Front();
        queue->m_objects.PopFront();
        entry.destroy(entry.object);
    }
}

bool DeferredDeleter::IsEmpty()
{
    const DeferredDeleter* queue = Instance();
    return !queue || queue->m_objects.IsEmpty();
}

bool DeferredDeleter::IsDeferring()
{
    const DeferredDeleter* queue = Instance();
    return queue && queue->m_deferring;
}

int32_t DeferredDeleter::Count()
{
    const DeferredDeleter* queue = Instance();
    return queue ? queue->m_objects.Count() : 0;
}
