#pragma once

#include "vykFile/resource/ResourceLoader.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>
#include <memory>

namespace vyk {

class Pixmap;
class PixmapLookup;

namespace Debug {
class Table;
}

// The resource loader of textures (type id "texture"): a texture resource is the texture file itself,
// recognised by content (see LoadTextureFile). Loaded pixmaps are listed by name without references; a
// pixmap leaves the list when its last reference goes. A texture that cannot be had is answered by the
// pixmap listed as "$default", which the game loads at start and keeps. One manager exists, made by
// CreatePixmapManager; it shows its pixmaps in the debug table "Pixmaps".
class PixmapManager : public ResourceLoader, public Service<PixmapManager, AllocKind::Texture, "PixmapManager"> {
public:
    static constexpr char kTypeId[] = "texture";
    static constexpr char kDefaultName[] = "$default";

    PixmapManager();
    ~PixmapManager() override;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // The pixmap of the name ('\' read as '/'), loaded on demand through the stream manager; else the
    // "$default" pixmap (not loaded here) with the name kept as the last missing texture; else null.
    RefCountPtr<Pixmap> GetPixmap(const Symbol& name);

    // The whole rest of the input's chunk is the texture file.
    RefCount* Load(ResourceInput& input, const Symbol& name) override;
    // Every locale and platform variant of the texture that exists.
    void ListVariants(Array<Symbol>& variants, const Symbol& name, int32_t targetPlatform) override;
    // Copies the texture file unchanged into the output; false when it cannot be read.
    bool Build(ChunkOutput& output, const Symbol& name, int32_t variantIndex, int32_t targetPlatform) override;
    RefCount* Find(const Symbol& name) override;

    // The name with every '\\' turned into '/': texture and font names may be written with either.
    static Symbol SlashedName(const Symbol& name);

    // Lists the pixmap under its name, in place of any pixmap listed so.
    void Add(Pixmap* pixmap);
    // Takes the pixmap's entry out of the list when the entry is this pixmap.
    void Remove(Pixmap* pixmap);
    const Map<Symbol, Pixmap*>& Pixmaps() const { return m_pixmaps; }

    // The name of the last texture that could not be found (model loaders record theirs here too);
    // empty when none was missed.
    const Symbol& LastMissingResource() const { return m_lastMissing; }
    void SetLastMissingResource(const Symbol& name) { m_lastMissing = name; }

private:
    Map<Symbol, Pixmap*> m_pixmaps;
    Symbol m_lastMissing;
    std::unique_ptr<Debug::Table> m_table;
    // Installed as the model readers' way to their materials' pixmaps while the manager exists.
    std::unique_ptr<PixmapLookup> m_lookup;
};

// Called with every pixmap the manager hands out by name (null: none). The model manager installs it, so
// that the pixmaps a model source names stay alive until the converted model has been loaded.
using PixmapHandOut = void (*)(Pixmap* pixmap);
void SetPixmapHandOut(PixmapHandOut handOut);

// Make and destroy the one manager.
inline PixmapManager* CreatePixmapManager() { return PixmapManager::Create(); }
inline void DestroyPixmapManager() { PixmapManager::Destroy(); }
// The one manager while it exists, else null.
inline PixmapManager* GetPixmapManager() { return PixmapManager::Instance(); }

} // namespace vyk
