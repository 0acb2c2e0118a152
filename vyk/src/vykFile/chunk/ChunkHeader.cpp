/*
 * Builds headers from text, orders their ids and encodes them in the layout that Decode reads
 * back.
 */
#include "vykFile/chunk/ChunkHeader.h"

#include "vykFile/chunk/ByteOrder.h"

#include <cstring>

namespace vyk {

ChunkHeader ChunkHeader::Make(const char* text, uint32_t version, uint32_t size)
{
    ChunkHeader header;
    // The untouched tail of id keeps its zero fill: "default" has 7 characters and ends in one
    // NUL.
    for (int i = 0; i < kIdLength && text[i] != '\0'; ++i)
        header.id[i] = text[i];
    header.size = size;
    header.version = version;
    return header;
}

bool ChunkHeader::IdLess(const char* text) const
{
    return std::strncmp(id, text, kIdLength) < 0;
}

void ChunkHeader::Encode(uint8_t out[kSize]) const
{
    std::memcpy(out, id, kIdLength);
    StoreLE32(out + 8, size);
    StoreLE32(out + 12, version);
}

} // namespace vyk
