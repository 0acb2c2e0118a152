// The game's executable: static initialisation makes the game object, which makes the system object;
// main hands it the command line and runs it.

#include "game/core/Game.h"
#include "vykApp/system/PosixSystem.h"

namespace {

Game g_game;

} // namespace

int main(int argc, char** argv)
{
    vyk::PosixSystem::SetCommandLine(argc, argv);
    return vyk::PosixSystem::Instance()->Run();
}
