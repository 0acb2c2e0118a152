/*
 * Finds a pixmap by name through the installed lookup, reporting a miss before it falls back to
 * "$default".
 */
#include "vykRender/texture/PixmapLookup.h"

namespace vyk {

RefCountPtr<Pixmap> PixmapLookup::FindOrDefault(const Symbol& name)
{
    PixmapLookup* lookup = Instance();
    if (!lookup)
        return nullptr;
    if (Pixmap* pixmap = lookup->GetPixmap(name))
        return pixmap;
    lookup->ReportMissing(name);
    static StaticSymbol defaultName("$default");
    return lookup->GetPixmap(defaultName);
}

} // namespace vyk
