#include "vykScene/world/CellGroupLoaderContext.h"

#include "vykAnim/reelfile/AnimReelChunk.h"
#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykRender/model/CookedModel.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/renderdata/ModelKeywords.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/world/CellBSP.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellGroupData.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/StaticLightingTable.h"
#include "vykScene/world/Terrain.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/time/Timer.h"

#include <algorithm>

namespace vyk {

namespace {

// The records of an array sub-chunk, read whole in one step: the int32 count, then each record handed
// on. A count the chunk cannot hold reads nothing; a record that is refused ends the array.
template <class Record, class Use>
void ReadArray(ResourceInput& input, Use use)
{
    const int32_t count = input.ReadInt32();
    if (!RecordCountFits(input, count, 4))
        return;
    for (int32_t i = 0; i < count; ++i) {
        Record record;
        if (record.Read(input))
            return;
        use(record);
    }
}

} // namespace

CellGroupLoaderContext* CellGroupLoaderContext::Create(ResourceInput& input, const Symbol& name,
                                                       CellManager* manager)
{
    const int32_t version = input.ReadInt32();
    if (version != CellGroupData::kContentVersion) {
        DebugTrace("Unable to read version %d cellgroup\n", version);
        return nullptr;
    }
    return new (AllocKind::Cell) CellGroupLoaderContext(input, name, manager);
}

CellGroupLoaderContext::CellGroupLoaderContext(ResourceInput& input, const Symbol& name, CellManager* manager)
    : m_input(&input), m_builder(name, manager), m_name(name)
{
    if (CollisionManager* collision = CollisionManager::Instance()) {
        collision->BeginStaticBatch();
        m_batchOpen = true;
    }
}

CellGroupLoaderContext::~CellGroupLoaderContext()
{
    // A load given up before its batch closed closes it now, under the group, so that the group's end
    // takes the tree with it; the batch would otherwise gather the next load's records as well.
    CellGroup* group = m_group ? m_group : m_builder.GetGroup();
    if (m_batchOpen) {
        if (CollisionManager* collision = CollisionManager::Instance())
            collision->EndStaticBatch(group);
    }
    if (m_group && m_group->GetRefCount() == 0)
        delete m_group;
    m_cells.FreeStorage();
}

bool CellGroupLoaderContext::DataReady() const
{
    const uint32_t wanted = std::min(kDataGateBytes, m_input->BytesLeft());
    return static_cast<uint32_t>(m_input->GetAvailable()) >= wanted;
}

int32_t CellGroupLoaderContext::Step()
{
    if (m_state == kFinished)
        return kDone;
    if (!DataReady())
        return kWaiting;
    bool progress = true;
    switch (m_state) {
    case kReadSubChunk:
        progress = ReadSubChunk();
        break;
    case kReadModels:
    case kReadReels:
    case kReadTerrains:
        progress = ReadRecords();
        break;
    case kLeaveSubChunk:
        m_input->LeaveChunk();
        m_state = kReadSubChunk;
        break;
    case kBuild:
        BuildGroup();
        m_state = kCloseStaticBatch;
        break;
    case kCloseStaticBatch:
        if (CollisionManager* collision = CollisionManager::Instance(); collision && m_batchOpen)
            collision->EndStaticBatch(m_group);
        m_batchOpen = false;
        m_state = kPrepareTerrains;
        break;
    case kPrepareTerrains:
        if (!PrepareTerrain())
            m_state = kCloseLoad;
        break;
    case kCloseLoad:
        CloseLoad();
        m_state = kFinished;
        break;
    default:
        progress = false;
        break;
    }
    if (m_state == kFinished)
        return kDone;
    return progress ? kMoreWork : kWaiting;
}

RefCount* CellGroupLoaderContext::GetResult()
{
    if (m_state != kFinished)
        return nullptr;
    CellGroup* group = m_group;
    m_group = nullptr;
    return group;
}

bool CellGroupLoaderContext::ReadSubChunk()
{
    ChunkHeader header;
    // A payload that ends, or whose next header is cut short or damaged, has no more sub-chunks.
    if (m_input->BytesLeft() == 0 || !m_input->ReadHeader(header) || !m_input->EnterChunkHeader(header)) {
        m_state = kBuild;
        return true;
    }
    // A value cut short in an earlier sub-chunk says nothing of this one.
    m_input->ClearFailed();
    ReadSubChunkOf(header);
    return true;
}

void CellGroupLoaderContext::ReadSubChunkOf(const ChunkHeader& header)
{
    ResourceInput& input = *m_input;
    CellGroupBuilder& builder = m_builder;
    m_state = kLeaveSubChunk;
    const struct {
        const char* id;
        State state;
    } recordArrays[] = {
        {CellGroupData::kModelsId, kReadModels},
        {CellGroupData::kReelsId, kReadReels},
        {CellGroupData::kTerrainsId, kReadTerrains},
    };
    for (const auto& array : recordArrays) {
        if (header.IdEquals(array.id)) {
            // A negative count reads nothing; a count above the records present ends with the sub-chunk.
            m_remaining = std::max(input.ReadInt32(), 0);
            m_state = array.state;
            return;
        }
    }
    if (header.IdEquals(CellGroupData::kCamerasId)) {
        ReadArray<OutCamera>(input, [&builder](const OutCamera& record) { builder.AddCamera(record); });
    } else if (header.IdEquals(CellGroupData::kLightsId)) {
        ReadArray<OutLight>(input, [&builder](const OutLight& record) { builder.AddLight(record); });
    } else if (header.IdEquals(CellGroupData::kMarkersId)) {
        ReadArray<EditMarker>(input, [&builder](const EditMarker& record) { builder.AddMarker(record); });
    } else if (header.IdEquals(CellGroupData::kOriginMarkersId)) {
        ReadArray<EditOriginMarker>(input,
                                    [&builder](const EditOriginMarker& record) { builder.AddOriginMarker(record); });
    } else if (header.IdEquals(CellGroupData::kSplinesId)) {
        ReadArray<OutSpline>(input, [&builder](const OutSpline& record) { builder.AddSpline(record); });
    } else if (header.IdEquals(CellGroupData::kCellsId)) {
        ReadArray<EditCell>(input, [this](EditCell& record) { m_cells.Add(std::move(record)); });
    } else if (header.IdEquals(CellGroupData::kAttributesId)) {
        m_groupAttributes.Load(input, m_name.CText());
        Vec4 ambient;
        if (m_groupAttributes.GetColor(ModelKeyword::ambient, ambient))
            builder.SetAmbient(ambient);
    } else if (header.IdEquals(CellGroupData::kBSPId)) {
        RefCountPtr<CellBSP> bsp(CellBSP::ReadVersioned(input));
        builder.SetBSP(bsp.Get());
    }
}

bool CellGroupLoaderContext::ReadRecords()
{
    const uint32_t start = ReadCycleCounter();
    while (m_remaining > 0) {
        // Only bytes not in yet stop the step without progress: a spent slice has work ready for the next.
        if (!DataReady())
            return false;
        // A count above the records present ends with the sub-chunk, or where a record runs into its end.
        if (m_input->BytesLeft() == 0 || !ReadRecord() || m_input->Failed()) {
            m_remaining = 0;
            break;
        }
        --m_remaining;
        if (ElapsedMicroseconds(start) >= kSliceMicroseconds)
            break;
    }
    if (m_remaining == 0)
        m_state = kLeaveSubChunk;
    return true;
}

bool CellGroupLoaderContext::ReadRecord()
{
    ResourceInput& input = *m_input;
    if (m_state == kReadModels) {
        RefCountPtr<CookedModel> model(CookedModel::Load(input, m_name.CText()));
        m_builder.AddCookedModel(model.Get());
        return bool(model);
    }
    if (m_state == kReadReels) {
        // Each reel is a chunk of its own: one that cannot be read leaves the next in step.
        RefCountPtr<AnimReelChunk> reel = ReadReelChunk(input);
        m_builder.AddAnimReel(reel.Get());
        return true;
    }
    EditTerrain record;
    if (record.Read(input)) {
        m_builder.AddTerrainSlot(nullptr);
        return false;
    }
    record.ResolveModels(m_builder);
    return true;
}

void CellGroupLoaderContext::BuildGroup()
{
    for (const EditCell& cell : m_cells)
        m_builder.BuildCell(cell, m_groupAttributes);
    m_cells.FreeStorage();
    m_group = m_builder.Finish();
}

bool CellGroupLoaderContext::PrepareTerrain()
{
    if (!m_group || m_terrainStep >= m_group->GetTerrainCount())
        return false;
    m_group->GetTerrain(m_terrainStep++)->SetRenderState(0);
    return true;
}

void CellGroupLoaderContext::CloseLoad()
{
    if (StaticLightingTable* lighting = StaticLightingTable::Instance())
        lighting->EndCellGroupRead();
    if (ModelManager* models = ModelManager::Instance())
        models->ReleaseHeldPixmaps();
    if (CellManager* manager = m_builder.GetManager())
        manager->ClearMissingResources();
}

} // namespace vyk
