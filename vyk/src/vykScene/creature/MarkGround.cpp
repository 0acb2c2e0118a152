#include "vykScene/creature/MarkGround.h"

#include "vykApp/frame/GameBase.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/Creature.h"

#include <cstdint>

namespace vyk {

namespace {

constexpr uint32_t kGroundMask = 0x20;
// Probed instead when the first probe hit a creature that is not being drawn.
constexpr uint32_t kUndrawnCreatureMask = 0x8000;
constexpr uint32_t kProbeOptions = 2;

} // namespace

bool FindMarkGround(const Vec3& position, float depth, const Collideable* ignore, Vec3* ground, Vec3* normal)
{
    const Vec3 bottom = position - Vec3{0.0f, 0.0f, depth};
    Vec3 end = bottom;
    ProbeResult result;
    if (!ProbeLine(position, &end, ignore, &result, kGroundMask, kProbeOptions))
        return false;
    ::Creature* hit = ::Creature::AsCreature(result.collideable);
    // Unsigned on purpose: a creature never drawn has stamp 0 and counts as not drawn.
    if (hit && hit->LastDrawnFrame() < FrameNumber - 1) {
        end = bottom;
        result.Clear();
        if (!ProbeLine(position, &end, ignore, &result, kUndrawnCreatureMask, kProbeOptions))
            return false;
    }
    *ground = end;
    *normal = result.normal;
    return true;
}

} // namespace vyk
