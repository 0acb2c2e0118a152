/*
 * Keeps the installed collision probe in one unowned pointer and forwards line probes to it.
 */
#include "vykRender/fx/CollisionProbe.h"

namespace vyk {

namespace {
CollisionProbe* g_probe = nullptr;
}

CollisionProbe* CollisionProbe::Instance()
{
    return g_probe;
}

void CollisionProbe::SetInstance(CollisionProbe* probe)
{
    g_probe = probe;
}

bool ProbeLine(const Vec3& start, Vec3* end, const Collideable* ignore, ProbeResult* result, uint32_t mask,
               uint32_t options)
{
    // Without a probe the short circuit leaves *end and *result untouched.
    return g_probe && g_probe->ProbeLine(start, end, ignore, result, mask, options);
}

} // namespace vyk
