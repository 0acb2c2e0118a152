#include "vykSys/time/DeferredDeleter.h"

#include "vykSys/time/Timer.h"

namespace {

DeferredDeleter* g_queue = nullptr;

} // namespace

void DeferredDeleter::Create()
{
    if (!g_queue)
        g_queue = new (vyk::AllocKind::VykSys) DeferredDeleter;
}

void DeferredDeleter::Destroy()
{
    if (!g_queue)
        return;
    // The queue owns what is left. Deletions from their destructors happen at once from here on.
    g_queue->m_deferring = false;
    g_queue->DestroyAll();
    delete g_queue;
    g_queue = nullptr;
}

bool DeferredDeleter::Exists()
{
    return g_queue != nullptr;
}

void DeferredDeleter::Queue(void* object, DestroyFunction destroy)
{
    if (g_queue && g_queue->m_deferring)
        g_queue->m_objects.PushBack(Entry{object, destroy});
    else
        destroy(object);
}

void DeferredDeleter::BeginDeferral()
{
    if (g_queue)
        g_queue->m_deferring = true;
}

void DeferredDeleter::EndDeferral()
{
    if (!g_queue)
        return;
    g_queue->m_deferring = false;
    g_queue->DestroyAll();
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
    if (!g_queue)
        return;
    const uint32_t stamp = ReadCycleCounter();
    while (!g_queue->m_objects.IsEmpty() && ElapsedMicroseconds(stamp) < budgetMicroseconds) {
        const Entry entry = g_queue->m_objects.Front();
        g_queue->m_objects.PopFront();
        entry.destroy(entry.object);
    }
}

bool DeferredDeleter::IsEmpty()
{
    return !g_queue || g_queue->m_objects.IsEmpty();
}

bool DeferredDeleter::IsDeferring()
{
    return g_queue && g_queue->m_deferring;
}

int32_t DeferredDeleter::Count()
{
    return g_queue ? g_queue->m_objects.Count() : 0;
}
