#pragma once

#include "vykFile/chunk/DataBuffer.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/List.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

class StreamRequest;

namespace vyk {

class BigFileOut;
class MemResourceInput;
class RefCount;
class ResourceInput;
class ResourceLoader;
class String;

// The state behind the stream manager: the resource loaders by type id, whole chunk files, demand loads
// that cook a resource from its source when no loader holds it, and the bookkeeping of bigfile recording.
// While a bigfile is recorded, every resource cooked becomes a record that keeps its cooked bytes and links
// to the records of the resources cooked while it was being cooked (the build stack says which those are).
// Records live as long as the stream loader, across recordings, so a resource is cooked once per run.
class StreamLoader {
public:
    // The resources one bigfile load brought in, held counted (ResSet.h).
    class ResSet;

    // The cooked bytes of one variant of a resource, with the table their 16-bit symbol positions index.
    struct RecordVariant {
        SymbolTable symbols;
        DataBuffer data;
        // "default" or a locale name.
        Symbol variantName;
    };

    // One recorded resource, known by its name and its loader.
    class ResourceRecord {
    public:
        ResourceRecord(const Symbol& name, ResourceLoader* loader, const Symbol& defaultVariantName);

        const Symbol& Name() const { return m_name; }
        ResourceLoader* Loader() const { return m_loader; }
        // The records of the resources this one needed, each once; not owned.
        const Array<ResourceRecord*>& Dependencies() const { return m_dependencies; }
        // Until the first variant is added, the one placeholder entry: no bytes, the default variant name.
        const Array<RecordVariant>& Variants() const { return m_variants; }
        // Whether the first variant holds cooked bytes: the resource was cooked, now or in an earlier
        // recording.
        bool HoldsData() const { return !m_variants.IsEmpty() && m_variants[0].data.Size() > 0; }
        bool IsPlaceholder() const { return m_placeholder; }

        // Replaces the variant of that name (the default one when the name is empty), or appends it. The
        // bytes are shared, not copied.
        void AddVariant(const SymbolTable& symbols, const DataBuffer& data, const Symbol& variantName);
        void AddDependency(ResourceRecord* child);
        void RemoveDependency(ResourceRecord* child);

        // Set by graph walks on the records they reach; 0 between walks.
        uint8_t visitMark = 0;

    private:
        Symbol m_name;
        ResourceLoader* m_loader;
        Array<ResourceRecord*> m_dependencies;
        Array<RecordVariant> m_variants;
        bool m_placeholder = true;
        Symbol m_defaultVariantName;
    };

    // Every cook writes into a memory output that starts at this size and grows.
    static constexpr int32_t kCookCapacity = 1024;

    // A chunk file is one outer chunk of this id whose first chunk is the file's symbol list; version 0 is
    // a plain chunk file read whole, version 1 a bigfile.
    static constexpr char kChunkFileId[] = "vykfile";
    static constexpr char kSymbolListId[] = "symlist";
    static constexpr uint32_t kPlainFileVersion = 0;
    static constexpr uint32_t kBigFileVersion = 1;

    // Enters the outer chunk of a chunk file of that version, which must fit the file's length, then the
    // header of its symbol list, whose names the caller reads. Null when both are sound, else the reason the
    // file is refused.
    static const char* EnterFileHead(ResourceInput& input, uint32_t version, uint32_t fileLength);

    StreamLoader();
    // Reports loaders still registered and requests still queued, cuts the requests loose from the manager
    // (neither is touched afterwards), then frees the records.
    ~StreamLoader();
    StreamLoader(const StreamLoader&) = delete;
    StreamLoader& operator=(const StreamLoader&) = delete;

    void RegisterLoader(ResourceLoader* loader);
    // Removes every entry of the loader.
    void UnregisterLoader(ResourceLoader* loader);
    // The first registered loader whose type id equals typeId over 8 characters, or null.
    ResourceLoader* FindLoader(const char* typeId) const;
    const Array<ResourceLoader*>& Loaders() const { return m_loaders; }

    // The queue of bigfile load requests; requests are not owned.
    void AddRequest(StreamRequest* request);
    // Removes every entry of the request.
    void RemoveRequest(StreamRequest* request);
    List<StreamRequest*>& Requests() { return m_requests; }

