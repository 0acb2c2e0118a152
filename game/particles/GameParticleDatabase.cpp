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
    // The first matching mask wins: model-only and sprite-only types before the catch-all.
    AddParticleAlg(new ParticleAlg_xxxxxxxxxxxx00xxxxxx000000xxx00xxxxxx00());
    AddParticleAlg(new ParticleAlg_xxxxxxxxxxxxx0000000xxxxx1xxx00xxxxxxxx());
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
