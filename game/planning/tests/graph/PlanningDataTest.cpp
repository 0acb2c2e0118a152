/*
 * Checks the planning graph's file form byte by byte, then the whole way from a graph to a saved
 * file and back. FileOf turns a PlanningData into bytes through WriteFile and ReadInto feeds bytes
 * to Read, so the format cases need no disc and can patch or compare fixed offsets in between. The
 * disc cases run in a scratch folder, where KeepFileBytes has to come before Dump: the first fixes
 * the content, the second writes it and gives up the graph. Load is tried last, with and without a
 * forced rebuild.
 */
#include "game/planning/graph/PlanningData.h"

#include "game/planning/PlannerFlags.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"

#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SymbolScope.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/FileSystemManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// An empty result means WriteFile refused, since even a graph without nodes gives 6472 bytes.
// Check for it before reading at an offset.
Bytes FileOf(const PlanningData& data)
{
    vyk::Array<uint8_t> bytes(vyk::AllocKind::Planner);
    if (!data.WriteFile(bytes))
        return {};
    return Bytes(bytes.begin(), bytes.end());
}

// Copies the bytes out instead of casting the pointer, so neither alignment nor aliasing matters.
// There is no range check: the file has to reach at least to at + 4.
int32_t Int32At(const Bytes& bytes, size_t at)
{
    int32_t value;
    std::memcpy(&value, &bytes[at], 4);
    return value;
}

int16_t Int16At(const Bytes& bytes, size_t at)
{
    int16_t value;
    std::memcpy(&value, &bytes[at], 2);
    return value;
}

float FloatAt(const Bytes& bytes, size_t at)
{
    float value;
    std::memcpy(&value, &bytes[at], 4);
    return value;
}

void PutInt32(Bytes& bytes, size_t at, int32_t value)
{
    std::memcpy(&bytes[at], &value, 4);
}

void PutInt16(Bytes& bytes, size_t at, int16_t value)
{
    std::memcpy(&bytes[at], &value, 2);
}

// Chunk ids fill their 8 bytes with no closing zero, as "planinfo" does, so the length is capped
// at 8 instead of running on into the chunk's size.
std::string IdAt(const Bytes& bytes, size_t at)
{
    return std::string(reinterpret_cast<const char*>(&bytes[at]), strnlen(reinterpret_cast<const char*>(&bytes[at]), 8));
}

// The name given here is what the log checks look for: a message about a damaged file has to carry
// test.pln.
bool ReadInto(PlanningData& data, const Bytes& bytes)
{
    vyk::MemResourceInput input(bytes.data(), static_cast<int32_t>(bytes.size()));
    return data.Read(input, vyk::String::FromText("test.pln"));
}

// Three nodes: a and b joined straight (blocking-prone, with run marks set), b and c joined over a bend
// kept in a link info; c stands exactly on a block border in z.
struct SmallGraph : ::testing::Test {
    SmallGraph()
    {
        PlanningGraph& graph = *data.graph;
        a = graph.AddNode({10, 10, 5});
        b = graph.AddNode({100, 10, 5});
        c = graph.AddNode({100, 200, 180});
        RoutePoints none(vyk::AllocKind::PlannerEci);
        graph.AddConnection(a, b, none, PlanningGraph::kLinkDirect | PlanningGraph::kLinkBlockingProne, vyk::String());
        RoutePoints bend(vyk::AllocKind::PlannerEci);
        for (const vyk::Vec3& at : {vyk::Vec3{100, 10, 5}, vyk::Vec3{150, 100, 5}, vyk::Vec3{100, 200, 180}}) {
            RoutePoint point;
            point.position = at;
            point.kind = RoutePoint::kStep;
            bend.Add(point);
        }
        graph.AddConnection(b, c, bend, 0, vyk::String());
        // The box lies in block (0, 0, 0), which gets a spacing of 90, while the block of c is
        // left unmarked; the read test tells the two apart by this.
        data.blockIndex->MarkForExpansion(vyk::Box{{0, 0, 0}, {10, 10, 10}}, 90.0f);
        // Marks of a run, which a file never brings back.
        graph.AddNodeFlags(a, PlanningGraph::kNodeClear | PlanningGraph::kNodeBlockingProne);
        // Set in the direction a to b alone; after reading, both directions are expected to have
        // equal flags.
        graph.AddLinkFlags(graph.FindLink(a, b), PlanningGraph::kLinkClear | PlanningGraph::kLinkProbeMark |
                                                     PlanningGraph::kLinkClosedByName);
        graph.AddLinkFlags(graph.FindLink(b, c), PlanningGraph::kLinkBlocked);
    }

