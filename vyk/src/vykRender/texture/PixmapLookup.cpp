#include "vykRender/texture/PixmapLookup.h"

namespace vyk {

namespace {

PixmapLookup* g_lookup = nullptr;

} // namespace

PixmapLookup* PixmapLookup::Get()
{
    return g_lookup;
}

void PixmapLookup::Install(PixmapLookup* lookup)
{
    g_lookup = lookup;
}

RefCountPtr<Pixmap> PixmapLookup::FindOrDefault(const Symbol& name)
{
    if (!g_lookup)
        return nullptr;
    if (Pixmap* pixmap = g_lookup->GetPixmap(name))
        return pixmap;
    static StaticSymbol defaultName("$default");
    return g_lookup->GetPixmap(defaultName);
}

} // namespace vyk
