#pragma once

#include "vykScene/collision/CollisionGeometry.h"

#include <cstdint>

namespace vyk {

// The packed form of one triangle. Bit 31 of the first word tells the form; bits 29-30 hold the edge
// class (EdgeClass) in both. Compact (one word): bits 0-8 third vertex, 9-17 second, 18-26 first, 27-28 attribute
// code (3 for none). Wide (two words): first word bits 0-15 first vertex, 16-28 attribute (0x1FFF for
// none); second word bits 0-15 second vertex, 16-31 third vertex.
struct CollisionPrimWord {
    static constexpr uint32_t kWideBit = 0x80000000u;
    static constexpr int32_t kClassShift = 29;
    static constexpr uint32_t kClassMask = 3u << kClassShift;
    static constexpr int32_t kCompactMaxVertex = 511;
    static constexpr int32_t kCompactMaxAttribute = 2;
    static constexpr uint32_t kCompactNoAttribute = 3;
    static constexpr uint32_t kWideNoAttribute = 0x1FFF;

    uint16_t vertex[3] = {};
    // -1 for none.
    int32_t attribute = -1;
    int32_t edgeClass = kEdgeClassRidge;

    static bool FitsCompact(int32_t v0, int32_t v1, int32_t v2, int32_t attribute)
    {
        auto fits = [](int32_t v) { return v >= 0 && v <= kCompactMaxVertex; };
        return fits(v0) && fits(v1) && fits(v2) && attribute >= -1 && attribute <= kCompactMaxAttribute;
    }
    bool IsCompact() const { return FitsCompact(vertex[0], vertex[1], vertex[2], attribute); }
    // Words the triangle takes: 1 or 2.
    int32_t WordCount() const { return IsCompact() ? 1 : 2; }
    static int32_t WordCountAt(const uint32_t* word) { return (*word & kWideBit) ? 2 : 1; }

    // Writes the triangle at out; answers the words written.
    int32_t Pack(uint32_t* out) const
    {
        const uint32_t edge = uint32_t(edgeClass & 3) << kClassShift;
        if (IsCompact()) {
            const uint32_t code = attribute < 0 ? kCompactNoAttribute : uint32_t(attribute);
            out[0] = edge | code << 27 | uint32_t(vertex[0]) << 18 | uint32_t(vertex[1]) << 9 | vertex[2];
            return 1;
        }
        const uint32_t code = attribute < 0 ? kWideNoAttribute : uint32_t(attribute) & kWideNoAttribute;
        out[0] = kWideBit | edge | code << 16 | vertex[0];
        out[1] = uint32_t(vertex[2]) << 16 | vertex[1];
        return 2;
    }
    // Reads the triangle at word; answers the word after it.
    const uint32_t* Unpack(const uint32_t* word)
    {
        const uint32_t first = word[0];
        edgeClass = int32_t((first & kClassMask) >> kClassShift);
        if (!(first & kWideBit)) {
            vertex[0] = uint16_t(first >> 18 & 0x1FF);
            vertex[1] = uint16_t(first >> 9 & 0x1FF);
            vertex[2] = uint16_t(first & 0x1FF);
            const uint32_t code = first >> 27 & 3;
            attribute = code == kCompactNoAttribute ? -1 : int32_t(code);
            return word + 1;
        }
        vertex[0] = uint16_t(first & 0xFFFF);
        vertex[1] = uint16_t(word[1] & 0xFFFF);
        vertex[2] = uint16_t(word[1] >> 16);
        const uint32_t code = first >> 16 & kWideNoAttribute;
        attribute = code == kWideNoAttribute ? -1 : int32_t(code);
        return word + 2;
    }
    // The corners and edge class alone of the triangle at word, for the sweeps, which read every
    // triangle they pass; answers the word after it.
    static const uint32_t* UnpackCorners(const uint32_t* word, uint16_t corners[3], int32_t* edgeClass)
    {
        const uint32_t first = word[0];
        *edgeClass = int32_t((first & kClassMask) >> kClassShift);
        if (!(first & kWideBit)) {
            corners[0] = uint16_t(first >> 18 & 0x1FF);
            corners[1] = uint16_t(first >> 9 & 0x1FF);
            corners[2] = uint16_t(first & 0x1FF);
            return word + 1;
        }
        corners[0] = uint16_t(first & 0xFFFF);
        corners[1] = uint16_t(word[1] & 0xFFFF);
        corners[2] = uint16_t(word[1] >> 16);
        return word + 2;
    }
    // Replaces the edge class in the first word of a packed triangle.
    static void SetClass(uint32_t* word, int32_t edgeClass)
    {
        *word = (*word & ~kClassMask) | uint32_t(edgeClass & 3) << kClassShift;
    }
};

} // namespace vyk
