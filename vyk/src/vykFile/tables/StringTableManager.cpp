/*
 * Keeps the list of loaded string tables, loads them by name and builds their stored form from
 * source text. Get asks the stream manager for a table and names this object as the loader; Load
 * returns a table already in the list or reads a new one. Build goes from the resolved path
 * through the file's bytes and ParseStringTableSource to KeywordTable::Save. The single instance
 * exists between Create and Destroy, and Instance returns null outside that time.
 */
#include "vykFile/tables/StringTableManager.h"

#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykSys/log/DebugLog.h"

namespace vyk {

namespace {

StringTableManager* g_manager = nullptr;

} // namespace

StringTableManager* StringTableManager::Create()
{
    // Calls are not counted: repeated ones return the same object, and one Destroy ends it.
    if (!g_manager)
        g_manager = new StringTableManager;
    return g_manager;
}

void StringTableManager::Destroy()
{
    StringTableManager* manager = g_manager;
    // Cleared before the delete, so Instance already returns null while the destructor runs.
    g_manager = nullptr;
    delete manager;
}

StringTableManager* StringTableManager::Instance()
{
    return g_manager;
}

StringTableManager::StringTableManager() : ResourceLoader(kTypeId), m_loaded(AllocKind::VykSys) {}

StringTableManager::~StringTableManager()
{
    DebugTrace("Destroying StringTableManager...\n");
    for (StringTable* table : m_loaded) {
        DebugPrint("StringTable %s wasn't removed\n", table->Name().CText());
        // The table lives on with its holders; it must not reach for this list when it dies.
        table->m_owner = nullptr;
    }
    DebugTrace("     Done.\n");
    m_loaded.FreeStorage();
}

void* StringTableManager::operator new(size_t size)
{
    return Alloc(size, AllocKind::VykSys);
}

void StringTableManager::operator delete(void* block)
{
    Free(block);
}

StringTable* StringTableManager::Load(ResourceInput& input, const Symbol& name)
{
    // Keeps one table per name in the list; on a hit the input is left unread.
    if (StringTable* loaded = Find(name))
        return loaded;
    KeywordTable table;
    if (!table.Load(input, name.CText()))
        return nullptr;
    // The constructor adds the table to m_loaded itself, so no Add is needed here.
    return new StringTable(table, name, &m_loaded);
}

void StringTableManager::ListVariants(Array<Symbol>& variants, const Symbol& name, int32_t targetPlatform)
{
    if (ResourceManager* resources = ResourceManager::Instance())
        resources->ListVariants(variants, kResourceStringTable, String::FromSymbol(name), targetPlatform);
}

bool StringTableManager::Build(ChunkOutput& output, const Symbol& name, int32_t variantIndex, int32_t targetPlatform)
{
    ResourceManager* resources = ResourceManager::Instance();
    FileSystem* fileSystem = FileSystem::Default();
    String path;
    if (resources)
        path = resources->ResolvePath(kResourceStringTable, String::FromSymbol(name), targetPlatform, variantIndex);
    Array<uint8_t> bytes(AllocKind::String);
    // The order matters: ReadFile runs only with a file system and a path. The path stays empty
    // without a resource manager, and the message then gives the table's name instead.
    if (!fileSystem || path.IsEmpty() || !fileSystem->ReadFile(path, bytes)) {
        DebugPrint("Unable to load string table in %s\n", path.IsEmpty() ? name.CText() : path.CText());
        return false;
    }
    KeywordTable table;
    ParseStringTableSource(bytes.begin(), static_cast<uint32_t>(bytes.Count()), path, table);
    return table.Save(output);
}

StringTable* StringTableManager::Find(const Symbol& name)
{
    for (StringTable* table : m_loaded) {
        if (table->Name() == name)
            return table;
    }
    return nullptr;
}

void StringTableManager::Get(RefCountPtr<StringTable>& out, const Symbol& name)
{
    StreamManager* streams = StreamManager::Instance();
    out = streams ? static_cast<StringTable*>(streams->DemandLoad(name, this)) : nullptr;
}

} // namespace vyk
