// Speed of particle drawing: 10,000 sprite particles (20 effects of 500, born and run one frame) drawn
// through their effects' Render, each particle bound and its Draw submitting its billboard, beside a loop
// that calls DrawBillboard on the same sprites with the values those draws passed. Both draw through the
// PC device's sprite class into a sprite queue that keeps the quads in memory, so the quad building is
// the device's own and no GPU work is measured. The general algorithm drawing the same particles is shown
// too.

#include "game/particles/EffectAttrs.h"
#include "game/particles/GameParticleDatabase.h"
#include "game/particles/Particle_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/effect/ParticleEffectImpl.h"
#include "vykRender/effect/ParticleType.h"
#include "vykRender/pc/SpriteImpl.h"
#include "vykSys/math/Random.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kEffects = 20;
constexpr int32_t kParticles = 500;
constexpr float kFrame = 1.0f / 60.0f;

// Keeps every quad of a frame, as the device's frame batching would take them.
class KeptQuads final : public vyk::SpriteQueue {
public:
    struct Quad {
        uint32_t state;
        float depth;
        vyk::TiledVertex vertices[4];
    };

    KeptQuads() { quads.reserve(size_t(kEffects * kParticles)); }
    bool IsInitialised() const override { return true; }
    const vyk::Matrix& ViewMatrix() const override { return view; }
    void QueueQuad(uint32_t state, const vyk::TiledVertex vertices[4], const uint16_t[6], float depth) override
    {
        quads.push_back(Quad{state, depth, {vertices[0], vertices[1], vertices[2], vertices[3]}});
    }

    vyk::Matrix view;
    std::vector<Quad> quads;
};

class WhitePixmap final : public vyk::Pixmap {
public:
    bool UsesAlpha() const override { return true; }
    bool IsTranslucent() const override { return true; }
    int32_t GetWidth() const override { return 32; }
    int32_t GetHeight() const override { return 32; }
    int32_t GetMemorySize() const override { return 32 * 32 * 4; }
    int32_t GetBitsPerPixel() const override { return 32; }
};

// The recording device with the PC device's sprite builder over the kept quads.
class SpriteDevice final : public vyk::RecordingRenderDevice {
public:
    explicit SpriteDevice(vyk::SpriteQueue& queue)
    {
        SetBuilders(nullptr, new (vyk::AllocKind::VykRender) vyk::SpriteBuilderImpl(queue));
    }
};

template <class Attr>
Attr& On(vyk::PAttrSet& set)
{
    Attr& attr = static_cast<Attr&>(*set.Item(Attr::kIndex));
    attr.enabled = true;
    return attr;
}

// Additive sprites of 4 to 6 units, turned by up to a quarter turn, thrown up and falling, living long
// enough that none dies.
class Sprites {
public:
    explicit Sprites(bool general)
        : device(quads)
    {
        vyk::RenderDevice::SetInstance(&device);
        vyk::CreateEffectManager();
        type = vyk::RefCountPtr<vyk::ParticleType>(vyk::ParticleType::Create(database));
        type->maxParticles = kParticles;
        type->simOnDraw = false;
        On<PEAttrEmitStart>(*type->effectAttrs).count = kParticles;
        vyk::PAttrSet& p = *type->particleAttrs;
        PAttrLifetime& life = On<PAttrLifetime>(p);
        life.lifetime[0] = life.lifetime[1] = 100.0f;
        PAttrInitVelocity& init = On<PAttrInitVelocity>(p);
        init.speed[0] = 100.0f;
        init.speed[1] = 300.0f;
        PAttrAngle& angle = On<PAttrAngle>(p);
        angle.angle[0] = 0.0f;
        angle.angle[1] = 1.2f;
        On<PAttrGravity>(p).acceleration = vyk::Vec3{0.0f, 0.0f, -500.0f};
        PAttrSpriteDraw& sprite = On<PAttrSpriteDraw>(p);
        sprite.blendMode = 1;
        sprite.pointSprite = false;
        sprite.scale[0] = 4.0f;
        sprite.scale[1] = 6.0f;
        sprite.rotation[0] = 0.0f;
        sprite.rotation[1] = 1.5707964f;
        type->Finalise();
        sprite.texture = vyk::RefCountPtr<vyk::Pixmap>(new WhitePixmap());
        if (general)
            type->particleCtor = Particle_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx::Construct;
        vyk::GlobalRandom = vyk::Random();
        vyk::Matrix up;
        for (int32_t e = 0; e < kEffects; ++e) {
            up.SetTranslation(vyk::Vec3{float(e) * 10.0f, 0.0f, 20.0f});
            effects.push_back(vyk::RefCountPtr<vyk::ParticleEffect>(type->CreateEffect()));
            effects.back()->SetTransform(up);
            effects.back()->Start();
            effects.back()->impl->Simulate(kFrame);
        }
    }
    ~Sprites()
    {
        effects.clear();
        type = nullptr;
        vyk::EffectManager::Instance()->Flush();
        vyk::DestroyEffectManager();
        vyk::RenderDevice::SetInstance(nullptr);
    }