    // Declared before data, so it is made first and destroyed last and is there for as long as the
    // graph exists.
    SymbolScope symbols;
    PlanningData data;
    int32_t a = -1, b = -1, c = -1;
};

TEST(PlanningDataFileTest, AnEmptyGraphWritesItsFreeListsAndNoBlocks)
{
    PlanningData data;
    const Bytes file = FileOf(data);
    // An ASSERT, as the reads below have no range check. Chunk sizes count their own 16 byte
    // header: 16 for planinfo, 6436 for plannode and 20 for planblok make 6472.
    ASSERT_EQ(file.size(), 6472u);
    EXPECT_EQ(IdAt(file, 0), "planinfo");
    EXPECT_EQ(Int32At(file, 8), 6472);
    EXPECT_EQ(Int32At(file, 12), 32);
    EXPECT_EQ(IdAt(file, 16), "plannode");
    // 16 for the header, 8 for the list heads and two filler bytes, 4 + 100 * 24 for the nodes, 4
    // + 500 * 8 for the links and 4 for the count of link infos.
    EXPECT_EQ(Int32At(file, 24), 6436);
    EXPECT_EQ(Int32At(file, 28), 0);
    // The in-use list is empty and has head -1, while the free lists start at record 0.
    EXPECT_EQ(Int16At(file, 32), -1);
    EXPECT_EQ(Int16At(file, 34), 0);
    EXPECT_EQ(Int16At(file, 36), 0);
    EXPECT_EQ(file[38], 0xFF);
    EXPECT_EQ(file[39], 0xFF);
    EXPECT_EQ(Int32At(file, 40), 100);
    // The free nodes are chained by the index at +14: record 0 names 1, and record 99 ends the
    // chain with -1. A free node's position is the largest finite float on each axis.
    for (int32_t i = 0; i < 100; ++i) {
        const size_t at = 44 + 24 * i;
        for (int axis = 0; axis < 3; ++axis)
            ASSERT_EQ(FloatAt(file, at + 4 * axis), 3.4028235e38f) << "node " << i;
        ASSERT_EQ(Int16At(file, at + 12), -1);
        ASSERT_EQ(Int16At(file, at + 14), i + 1 < 100 ? i + 1 : -1);
        ASSERT_EQ(Int32At(file, at + 16), 0);
        ASSERT_EQ(Int32At(file, at + 20), 0);
    }
    // 44 + 100 * 24 = 2444 is where the node records end. The link records begin 4 bytes later and
    // chain their free ones at +2.
    EXPECT_EQ(Int32At(file, 2444), 500);
    for (int32_t i = 0; i < 500; ++i) {
        const size_t at = 2448 + 8 * i;
        ASSERT_EQ(Int16At(file, at), -1);
        ASSERT_EQ(Int16At(file, at + 2), i + 1 < 500 ? i + 1 : -1) << "link " << i;
        ASSERT_EQ(Int16At(file, at + 4), 0);
        ASSERT_EQ(Int16At(file, at + 6), 0);
    }
    EXPECT_EQ(Int32At(file, 6448), 0);
    EXPECT_EQ(IdAt(file, 6452), "planblok");
    EXPECT_EQ(Int32At(file, 6460), 20);
    EXPECT_EQ(Int32At(file, 6464), 0);
    EXPECT_EQ(Int32At(file, 6468), 0);
}

