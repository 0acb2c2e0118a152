// Feeds arbitrary raw image files to the tiled image reader over texture slots on a recording device:
// whatever is made is uploaded and freed again; no texture may be left behind, and nothing may be read
// outside the input or written outside the tiles.

#include "fuzz/FuzzSupport.h"
#include "tests/support/RecordingGfxDevice.h"
#include "vykApp/system/PcSettings.h"
#include "vykRender/pc/PcDevice.h"
#include "vykRender/pc/TiledImage.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace TiledRawFuzz {

namespace {

struct World {
    World()
    {
        fuzz::SilenceDebugLog();
        settings = PcSettings::Defaults();
        settings.RenderDeviceID = 0;
        settings.ScreenDepth = int32_t(vyk::kFormatX8R8G8B8);
        device = std::make_unique<vyk::PcDevice>(gfx, settings);
        if (!device->OpenDevice())
            std::abort();
    }

    vyk::RecordingGfxDevice gfx;
    PcSettings settings;
    std::unique_ptr<vyk::PcDevice> device;
};

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    const int32_t before = world.gfx.LiveTextures();
    // A block of exactly the input's size, so that a read past it is caught.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
    std::memcpy(bytes.get(), data, size);
    vyk::TiledImage* image =
        vyk::TiledImageFromRaw(world.device->Textures(), bytes.get(), int32_t(size < 1 << 30 ? size : 0), "fuzz.raw");
    vyk::FreeTiledImage(world.device->Textures(), image);
    if (world.gfx.LiveTextures() != before)
        std::abort();
    return 0;
}

} // namespace TiledRawFuzz
