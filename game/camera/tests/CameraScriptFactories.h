#pragma once

#include "game/camera/Scamerashake.h"
#include "game/camera/Sgamecamera.h"
#include "game/camera/exported/Sexportedcamera.h"
#include "game/camera/exported/Splayingexportedcamera.h"
#include "game/camera/setup/Scamerasetup.h"
#include "game/script/classes/Sbasescript.h"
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
