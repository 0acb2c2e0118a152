// Reads arbitrary bytes as an effect definition through the game's particle database and plays the type
// it gives for 60 frames of 1/60 s: birth, events, motion, contacts with the effect's floor, spawns and
// deaths must stay within their blocks and end; libFuzzer's timeout catches a step that never ends. The
// seeds (corpus/EffectPlayFuzz) are the game's demo effects and effects whose particles ask to spawn far
// more than the effect holds.

#include "fuzz/FuzzSupport.h"
#include "game/particles/GameParticleDatabase.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/effect/ParticleEffectImpl.h"
#include "vykRender/effect/ParticleManager.h"
#include "vykRender/effect/ParticleType.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace EffectPlayFuzz {

namespace {

MemoryFileSystem* g_files = nullptr;
constexpr int32_t kParticleLimit = 2000;

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    g_files = fuzz::UseMemoryFiles();
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    vyk::CreateEffectManager();
    vyk::CreateParticleManager();
    vyk::ParticleManager::Instance()->SetDatabase(new GameParticleDatabase());
    {
        const vyk::String path =
            vyk::ResourceManager::Instance()->ResolvePath(vyk::kResourceEffect, vyk::String::FromText("fuzzed"));
        g_files->files[path.CText()] = std::string(reinterpret_cast<const char*>(data), size);
        vyk::RefCountPtr<vyk::ParticleType> type = vyk::GetParticleType(vyk::Symbol::FromText("fuzzed"));
        if (type) {
            // A definition may ask for millions of particles, which is volume, not a fault: the play is
            // held to a limit the game's effects stay within.
            type->maxParticles = std::min(type->maxParticles, kParticleLimit);
            vyk::RefCountPtr<vyk::ParticleEffect> effect(type->CreateEffect());
            if (effect && effect->impl) {
                effect->Start();
                for (int32_t frame = 0; frame < 60; ++frame) {
                    effect->impl->Simulate(1.0f / 60.0f);
                    vyk::EffectManager::Instance()->Update(0.0f);
                }
                effect->Stop();
            }
        }
        g_files->files.clear();
    }
    vyk::EffectManager::Instance()->Flush();
    vyk::DestroyParticleManager();
    vyk::DestroyEffectManager();
    return 0;
}

} // namespace EffectPlayFuzz
