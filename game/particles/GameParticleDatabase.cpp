#include "game/particles/GameParticleDatabase.h"


#include "game/particles/EffectAttrs.h"
#include "game/particles/GameParticleEffect.h"
#include "game/particles/ParticleAttrs.h"
#include "game/particles/Particle_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.h"

GameParticleDatabase::GameParticleDatabase()
{
    CreateEffectAttrPrototypes(effectAttrs);
    CreateParticleAttrPrototypes(particleAttrs);
    AddEffectAlg(new EffectAlg_111xxxxxxxxxxxxxxxx1xxxxx11xx());
    AddParticleAlg(new ParticleAlg_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx());
}

// Particle prototypes first; the base then ends the algorithms.
GameParticleDatabase::~GameParticleDatabase()
{
    for (vyk::PAttr* prototype : particleAttrs)
        delete prototype;
    for (vyk::PAttr* prototype : effectAttrs)
        delete prototype;
}
