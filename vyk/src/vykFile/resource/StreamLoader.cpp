/*
 * Loads resources from chunk files and, when a loader does not hold a name, has that loader build
 * the resource into memory and reads the result back through the loader's own Load. With no
 * bigfile open, a demand load leaves nothing behind but the resource. With one open, each demand
 * also pushes a record on the build stack, and the record on top becomes the parent of whatever is
 * demanded while it is being cooked, so the dependency graph follows from the nesting of the
 * calls. Pushes and pops must therefore pair up, also when a build fails.
 */
#include "vykFile/resource/StreamLoader.h"

#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/BigFileOut.h"
#include "vykFile/resource/ResourceLoader.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamRequest.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"

#include <memory>

namespace vyk {

namespace {

constexpr const char* kDefaultVariant = "default";

[[noreturn]] void FailLoadFile(const String& fileName, const char* reason)
{
    FatalError("StreamManager::LoadFile: *** Error loading chunk file %s: %s\n", fileName.CText(), reason);
}

// The locale's position in the resource manager's list; 0 ("default") when it is not listed.
int32_t LocaleIndex(const Symbol& locale)
{
    const ResourceManager* manager = ResourceManager::Instance();
    if (!manager)
        return 0;
    const int32_t index = manager->GetLocales().IndexOf(locale);
    return index < 0 ? 0 : index;
}

} // namespace

StreamLoader::ResourceRecord::ResourceRecord(const Symbol& name, ResourceLoader* loader,
                                             const Symbol& defaultVariantName)
    : m_name(name), m_loader(loader), m_dependencies(AllocKind::VykFile), m_variants(AllocKind::VykFile),
      m_defaultVariantName(defaultVariantName)
{
    // The placeholder's buffer is empty, so HoldsData() answers false until real bytes arrive,
    // while Variants() has an entry from the start.
    m_variants.Add(RecordVariant{SymbolTable(), DataBuffer(), defaultVariantName});
}

void StreamLoader::ResourceRecord::AddVariant(const SymbolTable& symbols, const DataBuffer& data,
                                              const Symbol& variantName)
{
    // The placeholder must go before a locale variant is appended. It would otherwise stay at
    // index 0, the only entry HoldsData() looks at, and the cooked record would count as empty.
    if (m_placeholder) {
        m_variants.Clear();
        m_placeholder = false;
    }
    // BuildResource passes an empty name for the default variant. If the loader's list named the
    // default too, the second cook overwrites the first entry instead of adding a twin.
    const Symbol& name = variantName.IsEmpty() ? m_defaultVariantName : variantName;
    for (RecordVariant& variant : m_variants) {
        if (variant.variantName == name) {
            variant.symbols = symbols;
            variant.data = data;
            return;
        }
    }
    m_variants.Add(RecordVariant{symbols, data, name});
}

void StreamLoader::ResourceRecord::AddDependency(ResourceRecord* child)
{
    // A resource demanded several times during one cook is still linked once.
    for (ResourceRecord* dependency : m_dependencies) {
        if (dependency == child)
            return;
    }
    m_dependencies.Add(child);
}

void StreamLoader::ResourceRecord::RemoveDependency(ResourceRecord* child)
{
    m_dependencies.RemoveEvery(child);
}

StreamLoader::StreamLoader()
    : m_loaders(AllocKind::VykFile), m_buildStack(AllocKind::VykFile), m_records(AllocKind::VykFile),
      m_defaultVariantName(Symbol::FromText(kDefaultVariant))
{
}

StreamLoader::~StreamLoader()
{
    // This calls into every loader still listed, so a loader has to unregister before it is freed.
    // The precision of 8 lets a type id fill all eight characters without a terminator.
    for (ResourceLoader* loader : m_loaders)
        DebugPrint("StreamManager::Destroy: loader '%.8s' is still registered\n", loader->TypeId());
    if (!m_requests.IsEmpty())
        DebugPrint("StreamManager::Destroy: %d bigfile requests are still queued\n", m_requests.Count());
    // Their owners may still step or close them: they must not reach for the manager going now.
    for (StreamRequest* request : m_requests)
        request->m_manager = nullptr;
    // Only m_records frees records; the pointers in the build stack and in the dependency lists
    // are plain links to the same objects.
    for (ResourceRecord* record : m_records)
        delete record;
}

void* StreamLoader::operator new(size_t size)
{
    return Alloc(size, AllocKind::VykFile);
}

void StreamLoader::operator delete(void* block)
{
    Free(block);
}

void StreamLoader::RegisterLoader(ResourceLoader* loader)
{
    m_loaders.Add(loader);
}

void StreamLoader::UnregisterLoader(ResourceLoader* loader)
{
    m_loaders.RemoveEvery(loader);
}

ResourceLoader* StreamLoader::FindLoader(const char* typeId) const
{
    for (ResourceLoader* loader : m_loaders) {
        if (loader->TypeIdEquals(typeId))
            return loader;
    }
    return nullptr;
}

void StreamLoader::AddRequest(StreamRequest* request)
{
    m_requests.PushBack(request);
}

void StreamLoader::RemoveRequest(StreamRequest* request)
{
    // The loop goes on from the entry Erase returns, because an erased entry can no longer be
    // advanced.
    for (auto entry = m_requests.begin(); entry != m_requests.end();)
        entry = *entry == request ? m_requests.Erase(entry) : ++entry;
}

MemResourceInput* StreamLoader::LoadFile(const String& fileName)
{
    // OpenFile sets the reason on every path that returns null, so the message below has a text to
    // print.
    const char* reason = nullptr;
    MemResourceInput* input = OpenFile(fileName, &reason);
    if (!input)
        FailLoadFile(fileName, reason);
    return input;
}

MemResourceInput* StreamLoader::OpenFile(const String& fileName, const char** reason)
{
    FileSystem* fileSystem = FileSystem::Default();
    Array<uint8_t> bytes(AllocKind::VykFile);
    if (!fileSystem || !fileSystem->ReadFile(fileName, bytes)) {
        *reason = "Can't open file";
        return nullptr;
    }
    std::unique_ptr<MemResourceInput> input(new (AllocKind::VykFile) MemResourceInput(bytes.begin(), bytes.Count()));
    if ((*reason = EnterFileHead(*input, kPlainFileVersion, static_cast<uint32_t>(bytes.Count()))))
        return nullptr;
    // The input takes ownership before the table is read, so a failed Read frees both through the
    // unique_ptr.
    SymbolTable* symbols = new (AllocKind::Symbol) SymbolTable;
    input->SetSymbolTable(symbols, true);
    if (!symbols->Read(*input, nullptr, false)) {
        *reason = "Damaged Symbol Table";
        return nullptr;
    }
    // Only the symbol list is left. The outer chunk stays entered, so the caller's next ReadHeader
    // meets the first resource.
    input->LeaveChunk();
    return input.release();
}

const char* StreamLoader::EnterFileHead(ResourceInput& input, uint32_t version, uint32_t fileLength)
{
    ChunkHeader header;
    // A chunk's size counts its own header, so a smaller value cannot describe a chunk.
    if (!input.ReadHeader(header) || !header.IdEquals(kChunkFileId) || header.size < ChunkHeader::kSize)
        return "Invalid file header";
    if (header.version != version)
        return "Invalid file version";
    // Only a file that is too short is refused: a header size of 120 fails in a file of 100 bytes,
    // while 100 passes in a file of 120.
    if (header.size > fileLength)
        return "File is shorter than its header says";
    input.EnterChunkHeader(header);

    // The list's id is checked before the list is entered: a file without one would otherwise have its
    // first resource taken for names.
    ChunkHeader list;
    if (!input.ReadHeader(list) || !list.IdEquals(kSymbolListId))
        return "Missing Symbol Table";
    // The names must fit in what is left before the caller reads them: a list claiming 500 payload
    // bytes with 300 left is refused here.
    if (!input.EnterChunkHeader(list) || list.PayloadSize() > input.BytesLeft())
        return "Damaged Symbol Table";
    return nullptr;
}

RefCount* StreamLoader::LoadResourceFile(const String& fileName)
{
    // The input and its symbol table are freed on return, so the loader has to take what it needs
    // during Load.
    std::unique_ptr<MemResourceInput> input(LoadFile(fileName));
    ChunkHeader header;
    if (!input->ReadHeader(header) || !input->EnterChunkHeader(header)) {
        DebugPrint("StreamManager::LoadResourceFile: no resource chunk in '%s'\n", fileName.CText());
        return nullptr;
    }
    RefCount* resource = LoadByType(Symbol(), header.id, *input);
    input->LeaveChunk();
    return resource;
}

RefCount* StreamLoader::LoadByType(const Symbol& name, const char* typeId, ResourceInput& input)
{
    ResourceLoader* loader = FindLoader(typeId);
    if (!loader) {
        DebugPrint("StreamManager::LoadByType: no loader of type '%.8s' for '%s'\n", typeId, name.CText());
        return nullptr;
    }
    return loader->Load(input, name);
}

RefCount* StreamLoader::DemandLoad(const Symbol& name, ResourceLoader* loader)
{
    if (!loader) {
        DebugPrint("StreamManager::DemandLoad: no loader for '%s'\n", name.CText());
        return nullptr;
    }
    RefCount* resource = loader->Find(name);
    if (!IsRecording()) {
        if (!resource)
            resource = BuildDefault(name, loader);
    } else {
        // The record is pushed even when the loader already holds the resource. If it was cooked
        // earlier, its parent or the bigfile still needs the link; if it never was, PopRecord
        // takes the link away again.
        ResourceRecord* record = GetRecord(name, loader);
        PushRecord(record);
        if (!resource)
            resource = BuildResource(record);
        PopRecord();
    }
    if (!resource)
        DebugTrace("StreamManager::DemandLoad() failed.  ResourceType %.8s, ResourceName %s\n", loader->TypeId(),
                   name.CText());
    return resource;
}

bool StreamLoader::Cook(ResourceLoader* loader, const Symbol& name, int32_t variantIndex, int32_t platform,
                        SymbolTable& symbols, DataBuffer& data)
{
    MemChunkOutput memory(ChunkOutput::kBinary, kCookCapacity, AllocKind::VykFile);
    ResourceOutput output(&memory, &symbols);
    if (!loader->Build(output, name, variantIndex, platform))
        return false;
    // A chunk the loader left open still gets its size.
    memory.CloseAll();
    data = memory.Written();
    return true;
}

RefCount* StreamLoader::LoadCooked(ResourceLoader* loader, const Symbol& name, const SymbolTable& symbols,
                                   const DataBuffer& data)
{
    MemResourceInput input(data);
    // The input only reads the table; the shared form never frees it.
    input.SetSymbolTableShared(const_cast<SymbolTable*>(&symbols));
    return loader->Load(input, name);
}

RefCount* StreamLoader::BuildDefault(const Symbol& name, ResourceLoader* loader)
{
    SymbolTable symbols;
    DataBuffer data;
    if (!Cook(loader, name, 0, 0, symbols, data))
        return nullptr;
    return LoadCooked(loader, name, symbols, data);
}

RefCount* StreamLoader::BuildResource(ResourceRecord* record)
{
    ResourceLoader* loader = record->Loader();
    const Symbol name = record->Name();
    // A record cooked for an earlier bigfile is used as it stands, together with the dependencies
    // linked to it then.
    if (!record->HoldsData()) {
        Array<Symbol> variants(AllocKind::VykFile);
        loader->ListVariants(variants, name, m_targetPlatform);
        for (const Symbol& variant : variants) {
            SymbolTable symbols;
            DataBuffer data;
            // A listed variant that cannot be cooked is left out, whereas a failure of the default
            // one below makes the whole build fail.
            if (Cook(loader, name, LocaleIndex(variant), m_targetPlatform, symbols, data)) {
                data.Compact();
                record->AddVariant(symbols, data, variant);
            }
        }
        SymbolTable symbols;
        DataBuffer data;
        // The default comes last, so it is first in the record only when no other variant went in
        // before it. Two cooked locales give the order locale, locale, default, and the load at
        // the end takes the first locale.
        if (!Cook(loader, name, LocaleIndex(m_defaultVariantName), m_targetPlatform, symbols, data))
            return nullptr;
        data.Compact();
        record->AddVariant(symbols, data, Symbol());
    }
    // The record keeps the target platform's bytes for the bigfile; this extra cook only serves
    // the running program.
    if (m_targetPlatform != 0 && loader->NeedsNativeBuild(name))
        return BuildDefault(name, loader);
    // Copies: loading may record further resources, and nothing may pull the bytes from under the input.
    const RecordVariant first = record->Variants()[0];
    return LoadCooked(loader, name, first.symbols, first.data);
}

void StreamLoader::BeginBigFile(const String& fileName)
{
    m_bigFile = new BigFileOut(fileName);
}

RefCountPtr<BigFileOut> StreamLoader::TakeBigFile()
{
    // Moving the pointer out empties the member, and IsRecording() tests nothing else.
    RefCountPtr<BigFileOut> bigFile(std::move(m_bigFile));
    return bigFile;
}

StreamLoader::ResourceRecord* StreamLoader::GetRecord(const Symbol& name, ResourceLoader* loader)
{
    if (!IsRecording())
        return nullptr;
    for (ResourceRecord* record : m_records) {
        // Both must match, since two loaders may each have a resource of the same name.
        if (record->Name() == name && record->Loader() == loader)
            return record;
    }
    ResourceRecord* record = new (AllocKind::VykFile) ResourceRecord(name, loader, m_defaultVariantName);
    m_records.Add(record);
    return record;
}

void StreamLoader::PushRecord(ResourceRecord* record)
{
    if (!record)
        return;
    if (m_buildStack.IsEmpty()) {
        if (m_bigFile)
            m_bigFile->AddRoot(record);
    } else {
        AddDependency(m_buildStack.Last(), record);
    }
    // The record goes on the stack even when AddDependency refused the link, because the caller's
    // PopRecord will remove one entry regardless.
    m_buildStack.Add(record);
}

void StreamLoader::PopRecord()
{
    if (m_buildStack.IsEmpty())
        return;
    ResourceRecord* record = m_buildStack.Last();
    // With the record off the stack, Last() below is its parent, the one PushRecord linked it to.
    m_buildStack.RemoveLast();
    if (record->HoldsData())
        return;
    // Found loaded, so nothing was cooked: nothing to record for it.
    if (m_buildStack.IsEmpty()) {
        if (m_bigFile)
            m_bigFile->RemoveRoot(record);
    } else {
        m_buildStack.Last()->RemoveDependency(record);
    }
}

void StreamLoader::AddDependency(ResourceRecord* parent, ResourceRecord* child)
{
    // A link from parent to child closes a cycle exactly when child already leads to parent. With
    // A to B to C in place, putting A below C is refused because A reaches C; a record below
    // itself is refused too, as the walk starts by comparing its own start.
    if (Reaches(child, parent)) {
        DebugPrint("Adding %s to %s would create a circular dependancy\n", child->Name().CText(),
                   parent->Name().CText());
        return;
    }
    parent->AddDependency(child);
}

// Walks the links with an explicit stack. Records are marked when they are put on it, not when
// taken off, so each is visited at most once and the walk ends.
bool StreamLoader::Reaches(ResourceRecord* from, ResourceRecord* to)
{
    Array<ResourceRecord*> pending(AllocKind::VykFile);
    Array<ResourceRecord*> reached(AllocKind::VykFile);
    from->visitMark = 1;
    reached.Add(from);
    pending.Add(from);
    bool found = false;
    while (!pending.IsEmpty() && !found) {
        ResourceRecord* record = pending.Last();
        pending.RemoveLast();
        found = record == to;
        for (ResourceRecord* dependency : record->Dependencies()) {
            if (dependency->visitMark)
                continue;
            dependency->visitMark = 1;
            reached.Add(dependency);
            pending.Add(dependency);
        }
    }
    // This covers records still pending when the target was found early. A mark left behind would
    // make a later walk skip that record and miss a cycle.
    for (ResourceRecord* record : reached)
        record->visitMark = 0;
    return found;
}

} // namespace vyk
