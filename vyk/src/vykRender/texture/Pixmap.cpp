/*
 * Turns an image description into a named device pixmap listed with its manager, and unlists it
 * again when it is destroyed.
 */
#include "vykRender/texture/Pixmap.h"

#include "vykRender/device/RenderDevice.h"
#include "vykRender/texture/ImageDescription.h"
#include "vykRender/texture/PixmapManager.h"

#include <bit>

namespace vyk {

uint32_t NextPowerOfTwo(uint32_t value)
{
    // std::bit_ceil is undefined when the result does not fit, hence the test.
    return value > 0x80000000u ? 0x80000000u : std::bit_ceil(value);
}

uint32_t RoundUpToPowerOfTwo(uint32_t value)
{
    return std::bit_ceil(value & 0xFFFFu);
}

Pixmap* CreateNamedPixmap(const ImageDescription& image, const Symbol& name, PixmapManager* manager)
{
    RenderDevice* device = RenderDevice::Instance();
    if (!device)
        return nullptr;
    // LoadTextureFile leaves a DDS description's sides at 0, which is no single bit, so without
    // the IsDds test a resize to 1 by 1 would be recorded.
    if (!image.IsDds() && (!std::has_single_bit(image.width) || !std::has_single_bit(image.height)))
        device->AddTextureResize(name, image.width, image.height, int32_t(NextPowerOfTwo(image.width)),
                                 int32_t(NextPowerOfTwo(image.height)));
    Pixmap* pixmap = device->CreatePixmap(image);
    if (!pixmap)
        return nullptr;
    pixmap->SetName(name);
    if (manager) {
        pixmap->SetManager(manager);
        manager->Add(pixmap);
    }
    return pixmap;
}

void Pixmap::Destroy()
{
    if (m_manager)
        m_manager->Remove(this);
    delete this;
}

} // namespace vyk
