/*
 * Sets up a new particle's fixed record and its free event nodes.
 */
#include "vykRender/effect/Particle.h"

#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/ParticleDatabase.h"
#include "vykRender/effect/ParticleType.h"

namespace vyk {

Particle::Particle(ParticleType* ownType, const Vec3& at, const Vec3& moving)
    : type(ownType), position(at), velocity(moving)
{
    if (EffectManager* manager = EffectManager::Instance())
        manager->AddParticleLoad(1);
    // The algorithm's record size tells where the nodes start, so without a type or algorithm none
    // are handed out.
    if (!type || !type->particleAlg)
        return;
    EffectEventNode* nodes =
        reinterpret_cast<EffectEventNode*>(reinterpret_cast<char*>(this) + type->particleAlg->baseSize);
    for (int32_t k = 0; k < type->particleEventCount; ++k) {
        nodes[k].id = 0;
        nodes[k].time = 0.0f;
        events.AddFree(&nodes[k]);
    }
}

} // namespace vyk
