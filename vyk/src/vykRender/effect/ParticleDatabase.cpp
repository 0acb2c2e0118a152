/*
 * Chooses algorithms by presence string and deletes the registered ones when the database ends.
 */
#include "vykRender/effect/ParticleDatabase.h"

#include "vykRender/effect/PAttr.h"

namespace vyk {

namespace {

template <class Alg>
Alg* FirstAccepting(const Array<Alg*>& algs, const String& presence)
{
    // Order decides between overlapping masks: with "11x" before "xxx", "110" takes the first and
    // "010" the second.
    for (Alg* alg : algs) {
        if (MaskAccepts(alg->mask, presence))
            return alg;
    }
    return nullptr;
}

} // namespace

ParticleDatabase::~ParticleDatabase()
{
    for (ParticleAlg* alg : particleAlgs)
        delete alg;
    for (ParticleEffectAlg* alg : effectAlgs)
        delete alg;
}

ParticleAlg* ParticleDatabase::FindParticleAlg(const String& presence) const
{
    return FirstAccepting(particleAlgs, presence);
}

ParticleEffectAlg* ParticleDatabase::FindEffectAlg(const String& presence) const
{
    return FirstAccepting(effectAlgs, presence);
}

} // namespace vyk
