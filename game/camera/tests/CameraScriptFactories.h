#pragma once

#include "game/camera/setup/ScamerasetupFactory.h"
#include "game/camera/ScamerashakeFactory.h"
#include "game/camera/exported/SexportedcameraFactory.h"
#include "game/camera/exported/SexportedcamerainstanceFactory.h"
#include "game/camera/SgamecameraFactory.h"
#include "game/camera/exported/SplayingexportedcameraFactory.h"
#include "game/camera/SsimplecamerashakeFactory.h"
#include "game/script/classes/SbasescriptFactory.h"
#include "vykScript/core/ScriptManager.h"

// The factories of the camera classes and of their root, as the game registers them, for tests that
// compile the shipped camera declarations without the game.
inline void RegisterCameraScriptFactories(vyk::ScriptManager& scripts)
{
    scripts.RegisterFactory(new SbasescriptFactory);
    scripts.RegisterFactory(new ScamerasetupFactory);
    scripts.RegisterFactory(new SgamecameraFactory);
    scripts.RegisterFactory(new SplayingexportedcameraFactory);
    scripts.RegisterFactory(new SexportedcameraFactory);
    scripts.RegisterFactory(new SexportedcamerainstanceFactory);
    scripts.RegisterFactory(new ScamerashakeFactory);
    scripts.RegisterFactory(new SsimplecamerashakeFactory);
}
