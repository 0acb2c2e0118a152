#pragma once

#include "vykRender/effect/EffectFactory.h"
#include "vykSys/containers/Set.h"
#include "vykSys/debug/DebugTable.h"
#include "vykSys/memory/Service.h"

#include <memory>

namespace vyk {

class EffectType;
class ParticleDatabase;
class ParticleEffect;

// The effect debug tables: "Particle Effects", one row per particle effect, and "Particle Types", one
// row per registered type.
using DebugParticleEffectTable = Debug::SetTable<ParticleEffect>;
using DebugParticleTypeTable = Debug::RegistryTable<EffectType>;

// The factory of the effect kind "particle": reads particle types with the attribute prototypes and
// algorithms of the database the game hands it, and knows every particle effect in existence. One global reference holds it from
// CreateParticleManager to DestroyParticleManager; the effect manager's factory registry holds the other,
// so it goes, with an owned database, when the effect manager releases its factories.
class ParticleManager final : public EffectFactory, public InstanceSlot<ParticleManager> {
public:
    // The kind symbol "particle".
    static const Symbol& Kind();

    ~ParticleManager() override;

    const Symbol& GetKind() const override { return Kind(); }
    // Registers the new type under the name before reading it, so that a definition spawning itself finds
    // it; null when the keyword table cannot be read or there is no database.
    EffectType* LoadType(const Symbol& name, ResourceInput& input) override;

    // Takes the database (null for none); an owned one that it replaces is deleted.
    void SetDatabase(ParticleDatabase* db);
    ParticleDatabase* GetDatabase() const { return database; }

    // Called by an effect's constructor and destructor.
    void AddEffect(ParticleEffect* effect) { effects.Insert(effect); }
    void RemoveEffect(ParticleEffect* effect) { effects.Erase(effect); }
    const Set<ParticleEffect*>& Effects() const { return effects; }
    // Stops every playing effect that deletes itself on stop; their deleters release them.
    void StopAutoDeleteEffects();
    // At shutdown: traces each effect that does not delete itself on stop and destroys the effects that
    // nobody holds. Held effects are left to their holders.
    void ReportRunning();

private:
    friend void CreateParticleManager();
    friend void DestroyParticleManager();

    ParticleManager() = default;

    bool ownsDatabase = false;
    ParticleDatabase* database = nullptr;
    // In address order.
    Set<ParticleEffect*> effects;
    std::unique_ptr<DebugParticleEffectTable> effectTable;
    // The effect manager's registered types with their settings.
    std::unique_ptr<DebugParticleTypeTable> typeTable;
};

// Makes the manager, holds it in the global and registers it with the effect manager.
void CreateParticleManager();
// Reports what runs, then drops the global's reference.
void DestroyParticleManager();

} // namespace vyk
