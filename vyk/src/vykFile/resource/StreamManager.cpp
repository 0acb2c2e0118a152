#include "vykFile/resource/StreamManager.h"

#include "vykFile/resource/BigFileOut.h"
#include "vykFile/resource/StreamRequest.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"

namespace vyk {

StreamManager::StreamManager() : m_loader(new StreamLoader) {}

StreamManager::~StreamManager()
{
    delete m_loader;
}

bool StreamManager::EndBigFile()
{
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
    if (request->IsFinished())
        return false;
    const bool progressed = request->Step();
    if (request->IsFinished()) {
        if (request->GetState() == StreamRequest::kDone)
            request->ReportStatistics();
        request->Close();
    }
    return progressed;
}

} // namespace vyk
