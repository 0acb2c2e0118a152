// The game's executable: main makes the game object, which makes the system object, and runs it with the
// command line.

#include "game/core/Game.h"
#include "game/core/RunGame.h"

int main(int argc, char** argv)
{
    return RunGame(vyk::GameBase::Create<Game>(), argc, argv);
}
