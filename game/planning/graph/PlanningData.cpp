/*
 * Ties a region's graph and block index together through loading, saving and unloading. Load
 * checks that the file is current and passes it to Read, which swaps in what the file holds and
 * then lists the graph's nodes in the block index. Saving takes two steps: KeepFileBytes captures
 * the file image in memory, and Dump later writes that image rather than the state of the graph at
 * that moment. Both objects are replaced or freed as a pair, because the graph reaches the index
 * through this record.
 */
#include "game/planning/graph/PlanningData.h"

#include "game/planning/PlannerFlags.h"
#include "game/planning/data/PlanningManager.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/fs/FileSystem.h"
#include "vykScene/bigfile/BigFile.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykSys/log/DebugLog.h"

#include <cstring>

namespace {

// Packs the fields with the most significant on top, so that one integer comparison orders the
// times. Day 2 at second 0 gives 8589934592 in the low part, above day 1 at second 86399 with
// 4295053695.
uint64_t FileTimeKey(const vyk::FileTime& t)
{
    return (uint64_t(t.year) << 48) | (uint64_t(t.month) << 40) | (uint64_t(t.day) << 32) | t.seconds;
}

} // namespace

PlanningData::PlanningData()
    : graph(std::make_unique<PlanningGraph>(this)), blockIndex(std::make_unique<PlanBlockIndex>())
{
}

PlanningData::~PlanningData() = default;

void PlanningData::MakeEmpty()
{
    // The graph first: it reaches the block index through its owner while it goes.
    graph.reset();
    blockIndex.reset();
    blockIndex = std::make_unique<PlanBlockIndex>();
    graph = std::make_unique<PlanningGraph>(this);
}

bool PlanningData::IsFileCurrent(const vyk::FileTime& planTime, const vyk::FileTime& groundTime)
{
    return FileTimeKey(planTime) >= FileTimeKey(groundTime);
}

void PlanningData::Load(RegionDBase& regionToLoad)
{
    // Set before any test, so that Dump has a name to save to even when no file was read and no
    // region is set.
    fileName = PlanFileName(regionToLoad.Name());
    vyk::FileSystem* files = vyk::FileSystem::Default();
    if (!vyk::BigFile::LoadingEnabled() && files && files->FileExists(fileName) &&
        !PlannerFlag(PlannerDebugFlag::ForcePlanDatabaseBuild)) {
        vyk::FileTime time;
        if (files->GetFileTime(fileName, &time) && IsFileCurrent(time, regionToLoad.CheckCellGroups())) {
            if (std::unique_ptr<vyk::MemResourceInput> input = OpenFileAsInput(fileName))
                Read(*input, fileName);
        }
    }
    // After a Dump both pointers are null, and they stay so when the file was absent, stale or not
    // opened. Read leaves both filled in every case.
    if (!graph || !blockIndex)
        MakeEmpty();
}

std::unique_ptr<PlanRecord> PlanningData::ReadNodes(vyk::ResourceInput& input, uint32_t version)
{
    vyk::String failure;
    auto read = std::make_unique<PlanningGraph>(this, input, version, failure);
    // The first failure is the one reported; a later chunk's reason does not replace it. The
    // record is returned even when invalid, and its validity travels with it.
    if (!read->IsValid() && m_readFailure.IsEmpty())
        m_readFailure = failure;
    return read;
}

std::unique_ptr<PlanRecord> PlanningData::ReadBlocks(vyk::ResourceInput& input, uint32_t version)
{
    vyk::String failure;
    auto read = std::make_unique<PlanBlockIndex>();
    if (!read->Read(input, version, failure) && m_readFailure.IsEmpty())
        m_readFailure = failure;
    return read;
}

