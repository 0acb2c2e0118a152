#include "vykRender/effect/ParticleManager.h"

#include "vykFile/tables/KeywordTable.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/ParticleDatabase.h"
#include "vykRender/effect/PAttr.h"
#include "vykRender/effect/ParticleType.h"
#include "vykSys/debug/DebugTable.h"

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
    if (EffectManager* manager = EffectManager::Instance())
        manager->AddType(name, type);
    type->Read(table);
    type->Finalise();
    return type;
}

void ParticleManager::SetDatabase(ParticleDatabase* db)
{
    if (db == database)
        return;
    if (ownsDatabase)
        delete database;
    database = db;
    ownsDatabase = db != nullptr;
}

void CreateParticleManager()
{
    if (ParticleManager::s_instance)
        FatalError("CreateParticleManager: the particle manager exists already\n");
    ParticleManager* manager = new ParticleManager();
    manager->AddRef();
    ParticleManager::s_instance = manager;
    if (EffectManager* effects = EffectManager::Instance()) {
        effects->AddFactory(manager);
        manager->typeTable.reset(new (AllocKind::Debug) Debug::RegistryTable<EffectType>(
            "Particle Types", effects->DebugSubsystem(), effects->Types(),
            std::initializer_list<const char*>{"Resource", "Mem.Total", "Max Emit", "Max Particle", "Effect Attr",
                                               "Particle Attr"},
            TypeRow));
    }
}

void DestroyParticleManager()
{
    ParticleManager* manager = ParticleManager::s_instance;
    if (!manager)
        return;
    manager->ReportRunning();
    ParticleManager::s_instance = nullptr;
    manager->ReleaseRef();
}

} // namespace vyk
