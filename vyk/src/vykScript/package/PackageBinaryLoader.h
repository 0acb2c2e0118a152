#pragma once

#include "vykFile/resource/ResourceLoader.h"
#include "vykScript/package/PackageLoader.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/String.h"
#include "vykSys/time/Timer.h"

#include <cstdint>

namespace vyk {

class ScriptType;

// Precompiled packages ("bpackage"): the compiled script types of a package with their code words, so
// that a run uses the package without its sources. Names are written as symbols of the enclosing chunk
// file; code words are written as they stand, and every word that holds a run-time value (a name id, a
// link to a method, declaration, native type or state-table field) is described by a fix-up from which
// the reader rebuilds it. A read runs in 1 ms slices; every count, length, index and offset of the
// payload is checked before it is used, and code is checked for the places its instructions reach.
//
// Stored offsets (instance data, frames) are this build's layout, with pointer-sized slots: a payload
// is read by a build with the same slot size.
class PackageBinaryLoader : public PackageLoader {
public:
    PackageBinaryLoader() = default;
    explicit PackageBinaryLoader(const String& root) : PackageLoader(root) {}

    const char* GetTypeId() const override { return "bpackage"; }
    // A context holding the package of that name when the script manager has it, else one that reads it.
    ResourceLoaderContext* CreateContext(ResourceInput& input, const Symbol& name) override;
    // The compiled types of the package, fewest super types first, in sized blocks.
    void Write(Package* package, ChunkOutput& output) override;
    bool Build(const Symbol&, ChunkOutput&) override { return false; }
    Package* LoadSource(int32_t) override { return nullptr; }
    void SaveSource(Package*) override {}

    // Steps of type records and link records that stopped for want of bytes or of time, in the loads
    // of this loader since the last result was taken.
    struct Counters {
        int32_t loadWaiting = 0;
        int32_t loadBudget = 0;
        int32_t linkWaiting = 0;
        int32_t linkBudget = 0;
    };
    Counters& StepCounters() { return m_counters; }

private:
    Counters m_counters;
};

// The stepped read of one "bpackage" payload into a new package.
class PackageBinaryLoaderContext : public ResourceLoaderContext {
public:
    enum State : int32_t { kReadHeader = 0, kReadTypes = 1, kLinkTypes = 2, kFinished = 3 };

    // The input is not owned and must outlive the context; the package is held until GetResult. The
    // context counts its steps in its loader's counters and holds the loader.
    PackageBinaryLoaderContext(PackageBinaryLoader& loader, ResourceInput& input, Package* package);
    ~PackageBinaryLoaderContext() override;
    PackageBinaryLoaderContext(const PackageBinaryLoaderContext&) = delete;
    PackageBinaryLoaderContext& operator=(const PackageBinaryLoaderContext&) = delete;

    int32_t Step() override;
    // The package, or null when the payload could not be read; the context lets go of it.
    RefCount* GetResult() override;

    int32_t GetState() const { return m_state; }

private:
    int32_t StepHeader();
    int32_t StepRecords();
    // Reads the next length word; false (the load failed) when the length cannot fit in the payload.
    bool ReadLength();
    bool ReadTypeRecord(int32_t index);
    void LinkType(int32_t index);
    // Links the type of the record; false with why (and the name not found) when it stays unlinked.
    bool LinkRecord(ScriptType* type, String& why);
    // Unmarks every type that uses one that is not compiled.
    void DropBrokenLinks();
    void ReleasePackage();
    // Ends the load without a package, with a message naming it.
    int32_t Fail(const char* why);

    RefCountPtr<PackageBinaryLoader> m_loader;
    ResourceInput* m_input;
    // Held without a count of its own: a package nobody else holds is deleted with the context unless
    // GetResult handed it out.
    Package* m_package;
    bool m_handedOver = false;
    PerfTicks m_budget;
    int32_t m_state = kReadHeader;
    uint32_t m_needed = 0;
    uint32_t m_length = 0;
    int32_t m_version = 1;
    int32_t m_typeCount = 0;
    int32_t m_position = 0;
    Array<RefCountPtr<ScriptType>> m_types;
    bool m_failed = false;
};

} // namespace vyk
