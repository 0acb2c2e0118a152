#include "vykScene/collision/CollisionManager.h"

namespace vyk {

void ResolveCollisions(float dt)
{
    if (CollisionManager* manager = CollisionManager::Instance())
        manager->Resolve(dt);
}

bool ProbeLine(const Vec3& start, Vec3* end, const Collideable* ignore, ProbeResult* result, uint32_t mask,
               uint32_t options)
{
    CollisionManager* manager = CollisionManager::Instance();
    return manager && manager->Probe(start, end, ignore, result, mask, options);
}

} // namespace vyk
