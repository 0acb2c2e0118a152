#include "vykRender/fx/TerrainMarkManager.h"

#include "vykApp/frame/GameBase.h"
#include "vykRender/fx/CollisionProbe.h"
#include "vykRender/fx/Creature.h"
#include "vykRender/texture/Pixmap.h"
#include "vykRender/texture/PixmapManager.h"
#include "vykSys/math/Matrix.h"

#include <algorithm>
#include <cmath>

namespace vyk {

namespace {

constexpr uint32_t kGroundMask = 0x20;
// Probed instead when the first probe hit a creature that is not being drawn.
constexpr uint32_t kUndrawnCreatureMask = 0x8000;
constexpr uint32_t kProbeOptions = 2;

// Whether the pixmap manager can give the texture (its "$default" stands in for a missing one).
bool HasTexture(const char* texture)
{
    PixmapManager* pixmaps = PixmapManager::Instance();
    return texture && pixmaps && pixmaps->GetPixmap(Symbol::FromText(texture));
}

// The ground under position: where the probe stopped and the surface normal there.
bool ProbeGround(const Vec3& position, float depth, const Creature* ignore, Vec3* ground, Vec3* normal)
{
    const Collideable* passBy = ignore ? ignore->GetCollideable() : nullptr;
    Vec3 bottom = position - Vec3{0.0f, 0.0f, depth};
    Vec3 end = bottom;
    ProbeResult result;
    result.Clear();
    if (!ProbeLine(position, &end, passBy, &result, kGroundMask, kProbeOptions))
        return false;
    Creature* hit = result.entity ? result.entity->AsCreature() : nullptr;
    if (hit && hit->LastDrawnFrame() < FrameNumber - 1) {
        end = bottom;
        result.Clear();
        if (!ProbeLine(position, &end, passBy, &result, kUndrawnCreatureMask, kProbeOptions))
            return false;
    }
    *ground = end;
    *normal = result.normal;
    return true;
}

} // namespace

void TerrainMarkManager::OnDisableFlagChanged(int32_t value, uint32_t)
{
    if (TerrainMarkManager* manager = Instance())
        manager->m_enabled = value == 0;
}

bool TerrainMarkManager::AddMark(const Vec3& position, float depth, const Creature* ignore, bool flipU, bool flipV,
                                 float width, float length, float heading, Vec3 corners[kCornerCount],
                                 MarkUV uvs[kCornerCount]) const
{
    Vec3 ground;
    Vec3 n;
    if (!ProbeGround(position, depth, ignore, &ground, &n))
        return false;
    Vec3 centre = ground + n;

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

    Matrix transform;
    transform.PostTranslate(-centre.x, -centre.y, -centre.z);
    transform.RotateZ(heading);
    if (n.z < 1.0f) {
        float s = std::sqrt(n.z * n.z + n.x * n.x);
        // Up is first leaned to the normal's y and then turned to its x and z: in that order it lands on the
        // normal for every slope, diagonal ones included.
        if (s > 0.01f) {
            transform.RotateXSinCos(-n.y, std::sqrt(std::max(0.0f, 1.0f - n.y * n.y)));
            transform.RotateYSinCos(n.x / s, n.z / s);
        } else {
            transform.RotateXSinCos(-n.y, n.z);
        }
    }
    transform.PostTranslate(centre.x, centre.y, centre.z);
    for (int32_t i = 0; i < kCornerCount; ++i)
        transform.Transform(&corners[i], corners[i]);
    return true;
}

bool TerrainMarkManager::AddMark(const char* texture, const Vec3& position, float depth, const Creature* ignore,
                                 bool flipU, bool flipV, float width, float length, float heading) const
{
    if (!m_enabled || !(width > 0.0f) || !(length > 0.0f) || !HasTexture(texture))
        return false;
    Vec3 corners[kCornerCount];
    MarkUV uvs[kCornerCount];
    return AddMark(position, depth, ignore, flipU, flipV, width, length, heading, corners, uvs);
}

bool TerrainMarkManager::AddMark(const char* texture, const char* secondTexture, const Vec3& position, float depth,
                                 const Creature* ignore, bool flipU, bool flipV, float width, float length,
                                 float heading) const
{
    if (!HasTexture(texture) || !HasTexture(secondTexture))
        return false;
    Vec3 corners[kCornerCount];
    MarkUV uvs[kCornerCount];
    return AddMark(position, depth, ignore, flipU, flipV, width, length, heading, corners, uvs);
}

} // namespace vyk
