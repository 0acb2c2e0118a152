#pragma once

#include "vykFile/resource/ResourceLoader.h"
#include "vykSys/containers/Map.h"
#include "vykSys/memory/Installed.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>
#include <memory>

class RegionDBase;

namespace vyk {
class MemResourceInput;
class Package;
class ResourceInput;
class SymbolTable;
} // namespace vyk

// The region file (".rgn"): {"vykfile" 0: "symlist", "region" 1}. The "region" payload is the int16
// symbol position of the region's name, an int16 0, then the sub-chunks "packages" (4), "entities" (0) per
// entity type with actors, "cellgrup", "demodata" and "orgnmrkr" (all 0). Every count in the file is an
// int16: a type's actors fill as many "entities" chunks as that count needs, one after the other.
namespace regionfile {
inline constexpr char kFileId[] = "vykfile";
inline constexpr char kSymbolsId[] = "symlist";
inline constexpr char kRegionId[] = "region";
inline constexpr char kPackagesId[] = "packages";
inline constexpr char kPackageBodyId[] = "default";
inline constexpr char kEntitiesId[] = "entities";
inline constexpr char kEntityId[] = "entity";
inline constexpr char kCellGroupsId[] = "cellgrup";
inline constexpr char kDemoDataId[] = "demodata";
inline constexpr char kOriginsId[] = "orgnmrkr";
inline constexpr uint32_t kFileVersion = 0;
inline constexpr uint32_t kRegionVersion = 1;
inline constexpr uint32_t kPackagesVersion = 4;
// Package bodies are read from this version on, their binary flag from kPackagesVersion on.
inline constexpr uint32_t kPackageBodiesVersion = 3;
// The largest count an int16 count field holds.
inline constexpr int32_t kMaxCountWritten = 32767;
} // namespace regionfile

// The reader of one "packages" chunk, made when the region reader enters it and deleted when it leaves.
// Its names are positions in the input's symbol table; the last package's name becomes the region's
// package name id.
class RegionPackagesReader {
public:
    enum State : int32_t { kStart = 0, kNextPackage = 1, kBinaryBody = 2, kBinaryDone = 3, kPreload = 4, kDone = 5 };

    RegionPackagesReader(RegionDBase& region, vyk::ResourceInput& input, uint32_t version);
    ~RegionPackagesReader();
    RegionPackagesReader(const RegionPackagesReader&) = delete;
    RegionPackagesReader& operator=(const RegionPackagesReader&) = delete;

    // One step; true once the packages are read and their resources preloaded.
    bool Step();

private:
    void StartPackage();
    void AddPackage(vyk::Package* package);

    RegionDBase& m_region;
    vyk::ResourceInput& m_input;
    vyk::SymbolTable* m_symbols;
    uint32_t* m_packageNameId;
    int32_t m_version;
    int32_t m_state = kStart;
    int16_t m_left = 0;
    vyk::Symbol m_name;
    std::unique_ptr<vyk::ResourceLoaderContext> m_binary;
};

class RegionDBaseLoader;

// The time-sliced load of one region file out of a bigfile into the loader's map.
class RegionDBaseLoaderContext : public vyk::ResourceLoaderContext {
public:
    enum State : int32_t { kCheckRegistry = 0, kWaitForData = 1, kCreate = 2, kParse = 3, kRegister = 4, kDone = 5 };
    // Reading stops for the frame once this many microseconds have passed (checked before each step).
    static constexpr uint32_t kSliceMicroseconds = 1000;

    static void* operator new(size_t size) { return vyk::Alloc(size, vyk::AllocKind::VykSys); }
    static void operator delete(void* block) { vyk::Free(block); }

    RegionDBaseLoaderContext(vyk::ResourceInput& input, const vyk::Symbol& name, RegionDBaseLoader& loader);
    ~RegionDBaseLoaderContext() override;

    // kMoreWork, kWaiting while the input does not hold the rest of the file, kDone.
    int32_t Step() override;
    // Always null: the region goes into the loader's map.
    vyk::RefCount* GetResult() override { return nullptr; }
    int32_t GetState() const { return m_state; }

private:
    vyk::ResourceInput& m_input;
    vyk::Symbol m_name;
    RegionDBaseLoader& m_loader;
    int32_t m_state = kCheckRegistry;
    std::unique_ptr<RegionDBase> m_region;
};

// The loader of regions recorded in bigfiles ("region"): what it loads waits in its map until the load job
// takes it. Destroying the loader destroys every region still waiting.
class RegionDBaseLoader : public vyk::ResourceLoader {
public:
    static constexpr char kTypeId[] = "region";

    static void* operator new(size_t size) { return vyk::Alloc(size, vyk::AllocKind::Region); }
    static void operator delete(void* block) { vyk::Free(block); }

    RegionDBaseLoader();
    ~RegionDBaseLoader() override;

    vyk::ResourceLoaderContext* CreateContext(vyk::ResourceInput& input, const vyk::Symbol& name) override;
    // Removes the region from the map; the caller owns it. Null when absent.
    RegionDBase* Take(const vyk::String& name);
    bool Holds(const vyk::String& name) const { return m_regions.Contains(name); }
    // An existing entry is replaced (its region destroyed).
    void Put(const vyk::String& name, std::unique_ptr<RegionDBase> region);
    int32_t Count() const { return m_regions.Count(); }

    // The one the game's start-up makes; null while there is none.
    static RegionDBaseLoader* Instance() { return s_instance; }
    static void Create();
    static void Destroy();

private:
    vyk::Map<vyk::String, std::unique_ptr<RegionDBase>> m_regions;
    static RegionDBaseLoader* s_instance;
};

// The planning file beside the region file: the region file path with its first ".rgn" made ".pln".
vyk::String PlanFileName(const vyk::String& regionName);

// What the planning graph reads out of a planning file: a record that says after its read whether it
// is sound.
class PlanRecord {
public:
    virtual ~PlanRecord() = default;
    virtual bool Valid() const = 0;
};

// The planning graph's readers of the "plannode" and "planblok" chunks, the input at the chunk's payload;
// version is the chunk's own, which the reader judges.
class PlanReaders {
public:
    virtual std::unique_ptr<PlanRecord> ReadNodes(vyk::ResourceInput& input, uint32_t version) = 0;
    virtual std::unique_ptr<PlanRecord> ReadBlocks(vyk::ResourceInput& input, uint32_t version) = 0;

protected:
    ~PlanReaders() = default;
};

namespace PlanFile {
inline constexpr char kInfoId[] = "planinfo";
inline constexpr uint32_t kInfoVersion = 32;
inline constexpr char kNodesId[] = "plannode";
inline constexpr char kBlocksId[] = "planblok";
// Reads a "planinfo" chunk of version 32: each "plannode" and "planblok" replaces the object in its slot,
// or empties it when what was read is not valid; other chunks are skipped. Nothing for another header.
void Read(PlanReaders& graph, vyk::ResourceInput& input, std::unique_ptr<PlanRecord>& nodes,
          std::unique_ptr<PlanRecord>& blocks);
} // namespace PlanFile

// The whole file as an input; null when it cannot be opened or is empty.
std::unique_ptr<vyk::MemResourceInput> OpenFileAsInput(const vyk::String& path);
