#include "game/particles/GameParticleEffect.h"

#include "game/particles/Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx.h"
#include "vykSys/memory/Allocator.h"

#include <new>

GameParticleEffect::GameParticleEffect(vyk::ParticleType* type) : ParticleEffect(type)
{
    // The implementation was made while the base was built, before this object existed to take its record.
    state = impl ? static_cast<GameParticleEffectImpl*>(impl)->state : nullptr;
}

GameParticleEffect::~GameParticleEffect()
{
    state = nullptr;
}

EffectAlg_111xxxxxxxxxxxxxxxx1xxxxx11xx::EffectAlg_111xxxxxxxxxxxxxxxx1xxxxx11xx()
    : ParticleEffectAlg(vyk::String::FromText(kMask)),
      instanceSize(static_cast<int32_t>(sizeof(Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx)))
{
}

vyk::ParticleEffect* EffectAlg_111xxxxxxxxxxxxxxxx1xxxxx11xx::CreateEffect(vyk::ParticleType* type)
{
    return new GameParticleEffect(type);
}

vyk::ParticleEffectImpl* EffectAlg_111xxxxxxxxxxxxxxxx1xxxxx11xx::CreateImpl(vyk::ParticleEffect* owner,
                                                                           vyk::ParticleType* type)
{
    const int32_t events = type->effectEventCount > 0 ? type->effectEventCount : 0;
    const size_t bytes = static_cast<size_t>(instanceSize) + sizeof(vyk::EffectEventNode) * static_cast<size_t>(events);
    char* block = static_cast<char*>(vyk::Alloc(bytes, vyk::AllocKind::EffectInst));
    if (!block)
        return nullptr;
    auto* nodes = reinterpret_cast<vyk::EffectEventNode*>(block + instanceSize);
    auto* instance = ::new (block) Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx(owner, type, nodes, events);
    // An effect being built takes the record itself once it exists; one that is rebuilding its
    // implementation takes it here.
    if (auto* game = dynamic_cast<GameParticleEffect*>(owner))
        game->state = instance->state;
    return instance;
}
