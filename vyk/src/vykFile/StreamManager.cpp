/*
 * Keeps one stream manager behind a global pointer, and with it the StreamLoader it owns from
 * construction to destruction. Create makes it on the first call and hands the same one back until
 * Destroy; the pointer has no lock.
 */
#include "vykFile/StreamManager.h"

#include "vykSys/Allocator.h"
#include "vykSys/DebugLog.h"

namespace vyk {

namespace {

StreamManager* g_streamManager = nullptr;

} // namespace

StreamManager::StreamManager() : m_loader(new StreamLoader) {}

StreamManager::~StreamManager()
{
    delete m_loader;
}

StreamManager* StreamManager::Create()
{
    if (g_streamManager) {
        DebugPrint("StreamManager::Create: the stream manager exists already\n");
        return g_streamManager;
    }
    g_streamManager = new (AllocKind::VykFile) StreamManager;
    return g_streamManager;
}

void StreamManager::Destroy()
{
    // Loaders that outlive the manager find no manager to unregister from.
    StreamManager* manager = g_streamManager;
    g_streamManager = nullptr;
    // Null when there is no manager, and deleting null does nothing.
    delete manager;
}

StreamManager* StreamManager::Instance()
{
    return g_streamManager;
}

} // namespace vyk
