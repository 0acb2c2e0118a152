#pragma once

// What the texture and font tests share: texture files built byte by byte, a device whose pixmaps keep
// the description they were made from, and a pixmap manager over files in memory.

#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykRender/texture/ImageDescription.h"
#include "vykRender/texture/Pixmap.h"
#include "vykRender/texture/PixmapManager.h"
#include "vykSys/text/String.h"
#include "vykSys/text/SymbolManager.h"

#include "vykFile/tests/MemoryFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace texturetest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& bytes, size_t at, uint32_t value)
{
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}

inline void Put32(Bytes& bytes, size_t at, uint32_t value)
{
    Put16(bytes, at, value & 0xFFFF);
    Put16(bytes, at + 2, value >> 16);
}

inline void AppendFooter(Bytes& bytes)
{
    const char signature[] = "TRUEVISION-XFILE.";
    bytes.insert(bytes.end(), 8, 0);
    bytes.insert(bytes.end(), signature, signature + sizeof signature);
}

// A TGA of the image type and depth; a colour map of mapLength entries of mapBits when mapLength > 0;
// pixel bytes counting up from 0 (indices wrap at the map's length); the footer when asked for.
inline Bytes Tga(uint8_t type, uint8_t depth, uint16_t width, uint16_t height, bool footer = true,
                 uint8_t idLength = 0, uint16_t mapLength = 0, uint8_t mapBits = 24)
{
    Bytes bytes(18, 0);
    bytes[0] = idLength;
    bytes[1] = mapLength > 0 ? 1 : 0;
    bytes[2] = type;
    Put16(bytes, 5, mapLength);
    bytes[7] = mapLength > 0 ? mapBits : 0;
    Put16(bytes, 12, width);
    Put16(bytes, 14, height);
    bytes[16] = depth;
    bytes.insert(bytes.end(), idLength, 'i');
    bytes.insert(bytes.end(), size_t(mapLength) * ((mapBits + 7) / 8), 0x7F);
    const size_t pixelBytes = size_t(width) * height * ((depth + 7) / 8);
    for (size_t i = 0; i < pixelBytes; ++i)
        bytes.push_back(uint8_t(mapLength > 0 ? i % mapLength : i));
    if (footer)
        AppendFooter(bytes);
    return bytes;
}

// A raw "!WAR" image of the type with its data at dataOffset and dataBytes bytes after it.
inline Bytes Raw(uint32_t type, int16_t width, int16_t height, uint8_t bitsPerPixel, int32_t dataOffset,
                 size_t dataBytes, int16_t extra = 0)
{
    Bytes bytes(72, 0);
    const char magic[] = "!WAR";
    std::copy(magic, magic + 4, bytes.begin());
    Put32(bytes, 4, uint32_t(dataOffset));
    Put32(bytes, 12, type);
    Put16(bytes, 20, uint16_t(width));
    Put16(bytes, 24, uint16_t(height));
    bytes[32] = bitsPerPixel;
    Put16(bytes, 68, uint16_t(extra));
    bytes.resize(size_t(std::max(dataOffset, 72)) + dataBytes, 0x55);
    return bytes;
}

// A DDS file: the header for the size, levels and pixel format ("DXT1".."DXT5", or "" for 32-bit RGB),
// then dataBytes bytes.
inline Bytes Dds(uint32_t width, uint32_t height, uint32_t levels, const char* fourCC, uint32_t dataBytes)
{
    Bytes bytes(128 + size_t(dataBytes), 0x33);
    std::fill_n(bytes.begin(), 128, uint8_t(0));
    const char magic[] = "DDS ";
    std::copy(magic, magic + 4, bytes.begin());
    Put32(bytes, 4, 124);
    Put32(bytes, 8, 0x1007 | (levels > 1 ? 0x20000 : 0));
    Put32(bytes, 12, height);
    Put32(bytes, 16, width);
    Put32(bytes, 28, levels);
    Put32(bytes, 76, 32);
    if (*fourCC) {
        Put32(bytes, 80, 0x4);
        std::copy(fourCC, fourCC + 4, bytes.begin() + 84);
    } else {
        Put32(bytes, 80, 0x41);
        Put32(bytes, 88, 32);
    }
    return bytes;
}

