// Feeds arbitrary bytes to the font readers. An input whose first byte is even is a font description
// (".fnt" text): it is parsed and, when valid, cooked into its texfont chunk and loaded back. Any other
// input is itself a texfont chunk, loaded with a symbol list that names the one texture. Fonts load
// against a 64 by 64 texture that is always listed; nothing may be read outside the bytes given, and every
// symbol and font taken must be given back.

#include "fuzz/FuzzSupport.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykRender/font/FontDescription.h"
#include "vykRender/font/PixmapFont.h"
#include "vykRender/font/PixmapFontManager.h"
#include "vykRender/texture/ImageDescription.h"
#include "vykRender/texture/Pixmap.h"
#include "vykRender/texture/PixmapManager.h"

#include <cstdint>
#include <cstdlib>

namespace FontFileFuzz {

namespace {

class FuzzPixmap : public vyk::Pixmap {
public:
    bool UsesAlpha() const override { return false; }
    bool IsTranslucent() const override { return false; }
    int32_t GetWidth() const override { return 64; }
    int32_t GetHeight() const override { return 64; }
    int32_t GetMemorySize() const override { return 64 * 64 * 4; }
    int32_t GetBitsPerPixel() const override { return 32; }
};

class FuzzDevice : public vyk::RecordingRenderDevice {
public:
    vyk::Pixmap* CreatePixmap(const vyk::ImageDescription&) override { return new FuzzPixmap; }
};

// The managers and the listed texture "fonts/fuzz", made for the first input and kept.
struct Fonts {
    Fonts()
    {
        fuzz::NamesAliveAtStart();
        vyk::RenderDevice::SetInstance(new FuzzDevice);
        vyk::CreatePixmapManager();
        vyk::CreatePixmapFontManager(vyk::Symbol::FromText("main"));
        vyk::ImageDescription image;
        image.width = image.height = 64;
        texture = vyk::CreateNamedPixmap(image, vyk::Symbol::FromText("fonts/fuzz"), vyk::PixmapManager::Instance());
        texture->AddRef();
        // The first miss makes the default texture's name; later ones only replace the last missing name.
        vyk::PixmapManager::Instance()->GetPixmap(vyk::Symbol::FromText("none"));
        vyk::PixmapManager::Instance()->SetLastMissingResource(vyk::Symbol());
        namesAlive = vyk::SymbolManager::Instance()->LiveCount();
    }
    vyk::Pixmap* texture;
    int32_t namesAlive;
};

void LoadChunk(const uint8_t* data, int32_t size, vyk::SymbolTable& symbols)
{
    vyk::MemResourceInput input(data, size);
    input.SetSymbolTableShared(&symbols);
    vyk::RefCountPtr<vyk::PixmapFont> font =
        static_cast<vyk::PixmapFont*>(vyk::PixmapFontManager::Instance()->Load(input, vyk::Symbol::FromText("fuzz")));
    if (font) {
        vyk::Array<vyk::GlyphQuad> quads(vyk::AllocKind::Debug);
        font->LayoutText(0, 0, 16, 1, "The quick brown fox\n\xC8^?", quads);
    }
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    static Fonts fonts;
    if (size == 0)
        return 0;
    {
        vyk::SymbolTable symbols;
        if (data[0] % 2 == 0) {
            vyk::FontDescription description;
            description.Parse(reinterpret_cast<const char*>(data + 1), size - 1);
            if (description.IsValid()) {
                vyk::MemChunkOutput memory(vyk::ChunkOutput::kBinary, 1024, vyk::AllocKind::Debug);
                vyk::ResourceOutput output(&memory, &symbols);
                description.Write(output);
                const vyk::DataBuffer written = memory.Written();
                LoadChunk(written.Data(), int32_t(written.Size()), symbols);
            }
        } else {
            symbols.IndexOf(vyk::Symbol::FromText("fonts/fuzz"));
            LoadChunk(data + 1, int32_t(size - 1), symbols);
        }
    }
    vyk::PixmapManager::Instance()->SetLastMissingResource(vyk::Symbol());
    if (vyk::PixmapFontManager::Instance()->Fonts().Count() != 0
        || vyk::SymbolManager::Instance()->LiveCount() != fonts.namesAlive)
        abort();
    return 0;
}

} // namespace FontFileFuzz
