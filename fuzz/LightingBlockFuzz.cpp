// Feeds arbitrary bytes to the lighting block readers: the first byte picks the version, the rest is read
// as blocks until the data ends or a block fails. The readers must never read outside the bytes given,
// must keep every array within its limit, and must release every symbol and pixmap they took (the device keeps the names of the textures it resized).

#include "fuzz/FuzzSupport.h"
#include "tests/support/FakePixmap.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykRender/placement/StaticLightingData.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykSys/text/SymbolManager.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>

namespace LightingBlockFuzz {

namespace {

constexpr int32_t kResizesKept = 256;

class PixmapDevice : public vyk::RecordingRenderDevice {
public:
    vyk::Pixmap* CreatePixmap(const vyk::ImageDescription& image) override
    {
        // The reader promises an image inside its limits, with every pixel byte readable.
        if (image.width < 1 || image.width > 2048 || image.height < 1 || image.height > 2048 || !image.pixels)
            abort();
        const uint64_t bytes = (uint64_t(image.width) * image.height * image.bitsPerPixel + 7) / 8;
        volatile uint8_t last = image.pixels[bytes - 1];
        (void)last;
        ClearCalls();
        // A pixmap of the image's size only, so that accepted lightmaps go all the way through.
        return new vyktest::FakePixmap(image.width, image.height);
    }
};

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    if (size == 0)
        return 0;
    const int32_t namesAtStart = fuzz::NamesAliveAtStart();
    // The device keeps the name of every texture it was asked to resize; it is made afresh now and then,
    // so that those names do not pile up over a run.
    static std::unique_ptr<PixmapDevice> device;
    if (!device || device->TextureResizes().Count() > kResizesKept)
        device = std::make_unique<PixmapDevice>();
    vyk::RenderDevice::SetInstance(device.get());
    {
        const int32_t version = data[0] & 1 ? 2 : 1;
        vyk::MemResourceInput in(data + 1, static_cast<int32_t>(size - 1));
        vyk::StaticLightingData record;
        vyk::RefCountPtr<vyk::RenderModelData> target = new vyk::RenderModelData;
        vyk::Symbol name;
        while (in.BytesLeft() > 0) {
            const uint32_t before = in.BytesLeft();
            const int32_t read = version == 1 ? vyk::StaticLightingData::ReadVersion1(in, record, name)
                                              : vyk::StaticLightingData::ReadVersion2(in, record, name);
            if (record.lightmapPixmaps.Count() > 128 || record.vertexColours.Count() > 32768 ||
                record.lightmapColours.Count() > 32768)
                abort();
            if (read < 0 || in.BytesLeft() == before)
                break;
            vyk::BuildPixmapElements(*target, record);
        }
    }
    vyk::RenderDevice::SetInstance(nullptr);
    // Every name taken is released again, but for those the device keeps.
    std::set<uint16_t> kept;
    for (const vyk::TextureResize& resize : device->TextureResizes())
        kept.insert(resize.name.Index());
    if (vyk::SymbolManager::Instance()->LiveCount() > namesAtStart + int32_t(kept.size()))
        abort();
    return 0;
}

} // namespace LightingBlockFuzz
