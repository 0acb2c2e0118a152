#pragma once

#include "vykFile/resource/StreamLoader.h"
#include "vykSys/memory/Service.h"

#include <cstdint>

namespace vyk {

// The one object through which resources are loaded by name: a global facade over the stream loader,
// which holds the state. It is made before the first resource loader and destroyed after the last one.
class StreamManager : public Service<StreamManager, AllocKind::VykFile, "StreamManager"> {
public:
    StreamLoader& GetStreamLoader() { return *m_loader; }

    void RegisterLoader(ResourceLoader* loader) { m_loader->RegisterLoader(loader); }
    void UnregisterLoader(ResourceLoader* loader) { m_loader->UnregisterLoader(loader); }
    ResourceLoader* FindLoader(const char* typeId) const { return m_loader->FindLoader(typeId); }

    MemResourceInput* LoadFile(const String& fileName) { return m_loader->LoadFile(fileName); }
    MemResourceInput* OpenFile(const String& fileName, const char** reason)
    {
        return m_loader->OpenFile(fileName, reason);
    }
    RefCount* LoadResourceFile(const String& fileName) { return m_loader->LoadResourceFile(fileName); }
    RefCount* LoadByType(const Symbol& name, const char* typeId, ResourceInput& input)
    {
        return m_loader->LoadByType(name, typeId, input);
    }
    RefCount* DemandLoad(const Symbol& name, ResourceLoader* loader) { return m_loader->DemandLoad(name, loader); }

    void SetTargetPlatform(int32_t platform) { m_loader->SetTargetPlatform(platform); }
    void BeginBigFile(const String& fileName) { m_loader->BeginBigFile(fileName); }
    // Stops recording and writes the bigfile; false, with a message, when nothing was being recorded or
    // the file could not be written completely (a file of that name written before is then kept).
    bool EndBigFile();
    StreamLoader::ResourceRecord* GetRecord(const Symbol& name, ResourceLoader* loader)
    {
        return m_loader->GetRecord(name, loader);
    }
    void PushRecord(StreamLoader::ResourceRecord* record) { m_loader->PushRecord(record); }
    void PopRecord() { m_loader->PopRecord(); }

    // A new request for the bigfile, owned by the caller, queued behind the others.
    StreamRequest* RequestFile(const String& fileName);
    // Steps the request at the head of the queue once; a request that finishes is closed (and, when done,
    // reports its statistics). False when the queue is empty, when the head has to wait, or when it has
    // finished already; true when it made progress and can go on at once.
    bool Update();
    void AddRequest(StreamRequest* request) { m_loader->AddRequest(request); }
    void RemoveRequest(StreamRequest* request) { m_loader->RemoveRequest(request); }

private:
    friend Service;
    StreamManager();
    // Deletes the stream loader, reporting loaders still registered.
    ~StreamManager();
    StreamManager(const StreamManager&) = delete;
    StreamManager& operator=(const StreamManager&) = delete;

    StreamLoader* m_loader;
};

} // namespace vyk
