/*
 * Works out where a flat mark lies on sloping ground. The texture overloads of AddMark first check
 * whether the mark may be made, then pass the work to the overload that fills corners and texture
 * coordinates, and drop the result. One global manager exists between Create and Destroy.
 */
#include "vykRender/fx/TerrainMarkManager.h"

#include "vykRender/texture/Pixmap.h"
#include "vykRender/texture/PixmapManager.h"
#include "vykSys/math/Matrix.h"

#include <algorithm>
#include <cmath>

namespace vyk {

namespace {

TerrainMarkManager* g_manager = nullptr;

// Whether the pixmap manager can give the texture (its "$default" stands in for a missing one).
bool HasTexture(const char* texture)
{
    PixmapManager* pixmaps = GetPixmapManager();
    return texture && pixmaps && pixmaps->GetPixmap(Symbol::FromText(texture));
}

} // namespace

// An earlier manager is deleted first, so pointers to it must not be kept across this call.
TerrainMarkManager* TerrainMarkManager::Create(int32_t)
{
    Destroy();
    g_manager = new (AllocKind::Misc) TerrainMarkManager;
    return g_manager;
}

void TerrainMarkManager::Destroy()
{
    // The global is cleared before the delete, so Instance already answers null while the manager
    // is being destroyed.
    TerrainMarkManager* manager = g_manager;
    g_manager = nullptr;
    delete manager;
}

TerrainMarkManager* TerrainMarkManager::Instance()
{
    return g_manager;
}

// A change while there is no manager is not remembered: one made later starts enabled.
void TerrainMarkManager::OnDisableFlagChanged(int32_t value, uint32_t)
{
    if (g_manager)
        g_manager->m_enabled = value == 0;
}

void TerrainMarkManager::AddMark(const Vec3& ground, const Vec3& normal, bool flipU, bool flipV, float width,
                                 float length, float heading, Vec3 corners[kCornerCount], MarkUV uvs[kCornerCount]) const
{
    Vec3 centre = ground + normal;

    float half = width * 0.5f;
    corners[0] = {centre.x - half, centre.y, centre.z};
    corners[1] = corners[0] + Vec3{0.0f, length, 0.0f};
    corners[2] = {centre.x + half, centre.y, centre.z};
    corners[3] = corners[2] + Vec3{0.0f, length, 0.0f};
    float left = flipU ? 1.0f : 0.0f;
    float near = flipV ? 1.0f : 0.0f;
    uvs[0] = {left, near};
    uvs[1] = {left, 1.0f - near};
    uvs[2] = {1.0f - left, near};
    uvs[3] = {1.0f - left, 1.0f - near};

    // The mark is moved to the origin to turn about its centre. The heading comes before the tilt,
    // while the mark is still level, so it turns within its own plane.
    Matrix transform;
    transform.PostTranslate(-centre.x, -centre.y, -centre.z);
    transform.RotateZ(heading);
    if (normal.z < 1.0f) {
        float s = std::sqrt(normal.z * normal.z + normal.x * normal.x);
        // Up is first leaned to the normal's y and then turned to its x and z: in that order it lands on the
        // normal for every slope, diagonal ones included.
        if (s > 0.01f) {
            // For a normal of (0.6, 0, 0.8), s is 1, the first turn does nothing and the second
            // takes up to (0.6, 0, 0.8). A tiny s would spoil the division, hence the other
            // branch.
            transform.RotateXSinCos(-normal.y, std::sqrt(std::max(0.0f, 1.0f - normal.y * normal.y)));
            transform.RotateYSinCos(normal.x / s, normal.z / s);
        } else {
            transform.RotateXSinCos(-normal.y, normal.z);
        }
    }
    transform.PostTranslate(centre.x, centre.y, centre.z);
    for (int32_t i = 0; i < kCornerCount; ++i)
        transform.Transform(&corners[i], corners[i]);
}

bool TerrainMarkManager::AddMark(const char* texture, const Vec3& ground, const Vec3& normal, bool flipU, bool flipV,
                                 float width, float length, float heading) const
{
    // Written as negated comparisons so that a NaN size is refused too. The texture is asked for
    // last, only when the rest has passed.
    if (!m_enabled || !(width > 0.0f) || !(length > 0.0f) || !HasTexture(texture))
        return false;
    Vec3 corners[kCornerCount];
    MarkUV uvs[kCornerCount];
    AddMark(ground, normal, flipU, flipV, width, length, heading, corners, uvs);
    return true;
}

bool TerrainMarkManager::AddMark(const char* texture, const char* secondTexture, const Vec3& ground,
                                 const Vec3& normal, bool flipU, bool flipV, float width, float length,
                                 float heading) const
{
    if (!HasTexture(texture) || !HasTexture(secondTexture))
        return false;
    Vec3 corners[kCornerCount];
    MarkUV uvs[kCornerCount];
    AddMark(ground, normal, flipU, flipV, width, length, heading, corners, uvs);
    return true;
}

} // namespace vyk
