#pragma once

#include "vykFile/chunk/ByteOrder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vyk {

// The 16 bytes that open every chunk: {char id[8], uint32 size, uint32 version}, the numbers
// little-endian. The id is up to 8 characters, NUL-padded when shorter and not NUL-terminated when 8
// long. The size counts the header, the payload and the padding that ends the payload at a multiple
// of 4, so a well-formed size is a multiple of 4 and at least 16.
struct ChunkHeader {
    // Rules of the format, shared by its writers and its reader.
    static constexpr uint32_t kSize = 16;
    static constexpr int kIdLength = 8;
    // Chunk headers, sized-block lengths and chunk ends fall on multiples of this.
    static constexpr uint32_t kAlignment = 4;
    static constexpr uint8_t kPadByte = 0xFF;

    char id[kIdLength] = {};
    uint32_t size = 0;
    uint32_t version = 0;

    // The id from the first 8 characters of text, NUL-padded.
    static ChunkHeader Make(const char* text, uint32_t version, uint32_t size = 0);

    // The id equals text over at most 8 characters, stopping at a NUL, as strncmp does: the bytes up to
    // and with text's NUL, or all 8. Every chunk's id is tested against the ids its reader knows, mostly
    // literals: inline, such a test comes down to a comparison or two of constants.
    bool IdEquals(const char* text) const
    {
        // strlen rather than strnlen: the compiler counts a literal's length only for the former.
        const size_t length = std::strlen(text);
        return std::memcmp(id, text, length < kIdLength ? length + 1 : kIdLength) == 0;
    }
    // The order of registries keyed by chunk id.
    bool IdLess(const char* text) const;
    // size - 16; 0 for a damaged size below 16.
    uint32_t PayloadSize() const { return size >= kSize ? size - kSize : 0; }
    void SetSize(uint32_t newSize) { size = newSize; }

    void Encode(uint8_t out[kSize]) const;
    // Inline: every chunk a loader meets is decoded.
    static ChunkHeader Decode(const uint8_t in[kSize])
    {
        ChunkHeader header;
        std::memcpy(header.id, in, kIdLength);
        header.size = LoadLE32(in + 8);
        header.version = LoadLE32(in + 12);
        return header;
    }
};

} // namespace vyk
