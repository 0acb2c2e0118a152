/*
 * Packs a model's vertices into one byte array and hands it to a new store, as 16-bit whole units
 * if possible and as floats otherwise. The choice is made for the whole model: a single coordinate
 * that does not fit turns every vertex to floats.
 */
#include "vykScene/collision/CollisionVertexStore.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace vyk {

namespace {

// The coordinate as a whole unit, when it fits 16 bits.
bool RoundsToInt16(float c, int16_t& out)
{
    const float rounded = std::floor(c + 0.5f);
    // Written as a negated range test so that a NaN fails too. 32767.5 rounds to 32768 and is
    // refused, while -32768.5 rounds to -32768 and fits.
    if (!(rounded >= -32768.0f && rounded <= 32767.0f))
        return false;
    out = int16_t(rounded);
    return true;
}

} // namespace

CollisionVertexStore* CollisionVertexStore::Build(const Array<Vec3>& vertices)
{
    Array<uint8_t> quantised(vertices.Count() * kQuantisedVertexBytes, 0, AllocKind::CModelVert);
    bool fits = true;
    for (int32_t i = 0; i < vertices.Count() && fits; ++i) {
        int16_t xyz[3];
        fits = RoundsToInt16(vertices[i].x, xyz[0]) && RoundsToInt16(vertices[i].y, xyz[1])
               && RoundsToInt16(vertices[i].z, xyz[2]);
        if (fits)
            std::memcpy(quantised.At(i * kQuantisedVertexBytes), xyz, sizeof(xyz));
    }
    // With no vertices this still holds, giving an empty quantised store.
    if (fits)
        return new (AllocKind::CModelVert) CollisionVertexStore(true, std::move(quantised));
    Array<uint8_t> floats(vertices.Count() * kFloatVertexBytes, 0, AllocKind::CModelVert);
    for (int32_t i = 0; i < vertices.Count(); ++i) {
        const float xyz[3] = {vertices[i].x, vertices[i].y, vertices[i].z};
        std::memcpy(floats.At(i * kFloatVertexBytes), xyz, sizeof(xyz));
    }
    return new (AllocKind::CModelVert) CollisionVertexStore(false, std::move(floats));
}

// The flag alone sets how the bytes are read: 12 bytes are two quantised vertices or one float
// vertex.
CollisionVertexStore* CollisionVertexStore::FromBytes(bool quantised, Array<uint8_t>&& bytes)
{
    return new (AllocKind::CModelVert) CollisionVertexStore(quantised, std::move(bytes));
}

} // namespace vyk
