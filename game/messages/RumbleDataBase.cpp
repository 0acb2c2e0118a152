// The rumble data base class: the registration of its behaviour and the reading of its class data by the
// manager's creation. The file is an object of its own, outside the module's unity batch, and the manager's
// creation (a template in the header) is what refers to it: the class's behaviour comes into the programs
// that make the manager, which are the ones that look the class up.

#include "game/messages/RumbleData.h"
#include "game/messages/RumbleManager.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykSys/log/DebugLog.h"

namespace {

// The class's creatures only carry its class data: its behaviour makes nothing.
vyk::Behavior* CreateNoRumbleBehavior()
{
    return nullptr;
}

const vyk::StaticBehaviorRegistration rumbleDataBaseRegistration(RumbleManager::kDataBaseClass,
                                                                 CreateNoRumbleBehavior);

} // namespace

void RumbleManager::CreateEffectsOfDataBase()
{
    const vyk::String className = vyk::String::FromText(kDataBaseClass);
    const CreatureFactory* dataBase = FindCreatureFactory(className);
    if (!dataBase) {
        DebugPrint("RumbleManager::Create: no creature class '%s'; there are no rumble effects\n", kDataBaseClass);
        return;
    }
    CreateEffects(RumbleData(dataBase->GetTuneData(), dataBase->TuneDataSize(), className));
}