    // A plain chunk file, read whole: an input owned by the caller, inside the outer chunk just after the
    // "symlist" chunk, with the file's symbol table attached and owned. A file that is missing or not such
    // a file ends the program with a message naming it and the reason.
    MemResourceInput* LoadFile(const String& fileName);
    // The same for a file that may be missing or damaged: null, with the reason, instead of the end.
    MemResourceInput* OpenFile(const String& fileName, const char** reason);
    // The first resource chunk of a plain chunk file, loaded by the loader of its chunk id; null when none.
    RefCount* LoadResourceFile(const String& fileName);
    // The loader of typeId loads the input's current chunk; null when there is no such loader.
    RefCount* LoadByType(const Symbol& name, const char* typeId, ResourceInput& input);
    // The resource the loader holds, or, when it holds none, the resource cooked from its source in memory
    // and loaded back. While recording, the cooked bytes stay in the resource's record, which is linked
    // into the bigfile. Null when the loader neither holds nor can cook the name.
    RefCount* DemandLoad(const Symbol& name, ResourceLoader* loader);
    // Cooks for this program (default variant, target platform 0) and loads the result; nothing is kept.
    RefCount* BuildDefault(const Symbol& name, ResourceLoader* loader);
    // Recording only: cooks every listed variant and the default one into the record unless it holds data
    // already, then loads its first variant (or cooks for this program when the recorded bytes are for
    // another platform that the loader cannot read).
    RefCount* BuildResource(ResourceRecord* record);

    // The platform cooked for while recording; 0 is this program's own.
    void SetTargetPlatform(int32_t platform) { m_targetPlatform = platform; }
    int32_t GetTargetPlatform() const { return m_targetPlatform; }

    // Recording starts into a new bigfile of that name; an unfinished one is dropped unwritten. Records made
    // earlier are kept.
    void BeginBigFile(const String& fileName);
    // Recording stops; the caller gets the bigfile recorded, to write it.
    RefCountPtr<BigFileOut> TakeBigFile();
    BigFileOut* CurrentBigFile() const { return m_bigFile.Get(); }
    bool IsRecording() const { return m_bigFile.Get() != nullptr; }

    // The record of (name, loader), made when new; null when not recording.
    ResourceRecord* GetRecord(const Symbol& name, ResourceLoader* loader);
    // The record becomes a root of the bigfile when nothing is being cooked, else a dependency of the
    // record on top of the build stack; then it goes on the stack. Null is ignored.
    void PushRecord(ResourceRecord* record);
    // Pops the top record; one that holds no data (nothing was cooked) is unlinked again.
    void PopRecord();
    const Array<ResourceRecord*>& Records() const { return m_records; }
    const Array<ResourceRecord*>& BuildStack() const { return m_buildStack; }
    const Symbol& DefaultVariantName() const { return m_defaultVariantName; }

    static void* operator new(size_t size);
    static void operator delete(void* block);

private:
    // Links child below parent unless that would close a cycle, which is reported instead.
    void AddDependency(ResourceRecord* parent, ResourceRecord* child);
    // Whether the dependency links lead from one record to the other; leaves every visit mark at 0.
    static bool Reaches(ResourceRecord* from, ResourceRecord* to);
    // Cooks the variant for the platform into symbols and data; false when the loader cannot.
    static bool Cook(ResourceLoader* loader, const Symbol& name, int32_t variantIndex, int32_t platform,
                     SymbolTable& symbols, DataBuffer& data);
    // Loads cooked bytes back through a memory input with their table attached.
    static RefCount* LoadCooked(ResourceLoader* loader, const Symbol& name, const SymbolTable& symbols,
                                const DataBuffer& data);

    Array<ResourceLoader*> m_loaders;
    List<StreamRequest*> m_requests;
    // The records of the resources being cooked, innermost last.
    Array<ResourceRecord*> m_buildStack;
    // Owned.
    Array<ResourceRecord*> m_records;
    RefCountPtr<BigFileOut> m_bigFile;
    int32_t m_targetPlatform = 0;
    Symbol m_defaultVariantName;
};

} // namespace vyk
