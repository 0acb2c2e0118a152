/*
 * Makes one factory for each of the cameras' script classes and hands it to the script manager; no
 * pointer to a factory is kept here, so its further life rests with the manager.
 */
#include "game/camera/CameraScriptClasses.h"

#include "game/camera/Scamerashake.h"
#include "game/camera/Sgamecamera.h"
#include "game/camera/exported/Sexportedcamera.h"
#include "game/camera/exported/Splayingexportedcamera.h"
#include "game/camera/setup/Scamerasetup.h"
#include "vykScript/core/ScriptManager.h"

void RegisterCameraScriptFactories(vyk::ScriptManager& scripts)
{
    scripts.RegisterFactory(new ScamerasetupFactory);
    scripts.RegisterFactory(new SgamecameraFactory);
    scripts.RegisterFactory(new SexportedcameraFactory);
    scripts.RegisterFactory(new SexportedcamerainstanceFactory);
    scripts.RegisterFactory(new SplayingexportedcameraFactory);
    scripts.RegisterFactory(new ScamerashakeFactory);
    scripts.RegisterFactory(new SsimplecamerashakeFactory);
}
