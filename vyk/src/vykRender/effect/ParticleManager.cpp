#include "vykRender/effect/ParticleManager.h"

#include "vykFile/tables/KeywordTable.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/ParticleDatabase.h"
#include "vykRender/effect/ParticleType.h"

namespace vyk {

namespace {

const StaticSymbol kParticleKind("particle");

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
    if (EffectManager* effects = EffectManager::Instance())
        effects->AddFactory(manager);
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
