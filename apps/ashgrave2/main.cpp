// The game's executable: main makes the game object, which makes the system object, hands the system the
// command line and the setup step with the machine's adapters, and runs it.

#include "game/core/Game.h"
#include "vykApp/frame/PosixSystem.h"
#include "vykApp/setup/SetupStep.h"

int main(int argc, char** argv)
{
    Game* game = vyk::GameBase::Create<Game>();
    vyk::PosixSystem::SetCommandLine(argc, argv);
    // The setup step reads the adapters while the system runs, through the game's frame device.
    vyk::SetSetupAdapterSource(&game->SetupAdapters());
    vyk::PosixSystem::SetSetupFunction(vyk::RunSetup);
    const int exitCode = vyk::PosixSystem::Instance()->Run();
    vyk::SetSetupAdapterSource(nullptr);
    vyk::GameBase::Destroy();
    return exitCode;
}
