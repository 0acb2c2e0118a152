#pragma once

#include "game/planning/graph/PlanBlockIndex.h"
#include "game/planning/graph/PlanningGraph.h"
#include "vykFile/fs/File.h"
#include "vykScene/region/RegionFile.h"
#include "vykScene/region/RegionPlanningData.h"
#include "vykSys/containers/Array.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/String.h"

#include <memory>

class Creature;
class RegionDBase;

namespace vyk {
class ChunkOutput;
class ResourceInput;
} // namespace vyk

// A region's planning state: its graph and the block index that finds the graph's nodes by place. The
// region holds the record and dumps it when it is unloaded; the planning file beside the region file
// keeps what generation made, so that a region loaded again need not sample its ground again.
class PlanningData final : public RegionPlanningData, private PlanReaders {
public:
    static void* operator new(size_t size) { return vyk::Alloc(size, vyk::AllocKind::Planner); }
    static void operator delete(void* block) { vyk::Free(block); }

    static constexpr int32_t kFileCapacity = 1024;

    // An empty graph over an empty block index, of no region, not generated.
    PlanningData();
    ~PlanningData() override;
    PlanningData(const PlanningData&) = delete;
    PlanningData& operator=(const PlanningData&) = delete;

    // Reads the region's planning file when it is current (IsFileCurrent against the newest cell group of
    // the region) and no rebuild is forced; never from a bigfile. Afterwards the record has a graph and a
    // block index.
    void Load(RegionDBase& region);
    // Whether a planning file of time planTime still describes ground last written at groundTime. File times
    // count whole seconds, and a checkout writes the ground and its planning file within the same one (the
    // planning file after its cell groups, by name): a file of the ground's second is current. A change to
    // the ground made within the second after a generation goes unseen until the next one.
    static bool IsFileCurrent(const vyk::FileTime& planTime, const vyk::FileTime& groundTime);
    // Reads a planning file; fileName names it in the message about a chunk that is not sound, which is
    // then dropped. True when a graph and a block index were read; otherwise both are new and empty.
    bool Read(vyk::ResourceInput& input, const vyk::String& fileName);
    // The "planinfo" chunk. False, with a message, when the graph is too large for the file; the output
    // then holds an unfinished chunk and must be thrown away.
    bool Write(vyk::ChunkOutput& output) const;
    // The whole file's bytes into bytes; false (bytes empty) when Write refuses.
    bool WriteFile(vyk::Array<uint8_t>& bytes) const;
    // Takes the file as it stands now as the one to save: generation calls it when it is done, so that
    // the marks a run leaves on the graph never reach the file.
    void KeepFileBytes();
    const vyk::Array<uint8_t>& FileBytes() const { return m_fileBytes; }

    // The region goes: leaves the manager, saves the kept file bytes when they differ from the planning
    // file (whole or not at all, failures reported), then frees the graph and the block index. A record
    // never generated keeps no bytes and saves nothing.
    void Dump() override;

    // The record of the creature's home region, else of its current region; null for no creature, no
    // region, or a region without a record.
    static PlanningData* ForCreature(const Creature* creature);
    // The region's record; null for no region or a region without one.
    static PlanningData* ForRegion(const RegionDBase* region);

    // Owned; null only after a dump.
    std::unique_ptr<PlanningGraph> graph;
    std::unique_ptr<PlanBlockIndex> blockIndex;
    // Set by generation and when the planning manager hands the record to its region; null before.
    RegionDBase* region = nullptr;
    bool generated = false;
    // The planning file Load looked at. Dump saves to the region's planning file when there is a region,
    // else to this one.
    vyk::String fileName;

private:
    std::unique_ptr<PlanRecord> ReadNodes(vyk::ResourceInput& input, uint32_t version) override;
    std::unique_ptr<PlanRecord> ReadBlocks(vyk::ResourceInput& input, uint32_t version) override;
    void MakeEmpty();

    vyk::String m_readFailure;
    vyk::Array<uint8_t> m_fileBytes{vyk::AllocKind::Planner};
};
