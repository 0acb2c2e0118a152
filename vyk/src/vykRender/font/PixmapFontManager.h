#pragma once

#include "vykFile/resource/ResourceLoader.h"
#include "vykFile/resource/RegistryLoader.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class ChunkOutput;
class PixmapFont;

// The resource loader of fonts (type id "texfont"). A font is asked for by name: its description file
// (".fnt" under the font directory) is cooked in memory into a texfont chunk, recorded when a bigfile is
// being recorded, and loaded from that chunk, with its pixmap through the pixmap manager. Loaded fonts
// are listed by name without references. One manager exists, made by CreatePixmapFontManager.
class PixmapFontManager : public RegistryLoader<PixmapFont>,
                          public Service<PixmapFontManager, AllocKind::VykRender, "PixmapFontManager"> {
public:
    static constexpr char kTypeId[] = "texfont";

    explicit PixmapFontManager(const Symbol& defaultFont);
    ~PixmapFontManager() override;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // The font of the name ('\' read as '/'): the listed one, else cooked from its description and
    // loaded. Null when the description is missing (silently) or invalid (with a message naming it).
    RefCountPtr<PixmapFont> GetFont(const Symbol& name);
    // Reads the description of the name and writes its texfont chunk. True when the description could
    // not be read or is not valid (nothing is written then), false on success.
    bool ParseFontFile(ChunkOutput& output, const Symbol& name);
    // Reads a texfont chunk. Y is turned to count from the pixmap's bottom; an upper-case-only font gets
    // each upper-case glyph for its lower-case letter too. Glyphs outside the pixmap are left out, with
    // one message for the font; a damaged chunk gives null and a message.
    RefCount* Load(ResourceInput& input, const Symbol& name) override;

    const Symbol& DefaultFontName() const { return m_defaultFont; }
    const Map<Symbol, PixmapFont*>& Fonts() const { return Records(); }

private:
    Symbol m_defaultFont;
};

// Made at start-up with the game's default font name; destroyed at shutdown.
inline PixmapFontManager* CreatePixmapFontManager(const Symbol& defaultFont)
{
    return PixmapFontManager::Create(defaultFont);
}
inline void DestroyPixmapFontManager() { PixmapFontManager::Destroy(); }

} // namespace vyk
