/*
 * Keeps the single global stream manager and drives the two jobs that go beyond forwarding to the
 * stream loader: finishing a bigfile recording and stepping queued load requests. Create must come
 * before any use of Instance, which is null before it and again once Destroy has begun.
 */
#include "vykFile/resource/StreamManager.h"

#include "vykFile/resource/BigFileOut.h"
#include "vykFile/resource/StreamRequest.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"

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
    delete manager;
}

StreamManager* StreamManager::Instance()
{
    return g_streamManager;
}

bool StreamManager::EndBigFile()
{
    // Recording is over before the write starts and stays over if the write fails.
    RefCountPtr<BigFileOut> bigFile = m_loader->TakeBigFile();
    if (!bigFile) {
        DebugPrint("StreamManager::EndBigFile: no bigfile is being recorded\n");
        return false;
    }
    return bigFile->Write();
}

StreamRequest* StreamManager::RequestFile(const String& fileName)
{
    return new StreamRequest(fileName, this);
}

bool StreamManager::Update()
{
    List<StreamRequest*>& queue = m_loader->Requests();
    if (queue.IsEmpty())
        return false;
    StreamRequest* request = queue.Front();
    // A finished request still at the head is not stepped or closed a second time.
    if (request->IsFinished())
        return false;
    const bool progressed = request->Step();
    if (request->IsFinished()) {
        // The statistics are reported before Close; a request that finished in another state is
        // closed without them.
        if (request->GetState() == StreamRequest::kDone)
            request->ReportStatistics();
        request->Close();
    }
    return progressed;
}

} // namespace vyk
