#pragma once

#include "vykSys/containers/RefCount.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class PixmapManager;
struct ImageDescription;

// The smallest power of two not below the value (1 for 0); values above 2^31 give 2^31, the largest
// 32-bit power of two.
uint32_t NextPowerOfTwo(uint32_t value);
// The smallest power of two not below the low 16 bits of the value (1 for 0): the lightmap sides, which
// are stored in 16 bits.
uint32_t RoundUpToPowerOfTwo(uint32_t value);

// A texture image the render device can draw with. Pixmaps are shared by counted references (material
// layers, sprites, fonts); the manager that lists one by its name holds no reference to it, and the
// release of the last reference takes the pixmap out of that list before it goes. The device makes the
// concrete pixmaps and answers the image queries.
class Pixmap : public TaggedRefCount<AllocKind::Texture> {
public:
    const Symbol& GetName() const { return m_name; }
    void SetName(const Symbol& name) { m_name = name; }
    // The manager whose name map lists the pixmap, or null.
    PixmapManager* GetManager() const { return m_manager; }
    void SetManager(PixmapManager* manager) { m_manager = manager; }

    // Leaves the manager's map (when its entry is this pixmap), then deletes the pixmap.
    void Destroy() override;

    // Whether the image has an alpha channel that is used, so that drawing it needs blending.
    virtual bool UsesAlpha() const = 0;
    // Whether the image has translucent texels.
    virtual bool IsTranslucent() const = 0;
    // Whether some texels are fully opaque.
    virtual bool HasOpaque() const { return true; }
    // Whether drawing the image writes depth (see-through images drawn blended do not).
    virtual bool WritesDepth() const { return true; }
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    // Bytes the image takes on the device.
    virtual int32_t GetMemorySize() const = 0;
    virtual int32_t GetBitsPerPixel() const = 0;
    // The device texture key that state keys carry in their low bits; 0 for none.
    virtual int32_t TextureKey() const { return 0; }

private:
    Symbol m_name;
    PixmapManager* m_manager = nullptr;
};

// Makes a pixmap on the render device from the image, records a texture resize when a side is not a
// power of two (DDS data keeps its own sizes), names it and lists it with the manager (or none), replacing
// the pixmap listed under that name. Null when there is no device or it made none.
Pixmap* CreateNamedPixmap(const ImageDescription& image, const Symbol& name, PixmapManager* manager);

} // namespace vyk
