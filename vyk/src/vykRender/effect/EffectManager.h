#pragma once

#include "vykFile/resource/ResourceLoader.h"
#include "vykSys/debug/DebugManager.h"
#include "vykSys/containers/List.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/containers/Set.h"
#include "vykSys/memory/Service.h"
#include "vykSys/memory/StackAllocator.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class EffectFactory;
class EffectType;
class RenderEffect;

// The one effect manager: the loader of effect definitions (chunk "effect") with a registry of the loaded
// types by name and of the factories by kind, the driver of the playing effects under the per-frame
// particle budget, and the runner of deleters, deferred operations that run at the start of the next update
// in memory of the op stack. The type registry holds no references.
class EffectManager final : public Service<EffectManager, AllocKind::EffectType, "EffectManager">,
                            public ResourceLoader {
public:
    // A deferred operation: its destructor is the action. It lives in the op stack, whose mark the update
    // pops after running it; it is never freed by itself.
    class Deleter {
    public:
        // Memory from the op stack of the running manager.
        static void* operator new(size_t size);
        static void operator delete(void*) {}

        Deleter() = default;
        Deleter(const Deleter&) = delete;
        Deleter& operator=(const Deleter&) = delete;
        virtual ~Deleter() = default;
    };

    // The longest simulation time the budget puts off for one effect, in seconds.
    static constexpr float kMaxDeferredTime = 0.2f;

    EffectManager();
    ~EffectManager() override;

    // The type of that name, loaded when it is not registered; null when it cannot be. No reference added.
    EffectType* GetEffect(const Symbol& name);
    // One definition, its "effect" chunk header consumed.
    RefCount* Load(ResourceInput& input, const Symbol& name) override;
    RefCount* Find(const Symbol& name) override;

    // Registers the factory under its kind, releasing one registered before.
    void AddFactory(EffectFactory* factory);
    void AddType(const Symbol& name, EffectType* type);
    // Called by a named type's destructor.
    void RemoveType(EffectType* type);
    EffectType* FindType(const Symbol& name) const;
    int32_t TypeCount() const { return types.Count(); }
    const Map<Symbol, EffectType*>& Types() const { return types; }

    void QueueDeleter(Deleter* deleter) { deleters.PushBack(deleter); }
    float GetFrameTime() const { return frameTime; }

    // The frame's step: deleters, then the deferred effects while the budget lasts, then the active ones.
    void Update(float dt);
    // At shutdown: stops the effects that delete themselves on stop and runs every deleter.
    void Flush();

    // The budget: an effect queued while the load is within it simulates now.
    bool WithinBudget() const { return particleLoad <= maxParticleLoad; }
    void AddParticleLoad(int32_t particles) { particleLoad += particles; }
    int32_t GetParticleLoad() const { return particleLoad; }
    int32_t GetMaxParticleLoad() const { return maxParticleLoad; }
    void SetMaxParticleLoad(int32_t particles) { maxParticleLoad = particles; }
    // Puts the effect's dt off: a new deferral goes to the head of the deferred list; a deferred effect's
    // time grows, up to kMaxDeferredTime.
    void Defer(RenderEffect* effect, float dt);
    // Links the effect into the queued list of this frame and marks it queued.
    void Queue(RenderEffect* effect);
    // Links the effect into the list updated every frame, once.
    void Activate(RenderEffect* effect);
    // Takes the effect out of the list updated every frame.
    void Deactivate(RenderEffect* effect) { UnlinkActive(effect); }
    // Takes the effect out of every list and clears its queued and deferred state.
    void UnlinkAll(RenderEffect* effect);

    void AddRenderEffect(RenderEffect* effect) { renderEffects.Insert(effect); }
    // Forgets the effect and unlinks it from each list it is in.
    void RemoveRenderEffect(RenderEffect* effect);
    int32_t RenderEffectCount() const { return renderEffects.Count(); }
    // The id byte of "Effect System" for the effect debug tables.
    uint8_t DebugSubsystem() const { return debugSubsystem.Slot(); }

    // The shutdown before the manager goes: deleters, the factories, the trace of the types left, and the
    // end of those that nobody holds.
    void Shutdown();

private:
    void RunDeleters();
    void UnlinkQueued(RenderEffect* effect);
    void UnlinkActive(RenderEffect* effect);
    void UnlinkDeferred(RenderEffect* effect);

    Map<Symbol, RefCountPtr<EffectFactory>> factories;
    Map<Symbol, EffectType*> types;
    Set<RenderEffect*> renderEffects;
    float frameTime = 0.0f;
    StackAllocator opStack;
    List<Deleter*> deleters;
    // "Effect System", which groups the effect debug tables.
    DebugRegistration debugSubsystem;
    // The effect system's instance in the timing database.
    uint16_t timing;

    int32_t maxParticleLoad = 1000;
    // Particles processed in the current frame.
    int32_t particleLoad = 0;
    RenderEffect* queuedHead = nullptr;
    RenderEffect* activeHead = nullptr;
    RenderEffect* deferredHead = nullptr;
    RenderEffect* deferredTail = nullptr;
};

void CreateEffectManager();
void DestroyEffectManager();

} // namespace vyk
