#pragma once

#include "game/camera/setup/ScamerasetupFactory.h"
#include "game/camera/ScamerashakeFactory.h"
#include "game/camera/exported/SexportedcameraFactory.h"
#include "game/camera/exported/SexportedcamerainstanceFactory.h"
#include "game/camera/SgamecameraFactory.h"
#include "game/camera/exported/SplayingexportedcameraFactory.h"
#include "game/camera/SsimplecamerashakeFactory.h"
#include "game/script/classes/SbasescriptFactory.h"
#include "game/script/natives/ValueTypes.h"
#include "tests/support/SourcePackages.h"
#include "vykScript/core/ScriptManager.h"

#include <string>

// The factories of the camera classes and of their root, with the value types the root's natives take,
// as the game registers them, for tests that compile the shipped camera declarations without the game.
inline void RegisterCameraScriptFactories(vyk::ScriptManager& scripts)
{
    scripts.RegisterNativeType(new NTwaypoints);
    scripts.RegisterNativeType(new NTposition);
    scripts.RegisterNativeType(new NTrotation);
    scripts.RegisterNativeType(new NTcolor);
    scripts.RegisterNativeType(new NTgridposition);
    scripts.RegisterNativeType(new NTstringlist);
    scripts.RegisterNativeType(new CreatureNativeType);
    scripts.RegisterNativeType(new TerrainNativeType);
    scripts.RegisterFactory(new SbasescriptFactory);
    scripts.RegisterFactory(new ScamerasetupFactory);
    scripts.RegisterFactory(new SgamecameraFactory);
    scripts.RegisterFactory(new SplayingexportedcameraFactory);
    scripts.RegisterFactory(new SexportedcameraFactory);
    scripts.RegisterFactory(new SexportedcamerainstanceFactory);
    scripts.RegisterFactory(new ScamerashakeFactory);
    scripts.RegisterFactory(new SsimplecamerashakeFactory);
}

// The shipped declarations the camera classes stand on, as the text of the package 'native'.
inline std::string CameraNativeDeclarations()
{
    return ReadGameDataFiles(VYK_GAME_DATA, {"assets/scripts/native/types.vys", "assets/scripts/native/basescript.vys",
                                             "assets/scripts/native/camera.vys"});
}
