#include "vykSys/debug/MemoryStats.h"

#include "tests/support/DebugTables.h"
#include "tests/support/LogCapture.h"
#include "vykSys/debug/DebugManager.h"
#include "vykSys/debug/DebugTable.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/AllocDebug.h"
#include "vykSys/memory/HeapAllocator.h"
#include "vykSys/tests/memory/FakeAllocator.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using vyk::Debug::TableCell;

// The memory tables as the console sees them: the debug manager is started for each test.
class MemoryStatsTest : public ::testing::Test {
protected:
    void SetUp() override { vyk::DebugManager::Startup(); }
    void TearDown() override
    {
        vyk::DebugManager::Shutdown();
        vyk::SetAllocDebugFlags(0);
    }

    // Every row of a table as the texts of its cells.
    static std::vector<std::vector<std::string>> Rows(vyk::Debug::Table& table)
    {
        std::vector<std::vector<std::string>> rows;
        if (!table.First())
            return rows;
        do {
            vyk::Array<TableCell> cells;
            table.GetRow(cells);
            rows.emplace_back();
            for (const TableCell& cell : cells)
                rows.back().push_back(cell.Text().CText());
        } while (table.Next());
        return rows;
    }

    static std::vector<std::string> RowNamed(vyk::Debug::Table& table, const char* name)
    {
        for (const auto& row : Rows(table)) {
            if (row[0] == name)
                return row;
        }
        return {};
    }
};

TEST_F(MemoryStatsTest, ByAllocatorShowsEachAllocatorsBlocksOverheadsAndWhatIsLeft)
{
    vyk::Debug::Table* table = vyktest::FindDebugTable("By Allocator");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Group(), vyk::MemoryStats::Instance()->Group());
    vyk::Array<vyk::Debug::TableColumn> columns;
    table->GetColumns(columns);
    ASSERT_EQ(columns.Count(), 9);
    EXPECT_EQ(columns[0].title, "Pool          ");
    EXPECT_EQ(columns[3].title, "Pool Avail    ");
    EXPECT_EQ(columns[8].title, "Debug Overhead");

    vyktest::FakeAllocator pool("Test pool");
    pool.totalSize = 1000;
    pool.overhead.perBlock = 4;
    pool.overhead.debugPerBlock = 8;
    pool.Add(10, vyk::AllocKind::Cell);
    pool.Add(20, vyk::AllocKind::Cell);
    // Pool, Align, Pool Size, Pool Avail, Count, Total Alloc, Alloc Size, Alloc Overhead, Debug Overhead.
    const std::vector<std::string> expected = {"Test pool", "16", "1000", "946", "2", "54", "30", "8", "16"};
    EXPECT_EQ(RowNamed(*table, "Test pool"), expected);
    // Refreshing counts afresh rather than adding to the last count.
    EXPECT_EQ(RowNamed(*table, "Test pool"), expected);
    // The allocators come in list order: the newest first.
    EXPECT_EQ(Rows(*table).front()[0], "Test pool");
}

TEST_F(MemoryStatsTest, ByKindCountsBlocksUnderTheKindTheirHeadersRecord)
{
    vyk::Debug::Table* table = vyktest::FindDebugTable("By Kind");
    ASSERT_NE(table, nullptr);
    vyk::SetAllocDebugFlags(vyk::kHeaderTag);
    vyktest::FakeAllocator pool("Kinds");
    pool.overhead.perBlock = 4;

    std::vector<std::vector<std::string>> before = Rows(*table);
    pool.Add(12, vyk::AllocKind::Cell);
    pool.Add(4, vyk::AllocKind::Cell);
    pool.Add(100, static_cast<vyk::AllocKind>(200));
    std::vector<std::vector<std::string>> after = Rows(*table);

    // Kind 0 first, then every named kind and every kind with blocks.
    ASSERT_GE(after.size(), 78u);
    EXPECT_EQ(after[0][0], "Misc");
    EXPECT_EQ(after[77][0], "Game");
    // Kind, Count, Total Alloc, Alloc Size, Alloc Overhead, Debug Overhead.
    EXPECT_EQ(RowNamed(*table, "Cell"), (std::vector<std::string>{"Cell", "2", "32", "16", "8", "8"}));
    EXPECT_EQ(after.size(), before.size() + 1); // kind 200 has no name: it shows only with blocks
    EXPECT_EQ(after.back(), (std::vector<std::string>{"", "1", "108", "100", "4", "4"}));
}

