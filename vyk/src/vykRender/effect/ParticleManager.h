#pragma once

#include "vykRender/effect/EffectFactory.h"
#include "vykSys/memory/Service.h"

#include <memory>

namespace vyk {

class ParticleDatabase;

namespace Debug {
class Table;
}

// The factory of the effect kind "particle": reads particle types with the attribute prototypes and
// algorithms of the database the game hands it. One global reference holds it from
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

    // Stops every playing effect that deletes itself on stop; nothing plays until effect instances exist.
    void StopAutoDeleteEffects() {}
    // Reports the effects still running at shutdown; nothing runs until effect instances exist.
    void ReportRunning() {}

private:
    friend void CreateParticleManager();
    friend void DestroyParticleManager();

    ParticleManager() = default;

    bool ownsDatabase = false;
    ParticleDatabase* database = nullptr;
    // "Particle Types": the effect manager's registered types with their settings.
    std::unique_ptr<Debug::Table> typeTable;
};

// Makes the manager, holds it in the global and registers it with the effect manager.
void CreateParticleManager();
// Reports what runs, then drops the global's reference.
void DestroyParticleManager();

} // namespace vyk
