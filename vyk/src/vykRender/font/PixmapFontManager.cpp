/*
 * Finds fonts by name, or builds them from their description files by way of a texfont chunk.
 * GetFont has ParseFontFile write the chunk and then loads it; Load reads the header and texture
 * name, gets the pixmap, leaves the rest to ReadFontBody and lists the finished font. A font is
 * listed only once it is complete, so a failed load leaves no entry behind.
 */
#include "vykRender/font/PixmapFontManager.h"

#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceBuild.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykRender/font/FontDescription.h"
#include "vykRender/font/PixmapFont.h"
#include "vykRender/texture/Pixmap.h"
#include "vykRender/texture/PixmapManager.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"

#include <cmath>
#include <cstring>

namespace vyk {

namespace {

// The bytes of a glyph in the chunk: its character, padding, and four floats.
constexpr uint32_t kGlyphBytes = 20;

// Whether the rectangle, as the description gives it (y from the top), lies inside the pixmap.
bool InsidePixmap(const GlyphRect& rect, const Pixmap& pixmap)
{
    // Touching the edge is allowed: in a pixmap 256 wide, x 240 with width 16 fits and width 17
    // does not. A NaN fails the comparisons and so counts as outside.
    return rect.x >= 0.0f && rect.y >= 0.0f && rect.width > 0.0f && rect.height > 0.0f
        && rect.x + rect.width <= float(pixmap.GetWidth()) && rect.y + rect.height <= float(pixmap.GetHeight());
}

// Reads the metrics and glyphs that follow the texture name into the font; false, with a message, when
// the metrics are not valid or the chunk is too short for the glyphs it counts (so that every glyph read
// lies inside it).
bool ReadFontBody(ResourceInput& input, PixmapFont& font, const Symbol& name, const Symbol& texture)
{
    // Serves only to hold the metrics for HasValidMetrics, the same test the description passed
    // before it was written. The font is not touched until they pass.
    FontDescription metrics;
    metrics.baseHeight = input.ReadFloat();
    metrics.kerning = input.ReadFloat();
    metrics.leading = input.ReadFloat();
    metrics.spaceWidth = input.ReadFloat();
    const bool upperCaseOnly = input.ReadUInt8() != 0;
    const uint16_t count = input.ReadUInt16();
    // Ten glyphs need 200 bytes. The product is taken in 64 bits, and the test comes before the
    // loop because the reads there are not checked one by one.
    if (input.Failed() || !metrics.HasValidMetrics() || uint64_t(count) * kGlyphBytes > input.BytesLeft()) {
        DebugPrint("PixmapFontManager::Load: the texfont chunk of '%s' is damaged\n", name.CText());
        return false;
    }
    font.baseHeight = metrics.baseHeight;
    font.kerning = metrics.kerning;
    font.leading = metrics.leading;
    font.spaceWidth = metrics.spaceWidth;

    Pixmap& pixmap = *font.GetPixmap();
    // Glyphs are checked against their own texture only: one drawn from the default texture has nothing
    // to match.
    const bool ownTexture = pixmap.GetName() == texture;
    bool reportedOutside = false;
    for (uint16_t i = 0; i < count; ++i) {
        const char character = char(input.ReadUInt8());
        // Braces evaluate their reads from left to right, which keeps x, y, width and height in
        // chunk order. The whole glyph is read before it is judged, so leaving one out still puts
        // the input at the next.
        GlyphRect rect{input.ReadFloat(), input.ReadFloat(), input.ReadFloat(), input.ReadFloat()};
        if (ownTexture && !InsidePixmap(rect, pixmap)) {
            if (!reportedOutside)
                DebugPrint("PixmapFontManager::Load: font '%s' has glyphs outside its texture '%s'; they are "
                           "left out\n", name.CText(), texture.CText());
            reportedOutside = true;
            continue;
        }
        // Must follow the InsidePixmap test, which expects y from the top. In a pixmap 256 high, a
        // y of 16 becomes 240, the glyph's top edge counted from the bottom.
        rect.y = float(pixmap.GetHeight()) - rect.y;
        font.SetGlyph(character, rect);
        // The copy shares the rectangle already turned. A lower-case glyph set earlier is kept,
        // with a message; one that comes later in the chunk replaces the copy through SetGlyph.
        if (upperCaseOnly && character >= 'A' && character <= 'Z') {
            const char lower = char(character - 'A' + 'a');
            if (font.GetGlyph(lower))
                DebugPrint("Lower case character '%c' already defined in upper-case-only font '%s'", lower,
                           name.CText());
            else
                font.SetGlyph(lower, rect);
        }
    }
    return true;
}

} // namespace

PixmapFontManager::PixmapFontManager(const Symbol& defaultFont)
    : RegistryLoader(kTypeId, AllocKind::VykRender), m_defaultFont(defaultFont)
{
}

PixmapFontManager::~PixmapFontManager() = default;

void* PixmapFontManager::operator new(size_t size)
{
    return Alloc(size, AllocKind::VykRender);
}

void PixmapFontManager::operator delete(void* block)
{
    Free(block);
}


RefCountPtr<PixmapFont> PixmapFontManager::GetFont(const Symbol& name)
{
    // Both spellings of a path lead to one key, so "a\b" and "a/b" share one font.
    const Symbol key = PixmapManager::SlashedName(name);
    return static_cast<PixmapFont*>(ResourceBuild::FindOrMake(*this, key, [&](ResourceBuild& build) {
        // ParseFontFile returns true on failure, so true ends the build with null and false goes
        // on to load the chunk just written.
        return ParseFontFile(*build.GetOutput(), key) ? nullptr : build.LoadBuilt();
    }));
}

bool PixmapFontManager::ParseFontFile(ChunkOutput& output, const Symbol& name)
{
    ResourceManager* resources = ResourceManager::Instance();
    FileSystem* files = FileSystem::Default();
    if (!resources || !files)
        return true;
    const String path = resources->ResolvePath(kResourceFont, String::FromSymbol(name));
    Array<uint8_t> bytes(AllocKind::VykRender);
    // A missing file gives no message, unlike an invalid one below.
    if (path.IsEmpty() || !files->ReadFile(path, bytes))
        return true;
    FontDescription description;
    description.Parse(reinterpret_cast<const char*>(bytes.begin()), size_t(bytes.Count()));
    if (!description.IsValid()) {
        DebugPrint("PixmapFontManager::ParseFontFile: '%s' is not a valid font description (it needs a texture, "
                   "a base height and a space width above 0, kerning and leading of at least 0, and a glyph)\n",
                   path.CText());
        return true;
    }
    description.Write(output);
    return false;
}

RefCount* PixmapFontManager::Load(ResourceInput& input, const Symbol& name)
{
    // A font already listed is returned without reading the input, so a name keeps a single font.
    if (RefCount* listed = Find(name))
        return listed;
    // Empty input is no font rather than a damaged one, hence no message.
    if (input.BytesLeft() == 0)
        return nullptr;
    ChunkHeader header;
    // The tests run in order and the chunk is entered last, so a wrong id or version returns with
    // nothing to leave.
    if (!input.ReadHeader(header) || !header.IdEquals(FontDescription::kChunkId)
        || header.version != FontDescription::kChunkVersion || !input.EnterChunkHeader(header)) {
        DebugPrint("PixmapFontManager::Load: '%s' is not a texfont chunk of version %u\n", name.CText(),
                   FontDescription::kChunkVersion);
        return nullptr;
    }
    const Symbol texture = input.ReadSymbolRef();
    PixmapManager* pixmaps = PixmapManager::Instance();
    RefCountPtr<Pixmap> pixmap = pixmaps ? pixmaps->GetPixmap(texture) : nullptr;
    if (!pixmap) {
        // From here on the chunk is open, and each way out has to leave it.
        input.LeaveChunk();
        return nullptr;
    }
    // Nothing holds the font yet: the caller of the load takes the first reference.
    PixmapFont* font = new PixmapFont(pixmap.Get());
    const bool read = ReadFontBody(input, *font, name, texture);
    input.LeaveChunk();
    if (!read) {
        // Deleted directly, not through Destroy: the font has no name yet and was never listed, so
        // there is no entry to remove.
        delete font;
        return nullptr;
    }
    // Destroy removes the font by this name, so it must equal the key the font is listed under.
    font->SetName(name);
    Add(name, font);
    return font;
}

} // namespace vyk
