#pragma once

#include "vykSys/containers/RefCount.h"
#include "vykSys/text/Symbol.h"

namespace vyk {

class PixmapManager;

// A texture image the render device can draw with. Pixmaps are shared by counted references (material
// layers, sprites, fonts); the manager that lists one by its name holds no reference to it. The device
// makes the concrete pixmaps and answers the image queries.
class Pixmap : public TaggedRefCount<AllocKind::Texture> {
public:
    const Symbol& GetName() const { return m_name; }
    void SetName(const Symbol& name) { m_name = name; }
    // The manager whose name map lists the pixmap, or null.
    PixmapManager* GetManager() const { return m_manager; }
    void SetManager(PixmapManager* manager) { m_manager = manager; }

    // Whether the image has an alpha channel that is used, so that drawing it needs blending.
    virtual bool UsesAlpha() const = 0;
    // Whether the image has translucent texels.
    virtual bool IsTranslucent() const = 0;

private:
    Symbol m_name;
    PixmapManager* m_manager = nullptr;
};

} // namespace vyk
