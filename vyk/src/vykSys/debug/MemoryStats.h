#pragma once

#include "vykSys/containers/Map.h"
#include "vykSys/debug/DebugManager.h"

#include <cstdint>

namespace vyk {

class Allocator;
class DebugLog;
class HeapAllocator;
struct HeapStats;

namespace Debug {
class AllocKindTable;
class AllocPoolTable;
class HeapStatsTable;
} // namespace Debug

// What the live blocks of every allocator add up to, per allocation kind and per allocator, and the
// memory tables of the debug console that show it ("Heap Alloc Blocks", "Heap Free Blocks", "By Kind",
// "By Allocator"). Counts are taken when asked, by walking the blocks of every allocator that lets its
// blocks be walked, and the chunks of the heap behind the default allocator.
class MemoryStats {
public:
    enum CollectBits : uint32_t {
        kPerAllocator = 1,
        kPerKind = 2,
    };

    struct Counters {
        uint32_t blocks = 0;
        uint32_t bytes = 0;
        uint32_t allocOverhead = 0;
        uint32_t debugOverhead = 0;

        uint32_t Total() const { return bytes + allocOverhead + debugOverhead; }
        bool IsEmpty() const { return blocks == 0 && bytes == 0 && allocOverhead == 0 && debugOverhead == 0; }
    };
    struct PoolCounters : Counters {
        uint32_t poolSize = 0; // bytes the allocator has taken from its parent or the system
    };

    // The one instance, made by the debug manager's start-up; Get answers null while there is none.
    static MemoryStats* Create();
    static void Destroy();
    static MemoryStats* Get();

    ~MemoryStats();
    MemoryStats(const MemoryStats&) = delete;
    MemoryStats& operator=(const MemoryStats&) = delete;

    // Recounts per allocator (its previous counts are dropped) and/or per kind. A block's kind is the
    // one its debug header records, or 0 without one.
    void Collect(uint32_t bits);

    // Only the low 8 bits of the kind count.
    const Counters& ByKind(uint32_t kind) const { return m_byKind[kind & 0xFF]; }
    // Null for an allocator that the last per-allocator count did not see.
    const PoolCounters* ByAllocator(const Allocator* allocator) const;

    // Counts per kind and writes each kind with blocks (its name padded to 39 characters, its count and
    // its bytes), then the totals. Allocates nothing, so that it may run inside an allocation. Without a
    // log the lines go to DebugTrace and are shown nowhere.
    void ReportByKind(DebugLog* log = nullptr);

    // The "Memory" registration that the memory tables are listed under.
    uint8_t Group() const { return m_registration.Slot(); }

    // The heap whose chunks the heap tables show: the default allocator's (when it is a heap allocator)
    // unless one is set here; null goes back to it.
    void SetHeap(const HeapAllocator* heap) { m_heap = heap; }
    const HeapAllocator* StatsHeap() const;
    // Collects the chunk ranges of that heap; null when there is none.
    const HeapStats* CollectHeapStats();

private:
    MemoryStats();

    Counters m_byKind[256];
    Map<const Allocator*, PoolCounters> m_byAllocator;
    DebugRegistration m_registration;
    HeapStats* m_heapStats = nullptr;
    const HeapAllocator* m_heap = nullptr;
    Debug::HeapStatsTable* m_usedTable = nullptr;
    Debug::HeapStatsTable* m_freeTable = nullptr;
    Debug::AllocKindTable* m_kindTable = nullptr;
    Debug::AllocPoolTable* m_poolTable = nullptr;
};

} // namespace vyk
