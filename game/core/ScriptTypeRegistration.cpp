/*
 * Pairs each script name with a function that builds its native type or its script class factory,
 * and passes freshly built objects to the script manager. The table is a compile-time constant of
 * names and function pointers, so nothing is constructed until registration walks it. Each row
 * fills one of its two maker pointers and leaves the other null, and that choice decides which
 * manager call receives the object. Registration goes through the rows from first to last, so a
 * row's position is part of its meaning. The script manager has to exist before registration runs,
 * while the table itself can be read at any time.
 */
#include "game/core/ScriptTypeRegistration.h"

#include "game/camera/ScamerashakeFactory.h"
#include "game/camera/SgamecameraFactory.h"
#include "game/camera/SsimplecamerashakeFactory.h"
#include "game/camera/exported/SexportedcameraFactory.h"
#include "game/camera/exported/SexportedcamerainstanceFactory.h"
#include "game/camera/exported/SplayingexportedcameraFactory.h"
#include "game/camera/setup/ScamerasetupFactory.h"
#include "game/camera/transition/ScameratransitionFactory.h"
#include "game/camera/transition/SinstantcameratransitionFactory.h"
#include "game/camera/transition/SrunwaycameratransitionFactory.h"
#include "game/script/natives/CreatureTypes.h"
#include "game/script/natives/EffectType.h"
#include "game/script/classes/SbasecreaturescriptFactory.h"
#include "game/script/classes/SanimserverscriptFactory.h"
#include "game/script/classes/SbasescriptFactory.h"
#include "game/script/classes/ScreaturescriptFactory.h"
#include "game/script/classes/SlightscriptFactory.h"
#include "game/script/classes/SstringtableFactory.h"
#include "game/script/natives/RecordTypes.h"
#include "game/script/natives/SoundTypes.h"
#include "game/script/natives/TimerType.h"
#include "game/script/natives/ValueTypes.h"
#include "game/scriptclasses/actor/SbossscriptFactory.h"
#include "game/scriptclasses/actor/SdumbactorscriptFactory.h"
#include "game/scriptclasses/actor/SmalrekactorscriptFactory.h"
#include "game/scriptclasses/cinematic/ScinematicscriptFactory.h"
#include "game/scriptclasses/cinematic/SconversationscriptFactory.h"
#include "game/scriptclasses/creature/SactorscriptFactory.h"
#include "game/scriptclasses/creature/Szr2creaturescriptFactory.h"
#include "game/scriptclasses/detector/SdetectorscriptFactory.h"
#include "game/scriptclasses/hud/ShudFactory.h"
#include "game/scriptclasses/monster/SmonsterscriptFactory.h"
#include "game/scriptclasses/hud/ShudhintFactory.h"
#include "game/scriptclasses/hud/ShudhintpopupFactory.h"
#include "game/scriptclasses/region/SregionkeeperFactory.h"
#include "game/scriptclasses/world/SabcsuperjumppathFactory.h"
#include "game/scriptclasses/world/SanimblockablescriptFactory.h"
#include "game/scriptclasses/world/SbasedropperemitterscriptFactory.h"
#include "game/scriptclasses/world/ScheckpointscriptFactory.h"
#include "game/scriptclasses/world/ScollectablescriptFactory.h"
#include "game/scriptclasses/world/SconveyorscriptFactory.h"
#include "game/scriptclasses/world/SdoorscriptFactory.h"
#include "game/scriptclasses/world/SinteractablescriptFactory.h"
#include "game/scriptclasses/world/SplatformscriptFactory.h"
#include "game/scriptclasses/world/SpressureobjectscriptFactory.h"
#include "game/scriptclasses/world/SpushgridscriptFactory.h"
#include "game/scriptclasses/world/SswapablescriptFactory.h"
#include "game/scriptclasses/world/SturretscriptFactory.h"
#include "game/scriptclasses/world/SwardgatebasescriptFactory.h"
#include "vykScript/core/ScriptManager.h"
#include "game/script/classes/SsoundscriptFactory.h"

