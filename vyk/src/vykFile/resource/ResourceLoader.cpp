/*
 * Drives the load of one resource from a chunk and gives the defaults a derived loader builds on.
 * Load makes a context with CreateContext, steps it until it is done and takes its result; the
 * default context waits for the whole chunk and then calls the loader's Load. A derived loader
 * must therefore override at least one of the two, or they would call each other without end.
 */
#include "vykFile/resource/ResourceLoader.h"

#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/resource/StreamManager.h"
#include "vykSys/log/DebugLog.h"

#include <cstring>

namespace vyk {

int32_t ResourceLoaderDefaultContext::Step()
{
    // With 100 bytes left in the chunk and 60 of them available the step waits; with all 100 it is
    // done.
    return static_cast<uint32_t>(m_input->GetAvailable()) < m_input->BytesLeft() ? kWaiting : kDone;
}

RefCount* ResourceLoaderDefaultContext::GetResult()
{
    return m_loader->Load(*m_input, m_name);
}

ResourceLoader::ResourceLoader(const char* typeId)
{
    int length = 0;
    for (; length < kTypeIdLength && typeId[length] != '\0'; ++length)
        m_typeId[length] = typeId[length];
    // Fills up to 8 bytes: 'abc' is followed by five NULs. An id of 8 characters gets no
    // terminator, hence the '%.8s' in messages.
    std::memset(m_typeId + length, 0, kTypeIdLength - length);
    // The manager receives the object before a derived constructor has run, so the id is complete
    // by now, and a virtual call made from here would reach only the base.
    if (StreamManager* manager = StreamManager::Instance())
        manager->RegisterLoader(this);
    else
        DebugPrint("ResourceLoader::ResourceLoader: no stream manager to register '%.8s' with\n", m_typeId);
}

ResourceLoader::~ResourceLoader()
{
    if (StreamManager* manager = StreamManager::Instance())
        manager->UnregisterLoader(this);
}

bool ResourceLoader::TypeIdEquals(const char* text) const
{
    return std::strncmp(m_typeId, text, kTypeIdLength) == 0;
}

RefCount* ResourceLoader::Load(ResourceInput& input, const Symbol& name)
{
    m_busy = 1;
    ResourceLoaderContext* context = CreateContext(input, name);
    if (!context) {
        m_busy = 0;
        return nullptr;
    }
    // Callers hand in a chunk that is whole, so a context never needs to wait here. One that waits while
    // every byte of the chunk is there waits for bytes beyond its chunk, which will never come.
    int32_t result;
    while ((result = context->Step()) != ResourceLoaderContext::kDone) {
        if (result == ResourceLoaderContext::kWaiting &&
            static_cast<uint32_t>(input.GetAvailable()) >= input.BytesLeft())
            break;
    }
    RefCount* resource = nullptr;
    if (result == ResourceLoaderContext::kDone)
        resource = context->GetResult();
    else
        DebugPrint("ResourceLoader::Load: the payload of '%s' (%.8s) ends before its loader is done\n",
                   name.CText(), m_typeId);
    delete context;
    m_busy = 0;
    return resource;
}

ResourceLoaderContext* ResourceLoader::CreateContext(ResourceInput& input, const Symbol& name)
{
    return new (AllocKind::VykSys) ResourceLoaderDefaultContext(input, name, this);
}

bool ResourceLoader::NeedsNativeBuild(const Symbol&)
{
    return false;
}

void ResourceLoader::ListVariants(Array<Symbol>&, const Symbol&, int32_t) {}

bool ResourceLoader::Build(ChunkOutput&, const Symbol&, int32_t, int32_t)
{
    return false;
}

RefCount* ResourceLoader::Find(const Symbol&)
{
    return nullptr;
}

RefCount* ResourceLoader::Demand(const Symbol& name)
{
    StreamManager* streams = StreamManager::Instance();
    return streams ? streams->DemandLoad(name, this) : Find(name);
}

} // namespace vyk
