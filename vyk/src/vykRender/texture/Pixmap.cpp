#include "vykRender/texture/Pixmap.h"

#include "vykRender/device/RenderDevice.h"
#include "vykRender/texture/ImageDescription.h"
#include "vykRender/texture/PixmapManager.h"

#include <bit>

namespace vyk {

Pixmap* Pixmap::Create(const ImageDescription& image, const Symbol& name, PixmapManager* manager)
{
    RenderDevice* device = RenderDevice::Instance();
    if (!device)
        return nullptr;
    if (!image.IsDds() && (!std::has_single_bit(image.width) || !std::has_single_bit(image.height)))
        device->AddTextureResize(name, image.width, image.height, int32_t(std::bit_ceil(uint32_t(image.width))),
                                 int32_t(std::bit_ceil(uint32_t(image.height))));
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
