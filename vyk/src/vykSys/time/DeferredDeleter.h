#pragma once

#include "vykSys/containers/List.h"
#include "vykSys/memory/Service.h"

#include <cstdint>
#include <type_traits>

// The one deferred deletion queue. Tearing down a region frees many large objects at once; while a
// region is unloaded, objects handed to Delete are queued instead of destroyed, and the region manager
// destroys them a few at a time within a time budget per frame. Outside such a period, and while there
// is no queue at all, Delete destroys at once. The queue owns what it holds. Main thread only.
class DeferredDeleter : public vyk::Service<DeferredDeleter, vyk::AllocKind::VykSys, "DeferredDeleter"> {
public:
    // Microseconds the region manager spends each frame, and again after each step while it works off
    // its queue at full speed.
    static constexpr uint32_t kFrameBudget = 16000;

    // Destroying the queue destroys whatever is still queued.
    ~DeferredDeleter();

    // Destroys the object now, or queues it while deferring. Null does nothing.
    template <typename T>
    static void Delete(T* object)
    {
        static_assert(std::has_virtual_destructor_v<T>, "queued objects are destroyed through their own type");
        if (object)
            Queue(object, [](void* queued) { delete static_cast<T*>(queued); });
    }

    static void BeginDeferral();
    // Stops deferring, then destroys every queued object in order.
    static void EndDeferral();
    // Destroys queued objects in order while the time since the call is below the budget. The time is
    // tested before each object: a budget of 0 destroys nothing, and the last object may overrun the
    // budget by its own destruction time.
    static void Flush(uint32_t budgetMicroseconds);

    static bool IsEmpty();
    static bool IsDeferring();
    static int32_t Count();

private:
    using DestroyFunction = void (*)(void* object);
    struct Entry {
        void* object;
        DestroyFunction destroy;
    };

    static void Queue(void* object, DestroyFunction destroy);
    // Destroys every queued object in order, taking each off the queue before its destructor runs.
    void DestroyAll();

    vyk::List<Entry> m_objects;
    bool m_deferring = false;
};
