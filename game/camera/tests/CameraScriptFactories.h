#pragma once

#include "game/camera/setup/ScamerasetupFactory.h"
#include "game/camera/ScamerashakeFactory.h"
#include "game/camera/exported/SexportedcameraFactory.h"
#include "game/camera/exported/SexportedcamerainstanceFactory.h"
#include "game/camera/SgamecameraFactory.h"
#include "game/camera/exported/SplayingexportedcameraFactory.h"
#include "game/camera/SsimplecamerashakeFactory.h"
#include "game/camera/transition/ScameratransitionFactory.h"
#include "game/camera/transition/SinstantcameratransitionFactory.h"
#include "game/camera/transition/SrunwaycameratransitionFactory.h"
#include "game/script/tests/ShippedScriptClasses.h"
#include "vykScript/core/ScriptManager.h"

#include <string>

// The factories of the camera classes over the shipped classes below them, as the game registers them, for
// tests that compile the shipped camera declarations without the game.
inline void RegisterCameraScriptFactories(vyk::ScriptManager& scripts)
{
    RegisterShippedScriptClasses(scripts);
    scripts.RegisterFactory(new ScamerasetupFactory);
    scripts.RegisterFactory(new SgamecameraFactory);
    scripts.RegisterFactory(new SplayingexportedcameraFactory);
    scripts.RegisterFactory(new SexportedcameraFactory);
    scripts.RegisterFactory(new SexportedcamerainstanceFactory);
    scripts.RegisterFactory(new ScameratransitionFactory);
    scripts.RegisterFactory(new SinstantcameratransitionFactory);
    scripts.RegisterFactory(new SrunwaycameratransitionFactory);
    scripts.RegisterFactory(new ScamerashakeFactory);
    scripts.RegisterFactory(new SsimplecamerashakeFactory);
}

// The shipped declarations the camera classes stand on, as the text of the package 'native'.
inline std::string CameraNativeDeclarations()
{
    return ShippedNativeDeclarations({"assets/scripts/native/camera.vys"});
}
