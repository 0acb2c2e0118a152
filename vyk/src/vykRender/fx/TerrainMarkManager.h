#pragma once

#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

// A corner's texture coordinates.
struct MarkUV {
    float u = 0.0f;
    float v = 0.0f;
};

// Marks laid on the ground, such as footprints: on the surface point the scene found under the mark's
// position with its collision, lifted one unit off it along the surface normal, turned to a heading and
// tilted to the slope. The manager is the global switch and where marks are asked for; the game makes
// none, so in play no marks are asked for. A mark's corners and texture coordinates are in the order
// near-left, far-left, near-right, far-right; it runs from its centre along its heading for its length.
class TerrainMarkManager {
public:
    static constexpr int32_t kCornerCount = 4;

    // Makes the one manager (the argument is not used) and answers it; Destroy deletes it.
    static TerrainMarkManager* Create(int32_t unused);
    static void Destroy();
    // The manager, or null.
    static TerrainMarkManager* Instance();
    // The change hook of the debug flag "Disable Terrain Marks (footprints)": enables the manager, when
    // there is one, exactly while the flag is clear.
    static void OnDisableFlagChanged(int32_t value, uint32_t flag);

    virtual ~TerrainMarkManager() = default;

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }

    // Computes a mark of width by length on the ground point with the surface normal there; flipU and
    // flipV swap the texture's sides.
    void AddMark(const Vec3& ground, const Vec3& normal, bool flipU, bool flipV, float width, float length,
                 float heading, Vec3 corners[kCornerCount], MarkUV uvs[kCornerCount]) const;
    // The same with a texture: refused unless the manager is enabled, the size is positive and the pixmap
    // manager gives the texture. True when the mark was computed; the mark is not kept.
    bool AddMark(const char* texture, const Vec3& ground, const Vec3& normal, bool flipU, bool flipV, float width,
                 float length, float heading) const;
    // With two textures, both of which the pixmap manager must give.
    bool AddMark(const char* texture, const char* secondTexture, const Vec3& ground, const Vec3& normal,
                 bool flipU, bool flipV, float width, float length, float heading) const;

private:
    TerrainMarkManager() = default;

    bool m_enabled = true;
};

} // namespace vyk
