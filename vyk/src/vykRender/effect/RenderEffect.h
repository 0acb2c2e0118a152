#pragma once

#include "vykSys/containers/RefCount.h"

namespace vyk {

class Matrix;
class ParticleType;

// An effect that the effect manager knows: it is threaded through the manager's three lists (queued for
// drawing this frame, updated every frame, put off by the particle budget) and leaves every list it is in
// when it is destroyed.
class RenderEffect : public TaggedRefCount<AllocKind::EffectInst> {
public:
    RenderEffect();
    RenderEffect(const RenderEffect&) = delete;
    RenderEffect& operator=(const RenderEffect&) = delete;
    ~RenderEffect() override;

    virtual ParticleType* GetType() = 0;
    virtual bool IsPlaying() = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Reset() = 0;
    // Queues the effect for this frame: simulates it now, or defers it when the particle budget is spent.
    virtual void QueueDraw(float dt) = 0;
    virtual Matrix* GetTransform() = 0;
    virtual bool Draw() = 0;

    // Simulated when drawn; never in the list updated every frame.
    bool simOnDraw = true;
    // In the list of effects queued in the current frame.
    bool queued = false;
    // In the list of effects the budget put off.
    bool deferred = false;
    // Simulation time the budget put off, at most the manager's cap.
    float deferredTime = 0.0f;

    // The list links, which the effect manager keeps.
    RenderEffect* queuedPrevious = nullptr;
    RenderEffect* queuedNext = nullptr;
    RenderEffect* activePrevious = nullptr;
    RenderEffect* activeNext = nullptr;
    // Towards the tail, the older effects.
    RenderEffect* deferredNext = nullptr;
    // Towards the head, the newer effects.
    RenderEffect* deferredPrevious = nullptr;
};

} // namespace vyk