TEST_F(MemoryStatsTest, ReportByKindListsKindsWithBlocksAndTheTotals)
{
    vyk::SetAllocDebugFlags(vyk::kHeaderTag);
    vyktest::FakeAllocator pool("Report");
    pool.Add(12, vyk::AllocKind::Sound);
    pool.Add(30, vyk::AllocKind::Sound);

    LogRecorder log;
    vyk::MemoryStats::Instance()->ReportByKind(&log);
    ASSERT_FALSE(log.lines.empty());
    const std::string sound = Cat("Sound", std::string(34, ' '), ",               2,              42\n");
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), sound), log.lines.end());
    EXPECT_EQ(log.lines.back().substr(0, 40), "Total" + std::string(34, ' ') + ",");
    const vyk::MemoryStats::Counters& counters = vyk::MemoryStats::Instance()->ByKind(38 + 256);
    EXPECT_EQ(counters.blocks, 2u);
}

// The allocators' dump threshold runs the per-kind report of the statistics while they exist: the kinds
// are counted (the report itself goes to DebugTrace), once; without statistics nothing runs.
TEST_F(MemoryStatsTest, ACrossedDumpThresholdCountsTheKindsWhileTheStatisticsExist)
{
    vyk::SetAllocDebugFlags(vyk::kHeaderTag);
    vyktest::FakeAllocator pool("Threshold");
    pool.Add(12, vyk::AllocKind::Sound);
    alignas(16) unsigned char block[64];
    EXPECT_EQ(vyk::MemoryStats::Instance()->ByKind(38 + 256).blocks, 0u);
    vyk::AllocDebug().dumpThreshold = 1;
    vyk::Allocator::WriteDebugHeader(block, 8, 0);
    EXPECT_EQ(vyk::AllocDebug().dumpThreshold, 0u);
    EXPECT_EQ(vyk::MemoryStats::Instance()->ByKind(38 + 256).blocks, 1u);

    vyk::DebugManager::Shutdown();
    EXPECT_EQ(vyk::AllocDebug().dumpReport, nullptr);
    vyk::AllocDebug().dumpThreshold = 1;
    vyk::Allocator::WriteDebugHeader(block, 8, 0);
    EXPECT_EQ(vyk::AllocDebug().dumpThreshold, 0u);
    vyk::DebugManager::Startup();
}

TEST_F(MemoryStatsTest, TheHeapTablesGroupUsedAndFreeChunksBySizeWithAddressesFromTheHeapsBase)
{
    // Page-aligned: the heap grows to page boundaries of the address, so the size of its top chunk, and with
    // it the order of the free ranges, would otherwise depend on where the buffer happens to lie.
    alignas(4096) static unsigned char buffer[64 * 1024];
    vyk::MemHeapAllocator heap(buffer, sizeof buffer, 16);
    vyk::MemoryStats::Instance()->SetHeap(&heap);
    auto* first = static_cast<char*>(heap.Alloc(100, 0));
    auto* second = static_cast<char*>(heap.Alloc(100, 0));
    auto* third = static_cast<char*>(heap.Alloc(1000, 0));
    heap.Free(second);
    auto offset = [&](const char* data) { return std::to_string(data - heap.GetHeap().Base()); };

    // A 100-byte request takes a 112-byte chunk and a 1000-byte one 1008 (a word of size, 16-byte steps).
    // Count, Bytes, Min Size, Max Size, Low address, High address; ranges sorted by size.
    const std::vector<std::vector<std::string>> used = {
        {"1", "112", "112", "112", offset(first), offset(first)},
        {"1", "1008", "1008", "1008", offset(third), offset(third)},
    };
    EXPECT_EQ(Rows(*vyktest::FindDebugTable("Heap Alloc Blocks")), used);
    std::vector<std::vector<std::string>> free = Rows(*vyktest::FindDebugTable("Heap Free Blocks"));
    ASSERT_EQ(free.size(), 2u); // the freed chunk and the top chunk
    EXPECT_EQ(free[0], (std::vector<std::string>{"1", "112", "112", "112", offset(second), offset(second)}));

    heap.Free(first);
    heap.Free(third);
    vyk::MemoryStats::Instance()->SetHeap(nullptr);
}

} // namespace
