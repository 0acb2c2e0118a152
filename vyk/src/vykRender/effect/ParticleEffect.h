#pragma once

#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/RenderEffect.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

namespace vyk {

class Matrix;
class ParticleEffectImpl;
class ParticleType;
struct Vec3;

// A particle effect that plays in the world, made by its type; it owns the implementation its type's
// effect algorithm builds. Holders keep it by counted reference. A playing effect that deletes itself on
// stop holds one reference to itself, from Start until Stop moves it into a DeleteOnStop.
class ParticleEffect : public RenderEffect {
public:
    // Drops its reference to the effect when the effect manager runs it, at the start of the next update.
    class DeleteOnStop final : public EffectManager::Deleter {
    public:
        explicit DeleteOnStop(ParticleEffect* stopped) : effect(stopped) {}

        RefCountPtr<ParticleEffect> effect;
    };

    explicit ParticleEffect(ParticleType* type);
    ~ParticleEffect() override;

    ParticleType* GetType() override;
    bool IsPlaying() override;
    void Start() override;
    void Stop() override;
    // Stops the effect and removes its particles.
    void Reset() override;
    // Simulates the effect for this frame, at most once a frame, or defers it when the particle budget is
    // spent; a sharing effect queues its master instead.
    void QueueDraw(float dt) override;
    Matrix* GetTransform() override;
    // Called by the effect's drawable; false when the effect is not to be drawn now.
    bool Draw() override;

    // Clear to let the particles die out while the effect keeps playing.
    void SetEmitting(bool on);
    bool IsEmitting() const;
    // Also takes the effect out of sim-on-draw: it must be updated every frame to notice its stop. On a
    // playing effect it takes or gives up the reference to itself that Start takes.
    void SetDeleteOnStop(bool on);
    bool IsDeleteOnStop() const { return deleteOnStop; }
    void SetSimOnDraw(bool on);
    void SetTransform(const Matrix& m);
    int32_t GetParticleCount() const;
    void Emit(ParticleType* ptype, const Vec3* position, const Vec3* velocity, float birth, float dt);

    // The pair that replaces the implementation after the type changed: the effect leaves every list and
    // its slot, and its implementation goes; RebuildImpl makes one for the type as construction does.
    void DropImpl();
    void RebuildImpl(ParticleType* type);

    // Owned; null only between DropImpl and RebuildImpl.
    ParticleEffectImpl* impl = nullptr;
    // The shared simulation slot picked at construction.
    int32_t instanceSlot = 0;
    bool deleteOnStop = false;

private:
    // Picks and claims the slot, builds the implementation and takes the type's sim-on-draw.
    void BuildImpl(ParticleType* type);
    // Clears the type's slot when this effect holds it.
    void LeaveSlot();
};

} // namespace vyk
