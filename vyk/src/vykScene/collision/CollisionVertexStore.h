#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>
#include <cstring>

namespace vyk {

// The vertices of a collision model: three int16 per vertex (6 bytes) when every coordinate, rounded to a
// whole unit, fits 16 bits, else three floats (12 bytes). Quantised values are the coordinates
// themselves, without scale or offset.
class CollisionVertexStore {
public:
    static constexpr int32_t kQuantisedVertexBytes = 6;
    static constexpr int32_t kFloatVertexBytes = 12;

    // The store of the vertices: quantised when every coordinate rounded as floor(c + 0.5) lies in
    // -32768..32767, else the floats unchanged.
    static CollisionVertexStore* Build(const Array<Vec3>& vertices);
    // A store over stored bytes: size must be a multiple of the vertex size of the kind.
    static CollisionVertexStore* FromBytes(bool quantised, Array<uint8_t>&& bytes);

    bool IsQuantised() const { return m_quantised; }
    // Bytes of data.
    uint32_t Size() const { return uint32_t(m_data.Count()); }
    const uint8_t* Data() const { return m_data.IsEmpty() ? nullptr : m_data.begin(); }
    int32_t VertexCount() const
    {
        return m_data.Count() / (m_quantised ? kQuantisedVertexBytes : kFloatVertexBytes);
    }
    // Inline: the probes read every vertex of the triangles and box-tree nodes they pass.
    Vec3 Vertex(int32_t index) const
    {
        if (m_quantised) {
            int16_t xyz[3];
            std::memcpy(xyz, m_data.begin() + index * kQuantisedVertexBytes, sizeof(xyz));
            return {float(xyz[0]), float(xyz[1]), float(xyz[2])};
        }
        float xyz[3];
        std::memcpy(xyz, m_data.begin() + index * kFloatVertexBytes, sizeof(xyz));
        return {xyz[0], xyz[1], xyz[2]};
    }

    // The three coordinates of a vertex of a quantised store, as stored.
    void QuantisedVertex(int32_t index, int16_t xyz[3]) const
    {
        std::memcpy(xyz, m_data.begin() + index * kQuantisedVertexBytes, 3 * sizeof(int16_t));
    }

private:
    CollisionVertexStore(bool quantised, Array<uint8_t>&& data) : m_quantised(quantised), m_data(std::move(data)) {}

    bool m_quantised;
    Array<uint8_t> m_data;
};

} // namespace vyk
