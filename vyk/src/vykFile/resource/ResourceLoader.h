#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class ChunkOutput;
class ResourceInput;
class ResourceLoader;

// A load that may take longer than a frame: its owner calls Step once per frame until it answers
// kDone, then takes the result. A context never reads past the end of the input's current chunk.
class ResourceLoaderContext {
public:
    enum StepResult : int32_t {
        // More work is ready now; the step stopped because its time slice was used up.
        kMoreWork = 0,
        // The input does not hold the bytes the next piece of work needs yet.
        kWaiting = 1,
        // The result is complete; GetResult may be called.
        kDone = 2,
    };

    ResourceLoaderContext() = default;
    ResourceLoaderContext(const ResourceLoaderContext&) = delete;
    ResourceLoaderContext& operator=(const ResourceLoaderContext&) = delete;
    virtual ~ResourceLoaderContext() = default;

    virtual int32_t Step() = 0;
    // The loaded resource, or null; it carries no reference for the caller.
    virtual RefCount* GetResult() = 0;
};

// The context of a resource that is already loaded: done at once. It holds one reference to the resource
// for as long as it lives, so the result stays valid however often it is asked for.
class ResourceLoaderDummyContext : public ResourceLoaderContext {
public:
    explicit ResourceLoaderDummyContext(RefCount* resource) : m_resource(resource) {}

    int32_t Step() override { return kDone; }
    RefCount* GetResult() override { return m_resource.Get(); }

private:
    RefCountPtr<RefCount> m_resource;
};

// The context of a loader that parses a payload in one go: it waits until the whole rest of the chunk is
// in the input, then lets the loader's Load read it.
class ResourceLoaderDefaultContext : public ResourceLoaderContext {
public:
    // The input is not owned and must outlive the context.
    ResourceLoaderDefaultContext(ResourceInput& input, const Symbol& name, ResourceLoader* loader)
        : m_input(&input), m_name(name), m_loader(loader)
    {
    }

    int32_t Step() override;
    RefCount* GetResult() override;

private:
    ResourceInput* m_input;
    Symbol m_name;
    ResourceLoader* m_loader;
};

// The base of every resource loader: one object per kind of resource, known by an 8-character type id
// equal to the chunk id of the chunks that hold its resources. The constructor registers the loader with
// the stream manager, which picks it by chunk id and calls it to find, cook and load resources by name;
// the destructor unregisters it.
//
// A derived loader overrides Load (parse a whole payload at once), CreateContext (parse in time slices as
// bytes arrive), or both, and keeps what it loaded in a registry of its own keyed by name, without holding
// references: a resource leaves the registry in its destructor. Loading a name that is registered answers
// the registered resource. Build writes exactly the payload that Load reads back.
class ResourceLoader {
public:
    static constexpr int kTypeIdLength = 8;

    // typeId: up to 8 characters, NUL-padded when shorter. The stream manager should exist already; a loader
    // made without one works, but no chunk or demand load finds it.
    explicit ResourceLoader(const char* typeId);
    virtual ~ResourceLoader();
    ResourceLoader(const ResourceLoader&) = delete;
    ResourceLoader& operator=(const ResourceLoader&) = delete;

    // Input: its current chunk is the resource's, positioned at the payload; the loader reads no further
    // than that chunk's end. Resources returned carry no reference for the caller.
    // The base steps a context of CreateContext to completion and answers its result.
    virtual RefCount* Load(ResourceInput& input, const Symbol& name);
    // A new context owned by the caller, or null for a load that failed. The base makes a default context.
    virtual ResourceLoaderContext* CreateContext(ResourceInput& input, const Symbol& name);
    // Whether data cooked for another target platform cannot be loaded by this program.
    virtual bool NeedsNativeBuild(const Symbol& name);
    // Appends the locales for which a variant of the name exists.
    virtual void ListVariants(Array<Symbol>& variants, const Symbol& name, int32_t targetPlatform);
    // Cooks the resource from its source into output: variantIndex is a position in the resource manager's
    // locale list (0 is "default"), targetPlatform 0 the running program's own. False when the source cannot
    // be read or converted; the base cannot cook anything.
    virtual bool Build(ChunkOutput& output, const Symbol& name, int32_t variantIndex, int32_t targetPlatform);
    // The registered resource of that name, or null.
    virtual RefCount* Find(const Symbol& name);
    // The resource of that name, loaded now through the stream manager when it is not registered yet;
    // without a stream manager, the registered one or null. No reference is added.
    RefCount* Demand(const Symbol& name);

    // The id's 8 bytes; not NUL-terminated when 8 characters long.
    const char* TypeId() const { return m_typeId; }
    // The id equals text over at most 8 characters, stopping at a NUL: a chunk header's id of exactly 8
    // characters matches, and so does a shorter literal.
    bool TypeIdEquals(const char* text) const;
    // True while the base Load steps a context.
    bool IsBusy() const { return m_busy != 0; }

private:
    char m_typeId[kTypeIdLength];
    int32_t m_busy = 0;
};

} // namespace vyk
