/*
 * Counts the live blocks of the listed allocators and shows the figures as debug tables and as a
 * text report. Starting a walk of a table takes a new count; its rows then read the stored
 * figures, by kind or by allocator, through MemoryStats. The two heap tables read chunk ranges
 * from one shared HeapStats instead. All of them reach the single instance through Get and cope
 * with its absence by showing zeros or no rows.
 */
#include "vykSys/debug/MemoryStats.h"

#include "vykSys/debug/DebugTable.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/AllocDebug.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/memory/HeapAllocator.h"

namespace vyk {

namespace {

MemoryStats* g_stats = nullptr;

// Every memory table title is blank-filled to the longest one.
constexpr uint32_t kColumnWidth = 14;
constexpr const char* kReportFormat = "%-39s,        %8d,        %8d\n";

// "Count" has 5 characters and gets 9 blanks, while "Alloc Overhead" has exactly 14 and gets none.
// The length test also keeps the unsigned subtraction from wrapping for a longer title.
Debug::TableColumn Column(const char* title)
{
    Debug::TableColumn column;
    column.title = String::FromText(title);
    if (column.title.Length() < kColumnWidth)
        column.title.AppendFill(kColumnWidth - column.title.Length(), ' ');
    column.width = static_cast<int32_t>(kColumnWidth);
    return column;
}

Debug::TableCell NumberCell(uint32_t value)
{
    return Debug::TableCell::FromInt(static_cast<int32_t>(value));
}

// Adds one block. A block of 100 bytes with overheads of 16 and 32 raises bytes by 100 and Total()
// by 148.
void AddCounters(MemoryStats::Counters& counters, uint32_t size, const AllocOverhead& overhead)
{
    ++counters.blocks;
    counters.bytes += size;
    counters.allocOverhead += overhead.perBlock;
    counters.debugOverhead += overhead.debugPerBlock;
}

// The columns both tables end with: blocks, their total, the bytes asked for and the overheads.
void AddCounterCells(Array<Debug::TableCell>& cells, const MemoryStats::Counters& counters)
{
    cells.Add(NumberCell(counters.blocks));
    cells.Add(NumberCell(counters.Total()));
    cells.Add(NumberCell(counters.bytes));
    cells.Add(NumberCell(counters.allocOverhead));
    cells.Add(NumberCell(counters.debugOverhead));
}

} // namespace

namespace Debug {

// "Heap Alloc Blocks" and "Heap Free Blocks": the heap's used or free chunks grouped in ranges of
// sizes, their addresses shown as offsets from the heap's base.
class HeapStatsTable : public Table {
public:
    HeapStatsTable(const char* name, uint8_t group, bool freeRanges) : Table(name, group), m_free(freeRanges) {}

    void GetColumns(Array<TableColumn>& columns) override
    {
        for (const char* title : {"Count", "Bytes", "Min Size", "Max Size", "Low address", "High address"})
            columns.Add(Column(title));
    }
    bool First() override
    {
        MemoryStats* stats = MemoryStats::Get();
        // Both heap tables get the same HeapStats object, so starting a walk of one also refreshes
        // the figures the other reads.
        m_stats = stats ? stats->CollectHeapStats() : nullptr;
        m_base = m_stats ? reinterpret_cast<uintptr_t>(stats->StatsHeap()->GetHeap().Base()) : 0;
        m_row = 0;
        return m_row < RangeCount();
    }
    bool Next() override { return ++m_row < RangeCount(); }
    void GetRow(Array<TableCell>& cells) override
    {
        // Valid only after First or Next has answered true: that means a range exists at m_row,
        // and so that m_stats is set.
        const HeapRange& range = m_free ? m_stats->free[m_row] : m_stats->used[m_row];
        cells.Add(NumberCell(range.count));
        cells.Add(NumberCell(static_cast<uint32_t>(range.total)));
        cells.Add(NumberCell(static_cast<uint32_t>(range.smallest)));
        cells.Add(NumberCell(static_cast<uint32_t>(range.largest)));
        // With the base at 0x10000000, a lowest address of 0x10000400 shows as 1024. A full 64-bit
        // address would lose its upper half in a 32-bit cell.
        cells.Add(NumberCell(static_cast<uint32_t>(range.lowest - m_base)));
        cells.Add(NumberCell(static_cast<uint32_t>(range.highest - m_base)));
    }

private:
    // Without a heap to look at there are no ranges, which makes First answer false before a row
    // is read.
    uint32_t RangeCount() const
    {
        if (!m_stats)
            return 0;
        return m_free ? m_stats->freeRanges : m_stats->usedRanges;
    }