TEST_F(SmallGraph, ReadsBackWithTheRunMarksResetAndTheNodesInTheirBlocks)
{
    const Bytes file = FileOf(data);
    ASSERT_FALSE(file.empty());
    PlanningData read;
    ASSERT_TRUE(ReadInto(read, file));
    const PlanningGraph& graph = *read.graph;
    EXPECT_EQ(graph.CountNodes(), 3);
    EXPECT_EQ(graph.NodePosition(c), (vyk::Vec3{100, 200, 180}));
    EXPECT_EQ(graph.NearestNode({100, 200, 170}), c) << "the nodes read are the ones in use";
    EXPECT_EQ(graph.NodeFlags(a), PlanningGraph::kNodeBlockingProne) << "the clear mark goes, the rest stays";
    const int32_t ab = graph.FindLink(a, b);
    const int32_t ba = graph.FindLink(b, a);
    const int32_t bc = graph.FindLink(b, c);
    ASSERT_NE(ab, -1);
    ASSERT_NE(bc, -1);
    // The clear, probe and closed-by-name marks from the fixture are gone, and the link comes back
    // blocked because it is blocking-prone.
    EXPECT_EQ(graph.LinkFlags(ab), PlanningGraph::kLinkDirect | PlanningGraph::kLinkBlockingProne | PlanningGraph::kLinkBlocked);
    EXPECT_EQ(graph.LinkFlags(ba), graph.LinkFlags(ab));
    EXPECT_EQ(graph.LinkFlags(bc), 0) << "blocked only where blocking-prone";
    // Asked from c to b, against the direction the link was added in; with three points the middle
    // one has index 1 either way.
    const RoutePoints bend = graph.GetLinkPoints(c, b);
    ASSERT_GE(bend.Count(), 3);
    EXPECT_EQ(bend[1].position, (vyk::Vec3{150, 100, 5}));
    EXPECT_EQ(bend[1].kind, RoutePoint::kStep);

    // Blocks are 180 high, so z 180 gives 180 / 180 = 1, the upper block, and not the top of the
    // lower one. a and b, at z 5, share block (0, 0, 0).
    const PlanBlock* upper = read.blockIndex->FindBlock(0, 0, 1);
    ASSERT_NE(upper, nullptr) << "z on a border goes to the upper block";
    EXPECT_TRUE(upper->nodes.Contains(c));
    EXPECT_EQ(upper->spacing, PlanBlock::kNeverMarked);
    const PlanBlock* first = read.blockIndex->FindBlock(0, 0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->spacing, 90.0f);
    EXPECT_FALSE(first->marked);
    EXPECT_EQ(first->nodes.Count(), 2);

    // The comparison starts from the graph as read, not from the first file, because reading has
    // reset marks in between.
    const Bytes again = FileOf(read);
    PlanningData third;
    ASSERT_TRUE(ReadInto(third, again));
    EXPECT_EQ(FileOf(third), again) << "a graph read writes the same bytes again";
}

// Offsets into the small graph's file: its node records start at 44, each 24 bytes.
TEST_F(SmallGraph, AFileThatIsNotSoundIsDroppedWithOneMessage)
{
    const Bytes good = FileOf(data);
    // The parts behind the node records move with their count. 44 + 24 * nodes holds the link
    // count, so links, the first link record, is 4 further on and links - 4 is the count itself.
    // The block chunk follows at 16 plus the node chunk's size.
    const int32_t nodes = Int32At(good, 40);
    const size_t links = 48 + 24 * static_cast<size_t>(nodes);
    const size_t blocks = 16 + static_cast<size_t>(Int32At(good, 24));
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* message; // null: no message
    };
    // In the loop case the in-use list runs newest first, c, b, a, so naming c as the next of a
    // closes a ring. The info case patches four link records because two connections make four
    // one-way links. In the block chunk the count is at +16 and the first record at +20, with its
    // spacing 12 bytes in, at +32; the integer 0 has the same bits as 0.0f.
    const Case cases[] = {
        {"an old version", [](Bytes& f) { PutInt32(f, 12, 31); }, nullptr},
        {"a node chunk of another version", [](Bytes& f) { PutInt32(f, 28, 1); }, "version 1"},
        {"a block chunk of another version", [&](Bytes& f) { PutInt32(f, blocks + 12, 2); }, "version 2"},
        {"a node count beyond the chunk", [](Bytes& f) { PutInt32(f, 40, 30000); }, "node count 30000"},
        {"a negative link count", [&](Bytes& f) { PutInt32(f, links - 4, -1); }, "link count -1"},
        {"a head out of range", [](Bytes& f) { PutInt16(f, 34, 5000); }, "head out of range"},
        {"a next node out of range", [](Bytes& f) { PutInt16(f, 44 + 14, -7); }, "node index"},
        {"an in-use list that loops", [this](Bytes& f) { PutInt16(f, 44 + 24 * a + 14, static_cast<int16_t>(c)); },
         "twice"},
        {"a position that is not finite",
         [](Bytes& f) {
             // The offset picks y of record 2, which is c; one bad coordinate is enough for the
             // file to be refused.
             const float nan = std::numeric_limits<float>::quiet_NaN();
             std::memcpy(&f[44 + 24 * 2 + 4], &nan, 4);
         },
         "not finite"},
        {"an info index beyond the infos",
         [&](Bytes& f) {
             for (int32_t link = 0; link < 4; ++link)
                 PutInt16(f, links + 8 * link + 6, 9);
         },
         "link info index"},
        {"a block count beyond the chunk", [&](Bytes& f) { PutInt32(f, blocks + 16, 1000); }, "block count"},
        {"a spacing of nothing", [&](Bytes& f) { PutInt32(f, blocks + 32, 0); }, "spacing"},
        {"a file cut in its nodes", [](Bytes& f) { f.resize(100); }, nullptr},
    };
    for (const Case& test : cases) {
        Bytes file = good;
        test.damage(file);
        PlanningData read;
        LogCapture log;
        EXPECT_FALSE(ReadInto(read, file)) << test.what;
        // A refused file still leaves a usable record: graph and index exist and are empty, even
        // where the damage lies in the block chunk, behind sound nodes.
        ASSERT_NE(read.graph, nullptr);
        ASSERT_NE(read.blockIndex, nullptr);
        EXPECT_EQ(read.graph->CountNodes(), 0) << test.what;
        EXPECT_EQ(read.blockIndex->BlockCount(), 0) << test.what;
        if (test.message) {
            EXPECT_TRUE(log.Has({"test.pln", test.message})) << test.what << ": " << log.All();
        }
        // An upper limit, so the cases without a message also pass when nothing is logged.
        EXPECT_LE(log.Count("test.pln"), 1) << test.what;
    }
}

