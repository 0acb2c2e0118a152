#include "game/planning/data/PlanningManager.h"

#include "game/planning/graph/PlanningData.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/resource/ResourceBuild.h"
#include "vykScene/creature/RegionDBase.h"

#include <cstring>

PlanningManager::PlanningManager() : vyk::ResourceLoader(kTypeId) {}

PlanningManager::~PlanningManager()
{
    // Records no region took (cooked files of regions never loaded) have no other owner.
    for (auto& entry : m_data) {
        if (!entry.second.held)
            delete entry.second.data;
    }
}

vyk::String PlanningManager::FileNameOf(const RegionDBase& region)
{
    return region.Name() + ".pln";
}

PlanningData* PlanningManager::Find(const vyk::String& fileName) const
{
    auto found = m_data.Find(fileName);
    return found != m_data.end() ? found->second.data : nullptr;
}

vyk::RefCount* PlanningManager::Load(vyk::ResourceInput& input, const vyk::Symbol& name)
{
    // The stream manager hands over the payload of "planinfo"; the reader wants the whole chunk.
    const vyk::DataBuffer payload = input.ReadChunkData();
    vyk::MemChunkOutput file(vyk::ChunkOutput::kBinary, static_cast<int32_t>(payload.Size()) + 16,
                             vyk::AllocKind::PlannerManager);
    file.BeginChunk(PlanFile::kInfoId, PlanFile::kInfoVersion);
    file.WriteBuffer(payload);
    file.EndChunk();
    vyk::MemResourceInput whole(file.Written());

    auto data = std::make_unique<PlanningData>();
    const vyk::String fileName = vyk::String::FromText(name.CText());
    data->Read(whole, fileName);
    Entry& entry = m_data[fileName];
    if (!entry.held)
        delete entry.data;
    entry.data = data.release();
    entry.held = false;
    return new DummyPlanRefCountObject;
}

PlanningData* PlanningManager::GetDatabaseFor(RegionDBase& region)
{
    const vyk::String fileName = FileNameOf(region);
    vyk::ResourceBuild build(vyk::Symbol::FromText(fileName.CText()), this);
    PlanningData* data = Find(fileName);
    if (data) {
        if (!data->generated && s_generator)
            s_generator(*data, region);
    } else {
        auto made = std::make_unique<PlanningData>();
        made->Load(region);
        if (s_generator)
            s_generator(*made, region);
        data = made.release();
        m_data.Insert(fileName, Entry{data, false});
    }
    // What the region saves when it goes is the graph as generation left it, never a run's marks.
    if (data->generated && data->FileBytes().IsEmpty())
        data->KeepFileBytes();
    // What the bigfile keeps is the payload of "planinfo", as Load reads it back.
    const vyk::Array<uint8_t>& bytes = data->FileBytes();
    if (bytes.Count() > 16)
        build.GetOutput()->WriteBytes(bytes.begin() + 16, bytes.Count() - 16);
    m_data[fileName].held = true;
    data->region = &region;
    if (region.GetPlanningData() != data)
        region.SetPlanningData(std::unique_ptr<RegionPlanningData>(data));
    return data;
}

void PlanningManager::Release(const RegionDBase& region)
{
    m_data.Erase(FileNameOf(region));
}
