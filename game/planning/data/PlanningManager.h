#pragma once

#include "vykFile/resource/ResourceLoader.h"
#include "vykScene/region/RegionLoadJob.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/String.h"

class PlanningData;
class RegionDBase;

// What the stream manager holds for a loaded planning file: the planning data itself lives in the manager's
// map.
class DummyPlanRefCountObject final : public vyk::RefCount {
public:
    static void* operator new(size_t size) { return vyk::Alloc(size, vyk::AllocKind::PlannerManager); }
    static void operator delete(void* block) { vyk::Free(block); }
};

// The loader of planning files and the registry of every region's planning data, by file name (the
// region's name and ".pln"). The map never owns the data: a region holds its record and dumps it, which
// releases the entry.
class PlanningManager final : public vyk::ResourceLoader, public vyk::RegionPlanning {
public:
    static constexpr char kTypeId[] = "planinfo";
    // Builds a region's graph into a record; the graph builder installs it. Without one a region goes with
    // what its planning file held.
    using Generator = void (*)(PlanningData& data, RegionDBase& region);

    static void* operator new(size_t size) { return vyk::Alloc(size, vyk::AllocKind::PlannerManager); }
    static void operator delete(void* block) { vyk::Free(block); }

    PlanningManager();
    ~PlanningManager() override;

    static PlanningManager* Instance() { return s_instance; }
    static void SetInstance(PlanningManager* manager) { s_instance = manager; }
    static void SetGenerator(Generator generator) { s_generator = generator; }

    // A cooked planning file: a new record read from it is filed under the name. A record it replaces is
    // freed unless a region holds it.
    vyk::RefCount* Load(vyk::ResourceInput& input, const vyk::Symbol& name) override;
    // The region's record, generated once: taken from the map or loaded from the region's planning file,
    // generated, written into the bigfile being recorded, and handed to the region.
    PlanningData* GetDatabaseFor(RegionDBase& region);
    void GetDatabase(RegionDBase& region) override { GetDatabaseFor(region); }
    // Forgets the region's entry; the record is the caller's.
    void Release(const RegionDBase& region);
    // The record filed under a file name, or null.
    using vyk::ResourceLoader::Find;
    PlanningData* Find(const vyk::String& fileName) const;
    int32_t Count() const { return m_data.Count(); }

    static vyk::String FileNameOf(const RegionDBase& region);

private:
    struct Entry {
        PlanningData* data = nullptr;
        // A region took the record and frees it; else the entry is its only holder.
        bool held = false;
    };
    vyk::Map<vyk::String, Entry> m_data;
    static inline PlanningManager* s_instance = nullptr;
    static inline Generator s_generator = nullptr;
};