    bool m_free;
    const HeapStats* m_stats = nullptr;
    uintptr_t m_base = 0;
    uint32_t m_row = 0;
};

// "By Kind": kind 0, then every other kind that has blocks or a name.
class AllocKindTable : public Table {
public:
    AllocKindTable(uint8_t group) : Table("By Kind", group) {}

    void GetColumns(Array<TableColumn>& columns) override
    {
        for (const char* title :
             {"Kind", "Count", "Total Alloc", "Alloc Size", "Alloc Overhead", "Debug Overhead"})
            columns.Add(Column(title));
    }
    bool First() override
    {
        if (MemoryStats* stats = MemoryStats::Get())
            stats->Collect(MemoryStats::kPerKind);
        m_kind = 0;
        // Kind 0 has a row even when it has no blocks or there are no statistics, so this table is
        // never empty.
        return true;
    }
    bool Next() override
    {
        MemoryStats* stats = MemoryStats::Get();
        // The bound matters beyond ending the walk: ByKind keeps only the low 8 bits, so 256 would
        // show kind 0 again.
        while (++m_kind < 256) {
            if (AllocKindName(m_kind)[0] != '\0' || (stats && !stats->ByKind(m_kind).IsEmpty()))
                return true;
        }
        return false;
    }
    void GetRow(Array<TableCell>& cells) override
    {
        MemoryStats::Counters counters;
        if (MemoryStats* stats = MemoryStats::Get())
            counters = stats->ByKind(m_kind);
        cells.Add(TableCell::FromText(AllocKindName(m_kind)));
        AddCounterCells(cells, counters);
    }

private:
    uint32_t m_kind = 0;
};

// "By Allocator": every allocator of the allocator list, in list order.
class AllocPoolTable : public Table {
public:
    AllocPoolTable(uint8_t group) : Table("By Allocator", group) {}

