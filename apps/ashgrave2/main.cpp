// The game's executable: static initialisation makes the game object, which makes the system object;
// main hands it the command line and the setup step with the machine's adapters, and runs it.

#include "game/core/Game.h"
#include "vykApp/frame/PosixSystem.h"
#include "vykApp/setup/SetupStep.h"
#include "vykRender/pc/PcSetupAdapters.h"

namespace {

Game g_game;
vyk::PcSetupAdapters g_setupAdapters;

} // namespace

int main(int argc, char** argv)
{
    vyk::PosixSystem::SetCommandLine(argc, argv);
    vyk::SetSetupAdapterSource(&g_setupAdapters);
    vyk::PosixSystem::SetSetupFunction(vyk::RunSetup);
    return vyk::PosixSystem::Instance()->Run();
}