    int64_t Live() const
    {
        int64_t live = 0;
        for (const vyk::RefCountPtr<vyk::ParticleEffect>& effect : effects)
            live += effect->impl->liveCount;
        return live;
    }

    KeptQuads quads;
    SpriteDevice device;
    GameParticleDatabase database;
    vyk::RefCountPtr<vyk::ParticleType> type;
    std::vector<vyk::RefCountPtr<vyk::ParticleEffect>> effects;
};

void RunDraw(benchmark::State& state, bool general)
{
    Sprites sprites(general);
    for (auto _ : state) {
        sprites.quads.quads.clear();
        for (const vyk::RefCountPtr<vyk::ParticleEffect>& effect : sprites.effects)
            effect->impl->Render();
        benchmark::DoNotOptimize(sprites.quads.quads.data());
    }
    if (sprites.quads.quads.size() != size_t(sprites.Live()))
        state.SkipWithError("a particle drew no quad");
    state.SetItemsProcessed(state.iterations() * sprites.Live());
}

void BM_SpriteParticleDraw(benchmark::State& state)
{
    RunDraw(state, false);
}
BENCHMARK(BM_SpriteParticleDraw)->Unit(benchmark::kMicrosecond);

void BM_GeneralParticleDraw(benchmark::State& state)
{
    RunDraw(state, true);
}
BENCHMARK(BM_GeneralParticleDraw)->Unit(benchmark::kMicrosecond);

// What the particles' draws pass, taken once.
struct Billboard {
    vyk::SpriteRenderModel* sprite;
    vyk::Vec3 centre;
    vyk::Vec4 colour;
    float halfWidth;
    float halfHeight;
    float angle;
};

void BM_DrawBillboardLoop(benchmark::State& state)
{
    Sprites sprites(false);
    std::vector<Billboard> billboards;
    for (const vyk::RefCountPtr<vyk::ParticleEffect>& effect : sprites.effects)
        for (vyk::Particle* p = effect->impl->particles; p; p = p->next) {
            p->Bind(effect->impl);
            const PAttrSpriteDraw::Data& d = *g_particleContext.spriteDraw;
            billboards.push_back(Billboard{d.sprite, p->position,
                                           vyk::Vec4{d.colour[0], d.colour[1], d.colour[2], d.colour[3]},
                                           d.scale.x, d.scale.y, d.rotation});
        }
    // The loop must queue exactly the quads the particles' draws queue.
    sprites.quads.quads.clear();
    for (const vyk::RefCountPtr<vyk::ParticleEffect>& effect : sprites.effects)
        effect->impl->Render();
    const std::vector<KeptQuads::Quad> drawn = sprites.quads.quads;
    sprites.quads.quads.clear();
    for (const Billboard& b : billboards)
        b.sprite->DrawBillboard(b.centre, b.colour, b.halfWidth, b.halfHeight, b.angle);
    if (drawn.size() != sprites.quads.quads.size() ||
        std::memcmp(drawn.data(), sprites.quads.quads.data(), drawn.size() * sizeof(KeptQuads::Quad)) != 0)
        state.SkipWithError("the loop's quads differ from the particles'");
    for (auto _ : state) {
        sprites.quads.quads.clear();
        for (const Billboard& b : billboards)
            b.sprite->DrawBillboard(b.centre, b.colour, b.halfWidth, b.halfHeight, b.angle);
        benchmark::DoNotOptimize(sprites.quads.quads.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(billboards.size()));
}
BENCHMARK(BM_DrawBillboardLoop)->Unit(benchmark::kMicrosecond);

} // namespace
