#pragma once

#include "vykRender/texture/Pixmap.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

// The records of a source mesh as model files hold them: its vertices and its layered materials. The source
// mesh reads them; the model record writers write them.

// One vertex of a source mesh, 32 bytes in memory and in files.
struct SourceVertex {
    Vec3 localPos;
    Vec3 normal;
    float secondWeight = 0.0f;    // weight of the second joint
    uint16_t texCoordIdx = 0;     // into the texture coordinate entries
    uint16_t secondJointIdx = 0;
};
static_assert(sizeof(SourceVertex) == 32, "a source vertex is stored as its 32-byte image");

// A colour of a material layer: kindMask bits 2, 1 and 8 say which of the layer's three colours it sets.
// 12 bytes in files.
struct LayerColorEntry {
    uint32_t kindMask = 0;
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
    float value = 0.0f; // carried, not used
};

// A texture of a material layer, found by name when read; null when neither the name nor "$default" is
// loaded.
struct Texture {
    RefCountPtr<Pixmap> pixmap;
};

struct MaterialLayer {
    uint32_t layerFlags = 0;
    float layerValue = 0.0f;
    Array<Texture> textures{AllocKind::RModel};
    uint16_t layerParam1 = 0;
    int16_t layerParam2 = 0;
    Array<LayerColorEntry> colorEntries{AllocKind::RModel};
};

struct MaterialData {
    uint32_t materialID = 0;
    uint32_t flags = 0;
    Array<MaterialLayer> layers{AllocKind::RModel};
};

// The materials of one platform. Only the first platform's materials are ever drawn.
struct PlatformMaterial {
    int32_t Platform = 0;
    Array<MaterialData> materials{AllocKind::RModel};
};

} // namespace vyk
