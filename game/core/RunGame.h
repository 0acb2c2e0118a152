#pragma once

class Game;

// Runs the game object made by vyk::GameBase::Create: hands the system the command line and the setup step
// with the machine's adapters, runs it and destroys the game; answers the system's exit code.
int RunGame(Game* game, int argc, char** argv);
