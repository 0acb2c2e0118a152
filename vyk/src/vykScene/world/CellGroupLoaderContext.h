#pragma once

#include "vykFile/resource/ResourceLoader.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykScene/world/CellGroupBuilder.h"
#include "vykScene/world/CellGroupRecords.h"
#include "vykSys/containers/Array.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class CellGroup;
class CellManager;
class ResourceInput;
struct ChunkHeader;

// The load of one cooked cell group, a few records at a time, so that a group streamed from disc loads
// over several frames. A step starts only when the input holds the next 64 KB of the current chunk (or
// all of the rest of it); models, reels and terrain records are read one by one until a millisecond has
// passed, every other sub-chunk whole in one step; the group is built and registered in one step, and
// its terrains are readied for drawing one per step. The static collision of the group's terrains is
// gathered into one batch, closed with the group as owner. A load, once made, always finishes: records
// it cannot read are left out (a model, reel or terrain record that cannot be read keeps its position
// as a null slot), and so is the rest of their sub-chunk, whose bytes are then out of step. The group is
// handed out once, by GetResult; a group never handed out goes with the context.
class CellGroupLoaderContext : public ResourceLoaderContext {
public:
    enum State : int32_t {
        kReadSubChunk = 0,
        kReadModels = 1,
        kReadReels = 2,
        kReadTerrains = 3,
        kLeaveSubChunk = 4,
        kBuild = 5,
        kCloseStaticBatch = 6,
        kPrepareTerrains = 7,
        kCloseLoad = 8,
        kFinished = 9,
    };
    // A step waits until the input holds this much of the current chunk, or the whole rest of it.
    static constexpr uint32_t kDataGateBytes = 65536;
    // The states that read records one by one stop after the record that used up this budget.
    static constexpr uint32_t kSliceMicroseconds = 1000;

    // Reads the content version after the payload's prefix; null, traced, for a version other than 1. The
    // input is not owned and must outlive the context.
    static CellGroupLoaderContext* Create(ResourceInput& input, const Symbol& name, CellManager* manager);
    ~CellGroupLoaderContext() override;

    // kMoreWork after progress (a spent time slice included: the next records are ready), kWaiting while
    // the data the step needs is not in, kDone once the load is finished.
    int32_t Step() override;
    // The group, once: when the load is finished, and not handed out before; null otherwise.
    RefCount* GetResult() override;

    int32_t GetState() const { return m_state; }

private:
    CellGroupLoaderContext(ResourceInput& input, const Symbol& name, CellManager* manager);

    bool DataReady() const;
    bool ReadSubChunk();
    void ReadSubChunkOf(const ChunkHeader& header);
    // Records of the current array under the time slice; no progress only while the data is not in.
    bool ReadRecords();
    // One record of the current array for the builder; false when it could not be read, which ends the array.
    bool ReadRecord();
    void BuildGroup();
    bool PrepareTerrain();
    void CloseLoad();

    ResourceInput* m_input;
    int32_t m_state = kReadSubChunk;
    int32_t m_remaining = 0;
    CellGroup* m_group = nullptr;
    CellGroupBuilder m_builder;
    int32_t m_terrainStep = 0;
    Array<EditCell> m_cells{AllocKind::Cell};
    KeywordTable m_groupAttributes;
    Symbol m_name;
    // Until the static collision batch the context opened is closed.
    bool m_batchOpen = false;
};

} // namespace vyk
