/*
 * Gathers in one place what a test needs to run scripts built on the game's script classes: the
 * native side, as factories handed to the script manager, and the script side, as the text of the
 * declarations. A fixture first creates the manager and passes it to the registering function,
 * then adds the declarations to its packages and compiles its own script against them. The two
 * halves are separate calls that share no state, so a fixture may register the full set of
 * factories and still compile a shorter list of declarations.
 */
#pragma once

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
#include "game/script/tests/ShippedScriptClasses.h"
#include "game/scriptclasses/actor/SbossscriptFactory.h"
#include "game/scriptclasses/actor/SdumbactorscriptFactory.h"
#include "game/scriptclasses/actor/SmalrekactorscriptFactory.h"
#include "game/scriptclasses/cinematic/ScinematicscriptFactory.h"
#include "game/scriptclasses/cinematic/SconversationscriptFactory.h"
#include "game/scriptclasses/creature/SactorscriptFactory.h"
#include "game/scriptclasses/creature/Szr2creaturescriptFactory.h"
#include "game/scriptclasses/detector/SdetectorscriptFactory.h"
#include "game/scriptclasses/hud/ShudFactory.h"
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

#include <initializer_list>
#include <string>

// The classes of the shipped files the class tests compile (the cameras, the HUD, the actors, the scenes
// and conversations, the world objects, the detector and the region keeper), as the game registers them.
inline void RegisterShippedGameClasses(vyk::ScriptManager& scripts)
{
    // Brings in the set of the plain script tests as well, so a fixture makes this one call and
    // does not register that set itself.
    RegisterShippedScriptClasses(scripts);
    // The element type is spelled out because each new expression yields a pointer to a different
    // class, and a bare braced list would have no common type to deduce. The factories are handed
    // over as raw pointers and none is kept here, so nothing in this function can free them later.
    // A further class needs its include above and an entry in this list.
    for (vyk::ScriptFactory* factory : std::initializer_list<vyk::ScriptFactory*>{
             new ScamerasetupFactory, new SgamecameraFactory, new SplayingexportedcameraFactory,
             new SexportedcameraFactory, new SexportedcamerainstanceFactory, new ScameratransitionFactory,
             new SinstantcameratransitionFactory, new SrunwaycameratransitionFactory, new ScamerashakeFactory,
             new SsimplecamerashakeFactory, new ShudFactory, new ShudhintFactory, new ShudhintpopupFactory,
             new Szr2creaturescriptFactory, new SactorscriptFactory, new SabcsuperjumppathFactory,
             new SanimblockablescriptFactory, new SbasedropperemitterscriptFactory, new SbossscriptFactory,
             new SdumbactorscriptFactory, new SmalrekactorscriptFactory, new ScinematicscriptFactory,
             new SconversationscriptFactory, new ScheckpointscriptFactory, new ScollectablescriptFactory,
             new SconveyorscriptFactory, new SdoorscriptFactory, new SinteractablescriptFactory,
             new SdetectorscriptFactory,
             new SregionkeeperFactory, new SpressureobjectscriptFactory, new SplatformscriptFactory,
             new SpushgridscriptFactory, new SswapablescriptFactory, new SturretscriptFactory,
             new SwardgatebasescriptFactory})
        scripts.RegisterFactory(factory);
}

// The shipped declarations up to the game's world, detector and region-keeper classes.
inline std::string ShippedGameDeclarations()
{
    // Yields one string that can be added as a single package. The declarations of the boss and of
    // the dumb actor are not in this list; ActorScriptFixture::Compile names its own files to get
    // them.
    return ShippedNativeDeclarations({"assets/scripts/native/server.vys", "assets/scripts/native/camera.vys",
                                      "assets/scripts/native/hud.vys", "assets/scripts/native/zr2creaturescript.vys",
                                      "assets/scripts/native/regionkeeper.vys", "assets/scripts/native/detector.vys",
                                      "assets/scripts/native/worldobject.vys"});
}