bool PlanningData::Read(vyk::ResourceInput& input, const vyk::String& name)
{
    m_readFailure = vyk::String();
    // These two are kept only to be compared with the pointers after reading. They may no longer
    // point to a living object by then, so they must not be dereferenced.
    PlanningGraph* oldGraph = graph.get();
    PlanBlockIndex* oldIndex = blockIndex.get();
    // Ownership moves into base class pointers because the chunk reader handles both kinds as
    // PlanRecord.
    std::unique_ptr<PlanRecord> nodes(graph.release());
    std::unique_ptr<PlanRecord> blocks(blockIndex.release());
    PlanFile::Read(*this, input, nodes, blocks);
    // The downcasts hold because the slots start with these types, and ReadNodes and ReadBlocks
    // make no others.
    graph.reset(static_cast<PlanningGraph*>(nodes.release()));
    blockIndex.reset(static_cast<PlanBlockIndex*>(blocks.release()));

    if (!m_readFailure.IsEmpty())
        DebugPrint("Planning file %s dropped (%s): the graph is made anew\n", name.CText(), m_readFailure.CText());
    if (!graph || !blockIndex) {
        MakeEmpty();
        return false;
    }
    // Nodes read without blocks go into blocks with no recorded spacing, so that every area marked again
    // is sampled again; the old index's node sets belong to the old graph.
    if (graph.get() != oldGraph && blockIndex.get() == oldIndex)
        blockIndex = std::make_unique<PlanBlockIndex>();
    // The block chunk carries no nodes, so the sets are built here from the positions. Blocks
    // missing from the file are made on the way, unmarked and with no recorded spacing.
    for (int32_t node = graph->FirstNode(); node != -1; node = graph->NextNode(node))
        blockIndex->BlockForPosition(graph->NodePosition(node)).AddNode(node);
    return graph.get() != oldGraph;
}

bool PlanningData::Write(vyk::ChunkOutput& output) const
{
    // The node and block chunks are nested inside this one, which is closed only after both are
    // written.
    output.BeginChunk(PlanFile::kInfoId, PlanFile::kInfoVersion);
    if (!graph || !blockIndex || !graph->WriteNodes(output))
        return false;
    blockIndex->Write(output);
    output.EndChunk();
    return true;
}

bool PlanningData::WriteFile(vyk::Array<uint8_t>& bytes) const
{
    // Cleared first, so that a refusal cannot leave an earlier image behind.
    bytes.Clear();
    vyk::MemChunkOutput memory(vyk::ChunkOutput::kBinary, kFileCapacity, vyk::AllocKind::VykFile);
    if (!Write(memory))
        return false;
    const vyk::DataBuffer written = memory.Written();
    vyk::ResizeArray(bytes, static_cast<int32_t>(written.Size()));
    if (written.Size() > 0)
        std::memcpy(bytes.begin(), written.Data(), written.Size());
    return true;
}

void PlanningData::KeepFileBytes()
{
    // When the graph cannot be written the kept bytes end up empty, and Dump then leaves the file
    // on disk as it is.
    WriteFile(m_fileBytes);
}

void PlanningData::Dump()
{
    // The manager lets go of the region first, while the graph and the index still exist.
    if (region) {
        if (PlanningManager* manager = PlanningManager::Instance())
            manager->Release(*region);
    }
    vyk::FileSystem* files = vyk::FileSystem::Default();
    const vyk::String name = region ? PlanFileName(region->Name()) : fileName;
    if (!vyk::BigFile::LoadingEnabled() && graph && blockIndex && files && !name.IsEmpty() && !m_fileBytes.IsEmpty()) {
        vyk::Array<uint8_t> onDisk(vyk::AllocKind::Planner);
        // The counts are compared before the contents, so that memcmp stays within both arrays. A
        // file with the same bytes is not written again.
        const bool same = files->ReadFile(name, onDisk) && onDisk.Count() == m_fileBytes.Count() &&
                          std::memcmp(onDisk.begin(), m_fileBytes.begin(), static_cast<size_t>(m_fileBytes.Count())) == 0;
        vyk::String failure;
        if (!same && !files->WriteWholeFile(name, m_fileBytes.begin(), static_cast<uint32_t>(m_fileBytes.Count()), &failure))
            DebugPrint("Planning file not saved: %s\n", failure.CText());
    }
    // Graph before index, for the same reason as in MakeEmpty.
    graph.reset();
    blockIndex.reset();
}

PlanningData* PlanningData::ForCreature(const Creature* creature)
{
    if (!creature)
        return nullptr;
    // The home region wins even while the creature stands in another one.
    return ForRegion(creature->HomeRegion() ? creature->HomeRegion() : creature->CurrentRegion());
}

PlanningData* PlanningData::ForRegion(const RegionDBase* region)
{
    // Only the game puts a record in a region, and only this kind.
    return region ? static_cast<PlanningData*>(region->GetPlanningData()) : nullptr;
}