namespace {

// Gives every native type a maker with the same signature, whatever T is, so that one function
// pointer field can hold them all. T must be complete here, have a default constructor and convert
// to vyk::NativeType*, so a new row also needs the header that defines its type.
template <class T>
vyk::NativeType* MakeType()
{
    // Each call allocates another object and keeps no pointer to it, so the caller is answerable
    // for the result.
    return new T;
}

// The counterpart of MakeType for script classes. It is a separate template because the result
// converts to vyk::ScriptFactory*, which keeps a factory from being put in the makeType column:
// the pointer types differ and the row would not compile.
template <class T>
vyk::ScriptFactory* MakeFactory()
{
    // What is created is the factory of the script class, not an instance of the script.
    return new T;
}

// Each class or type adds its row in place, so that the names keep their indexes.
constexpr ScriptTypeRow kScriptTypes[] = {
    {"Waypoints", &MakeType<NTwaypoints>, nullptr},
    {"Position", &MakeType<NTposition>, nullptr},
    {"Rotation", &MakeType<NTrotation>, nullptr},
    {"Color", &MakeType<NTcolor>, nullptr},
    {"Effect", &MakeType<NTeffect>, nullptr},
    {"CreatureGroup", &MakeType<NTcreaturegroup>, nullptr},
    {"CreatureList", &MakeType<NTcreaturelist>, nullptr},
    {"CreatureController", &MakeType<NTcreaturecontroller>, nullptr},
    {"Timer", &MakeType<NTtimer>, nullptr},
    {"Sound", &MakeType<NTsound>, nullptr},
    {"SoundGroup", &MakeType<NTsoundgroup>, nullptr},
    {"GridPosition", &MakeType<NTgridposition>, nullptr},
    {"StringList", &MakeType<NTstringlist>, nullptr},
    {"Creature", &MakeType<CreatureNativeType>, nullptr},
    {"Terrain", &MakeType<TerrainNativeType>, nullptr},
    {"activation_info", &MakeType<ActivationNativeType>, nullptr},
    {"CheckpointID", &MakeType<NTcheckpointid>, nullptr},

    {"basescript", nullptr, &MakeFactory<SbasescriptFactory>},
    {"soundscript", nullptr, &MakeFactory<SsoundscriptFactory>},
    {"basecreaturescript", nullptr, &MakeFactory<SbasecreaturescriptFactory>},
    {"creaturescript", nullptr, &MakeFactory<ScreaturescriptFactory>},
    {"lightscript", nullptr, &MakeFactory<SlightscriptFactory>},
    {"animserverscript", nullptr, &MakeFactory<SanimserverscriptFactory>},
    {"basedropperemitterscript", nullptr, &MakeFactory<SbasedropperemitterscriptFactory>},
    {"zr2creaturescript", nullptr, &MakeFactory<Szr2creaturescriptFactory>},
    {"doorscript", nullptr, &MakeFactory<SdoorscriptFactory>},
    {"interactablescript", nullptr, &MakeFactory<SinteractablescriptFactory>},
    {"monsterscript", nullptr, &MakeFactory<SmonsterscriptFactory>},
    {"pushgridscript", nullptr, &MakeFactory<SpushgridscriptFactory>},
    {"swapablescript", nullptr, &MakeFactory<SswapablescriptFactory>},
    {"conversationscript", nullptr, &MakeFactory<SconversationscriptFactory>},
    {"pressureobjectscript", nullptr, &MakeFactory<SpressureobjectscriptFactory>},
    {"regionkeeper", nullptr, &MakeFactory<SregionkeeperFactory>},
    {"abcsuperjumppath", nullptr, &MakeFactory<SabcsuperjumppathFactory>},
    {"cinematicscript", nullptr, &MakeFactory<ScinematicscriptFactory>},
    {"detectorscript", nullptr, &MakeFactory<SdetectorscriptFactory>},
    {"dumbactorscript", nullptr, &MakeFactory<SdumbactorscriptFactory>},
    {"malrekactorscript", nullptr, &MakeFactory<SmalrekactorscriptFactory>},
    {"conveyorscript", nullptr, &MakeFactory<SconveyorscriptFactory>},
    {"checkpointscript", nullptr, &MakeFactory<ScheckpointscriptFactory>},
    {"camerasetup", nullptr, &MakeFactory<ScamerasetupFactory>},
    {"gamecamera", nullptr, &MakeFactory<SgamecameraFactory>},
    {"playingexportedcamera", nullptr, &MakeFactory<SplayingexportedcameraFactory>},
    {"exportedcamera", nullptr, &MakeFactory<SexportedcameraFactory>},
    {"exportedcamerainstance", nullptr, &MakeFactory<SexportedcamerainstanceFactory>},
    {"cameratransition", nullptr, &MakeFactory<ScameratransitionFactory>},
    {"instantcameratransition", nullptr, &MakeFactory<SinstantcameratransitionFactory>},
    {"runwaycameratransition", nullptr, &MakeFactory<SrunwaycameratransitionFactory>},
    {"camerashake", nullptr, &MakeFactory<ScamerashakeFactory>},
    {"simplecamerashake", nullptr, &MakeFactory<SsimplecamerashakeFactory>},
    {"platformscript", nullptr, &MakeFactory<SplatformscriptFactory>},
    {"animblockablescript", nullptr, &MakeFactory<SanimblockablescriptFactory>},
    {"stringtable", nullptr, &MakeFactory<SstringtableFactory>},
    {"hud", nullptr, &MakeFactory<ShudFactory>},
    {"hudhint", nullptr, &MakeFactory<ShudhintFactory>},
    {"hudhintpopup", nullptr, &MakeFactory<ShudhintpopupFactory>},
    {"actorscript", nullptr, &MakeFactory<SactorscriptFactory>},
    {"bossscript", nullptr, &MakeFactory<SbossscriptFactory>},
    {"collectablescript", nullptr, &MakeFactory<ScollectablescriptFactory>},
    {"turretscript", nullptr, &MakeFactory<SturretscriptFactory>},
    {"wardgatebasescript", nullptr, &MakeFactory<SwardgatebasescriptFactory>},
};

} // namespace

