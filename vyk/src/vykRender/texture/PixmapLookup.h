#pragma once

#include "vykRender/texture/Pixmap.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/Symbol.h"

namespace vyk {

// Where model readers find the pixmaps that materials name: the pixmap manager's lookup of loaded
// pixmaps by name. The device installs its manager; with none installed nothing is found.
class PixmapLookup {
public:
    virtual ~PixmapLookup() = default;
    // The loaded pixmap of that name, or null.
    virtual Pixmap* GetPixmap(const Symbol& name) = 0;

    // The lookup in use, or null; the caller keeps the object alive while it is installed.
    static PixmapLookup* Get();
    static void Install(PixmapLookup* lookup);

    // The pixmap of that name, else the "$default" pixmap, else null.
    static RefCountPtr<Pixmap> FindOrDefault(const Symbol& name);
};

} // namespace vyk
