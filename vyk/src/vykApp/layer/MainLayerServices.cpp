/*
 * Holds the process-wide values of the simulation frame and the pointer to the installed services,
 * and manages the creature debug table, which is the only state the base class owns. SetCurrent
 * hands back the pointer it replaces, so that whoever installs services can put the earlier ones
 * back.
 */
#include "vykApp/layer/MainLayerServices.h"

#include "vykApp/layer/CreatureTable.h"

namespace vyk {

float LayerClock = 0.0f;
int32_t ProcessedCreatureCount = 0;
float CreatureTimeScales[kCreatureTimeScaleCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

namespace {
MainLayerServices* g_current = nullptr;
}

void SetAllTimeScales(float scale)
{
    for (float& entry : CreatureTimeScales)
        entry = scale;
}

MainLayerServices* MainLayerServices::Current()
{
    return g_current;
}

MainLayerServices* MainLayerServices::SetCurrent(MainLayerServices* services)
{
    MainLayerServices* previous = g_current;
    g_current = services;
    return previous;
}

MainLayerServices::~MainLayerServices()
{
    MainLayerServices::DeleteCreatureView();
}

void MainLayerServices::CreateCreatureView()
{
    // An earlier table is freed first, so a second call does not leak it.
    DeleteCreatureView();
    m_creatureView = new (AllocKind::Debug) Debug::CollectionView<List<Creature*>>(GlobalCreatureList(), "creatures", 0);
}

void MainLayerServices::DeleteCreatureView()
{
    delete m_creatureView;
    m_creatureView = nullptr;
}

} // namespace vyk