TEST_F(SmallGraph, NodesWithoutABlockChunkMakeTheirBlocksWithNoSpacing)
{
    Bytes file = FileOf(data);
    const size_t blocks = 16 + static_cast<size_t>(Int32At(file, 24));
    file.resize(blocks);
    // The size in the outer header has to follow the cut, so that the file is whole and merely
    // lacks its block chunk, unlike the case cut to 100 bytes.
    PutInt32(file, 8, static_cast<int32_t>(blocks));
    PlanningData read;
    ASSERT_TRUE(ReadInto(read, file));
    EXPECT_EQ(read.graph->CountNodes(), 3);
    ASSERT_EQ(read.blockIndex->BlockCount(), 2);
    for (const auto& entry : read.blockIndex->Blocks())
        EXPECT_EQ(entry.second.spacing, PlanBlock::kNeverMarked);
}

TEST(PlanningDataFileTest, AGraphBeyondTheFileIndicesIsNotWritten)
{
    SymbolScope symbols;
    PlanningData data;
    // The <= makes one node more than the limit: the file's indices have 16 bits, and 32768 nodes
    // is one above 32767. A grid 100 wide gives each node its own place; the last is at (67, 327).
    for (int32_t i = 0; i <= PlanningGraph::kMaxFileRecords; ++i)
        data.graph->AddNode({static_cast<float>(i % 100), static_cast<float>(i / 100), 0});
    LogCapture log;
    EXPECT_TRUE(FileOf(data).empty());
    EXPECT_TRUE(log.Has({"too large", "32768 nodes"})) << log.All();
}

// The planning file on disc: saved whole when its content changed, left alone otherwise.
class PlanningDataDumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch.MakeFolder("data");
        vyk::CreateFileSystemManager(vyk::String());
    }
    void TearDown() override { vyk::DeleteFileSystemManager(); }

    // The order matters: inScratch is built from scratch.Path(), and it is destroyed before the
    // folder is. The relative paths in the tests rely on both.
    ScratchFolder scratch;
    WorkingDirectory inScratch{scratch.Path()};
    SymbolScope symbols;
};

TEST_F(PlanningDataDumpTest, SavesTheGraphAsGenerationLeftItAndOnlyWhenItChanged)
{
    const std::string path = "data/region.pln";
    auto data = std::make_unique<PlanningData>();
    data->fileName = vyk::String::FromText(path.c_str());
    const int32_t a = data->graph->AddNode({0, 0, 0});
    const int32_t b = data->graph->AddNode({50, 0, 0});
    data->graph->AddConnection(a, b, RoutePoints(vyk::AllocKind::PlannerEci), PlanningGraph::kLinkDirect, vyk::String());
    // Takes the content that Dump will write. Links and flags changed after this call do not reach
    // the file.
    data->KeepFileBytes();
    const Bytes kept(data->FileBytes().begin(), data->FileBytes().end());
    // A run's marks after generation stay out of the file.
    data->graph->AddLinkFlags(data->graph->FindLink(a, b), PlanningGraph::kLinkClear);
    data->Dump();
    EXPECT_EQ(data->graph, nullptr);
    const std::string saved = ScratchFolder::Read(path);
    EXPECT_TRUE(saved == std::string(kept.begin(), kept.end())) << "saved " << saved.size() << " bytes";

    // The same content again: the file is not touched.
    scratch.Write(path, saved);
    // An old time, which any write would replace.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    std::filesystem::last_write_time(path, old);
    auto same = std::make_unique<PlanningData>();
    same->fileName = data->fileName;
    ASSERT_TRUE(ReadInto(*same, Bytes(saved.begin(), saved.end())));
    // Reading and writing again gives the same bytes, so the kept content equals the file and Dump
    // has no reason to write.
    same->KeepFileBytes();
    same->Dump();
    EXPECT_TRUE(ScratchFolder::Read(path) == saved);
    EXPECT_TRUE(std::filesystem::last_write_time(path) == old) << "a current file is left alone";
}