    void GetColumns(Array<TableColumn>& columns) override
    {
        for (const char* title : {"Pool", "Align", "Pool Size", "Pool Avail", "Count", "Total Alloc", "Alloc Size",
                                  "Alloc Overhead", "Debug Overhead"})
            columns.Add(Column(title));
    }
    bool First() override
    {
        if (MemoryStats* stats = MemoryStats::Get())
            stats->Collect(MemoryStats::kPerAllocator);
        // The walk holds a bare pointer into the allocator list, so the current allocator must
        // stay alive and listed until Next has moved on.
        m_current = Allocator::FirstListed();
        return m_current != nullptr;
    }
    bool Next() override
    {
        m_current = m_current ? m_current->NextListed() : nullptr;
        return m_current != nullptr;
    }
    void GetRow(Array<TableCell>& cells) override
    {
        MemoryStats::PoolCounters counters;
        if (MemoryStats* stats = MemoryStats::Get()) {
            // An allocator listed since First took the count has no record yet and keeps the
            // zeros.
            if (const MemoryStats::PoolCounters* found = stats->ByAllocator(m_current))
                counters = *found;
        }
        cells.Add(TableCell::FromText(m_current->Name()));
        cells.Add(NumberCell(static_cast<uint32_t>(m_current->GetAlignment())));
        cells.Add(NumberCell(counters.poolSize));
        // What the allocator has taken less what its blocks use, overheads included: 65536 taken
        // and 20000 used shows 45536.
        cells.Add(NumberCell(counters.poolSize - counters.Total()));
        AddCounterCells(cells, counters);
    }

private:
    Allocator* m_current = nullptr;
};

} // namespace Debug

// The debug manager must exist first, because the constructor registers the subsystem and its
// tables there. Further calls answer the existing instance.
MemoryStats* MemoryStats::Create()
{
    if (!g_stats) {
        g_stats = new (AllocKind::Debug) MemoryStats();
        // The hook reads g_stats when it runs, so it is set only after the instance is stored.
        AllocDebug().dumpReport = [] { g_stats->ReportByKind(); };
    }
    return g_stats;
}

void MemoryStats::Destroy()
{
    // The hook goes first, since it would otherwise call into a deleted instance.
    AllocDebug().dumpReport = nullptr;
    delete g_stats;
    g_stats = nullptr;
}

MemoryStats* MemoryStats::Get()
{
    return g_stats;
}

MemoryStats::MemoryStats()
{
    // Registration comes before the tables, which take the slot through Group() when they are
    // made; with slot 0 they would be listed under "Misc".
    m_registration.Register("Memory");
    m_heapStats = new (AllocKind::Debug) HeapStats();
    m_usedTable = new (AllocKind::Debug) Debug::HeapStatsTable("Heap Alloc Blocks", Group(), false);
    m_freeTable = new (AllocKind::Debug) Debug::HeapStatsTable("Heap Free Blocks", Group(), true);
    m_kindTable = new (AllocKind::Debug) Debug::AllocKindTable(Group());
    m_poolTable = new (AllocKind::Debug) Debug::AllocPoolTable(Group());
}

// The tables leave the manager as they are deleted here; m_registration is a member and so leaves
// after them.
MemoryStats::~MemoryStats()
{
    delete m_poolTable;
    delete m_kindTable;
    delete m_freeTable;
    delete m_usedTable;
    delete m_heapStats;
}

const HeapAllocator* MemoryStats::StatsHeap() const
{
    // The cast gives null when the default allocator is of another type, and CollectHeapStats
    // passes that on as null.
    return m_heap ? m_heap : dynamic_cast<const HeapAllocator*>(Allocator::Default());
}

const HeapStats* MemoryStats::CollectHeapStats()
{
    const HeapAllocator* heap = StatsHeap();
    if (!heap)
        return nullptr;
    // Fills the same object on every call, so a result obtained earlier changes with it.
    heap->GetHeap().CollectStats(m_heapStats);
    return m_heapStats;
}

// The pointer leads into the map, so the next per-allocator Collect, which clears the map, makes
// it invalid.
const MemoryStats::PoolCounters* MemoryStats::ByAllocator(const Allocator* allocator) const
{
    auto it = m_byAllocator.Find(allocator);
    return it == m_byAllocator.end() ? nullptr : &it->second;
}

// Counts whose bit is not set are left as an earlier call made them.
void MemoryStats::Collect(uint32_t bits)
{
    if (bits & kPerKind) {
        for (Counters& counters : m_byKind)
            counters = Counters();
    }
    // Counts of an earlier collection are dropped: the counts would otherwise grow with every refresh,
    // and an allocator made where a destroyed one was would inherit its figures.
    if (bits & kPerAllocator)
        m_byAllocator.Clear();
    MemorySystem::CollectRemoteFrees();
    for (Allocator* allocator = Allocator::FirstListed(); allocator; allocator = allocator->NextListed()) {
        // The record is made before the block walk begins, so adding it to the map cannot allocate
        // while a cursor is in use. It is needed only within this pass of the loop.
        PoolCounters* record = (bits & kPerAllocator) ? &m_byAllocator[allocator] : nullptr;
        AllocOverhead overhead;
        allocator->GetOverhead(&overhead);
        // Null asks for the first block. The cursor is not the block's data; the size and the
        // header tag are looked up from what BlockData answers.
        for (void* cursor = allocator->NextBlock(nullptr); cursor; cursor = allocator->NextBlock(cursor)) {
            void* data = allocator->BlockData(cursor);
            auto size = static_cast<uint32_t>(allocator->GetBlockSize(data));
            if (record)
                AddCounters(*record, size, overhead);
            if (bits & kPerKind) {
                // Only blocks with debug headers know their kind; the others count as kind 0.
                AllocTag tag = overhead.debugPerBlock != 0 ? Allocator::HeaderTag(data) : 0;
                // The cast to a byte keeps the index within the 256 entries.
                AddCounters(m_byKind[static_cast<uint8_t>(TagKind(tag))], size, overhead);
            }
        }
        // An allocator without blocks to walk still gets a record, with zero counts and its pool
        // size.
        if (record)
            record->poolSize = static_cast<uint32_t>(allocator->GetTotalSize());
    }
}

void MemoryStats::ReportByKind(DebugLog* log)
{
    // Asking for kinds alone leaves the map untouched, since adding records to it could allocate.
    Collect(kPerKind);
    Counters total;
    auto write = [log](const char* name, const Counters& counters) {
        if (log)
            log->Printf(kReportFormat, name, static_cast<int>(counters.blocks), static_cast<int>(counters.bytes));
        else
            DebugTrace(kReportFormat, name, static_cast<int>(counters.blocks), static_cast<int>(counters.bytes));
    };
    for (uint32_t kind = 0; kind < 256; ++kind) {
        const Counters& counters = m_byKind[kind];
        // Named kinds without blocks are left out here, although the "By Kind" table lists them.
        if (counters.blocks == 0)
            continue;
        write(AllocKindName(kind), counters);
        total.blocks += counters.blocks;
        // Sums the block sizes without overheads: two blocks of 64 bytes in one kind and one of
        // 100 in another give a total of 3 blocks and 228 bytes.
        total.bytes += counters.bytes;
    }
    // Written even when no kind had blocks, with zeros.
    write("Total", total);
}

} // namespace vyk