// A DDS file of one 4 by 4 DXT1 block.
inline Bytes Dxt1Dds(const uint8_t (&block)[8])
{
    Bytes bytes = Dds(4, 4, 1, "DXT1", sizeof block);
    std::copy(block, block + sizeof block, bytes.begin() + 128);
    return bytes;
}

// Describes the image as a whole DDS file; the file must outlive the description.
inline void DescribeWholeDds(vyk::ImageDescription& image, Bytes& file)
{
    image.sourceFlags = vyk::ImageDescription::kWholeDdsFile;
    image.pixels = file.data();
    image.dataLength = uint32_t(file.size());
}

// A pixmap that keeps the description it was made from (without its pointers, which lead into the file).
class TestPixmap : public vyk::Pixmap {
public:
    explicit TestPixmap(const vyk::ImageDescription& image)
        : formatFlags(image.formatFlags), sourceFlags(image.sourceFlags), width(image.width), height(image.height),
          bitsPerPixel(image.bitsPerPixel)
    {
    }
    ~TestPixmap() override { ++destroyed; }

    bool UsesAlpha() const override { return bitsPerPixel == 32; }
    bool IsTranslucent() const override { return false; }
    int32_t GetWidth() const override { return width; }
    int32_t GetHeight() const override { return height; }
    int32_t GetMemorySize() const override { return width * height * bitsPerPixel / 8; }
    int32_t GetBitsPerPixel() const override { return bitsPerPixel; }

    uint8_t formatFlags;
    uint8_t sourceFlags;
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    static inline int32_t destroyed = 0;
};

// A recording device whose CreatePixmap, still kept as a call, makes TestPixmaps.
class PixmapDevice : public vyk::RecordingRenderDevice {
public:
    vyk::Pixmap* CreatePixmap(const vyk::ImageDescription& image) override
    {
        RecordingRenderDevice::CreatePixmap(image);
        return new TestPixmap(image);
    }
};

// A pixmap manager over a memory file system below "c:/game/data/", with the device installed and the
// debug logs captured. The device, whose records hold names, goes before the symbol manager.
class TextureTest : public EngineFixture, public EngineStartHook {
protected:
    void SetUp() override
    {
        device = new PixmapDevice;
        vyk::RenderDevice::SetInstance(device);
        services = {EngineService::Pixmaps};
        settings.dataPath = "c:/game/data/";
        settings.loadOverrideFile = false;
        hook = this;
        EngineFixture::SetUp();
        manager = vyk::PixmapManager::Instance();
        TestPixmap::destroyed = 0;
    }

    void Stopping(EngineService service) override
    {
        if (service != EngineService::Symbols)
            return;
        vyk::RenderDevice::SetInstance(nullptr);
        delete device;
        device = nullptr;
    }

    static vyk::Symbol S(const char* text) { return vyk::Symbol::FromText(text); }

    // Stores the bytes as the texture file of the name.
    void AddTexture(const char* name, const Bytes& bytes)
    {
        files.backEnd->files[Path(vyk::kResourceTexture, name)] = std::string(bytes.begin(), bytes.end());
    }
    static std::string Path(vyk::ResourceType type, const char* name)
    {
        return vyk::ResourceManager::Instance()->ResolvePath(type, vyk::String::FromText(name)).CText();
    }
    int32_t PixmapsMade() const { return device->CallsOf(vyk::RenderOp::CreatePixmap).Count(); }

    ScopedMemoryFileSystem files;
    LogCapture log;
    PixmapDevice* device = nullptr;
    vyk::PixmapManager* manager = nullptr;
};

} // namespace texturetest
