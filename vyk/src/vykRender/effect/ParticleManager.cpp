/*
 * Creates and destroys the one particle manager, which loads particle types from keyword tables,
 * keeps the set of existing effects and feeds two debug tables. A type is built from the current
 * database, so SetDatabase has to come before LoadType. Loops that stop or delete effects walk a
 * copied list and check each entry against the live set before touching it. Shutdown deletes the
 * effects nobody holds while the manager is still reachable, and only then gives up the global
 * reference.
 */
#include "vykRender/effect/ParticleManager.h"

#include "vykFile/tables/KeywordTable.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/PAttr.h"
#include "vykRender/effect/ParticleDatabase.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/effect/ParticleEffectImpl.h"
#include "vykRender/effect/ParticleType.h"

namespace vyk {

namespace {

const StaticSymbol kParticleKind("particle");

int32_t EnabledCount(const PAttrSet& set)
{
    int32_t enabled = 0;
    for (int32_t i = 0; i < set.Count(); ++i)
        enabled += set.IsEnabled(i) ? 1 : 0;
    return enabled;
}

// Cells must come in the order of the headings given in CreateParticleManager. The cast below is
// unchecked, so particleType is read only where the kind matched; types of other kinds show 0.
void TypeRow(const Symbol& name, EffectType& type, Array<Debug::TableCell>& cells)
{
    cells.Add(Debug::TableCell::FromText(name.CText()));
    cells.Add(Debug::TableCell::FromInt(type.GetMemoryTotal()));
    const bool particles = type.GetKind() == ParticleManager::Kind();
    const auto* particleType = static_cast<const ParticleType*>(&type);
    cells.Add(Debug::TableCell::FromInt(particles ? particleType->maxEmissions : 0));
    cells.Add(Debug::TableCell::FromInt(particles ? particleType->maxParticles : 0));
    cells.Add(Debug::TableCell::FromInt(particles ? EnabledCount(*particleType->effectAttrs) : 0));
    cells.Add(Debug::TableCell::FromInt(particles ? EnabledCount(*particleType->particleAttrs) : 0));
}

// An effect without a type still gets all seven cells, with a blank name and a limit of 0, so the
// columns stay aligned.
void EffectRow(ParticleEffect& effect, Array<Debug::TableCell>& cells)
{
    const ParticleType* type = effect.GetType();
    cells.Add(Debug::TableCell::FromText(type ? type->GetName().CText() : ""));
    cells.Add(Debug::TableCell::FromBool(effect.IsPlaying()));
    cells.Add(Debug::TableCell::FromBool(effect.IsDeleteOnStop()));
    cells.Add(Debug::TableCell::FromBool(effect.simOnDraw));
    cells.Add(Debug::TableCell::FromBool(effect.queued));
    cells.Add(Debug::TableCell::FromInt(effect.GetParticleCount()));
    cells.Add(Debug::TableCell::FromInt(type ? type->maxParticles : 0));
}

// The effects as they are now: stopping or destroying one changes the set.
Array<ParticleEffect*> Snapshot(const Set<ParticleEffect*>& effects)
{
    // The list holds bare pointers and no references, so an entry may be dangling by the time its
    // turn comes.
    Array<ParticleEffect*> all(AllocKind::EffectType);
    all.Reserve(effects.Count());
    for (ParticleEffect* effect : effects)
        all.Add(effect);
    return all;
}

} // namespace

const Symbol& ParticleManager::Kind()
{
    return kParticleKind;
}

ParticleManager::~ParticleManager()
{
    SetDatabase(nullptr);
}

EffectType* ParticleManager::LoadType(const Symbol& name, ResourceInput& input)
{
    KeywordTable table;
    if (!table.Load(input, name.CText()))
        return nullptr;
    if (!database) {
        DebugPrint("ParticleManager::LoadType: no particle database to read effect '%s' with\n", name.CText());
        return nullptr;
    }
    ParticleType* type = ParticleType::Create(*database);
    if (!type)
        return nullptr;
    // Registered only after the table, the database and the new type proved usable, so a failed
    // load leaves no entry behind. Finalise must follow Read, as it picks the algorithms and lays
    // out the particles from the attributes just read.
    if (EffectManager* manager = EffectManager::Instance())
        manager->AddType(name, type);
    type->Read(table);
    type->Finalise();
    return type;
}

void ParticleManager::SetDatabase(ParticleDatabase* db)
{
    // Without this test, handing in the current database again would delete it and keep the
    // dangling pointer.
    if (db == database)
        return;
    if (ownsDatabase)
        delete database;
    database = db;
    ownsDatabase = db != nullptr;
}

void ParticleManager::StopAutoDeleteEffects()
{
    for (ParticleEffect* effect : Snapshot(effects)) {
        // Contains has to be asked first: stopping an earlier effect may have destroyed this one,
        // and then it must not be dereferenced.
        if (effects.Contains(effect) && effect->IsDeleteOnStop())
            effect->Stop();
    }
}

void ParticleManager::ReportRunning()
{
    // Destroying an effect may destroy others (the master of a shared slot), so each is looked up again.
    for (ParticleEffect* effect : Snapshot(effects)) {
        if (!effects.Contains(effect))
            continue;
        if (!effect->IsDeleteOnStop()) {
            const ParticleType* type = effect->GetType();
            DebugTrace("ParticleManager: Instance of non-auto-delete effect '%s' running at shutdown.\n",
                       type ? type->GetName().CText() : "");
        }
        // Comes after the trace, which still reads the effect.
        if (effect->GetRefCount() == 0)
            delete effect;
    }
}

void CreateParticleManager()
{
    if (ParticleManager::s_instance)
        FatalError("CreateParticleManager: the particle manager exists already\n");
    ParticleManager* manager = new ParticleManager();
    manager->AddRef();
    ParticleManager::s_instance = manager;
    // Without an effect manager the particle manager still exists, but it is in no factory
    // registry and has no debug tables.
    if (EffectManager* effects = EffectManager::Instance()) {
        effects->AddFactory(manager);
        manager->effectTable.reset(new (AllocKind::Debug) DebugParticleEffectTable(
            "Particle Effects", effects->DebugSubsystem(), manager->effects,
            {"Resource", "Running", "Auto-delete", "Sim-on-draw", "Simulated", "Particles", "Max Particles"},
            EffectRow));
        manager->typeTable.reset(new (AllocKind::Debug) DebugParticleTypeTable(
            "Particle Types", effects->DebugSubsystem(), effects->Types(),
            {"Resource", "Mem.Total", "Max Emit", "Max Particle", "Effect Attr", "Particle Attr"}, TypeRow));
    }
}

void DestroyParticleManager()
{
    ParticleManager* manager = ParticleManager::s_instance;
    if (!manager)
        return;
    // Deleted effects take themselves out of the manager's set, so this runs before the manager
    // can go. The global is cleared before the reference is dropped, so that it never points to a
    // destroyed manager.
    manager->ReportRunning();
    ParticleManager::s_instance = nullptr;
    manager->ReleaseRef();
}

} // namespace vyk
