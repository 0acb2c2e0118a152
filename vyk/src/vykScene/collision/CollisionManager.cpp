#include "vykScene/collision/CollisionManager.h"

namespace vyk {

namespace {
CollisionManager* g_manager = nullptr;
}

CollisionManager* CollisionManager::Instance()
{
    return g_manager;
}

void CollisionManager::SetInstance(CollisionManager* manager)
{
    g_manager = manager;
}

void ResolveCollisions(float dt)
{
    if (g_manager)
        g_manager->Resolve(dt);
}

bool ProbeLine(const Vec3& start, Vec3* end, const Collideable* ignore, ProbeResult* result, uint32_t mask,
               uint32_t options)
{
    return g_manager && g_manager->Probe(start, end, ignore, result, mask, options);
}

} // namespace vyk
