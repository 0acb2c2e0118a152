#pragma once

#include "vykFile/resource/ResourceLoader.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykScene/world/StaticLightingTable.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

// The static lighting of a cell group's objects, read from the group's lighting file (".vtl" for vertex
// lighting, ".slm" for lightmaps, after the lighting manager's mode) into render data filed by lower-case
// object name, for the terrains to take as they are made. The file is cooked as a "litedata" resource,
// so that a bigfile carries it.
//
// The file, little-endian and unaligned: uint32 version (1), int32 record count, then the records, each
// one object's lighting block as the static lighting reader reads it.
class RMDManager : public ResourceLoader,
                   public StaticLightingTable,
                   public Service<RMDManager, AllocKind::VykScene, "RMDManager"> {
public:
    using Service::Instance;

    static constexpr char kTypeId[] = "litedata";
    static constexpr uint32_t kVersion = 1;
    // The cooked resource is named so in both modes.
    static constexpr char kResourceExtension[] = ".slm";

    // Installs itself as the terrains' static lighting table.
    RMDManager();
    ~RMDManager() override;

    // A context over the records; null, with the version message, for another version.
    ResourceLoaderContext* CreateContext(ResourceInput& input, const Symbol& name) override;

    // Reads the group's lighting file into the table, when lighting is read from files and a mode is set.
    void BeginRead(const Symbol& cellGroupName);
    void EndRead() { Clear(); }
    // BeginRead and the lightmap geometry of the group's ".geo" file; EndRead and the geometry emptied.
    bool BeginCellGroupRead(const Symbol& groupName, bool* geometryRead) override;
    void EndCellGroupRead() override;
    void Clear() { m_objects.Clear(); }
    RefCountPtr<RenderModelData> FindLighting(const Symbol& lowerCaseName) override;
    void RemoveLighting(const Symbol& lowerCaseName) override;
    // One record into the table; false for a record without a name, which ends the read. Objects that share
    // a name get empty lighting.
    bool ReadObject(ResourceInput& input);

    int32_t Count() const { return m_objects.Count(); }

private:
    Map<Symbol, RefCountPtr<RenderModelData>> m_objects;
};

// Reads a lighting file's records one a step, each step once the input holds the bytes it may need.
class RMDLoadContext : public ResourceLoaderContext {
public:
    RMDLoadContext(ResourceInput& input, RMDManager& manager) : m_input(&input), m_manager(&manager) {}

    int32_t Step() override;
    RefCount* GetResult() override { return nullptr; }

private:
    enum State { kReadCount, kReadObjects, kDone };

    ResourceInput* m_input;
    RMDManager* m_manager;
    State m_state = kReadCount;
    int32_t m_count = -1;
    int32_t m_read = 0;
};

RMDManager* CreateRMDManager();
void DestroyRMDManager();

} // namespace vyk