TEST_F(PlanningDataDumpTest, AFailingWriteIsReportedAndLeavesNothingHalfWritten)
{
    PlanningData data;
    data.fileName = vyk::String::FromText("missing/region.pln");
    data.KeepFileBytes();
    LogCapture log;
    data.Dump();
    EXPECT_TRUE(log.Has({"Planning file not saved", "missing/region.pln"})) << log.All();
    EXPECT_FALSE(scratch.Has("data/missing"));
    // The graph is given up even though the save failed.
    EXPECT_EQ(data.graph, nullptr);
}

TEST_F(PlanningDataDumpTest, ARecordNeverGeneratedSavesNothing)
{
    PlanningData data;
    data.fileName = vyk::String::FromText("data/region.pln");
    // A node alone is not enough: KeepFileBytes has not run, so Dump has no content to save.
    data.graph->AddNode({0, 0, 0});
    data.Dump();
    EXPECT_FALSE(scratch.Has("data/region.pln"));
}

// A checkout writes a region's cell groups and its planning file within one second of file time: the file
// stays current then, and only a file of an earlier second is stale.
TEST(PlanningDataFileTest, AFileOfTheGroundsSecondOrLaterIsCurrent)
{
    // Times compare by year, then month, day and second, the first difference deciding. 2027-0-1
    // is later although its other fields are smaller, and 2026-10-30 is earlier although its day
    // and second are larger.
    const vyk::FileTime ground{2026, 11, 17, 3600};
    const struct {
        vyk::FileTime plan;
        bool current;
    } cases[] = {
        {{2026, 11, 17, 3600}, true},  {{2026, 11, 17, 3601}, true}, {{2027, 0, 1, 0}, true},
        {{2026, 11, 17, 3599}, false}, {{2026, 10, 30, 86399}, false}, {{2025, 11, 17, 3600}, false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(PlanningData::IsFileCurrent(test.plan, ground), test.current)
            << test.plan.year << "-" << int(test.plan.month) << "-" << int(test.plan.day) << " " << test.plan.seconds;
}

// A region without cell groups: any planning file beside it is newer than its ground.
TEST_F(PlanningDataDumpTest, LoadReadsAFreshFileUnlessARebuildIsForced)
{
    PlanningData source;
    source.graph->AddNode({1, 2, 3});
    const Bytes file = FileOf(source);
    // The file goes into data while the region is just called yard.rgn: Load swaps the extension
    // and looks in that folder, and fileName holds the bare yard.pln.
    scratch.Write("data/yard.pln", std::string(file.begin(), file.end()));
    RegionDBase region;
    region.SetName(vyk::String::FromText("yard.rgn"));

    vyk::MemoryOptionStore store;
    vyk::OptionStore* previous = Args::SetStore(&store);
    PlannerFlags::Register();
    struct Case {
        const char* what;
        bool force;
        bool present;
        int32_t nodes;
    };
    // The order counts: the fresh case has to run before the rebuild flag is set and before the
    // file is removed. In the forced case the file is still there, so 0 nodes show that its
    // content was not taken.
    for (const Case& test : {Case{"fresh", false, true, 1}, Case{"forced", true, true, 0}, Case{"missing", false, false, 0}}) {
        if (test.force)
            DebugFlags::Set(kDebugPlanner, PlannerDebugFlag::ForcePlanDatabaseBuild);
        if (!test.present)
            std::filesystem::remove(scratch / "data/yard.pln");
        PlanningData data;
        data.Load(region);
        ASSERT_NE(data.graph, nullptr);
        ASSERT_NE(data.blockIndex, nullptr);
        EXPECT_EQ(data.graph->CountNodes(), test.nodes) << test.what;
        EXPECT_EQ(data.fileName, "yard.pln") << test.what;
    }
    const DebugFlagGroup empty;
    DebugFlags::Register(kDebugPlanner, &empty);
    // store is a local, so the earlier store has to be back in place before the function returns.
    Args::SetStore(previous);
}

} // namespace
