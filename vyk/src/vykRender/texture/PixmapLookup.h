#pragma once

#include "vykRender/texture/Pixmap.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/memory/Installed.h"
#include "vykSys/text/Symbol.h"

namespace vyk {

// Where model readers find the pixmaps that materials name: the pixmap manager's lookup of loaded
// pixmaps by name. The pixmap manager installs its lookup (Installed: SetInstance, Instance) and keeps
// it alive while it is installed; with none installed nothing is found.
class PixmapLookup : public Installed<PixmapLookup> {
public:
    virtual ~PixmapLookup() = default;
    // The loaded pixmap of that name, or null.
    virtual Pixmap* GetPixmap(const Symbol& name) = 0;
    // Told of each name a model names that cannot be found, before the default is looked for.
    virtual void ReportMissing(const Symbol& /*name*/) {}

    // The pixmap of that name, else (the miss reported) the "$default" pixmap, else null.
    static RefCountPtr<Pixmap> FindOrDefault(const Symbol& name);
};

} // namespace vyk
