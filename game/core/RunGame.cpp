#include "game/core/RunGame.h"

#include "game/core/Game.h"
#include "vykApp/frame/PosixSystem.h"
#include "vykApp/setup/SetupStep.h"

int RunGame(Game* game, int argc, char** argv)
{
    vyk::PosixSystem::SetCommandLine(argc, argv);
    // The setup step reads the adapters while the system runs, through the game's frame device.
    vyk::SetSetupAdapterSource(&game->SetupAdapters());
    vyk::PosixSystem::SetSetupFunction(vyk::RunSetup);
    const int exitCode = vyk::PosixSystem::Instance()->Run();
    vyk::SetSetupAdapterSource(nullptr);
    vyk::GameBase::Destroy();
    return exitCode;
}
