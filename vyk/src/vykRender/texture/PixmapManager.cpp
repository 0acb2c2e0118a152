/*
 * Keeps the map from names to loaded pixmaps and answers requests from it, both directly and
 * through the lookup installed for model readers. A request has its backslashes turned into
 * slashes, then goes through Demand. Load has the chunk's bytes described and made into a pixmap,
 * which enters the map by Add and leaves it by Remove when it is destroyed. The map holds plain
 * pointers, so the destructor must detach or delete what is still listed.
 */
#include "vykRender/texture/PixmapManager.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykRender/texture/ImageDescription.h"
#include "vykRender/texture/Pixmap.h"
#include "vykRender/texture/PixmapLookup.h"
#include "vykRender/texture/TextureFile.h"
#include "vykSys/debug/DebugTable.h"
#include "vykSys/text/String.h"

#include <cstring>

namespace vyk {

namespace {

// The loaded pixmap of the name, loaded now when it is not; no reference is added.
Pixmap* DemandPixmap(PixmapManager& manager, const Symbol& name)
{
    return static_cast<Pixmap*>(manager.Demand(name));
}

// A row of the debug table "Pixmaps".
void AddPixmapRow(const Symbol&, Pixmap& pixmap, Array<Debug::TableCell>& cells)
{
    // A 256 by 256 pixmap counts 65536 pixels, shown as 4.0 in the "Standards" column.
    const int32_t pixels = pixmap.GetWidth() * pixmap.GetHeight();
    cells.Add(Debug::TableCell::FromText(pixmap.GetName().CText()));
    cells.Add(Debug::TableCell::FromInt(pixmap.GetWidth()));
    cells.Add(Debug::TableCell::FromInt(pixmap.GetHeight()));
    cells.Add(Debug::TableCell::FromInt(pixmap.GetBitsPerPixel()));
    cells.Add(Debug::TableCell::FromInt(pixels));
    // The size in textures of 128 by 128.
    cells.Add(Debug::TableCell::FromFloat(float(pixels) / 16384.0f));
    cells.Add(Debug::TableCell::FromInt(pixmap.GetMemorySize()));
    cells.Add(Debug::TableCell::FromBool(pixmap.UsesAlpha()));
    cells.Add(Debug::TableCell::FromBool(pixmap.HasOpaque()));
}

PixmapHandOut g_handOut = nullptr;

// Every pixmap handed out by name passes the installed hand-out first.
Pixmap* HandedOut(Pixmap* pixmap)
{
    // The lookup below passes on the result of a demand unchecked, so an installed function has to
    // accept null.
    if (g_handOut)
        g_handOut(pixmap);
    return pixmap;
}

// Model readers find their materials' pixmaps through the manager while it exists.
class ManagerLookup : public PixmapLookup {
public:
    Pixmap* GetPixmap(const Symbol& name) override
    {
        PixmapManager* manager = PixmapManager::Instance();
        return manager ? HandedOut(DemandPixmap(*manager, PixmapManager::SlashedName(name))) : nullptr;
    }
    // A model's texture that cannot be found becomes the last missing resource, which importers name.
    void ReportMissing(const Symbol& name) override
    {
        if (PixmapManager* manager = PixmapManager::Instance())
            manager->SetLastMissingResource(PixmapManager::SlashedName(name));
    }
};

} // namespace

PixmapManager::PixmapManager()
    : ResourceLoader(kTypeId),
      m_table(new (AllocKind::Debug) Debug::RegistryTable<Pixmap>(
          "Pixmaps", 0, m_pixmaps,
          {"Name", "Width", "Height", "BPP", "Pixels", "Standards", "Mem.Total", "UsesAlpha", "HasOpaque"},
          AddPixmapRow)),
      m_lookup(new (AllocKind::Texture) ManagerLookup)
{
    PixmapLookup::SetInstance(m_lookup.get());
}

PixmapManager::~PixmapManager()
{
    // A lookup that someone else has installed since is left in place. The manager's own must be
    // withdrawn here, before m_lookup deletes it.
    if (PixmapLookup::Instance() == m_lookup.get())
        PixmapLookup::SetInstance(nullptr);
    // The table was built over m_pixmaps, so it goes before the loop deletes pixmaps that are
    // still listed.
    m_table.reset();
    // Pixmaps still held elsewhere outlive the manager and must not reach back into it; those that nothing
    // ever held (loaded, never asked for) are the manager's to delete.
    for (auto& entry : m_pixmaps) {
        // Without a manager, a later Destroy skips Remove. The delete below does not pass through
        // Destroy either, so the map stays unchanged while the loop walks it.
        entry.second->SetManager(nullptr);
        if (entry.second->GetRefCount() == 0)
            delete entry.second;
    }
}

Symbol PixmapManager::SlashedName(const Symbol& name)
{
    if (!name.CText() || !std::strchr(name.CText(), '\\'))
        return name;
    String text = String::FromSymbol(name);
    text.ReplaceChar('\\', '/');
    return Symbol::FromString(text);
}

void* PixmapManager::operator new(size_t size)
{
    return Alloc(size, AllocKind::Texture);
}

void PixmapManager::operator delete(void* block)
{
    Free(block);
}

RefCountPtr<Pixmap> PixmapManager::GetPixmap(const Symbol& name)
{
    const Symbol key = SlashedName(name);
    if (Pixmap* pixmap = DemandPixmap(*this, key))
        return HandedOut(pixmap);
    // Stays set until the next miss or SetLastMissingResource; a later success does not clear it.
    m_lastMissing = key;
    static StaticSymbol defaultName(kDefaultName);
    // The default is sought straight in the map, so a missing one starts no further load.
    auto found = m_pixmaps.Find(defaultName);
    return found != m_pixmaps.end() ? HandedOut(found->second) : nullptr;
}

RefCount* PixmapManager::Load(ResourceInput& input, const Symbol& name)
{
    // A name already listed gives back its pixmap without reading the chunk.
    if (RefCount* loaded = Find(name))
        return loaded;
    // The description points into these bytes, so the buffer must live until CreateNamedPixmap has
    // returned.
    const DataBuffer file = input.ReadChunkData();
    std::unique_ptr<ImageDescription> image = LoadTextureFile(file.Data(), file.Size(), name.CText());
    return image ? CreateNamedPixmap(*image, name, this) : nullptr;
}

void PixmapManager::ListVariants(Array<Symbol>& variants, const Symbol& name, int32_t targetPlatform)
{
    if (ResourceManager* resources = ResourceManager::Instance())
        resources->ListVariants(variants, kResourceTexture, String::FromSymbol(name), targetPlatform);
}

bool PixmapManager::Build(ChunkOutput& output, const Symbol& name, int32_t, int32_t targetPlatform)
{
    ResourceManager* resources = ResourceManager::Instance();
    FileSystem* files = FileSystem::Default();
    if (!resources || !files)
        return false;
    const String path = resources->ResolvePath(kResourceTexture, String::FromSymbol(name), targetPlatform);
    Array<uint8_t> bytes(AllocKind::Texture);
    // An unresolved path and a failed read both end here, before anything is written to the
    // output.
    if (path.IsEmpty() || !files->ReadFile(path, bytes))
        return false;
    output.WriteBytes(bytes.begin(), bytes.Count());
    return true;
}

RefCount* PixmapManager::Find(const Symbol& name)
{
    auto found = m_pixmaps.Find(name);
    return found != m_pixmaps.end() ? found->second : nullptr;
}

void PixmapManager::Add(Pixmap* pixmap)
{
    m_pixmaps[pixmap->GetName()] = pixmap;
}

void PixmapManager::Remove(Pixmap* pixmap)
{
    // The value is compared because a pixmap may have been replaced under its name: when B was
    // added over A, destroying A must leave B's entry alone.
    m_pixmaps.EraseIfValue(pixmap->GetName(), pixmap);
}

void SetPixmapHandOut(PixmapHandOut handOut)
{
    g_handOut = handOut;
}

} // namespace vyk