// Lets other code read the table, which has internal linkage, without creating any type or
// factory. The names come from the rows themselves, so this works with no script manager.
std::span<const ScriptTypeRow> GameScriptTypes()
{
    // The span copies no rows. It points at an array with static storage, so it stays valid after
    // the return.
    return kScriptTypes;
}

// Builds one object per row through the row's maker and passes it on at once. No record is kept of
// having run, so a second call builds and hands over a complete second set.
void RegisterGameScriptTypes()
{
    // Fetched once and used for the whole walk, so all rows go to the same manager.
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    // Leaving before the loop means no object is allocated that nobody would take. The caller gets
    // no sign of it, and the rows are not registered later unless this is called again.
    if (!scripts)
        return;
    // Table order is kept: the 17 native types, Waypoints to CheckpointID, are rows 0 to 16, and
    // basescript follows as row 17. Inserting a row higher up moves every later registration back
    // by one.
    for (const ScriptTypeRow& row : kScriptTypes) {
        // A null makeType marks a script class. For "Timer" it is set, so a new NTtimer goes to
        // RegisterNativeType; for "hud" it is null, so makeFactory is called without a check of
        // its own and a ShudFactory goes to RegisterFactory. A row must therefore set at least one
        // maker, and if both were set the factory would be ignored. The row's name is not passed
        // on here.
        if (row.makeType)
            scripts->RegisterNativeType(row.makeType());
        else
            scripts->RegisterFactory(row.makeFactory());
    }
}
