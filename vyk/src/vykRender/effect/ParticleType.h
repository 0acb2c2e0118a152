#pragma once

#include "vykRender/effect/EffectEventQueue.h"
#include "vykRender/effect/EffectType.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

namespace vyk {

class KeywordTable;
class MemChunkOutput;
class PAttrSet;
class ParticleAlg;
class ParticleDatabase;
class ParticleEffectAlg;
class Particle;
class String;
class SymbolTable;
struct Vec3;

// A particle effect type: eight settings and the two attribute sets, cloned from the database's
// prototypes, that choose the algorithms running it. The type, its offset table and both sets are one
// block; once finalised the type does not change.
class ParticleType final : public EffectType {
public:
    // A type whose sets are cloned from the database, in a block of allocation kind "Effect Type"; null
    // without memory.
    static ParticleType* Create(ParticleDatabase& database);
    ~ParticleType() override;

    const Symbol& GetKind() const override;
    // Null when finalising found no effect algorithm for the type.
    ParticleEffect* CreateEffect() override;
    void ReleaseSpawnedTypes() override;

    // The definition's settings and attributes; missing and mistyped keys take their defaults.
    void Read(const KeywordTable& table);
    // Chooses the algorithms and lays out the particles.
    void Finalise();
    // Every key of the definition, defaults included.
    void WriteKeys(KeywordTable& table) const;
    // The named type's keyword table in its chunk form; false when the name gives no particle type.
    static bool Write(const Symbol& name, MemChunkOutput& output, SymbolTable* symbols);

    void SetInstance(int32_t index, ParticleEffect* effect) { instances[index] = effect; }
    // The shared slot a new effect takes from one value of the random generator.
    static int32_t PickInstanceSlot(uint32_t random, int32_t slotCount);

    ParticleAlg* particleAlg = nullptr;
    ParticleEffectAlg* effectAlg = nullptr;
    PAttrSet* particleAttrs = nullptr;
    PAttrSet* effectAttrs = nullptr;
    int32_t maxEmissions = 0;
    int32_t maxParticles = 100;
    // Simulated time per second of play.
    float speed = 1.0f;
    bool simOnDraw = true;
    bool simParticleOnDraw = false;
    bool effectRelative = false;
    bool effectRotRelative = false;
    // One entry per shared simulation slot: the effect simulating for it, or null; no references.
    Array<ParticleEffect*> instances{AllocKind::EffectType};
    // Bytes of one particle record, room for spawned types' particles included.
    int32_t particleSize = 0;
    int32_t particleEventCount = 0;
    int32_t effectEventCount = 0;
    uint32_t particlePresence[2] = {0, 0};
    uint32_t effectPresence[2] = {0, 0};
    Particle* (*particleCtor)(void*, ParticleType*, const Vec3*, const Vec3*) = nullptr;
    // One offset a particle attribute into a particle record; 0 for none.
    int32_t* particleDataOffsets = nullptr;

private:
    explicit ParticleType(ParticleDatabase& database) : m_database(&database) {}

    void ReadSettings(const KeywordTable& table);
    void SetInstanceCount(int32_t count);
    void LayOutParticles();
    // Turns off every particle attribute whose needed attribute is off, with a message for each.
    void DropUnmetParticleAttrs();
    // The type's name for messages.
    const char* NameText() const;

    ParticleDatabase* m_database;
};

// The particle types named in a list, for attributes that spawn other effects. Entries are null for names
// that give no particle type.
class EffectTypeList {
public:
    // Splits the text at every "," (no trimming; an empty text is one empty name) and looks each name up
    // through the effect manager, loading it when needed.
    void SetFromNames(const String& text);
    int32_t Count() const { return entries.Count(); }
    ParticleType* At(int32_t i) const { return entries[i].Get(); }
    void Clear() { entries.Clear(); }

    Array<RefCountPtr<ParticleType>> entries{AllocKind::EffectType};
};

// The type of that name, loaded when needed; null when it cannot be loaded or is of another kind.
RefCountPtr<ParticleType> GetParticleType(const Symbol& name);
// The same among the types loaded already.
RefCountPtr<ParticleType> FindParticleType(const Symbol& name);

} // namespace vyk
