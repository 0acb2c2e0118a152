#pragma once

#include <cstddef>
#include <cstdint>

namespace vyk {

// What a texture file holds, as the render device's CreatePixmap reads it: the image's kind, size and
// depth, and pointers to its palette and pixels. Descriptions made from texture files point into the
// file's bytes and own nothing, so the file must outlive CreatePixmap (the device copies what it needs).
struct ImageDescription {
    // formatFlags
    static constexpr uint8_t kColorMapped = 0x01;
    static constexpr uint8_t kTrueColor = 0x02;
    static constexpr uint8_t kGreyscale = 0x04;
    static constexpr uint8_t kHasImageData = 0x08;
    static constexpr uint8_t kRunLength = 0x10;
    static constexpr uint8_t kBumpMap = 0x80;
    // sourceFlags
    static constexpr uint8_t kWholeDdsFile = 0x02;
    static constexpr uint8_t kRawImage = 0x0C;

    ImageDescription() = default;
    ImageDescription(const ImageDescription&) = delete;
    ImageDescription& operator=(const ImageDescription&) = delete;
    // Frees the palette, the pixels and the raw header's block when the description owns them.
    ~ImageDescription();

    static void* operator new(size_t size);
    static void operator delete(void* block);

    bool IsDds() const { return (sourceFlags & kWholeDdsFile) != 0; }
    bool IsRaw() const { return (sourceFlags & kRawImage) == kRawImage; }

    uint8_t formatFlags = 0;
    uint8_t reserved = 0;
    uint8_t bitsPerPixel = 0;
    uint8_t paletteEntryBits = 0;
    uint16_t paletteEntries = 0;
    uint8_t sourceFlags = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    // Carried from the raw image's header for the device; 0 for the other formats.
    int16_t rawExtra = 0;
    // The first pixel; for DDS data the file's first byte.
    const uint8_t* pixels = nullptr;
    const uint8_t* palette = nullptr;
    // The file's length (DDS only).
    uint32_t dataLength = 0;
    // The raw image's 72-byte header (raw only).
    const uint8_t* rawHeader = nullptr;
    int32_t ownsData = 0;
};

} // namespace vyk
